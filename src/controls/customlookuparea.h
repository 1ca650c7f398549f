#pragma once

#include "controls/lookupmaster.h"
#include "controls/lookuptyping.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace dorvane {

class TCanvasPanel;

// A pop-up value list that serves one grid or edit (its master): placed on
// the master's form, it opens a panel under the cell being edited, follows
// the typing with the list, writes the chosen value into the master and,
// when limited to the list, refuses values that are not in it.
class TCustomLookupArea : public QObject
{
    Q_OBJECT
public:
    explicit TCustomLookupArea(QObject *owner = nullptr);
    ~TCustomLookupArea() override;

    // A common dialog's Execute; the area has nothing to run.
    bool Execute() { return true; }

    // A new area with the same settings and name, owned by owner and
    // serving no master yet: a window that borrows another window's list
    // for one of its own edits (the find dialog) attaches the copy and
    // leaves the original alone.
    virtual TCustomLookupArea *clone(QObject *owner) const = 0;

    bool alwaysVisible() const { return m_alwaysVisible; }
    void setAlwaysVisible(bool on) { m_alwaysVisible = on; }
    QColor gridColor() const { return m_gridColor; }
    void setGridColor(const QColor &color) { m_gridColor = color; }
    QFont gridFont() const { return m_gridFont; }
    void setGridFont(const QFont &font) { m_gridFont = font; }
    bool gridBorder() const { return m_gridBorder; }
    void setGridBorder(bool single) { m_gridBorder = single; }
    quint16 lookupWidth() const { return m_lookupWidth; }
    void setLookupWidth(quint16 width) { m_lookupWidth = width; }
    quint16 lookupHeight() const { return m_lookupHeight; }
    void setLookupHeight(quint16 height) { m_lookupHeight = height; }
    QString addNewBtnHint() const { return m_addNewBtnHint; }
    void setAddNewBtnHint(const QString &hint) { m_addNewBtnHint = hint; }
    bool addNewBtnShowHint() const { return m_addNewBtnShowHint; }
    void setAddNewBtnShowHint(bool show) { m_addNewBtnShowHint = show; }
    // When set, the panel has a "+" button that calls it.
    std::function<void(TCustomLookupArea &)> onAddNewElement;
    QWidget *lookupMaster() const { return m_master; }
    void setLookupMaster(QWidget *master);
    // The field of a data-aware master the area serves (no regard to case).
    QString lookupMasterField() const { return m_masterField; }
    void setLookupMasterField(const QString &name) { m_masterField = name; }
    bool canSearchBySecondField() const { return m_canSearchBySecondField; }
    void setCanSearchBySecondField(bool on) { m_canSearchBySecondField = on; }
    bool limitToLookup() const { return m_limitToLookup; }
    void setLimitToLookup(bool on) { m_limitToLookup = on; }
    bool useHeaderLine() const { return m_useHeaderLine; }
    void setUseHeaderLine(bool on) { m_useHeaderLine = on; }

    // Accepts text when the list holds it as a whole value (or the area is
    // not limited, or the text is empty); otherwise puts a grid master back
    // into its editor and throws "You Must choose value from list".
    void validate(const QString &text);
    // Positions the list on the first entry that starts with text; true
    // when found (always when not limited).  An empty text means no value
    // and is always found.
    bool locate(const QString &text);
    // The description of a key value; "???" when there is none.
    virtual QString decode(const QString &key) = 0;
    // Value and description of the current entry; while closed, those
    // current when it closed.
    virtual QString currentValue() const = 0;
    virtual QString currentDescription() const = 0;
    // The text written into the master.
    virtual QString masterText() const = 0;
    // List navigation keys (without Shift, Alt or Ctrl); true when used.
    virtual bool navigateKey(int key, Qt::KeyboardModifiers modifiers) = 0;

    // Whether the master may be edited; beeps when not.
    bool canShow();
    // Opens the panel for a cell (or edit) whose top left is at the screen
    // point (x, y).
    void show(int x, int y, int cellHeight);
    void hide();
    bool isOpen() const { return m_panel != nullptr; }
    bool hasFocus() const;
    bool panelVisible() const;
    // F3: shows or hides the open panel.
    void togglePanel();

    // The master's editor: a key going down (returns true when the area
    // used it) and coming up again.
    bool masterKeyPress(QKeyEvent *event);
    void masterKeyRelease(QKeyEvent *event);
    // Writes the current entry into the master.
    void copyChoiceToMaster();
    const EditorState &acceptedState() const { return m_accepted; }

    // The pieces of the open panel (null while closed).
    QFrame *panel() const { return m_panel; }
    QLineEdit *searchEdit() const { return m_searchEdit; }
    QPushButton *addButton() const { return m_addButton; }
    QWidget *listWidget() const { return m_list; }

protected:
    // Copies the settings every area has (not the master) into a clone.
    void copySettingsTo(TCustomLookupArea &copy) const;
    LookupMaster *master() const;
    // The list control on the panel; may throw.
    virtual QWidget *createList(QWidget *panel) = 0;
    virtual void listDestroyed() {}
    virtual bool locateText(const QString &text) = 0;
    virtual bool findWholeValue(const QString &text) = 0;
    virtual bool searchSecondText(const QString &text) = 0;
    // Called by hide() before the list goes.
    virtual void rememberChoice() = 0;
    // After the list moved: copies the choice and shows the description.
    void listMoved(bool focusMaster);
    void showDescription(bool selectAll);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QString m_closedValue;
    QString m_closedDescription;

private:
    QWidget *owningForm() const;
    void buildBottomBar(QFrame *panel);
    void listKeyDown(QKeyEvent *event);
    void searchKeyUp(int key);
    void focusChanged(QWidget *old, QWidget *now);
    bool contains(const QWidget *widget) const;

    bool m_alwaysVisible = true;
    QColor m_gridColor;
    QFont m_gridFont;
    bool m_gridBorder = true;
    quint16 m_lookupWidth = 400;
    quint16 m_lookupHeight = 200;
    QString m_addNewBtnHint;
    bool m_addNewBtnShowHint = false;
    QPointer<QWidget> m_master;
    QString m_masterField;
    bool m_canSearchBySecondField = true;
    bool m_limitToLookup = true;
    bool m_useHeaderLine = true;

    QPointer<QFrame> m_panel;
    TCanvasPanel *m_bottomBar = nullptr;
    QPushButton *m_addButton = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QWidget *m_list = nullptr;
    EditorState m_searchState;
    EditorState m_accepted;
    bool m_keyUsedByList = false;
    QMetaObject::Connection m_focusConnection;
};

} // namespace dorvane
