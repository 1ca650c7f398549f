#pragma once

#include "common/colors.h"
#include "controls/inplaceedit.h"
#include "controls/layoutkeeper.h"
#include "controls/lookupgrid.h"
#include "controls/recordviewlayout.h"
#include "controls/recordviewrows.h"
#include "engine/datalink.h"

#include <QFlags>
#include <functional>
#include <memory>

class QToolButton;

namespace dorvane {

class DataSet;
class DataSource;
class Field;
class RegistryStore;
class TGridSpinButton;
class TRecordView;

// The record view's data link: activation and changes of the fields
// rebuild the rows, a change of state redraws the state cells, a move or
// a change of the rows refreshes the editor, and a post first writes the
// editor's text into its field.
class TRecordLink : public DataLink
{
public:
    explicit TRecordLink(TRecordView *view) : m_view(view) {}

protected:
    void activeChanged() override;
    void layoutChanged() override;
    void stateChanged() override;
    void scrolled(long long distance) override;
    void dataSetChanged() override;
    void recordChanged(Field *field) override;
    void updateData() override;

private:
    TRecordView *m_view;
};

// A cell editor of the record view that may carry a "..." button at its
// right edge, for fields that need an editor of their own (a note, a
// picture, a choice from elsewhere).  Pressing it leaves the focus in the
// editor.
template <class Editor> class RecEditorWithButton : public Editor
{
public:
    static constexpr int kButtonWidth = 16;

    explicit RecEditorWithButton(QWidget *parent);

    bool isEditButtonShown() const { return m_buttonShown; }
    void setEditButtonShown(bool shown);
    QToolButton *editButton() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButton();

    QToolButton *m_button;
    bool m_buttonShown = false;
};

extern template class RecEditorWithButton<TMyInplaceEdit>;
extern template class RecEditorWithButton<TMyDBInplaceMemo>;

// The record view's cell editor: a line.
class TRecInplaceEdit : public RecEditorWithButton<TMyInplaceEdit>
{
    Q_OBJECT
public:
    explicit TRecInplaceEdit(QWidget *parent = nullptr);

signals:
    void editButtonClicked();
};

// The record view's cell editor of a memo: its text on several lines, as
// the data grid edits it.  Enter writes the text, Ctrl+Enter breaks a line.
class TRecInplaceMemo : public RecEditorWithButton<TMyDBInplaceMemo>
{
    Q_OBJECT
public:
    explicit TRecInplaceMemo(QWidget *parent = nullptr);

signals:
    void editButtonClicked();
};

// One record of a data set turned on its side: a row per shown field, with
// a narrow state column, a caption column and a value column, the values
// edited in place.  The grid's headers are its fixed cells: the vertical
// header is the state column (drag a row there to move it, drag its lower
// edge to size it) and the horizontal header the title row.
//
// Cells are numbered as the grid's model numbers them, for the
// owner-drawing event as for the lookup and editor events of the string
// grid: column 0 is the captions, 1 the values, and -1 the state column;
// rows 0 and on are the shown fields in display order, -1 the title row.
// Only value cells become current: a click on a caption selects its row.
//
// Keys (with a data set): Tab / Shift+Tab next and previous field, Home /
// End first and last field, Enter opens the editor and, in the editor,
// writes the value into the field; Escape in the editor takes the typing
// back, and again cancels the record's edit; Insert inserts a record,
// Ctrl+End posts, Ctrl+Left / Ctrl+Right the prior and next record,
// Ctrl+Up / Ctrl+Down the first and last; Ctrl+Insert inserts (posting a
// record being edited first), Ctrl+Delete deletes after asking;
// Ctrl+Shift+Left / Right narrow and widen the caption column, Ctrl+Shift+
// Up / Down lower and raise the current row; Alt+letter goes to the field
// with that shortcut; Shift+Enter presses the "..." button.  A read-only
// view neither edits, inserts nor deletes.
class TRecordView : public TLookupGrid
{
    Q_OBJECT
public:
    enum class FontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
    Q_DECLARE_FLAGS(FontStyles, FontStyle)
    enum class DrawFlag { Selected = 1, Focused = 2, Fixed = 4 };
    Q_DECLARE_FLAGS(DrawState, DrawFlag)
    // The model's columns; the state column is the vertical header (-1).
    static constexpr int kCaptionColumn = 0;
    static constexpr int kValueColumn = 1;

    explicit TRecordView(QWidget *parent = nullptr);
    ~TRecordView() override;

    // Properties --------------------------------------------------------
    bool showFieldType() const { return m_showFieldType; }
    void setShowFieldType(bool on);
    // Captions and values wrap inside their cells: the view's wordWrap
    // property (on by default).
    TColor reqFieldColor() const { return m_reqFieldColor; }
    void setReqFieldColor(TColor color);
    FontStyles reqFontStyle() const { return m_reqFontStyle; }
    void setReqFontStyle(FontStyles styles);
    int blobFieldHeight() const { return m_blobFieldHeight; }
    // Throws "BlobFieldHeight must be greater than 0" for height <= 0.
    void setBlobFieldHeight(int height);
    bool showHeader() const { return m_showHeader; }
    void setShowHeader(bool show);
    QString col2Caption() const { return m_col2Caption; }
    void setCol2Caption(const QString &caption);
    QString col3Caption() const { return m_col3Caption; }
    void setCol3Caption(const QString &caption);
    // The caption column's width.
    int fixedColWidth() const;
    void setFixedColWidth(int width);
    TColor col1Color() const { return m_col1Color; }
    void setCol1Color(TColor color);
    TColor col2Color() const { return m_col2Color; }
    void setCol2Color(TColor color);
    TColor col3Color() const { return m_col3Color; }
    // Also the view's own background.
    void setCol3Color(TColor color);
    bool showShortcuts() const { return m_showShortcuts; }
    void setShowShortcuts(bool on);
    int linesPerRow() const { return m_linesPerRow; }
    // Throws "Value must be greater than 0" for lines <= 0.
    void setLinesPerRow(int lines);
    bool showSpinBtn() const { return m_showSpinBtn; }
    void setShowSpinBtn(bool show);
    bool saveLayoutToRegistry() const { return m_layout.enabled(); }
    void setSaveLayoutToRegistry(bool on);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    DataSource *dataSource() const;
    void setDataSource(DataSource *source);

    // Events ------------------------------------------------------------
    std::function<void(TRecordView &)> onSpinBtnClick;
    // Chooses the fields shown (include is preset true); without it the
    // visible fields are shown.
    std::function<void(TRecordView &, Field *, bool &include)> onIncludeField;
    // The "..." button was pressed (or Shift+Enter); setting modified marks
    // the record as changed.
    std::function<void(TRecordView &, Field *, bool &modified)> onClickEditButton;
    // Whether the editor of a field gets the "..." button (preset false).
    std::function<void(TRecordView &, Field *, bool &showEditButton)> onShowEditButton;
    // Owner drawing of a cell, before the view draws it: the painter has the
    // cell's colour as its brush, the font (bold for a required field's
    // caption) and the text colour as its pen.  Setting processed leaves
    // the cell to the handler alone; otherwise the view draws the cell with
    // the brush, font and pen the handler left (a key field's caption in
    // another colour, say).
    using DrawCell =
        std::function<void(TRecordView &, QPainter &, int column, int row, const QRect &rect,
                           Field *field, DrawState state, bool &processed)>;
    DrawCell onDrawCell;
    // A mouse button went down in the view (after the view's own handling),
    // in the viewport's coordinates.
    using MouseEvent =
        std::function<void(TRecordView &, Qt::MouseButton, Qt::KeyboardModifiers, QPoint)>;
    MouseEvent onMouseDown;

    // Run-time state ----------------------------------------------------
    DataSet *dataSet() const;
    TRecordLink *dataLink() const { return m_link.get(); }
    const RecordViewRows &rows() const { return m_rows; }
    // The field of the current row; null without one.
    Field *currentField() const { return m_currentField; }
    // The current row (display order); -1 without rows.
    int currentRow() const;
    // Moves to a row, writing the pending value first.  Throws "Index out of
    // range" for a row outside the list.
    void selectRow(int row);
    // What the field held when its row was selected, and what the editor
    // holds now (kept while the editor is closed).
    QString entryText() const { return m_entryText; }
    QString editText() const { return m_editText; }
    bool isValueModified() const { return m_valueModified; }
    // The row beside which the state picture is drawn.
    int stateRow() const;
    int defaultRowHeight() const { return m_rows.defaultHeight(); }
    TGridSpinButton *spinButton() const { return m_spin; }
    void spinClicked(bool up);
    // The open editor: a line, or for a memo field several lines
    // (recMemoEditor); null when none is open.
    TRecInplaceEdit *recEditor() const;
    TRecInplaceMemo *recMemoEditor() const;
    // Whether the current field may be edited in place.
    bool canEditModify() const;
    // Writes the editor's text into the current field, once per change,
    // while the data set is editing and the text differs from the field's;
    // the text becomes the new entry text.  Called before another row is
    // selected, by Enter in the editor, by a click outside the cells, on
    // leaving the view and before the data set posts.  A text the field
    // refuses stays in the editor, which gets the focus with the text
    // selected, and the field's error is thrown.
    void updateData();
    // The "..." button's action.
    void clickEditButton();
    // Builds the rows anew from the data set, as on opening.
    void buildRows();

    // Layout in the registry ----------------------------------------------
    // The registry the layout goes to; the user's own store when not set.
    void setRegistryStore(RegistryStore *registry) { m_layout.setRegistryStore(registry); }
    void beginLayoutUpdate() { m_layout.beginUpdate(); }
    void endLayoutUpdate() { m_layout.endUpdate(); }
    RecordViewLayout currentLayout() const;
    QString layoutKey() const;
    void saveLayout();
    void restoreLayout();

    // LookupMaster
    bool lookupEditable() const override;
    void acceptLookupChoice(const QString &text) override;

    // The link's notifications.
    void linkActiveChanged();
    void linkLayoutChanged();
    void linkStateChanged();
    void linkDataSetChanged();
    void linkRecordChanged(Field *field);

protected:
    QWidget *createCellEditor(QWidget *parent, const QModelIndex &index) override;
    bool loadCellEditor(QWidget *editor, const QModelIndex &index) override;
    bool storeCellEditor(QWidget *editor, const QModelIndex &index) override;
    bool paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override;
    QString lookupCellText(int row, int column) const override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString &) override {}
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool editorKeyPress(QKeyEvent *event) override;
    void editorFocusOut(bool leaving) override;

private:
    friend class RecordViewHeader;
    enum class Build { Structure, Display };

    QHeaderView *createHeader(Qt::Orientation orientation);

    void build(Build kind);
    void applyRows();
    void refreshEditor();
    void enterRow(int row);
    void setEditTextQuietly(const QString &text);
    // A line's text all selected; a memo's caret after its text, so that
    // no key typed by habit replaces a whole note.
    void selectEditorText(QWidget *editor);
    bool editorButtonShown() const;
    void editorTextChanged(const QString &text);
    void startEdit();
    void showEditorAgain();
    void hideEditor();
    bool editing() const;
    // The fields the rows point at are no longer the data set's (closed,
    // or made anew while its controls were disabled).
    bool fieldsStale() const;
    bool viewKey(QKeyEvent *event);
    bool wantsKey(const QKeyEvent *event) const;
    void escapePressed();
    void moveRowBy(int delta);
    void leaveView();
    bool focusLeftTheView() const;
    void deleteRecord();
    void changeCaptionWidth(int delta);
    void changeRowHeight(int delta);
    void captionResized(int logical, int oldSize, int newSize);
    void rowResized(int logical, int oldSize, int newSize);
    void rowMoved(int logical, int from, int to);
    void placeSpinButton();
    void updateValueWidth();
    void updateEditTriggers();
    int textHeight() const;

    // Painting, shared by the cells and the headers.
    void drawCell(QPainter &painter, int column, int row, const QRect &rect, DrawState state) const;
    void drawTitleCell(QPainter &painter, int column, const QRect &rect) const;
    void drawStateImage(QPainter &painter, const QRect &rect) const;
    QColor colour(TColor color) const;

    std::unique_ptr<TRecordLink> m_link;
    RecordViewRows m_rows;
    TGridSpinButton *m_spin = nullptr;
    LayoutKeeper m_layout{*this};

    bool m_showFieldType = false;
    TColor m_reqFieldColor = 0xBEC804;
    FontStyles m_reqFontStyle = FontStyle::Bold;
    int m_blobFieldHeight = 3;
    bool m_showHeader = true;
    QString m_col2Caption = QStringLiteral("Field name");
    QString m_col3Caption = QStringLiteral("Value");
    TColor m_col1Color = colors::clBtnFace;
    TColor m_col2Color = colors::clBtnFace;
    TColor m_col3Color = colors::clWindow;
    bool m_showShortcuts = false;
    int m_linesPerRow = 1;
    bool m_showSpinBtn = true;
    bool m_readOnly = false;

    Field *m_currentField = nullptr;
    QString m_currentFieldName;
    quint64 m_fieldsGeneration = 0;
    QString m_entryText;
    QString m_editText;
    // The user changed the value (typing, pasting, a choice from a list, the
    // "..." button) since it was last written.
    bool m_valueModified = false;
    // The pending value went into the field already.
    bool m_written = false;
    int m_holdNotify = 0;
    bool m_startingEdit = false;
    bool m_applying = false;
    bool m_leaving = false;
    bool m_destroying = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TRecordView::FontStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRecordView::DrawState)

} // namespace dorvane
