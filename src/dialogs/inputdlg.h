#pragma once

#include "common/colors.h"
#include "common/displayformat.h"
#include "dialogs/dlgitems.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace dorvane {

class InputDlgWindow;

// One column of a page: its width and the next free row in it.
struct TColInfoItem
{
    int width = 300;
    int bottom = 0;
};

// One page of the dialog.  Only the first page may be untitled; a dialog
// whose first page has no caption shows no notebook.
struct TTabInfoItem
{
    QString caption;
    QList<TColInfoItem> columns;
};

// A modal dialog described as an ordered list of typed items, built when it
// runs and read back by item name (names compare without regard to case and
// are kept in capitals).  One object is usually owned by a window and reused:
// clear(), clearEvents(), add items, execute(), read the values.
class TInputDLG : public QObject
{
    Q_OBJECT

public:
    explicit TInputDLG(QObject *parent = nullptr);
    ~TInputDLG() override;

    // Properties
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    bool caption3D() const { return m_caption3D; }
    void setCaption3D(bool on) { m_caption3D = on; }
    bool showCaption() const { return m_showCaption; }
    void setShowCaption(bool on) { m_showCaption = on; }
    bool showShortcuts() const { return m_showShortcuts; }
    void setShowShortcuts(bool on) { m_showShortcuts = on; }
    QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &font) { m_titleFont = font; }
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color) { m_titleColor = color; }
    QFont ctrlFont() const { return m_ctrlFont; }
    void setCtrlFont(const QFont &font) { m_ctrlFont = font; }
    QString formCaption() const { return m_formCaption; }
    void setFormCaption(const QString &caption) { m_formCaption = caption; }
    // The width of the first column of every page.
    int formWidth() const { return m_formWidth; }
    void setFormWidth(int width);
    QPixmap backImage() const { return m_backImage; }
    void setBackImage(const QPixmap &image) { m_backImage = image; }
    // True after a run that did not end with OK.
    bool canceled() const { return m_canceled; }
    // How numbers and dates are typed: decimal and date separators, short
    // date format.
    const FormatSettings &formatSettings() const { return m_formatSettings; }
    void setFormatSettings(const FormatSettings &fs) { m_formatSettings = fs; }

    // Events: single handlers that a caller sets and swaps.  Control events
    // get the control, the item's value text and its name in capitals.  A
    // handler refuses by throwing an Error; the window shows its message.
    using NotifyEvent = std::function<void(TInputDLG &)>;
    using CtrlEvent = std::function<void(TInputDLG &, QWidget *control, const QString &value,
                                         const QString &name)>;
    NotifyEvent onValidate;
    NotifyEvent onShow;
    NotifyEvent onClose;
    std::function<void(TInputDLG &, bool canceled)> afterHide;
    CtrlEvent onCtrlExit;
    CtrlEvent onCtrlEnter;
    CtrlEvent onCtrlChange;
    CtrlEvent onCtrlClick;
    CtrlEvent onCtrlDblClk;
    // Setting key to a null character swallows it.
    std::function<void(TInputDLG &, QWidget *control, QChar &key, const QString &value,
                       const QString &name)>
        onCtrlKeyPress;
    std::function<void(TInputDLG &, QWidget *control, QPoint pos, Qt::KeyboardModifiers shift,
                       const QString &value, const QString &name)>
        onCtrlMouseMove;
    std::function<void(TInputDLG &, const QString &name, TDLGItem &item, int page, QWidget *parent)>
        beforeCreateCtrl;
    std::function<void(TInputDLG &, const QString &name, QWidget *control, TDLGItem &item)>
        afterCreateCtrl;
    // Painting of an edit that does not have the focus; set handled to keep
    // the standard painting away.
    std::function<void(TInputDLG &, const QString &name, TDLGItem &item, bool &handled,
                       const QString &text, const QRect &rect, QPainter &painter, QWidget *control)>
        onPaintCtrl;
    // Where errors raised while the window runs go; the program's exception
    // window when not set.
    std::function<void(const QString &message)> errorHandler;

    // Building.  Every add operation gives the item the control font (unless
    // said otherwise), appends it to the current page and column, places it
    // and returns it; the dialog owns it.
    void clear();
    // Unhooks onValidate, onShow, onClose and the seven control events.
    void clearEvents();
    void addTab(const QString &caption);
    // A further column on the current page; it becomes current.
    void addColumn(int width);
    TLabelItem *addLabel(const QString &name, const QString &caption,
                         TColor color = colors::clWindowText);
    TCheckItem *addCheck(const QString &name, const QString &caption, int width, bool checked);
    TRadioItem *addRadio(const QString &name, const QString &caption, bool required, int width,
                         int itemIndex, const QString &choices);
    TComboItem *addCombo(const QString &name, const QString &caption, bool required,
                         bool limitToList, int comboWidth, int width, const QString &defaultItem,
                         const QString &choices);
    TListBoxItem *addListBox(const QString &name, const QString &lines, bool required, int height,
                             int width, int itemIndex);
    TEditItem *addEdit(const QString &name, const QString &caption, bool required, int editWidth,
                       int width, TEditDataType dataType, const QString &allowedChars,
                       const QString &defaultValue);
    void setEditLimits(const QString &name, bool limitMin, bool limitMax, double min, double max);
    TMemoItem *addMemo(const QString &name, bool withFrame, int linesCount, int width,
                       TColor color);
    void addMemoLine(const QString &name, const QString &line);
    TSpinItem *addSpin(const QString &name, const QString &caption, int min, int max, int value,
                       int width, int spinWidth);
    TRXSliderItem *addSlider(const QString &name, int min, int max, int value, int height,
                             int width);
    TButtonItem *addButton(const QString &name, const QString &caption, const QPixmap &glyph,
                           bool flat, int height, int width);
    TPanelItem *addPanel(const QString &name, const QString &caption, TColor color, int height,
                         int width);
    TImageItem *addImage(const QString &name, const QPixmap &picture, bool transparent,
                         bool stretch, int height, int width);
    // Rows separated by "@", cells of a row by ";".
    TLookupGridItem *addLookupGrid(const QString &name, const QString &rows, int height, int width,
                                   int defaultColWidth, int defaultRowHeight, int fixedCols,
                                   int fixedRows, int colCount, int rowCount, int options);
    // style 0 lowered, 1 raised.
    TLineItem *addLine(int style, int width);
    // A label (name + "label"), a flat "..." button (name + "Button") and a
    // panel of the colour (name + "Panel") on one row.
    void addColorRow(const QString &name, const QString &caption, TColor color, int panelWidth,
                     int panelLeft, int buttonWidth, int buttonLeft);
    // Moves the item added last to x = left on the row of `row`, as a
    // colour row places its parts; the next item goes below the taller.
    void placeOnRow(TDLGItem *item, const TDLGItem *row, int left);
    // Adds an item made by the caller (a kind of item of its own); height
    // below 1 means the text height.
    TDLGItem *addItem(std::unique_ptr<TDLGItem> item, int height);

    // Running and reading.
    bool execute();
    bool isActive() const { return m_window != nullptr; }
    QString asString(const QString &name);
    int asInteger(const QString &name);
    double asFloat(const QString &name);
    bool asBoolean(const QString &name);
    // A null date-time when the value is empty.
    QDateTime asDate(const QString &name);
    TDLGItem *findItem(const QString &name) const;
    TDLGItem &itemByName(const QString &name) const;
    bool hasItem(const QString &name) const { return findItem(name) != nullptr; }
    QWidget *controlByName(const QString &name) const;
    QString getCtrlValue(const QString &name) const;
    void setCtrlValue(const QString &name, const QString &text);
    // The lines of a list box item, before or while the dialog runs, none
    // selected; lines may hold any character (addListBox's are split at
    // ";").  Fires no change event.
    void setListItems(const QString &name, const QStringList &lines);

    // Design support.
    void deleteItem(const QString &name);
    void moveItem(int from, int to);
    TDLGItem *addDefaultItem(int kind);
    static QString kindName(int kind);

    // The model: items in list order, pages and columns.
    int itemCount() const { return int(m_items.size()); }
    TDLGItem *item(int index) const;
    int tabCount() const { return int(m_tabs.size()); }
    const TTabInfoItem &tabInfo(int index) const;
    int currentTab() const { return m_currentTab; }
    int currentColumn() const { return m_currentCol; }
    bool hasNotebook() const { return !m_tabs.front().caption.isEmpty(); }
    // Lays the items of a page out again from the top.
    void layoutTab(int tab);
    // After an item's height changed by diff: moves the items below it.
    void shiftBelow(const TDLGItem *item, int diff);
    // The size of the pages' content (see dlglayout::contentSize).
    QSize contentSize() const;

    // Used by the window while it runs.
    void refreshValues();
    // Throws the first failing item's message (and says which item failed).
    void validateItems(TDLGItem **failed = nullptr);
    void fireControlEvent(TDLGItem &item, DlgControlEvent event, QWidget *control);
    void reportError(const QString &message, QWidget *parent = nullptr);
    bool writingValue() const { return m_writingValue; }

private:
    // A new item in the control font.
    template <class T>
    std::unique_ptr<T> newItem(const QString &caption = QString(), bool required = false) const;
    template <class T>
    T *place(std::unique_ptr<T> item, const QString &name, int height, int width);
    TDLGItem *placeItem(std::unique_ptr<TDLGItem> item, int height);
    TColInfoItem &currentColumnInfo();
    TEditItem &editItem(const QString &name) const;
    void resetTabs();
    void requireActive() const;
    // Runs write, which changes controls, without firing change events.
    void writeQuietly(const std::function<void()> &write);
    void wipeHiddenValues();

    QString m_caption;
    bool m_caption3D = true;
    bool m_showCaption = true;
    bool m_showShortcuts = true;
    QFont m_titleFont;
    QColor m_titleColor = Qt::black;
    QFont m_ctrlFont;
    QString m_formCaption;
    int m_formWidth = 300;
    QPixmap m_backImage;
    bool m_canceled = false;
    FormatSettings m_formatSettings;

    std::vector<std::unique_ptr<TDLGItem>> m_items;
    QList<TTabInfoItem> m_tabs;
    int m_currentTab = 0;
    int m_currentCol = 0;
    InputDlgWindow *m_window = nullptr;
    bool m_writingValue = false;
};

} // namespace dorvane
