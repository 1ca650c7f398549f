/*
 * Describes an input dialog as a list of items, lays them out in tabs and columns, runs it in a
 * window and reads back the entered values. Each add call builds an item, binds it to the current
 * tab and column, and stacks it under that column's running bottom, so items appear top to bottom
 * in the order they are added. layoutTab and shiftBelow recompute these positions later. execute
 * builds an InputDlgWindow over the items, runs it modal and fires the close hooks, with m_window
 * set only during that run. Values are read by name through asString and the typed readers, which
 * parse with the locale's format settings and throw ConvertError on bad text.
 */
#include "dialogs/inputdlg.h"

#include "common/errors.h"
#include "common/program.h"
#include "dbaccess/sqlvalueinput.h"
#include "dialogs/dlglayout.h"
#include "dialogs/inputdlgwindow.h"
#include "sqltext/sqlliteral.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace dorvane {

// The number and date formats come from the default QLocale at construction, and the dialog starts
// with one untitled tab.
TInputDLG::TInputDLG(QObject *parent)
    : QObject(parent), m_formatSettings(FormatSettings::fromLocale(QLocale()))
{
    // 16 points at the program's logical 96 pixels per inch.
    m_titleFont.setPixelSize(21);
    resetTabs();
}

// Values of items that hide them are taken out before the items are destroyed.
TInputDLG::~TInputDLG()
{
    wipeHiddenValues();
}

// Only the first column of each tab follows the form width; columns added with addColumn keep
// their own widths.
void TInputDLG::setFormWidth(int width)
{
    m_formWidth = width;
    for (TTabInfoItem &tab : m_tabs)
        tab.columns.front().width = width;
}

void TInputDLG::resetTabs()
{
    // One tab without a caption, holding one empty column (bottom 0) as wide as the form; tab 0
    // and column 0 become current.
    m_tabs = {TTabInfoItem{QString(), {TColInfoItem{m_formWidth, 0}}}};
    m_currentTab = 0;
    m_currentCol = 0;
}

void TInputDLG::wipeHiddenValues()
{
    // Only items whose hidesValue is set are touched; takeValueText is called on each and its
    // result is dropped.
    for (auto &item : m_items)
        if (item->hidesValue())
            item->takeValueText();
}

void TInputDLG::clear()
{
    // Hidden values are wiped first, then every item is dropped and the dialog returns to the
    // single untitled tab; the event hooks are kept.
    wipeHiddenValues();
    m_items.clear();
    resetTabs();
}

void TInputDLG::clearEvents()
{
    // Resets the ten dialog and control hooks; afterHide and errorHandler are left untouched.
    onValidate = nullptr;
    onShow = nullptr;
    onClose = nullptr;
    onCtrlExit = nullptr;
    onCtrlEnter = nullptr;
    onCtrlChange = nullptr;
    onCtrlClick = nullptr;
    onCtrlDblClk = nullptr;
    onCtrlKeyPress = nullptr;
    onCtrlMouseMove = nullptr;
}

void TInputDLG::addTab(const QString &caption)
{
    // The first addTab names the initial untitled tab instead of adding one. So a dialog whose
    // first call is addTab("A") has one tab A, and a following addTab("B") gives two tabs.
    if (m_tabs.size() == 1 && m_tabs.front().caption.isEmpty()) {
        m_tabs.front().caption = caption;
    } else {
        m_tabs.append(TTabInfoItem{caption, {TColInfoItem{m_formWidth, 0}}});
    }
    m_currentTab = int(m_tabs.size()) - 1;
    m_currentCol = 0;
    // The new tab's first column becomes current, and its bottom is reset to 0 so the next item
    // starts at the top.
    m_tabs[m_currentTab].columns.front().bottom = 0;
}

void TInputDLG::addColumn(int width)
{
    // The new column is appended with bottom 0 and becomes current, so later items stack in it
    // from the top.
    m_tabs[m_currentTab].columns.append(TColInfoItem{width, 0});
    m_currentCol = int(m_tabs[m_currentTab].columns.size()) - 1;
}

TColInfoItem &TInputDLG::currentColumnInfo()
{
    return m_tabs[m_currentTab].columns[m_currentCol];
}

// Placement shared by every add call: the item is bound to this dialog and to the current tab and
// column, then stacked. A height below 1 means one text line of the item's font, and placedHeight
// gives the final height from that and the text height. With column bottom 40, deltaY 0, topGap 3,
// h 21 and bottomGap 2, the item gets top 43 and the column bottom becomes 66.
TDLGItem *TInputDLG::placeItem(std::unique_ptr<TDLGItem> item, int height)
{
    item->m_dialog = this;
    item->setCtrlName(item->ctrlName());
    item->tab = m_currentTab;
    item->col = m_currentCol;
    item->left = 0;
    const int textHeight = dlglayout::textHeight(item->font());
    const int h = item->placedHeight(height < 1 ? textHeight : height, textHeight);
    item->m_height = h;
    TColInfoItem &column = currentColumnInfo();
    item->top = column.bottom + item->deltaY + item->topGap();
    column.bottom = item->top + h + item->bottomGap();
    m_items.push_back(std::move(item));
    // The dialog owns the item from here on; the returned pointer stays valid until the item is
    // deleted or the dialog is cleared.
    return m_items.back().get();
}

TDLGItem *TInputDLG::addItem(std::unique_ptr<TDLGItem> item, int height)
{
    return placeItem(std::move(item), height);
}

// Items built here get the control font, the caption and the required flag; sliders and images are
// built directly and get none of these.
template <class T>
std::unique_ptr<T> TInputDLG::newItem(const QString &caption, bool required) const
{
    auto item = std::make_unique<T>();
    item->setFont(m_ctrlFont);
    item->caption = caption;
    item->required = required;
    return item;
}

template <class T>
T *TInputDLG::place(std::unique_ptr<T> item, const QString &name, int height, int width)
{
    // Names are stored in upper case; lookups compare without case in any event.
    item->setCtrlName(name.toUpper());
    item->width = width;
    T *raw = item.get();
    placeItem(std::move(item), height);
    return raw;
}

TLabelItem *TInputDLG::addLabel(const QString &name, const QString &caption, TColor color)
{
    auto item = newItem<TLabelItem>(caption);
    item->color = color;
    // A label takes the whole width of the current column.
    return place(std::move(item), name, 0, currentColumnInfo().width);
}

TCheckItem *TInputDLG::addCheck(const QString &name, const QString &caption, int width,
                                bool checked)
{
    auto item = newItem<TCheckItem>(caption);
    item->checked = checked;
    // A check box's value is "1" or "0".
    item->setValueText(checked ? QStringLiteral("1") : QStringLiteral("0"));
    return place(std::move(item), name, 0, width);
}

TRadioItem *TInputDLG::addRadio(const QString &name, const QString &caption, bool required,
                                int width, int itemIndex, const QString &choices)
{
    auto item = newItem<TRadioItem>(caption, required);
    item->itemIndex = itemIndex;
    item->items = dlglayout::splitChoices(choices);
    // A radio group's value is the chosen index as text, for example "2"; an index of -1 gives
    // "-1".
    item->setValueText(QString::number(itemIndex));
    return place(std::move(item), name, 0, width);
}

TComboItem *TInputDLG::addCombo(const QString &name, const QString &caption, bool required,
                                bool limitToList, int comboWidth, int width,
                                const QString &defaultItem, const QString &choices)
{
    auto item = newItem<TComboItem>(caption, required);
    item->limitToList = limitToList;
    item->comboWidth = comboWidth;
    item->defaultItem = defaultItem;
    item->items = dlglayout::splitChoices(choices);
    // The value becomes the choice that matches defaultItem without regard to case, in the list's
    // own spelling: default "item #2" against choices "Item #1;Item #2" gives "Item #2". With no
    // match the value is not set here, and with several matches the last one wins.
    for (const QString &choice : std::as_const(item->items))
        if (choice.toUpper() == defaultItem.toUpper())
            item->setValueText(choice);
    return place(std::move(item), name, 0, width);
}

TListBoxItem *TInputDLG::addListBox(const QString &name, const QString &lines, bool required,
                                    int height, int width, int itemIndex)
{
    // A list box uses its name as its caption.
    auto item = newItem<TListBoxItem>(name, required);
    item->items = dlglayout::splitChoices(lines);
    item->itemIndex = itemIndex;
    // The value is set only for an index inside the list; -1 or an index past the end leaves it
    // unset.
    if (itemIndex >= 0 && itemIndex < item->items.size())
        item->setValueText(item->items.at(itemIndex));
    return place(std::move(item), name, height, width);
}

TEditItem *TInputDLG::addEdit(const QString &name, const QString &caption, bool required,
                              int editWidth, int width, TEditDataType dataType,
                              const QString &allowedChars, const QString &defaultValue)
{
    auto item = newItem<TEditItem>(caption, required);
    item->editWidth = editWidth;
    item->dataType = dataType;
    item->allowedChars = allowedChars;
    item->defaultValue = defaultValue;
    item->setValueText(defaultValue);
    return place(std::move(item), name, 0, width);
}

TEditItem &TInputDLG::editItem(const QString &name) const
{
    // Throws ConvertError both for an unknown name and for a name that belongs to another kind of
    // item.
    auto *edit = dynamic_cast<TEditItem *>(&itemByName(name));
    if (!edit)
        throw ConvertError(QStringLiteral("Cannot find item ") + name);
    return *edit;
}

void TInputDLG::setEditLimits(const QString &name, bool limitMin, bool limitMax, double min,
                              double max)
{
    TEditItem &edit = editItem(name);
    edit.limitMin = limitMin;
    edit.limitMax = limitMax;
    edit.min = min;
    edit.max = max;
}

TMemoItem *TInputDLG::addMemo(const QString &name, bool withFrame, int linesCount, int width,
                              TColor color)
{
    auto item = newItem<TMemoItem>();
    item->withFrame = withFrame;
    item->memoLinesCount = linesCount;
    item->color = color;
    return place(std::move(item), name, 0, width);
}

void TInputDLG::addMemoLine(const QString &name, const QString &line)
{
    auto *memo = dynamic_cast<TMemoItem *>(&itemByName(name));
    if (!memo)
        throw ConvertError(QStringLiteral("Cannot find item ") + name);
    memo->lines.append(line);
    // The memo's value is all its lines joined with newlines, rebuilt after each added line.
    memo->setValueText(memo->lines.join(QLatin1Char('\n')));
}

TSpinItem *TInputDLG::addSpin(const QString &name, const QString &caption, int min, int max,
                              int value, int width, int spinWidth)
{
    auto item = newItem<TSpinItem>(caption);
    item->min = min;
    item->max = max;
    item->value = value;
    item->spinWidth = spinWidth;
    item->setValueText(QString::number(value));
    return place(std::move(item), name, 0, width);
}

TRXSliderItem *TInputDLG::addSlider(const QString &name, int min, int max, int value, int height,
                                    int width)
{
    // Built without newItem, so a slider gets no control font or caption, and no value text is set
    // here.
    auto item = std::make_unique<TRXSliderItem>();
    item->min = min;
    item->max = max;
    item->value = value;
    return place(std::move(item), name, height, width);
}

TButtonItem *TInputDLG::addButton(const QString &name, const QString &caption, const QPixmap &glyph,
                                  bool flat, int height, int width)
{
    auto item = newItem<TButtonItem>(caption);
    item->glyph = glyph;
    item->setFlat(flat);
    return place(std::move(item), name, height, width);
}

TPanelItem *TInputDLG::addPanel(const QString &name, const QString &caption, TColor color,
                                int height, int width)
{
    auto item = newItem<TPanelItem>(caption);
    item->color = color;
    return place(std::move(item), name, height, width);
}

TImageItem *TInputDLG::addImage(const QString &name, const QPixmap &picture, bool transparent,
                                bool stretch, int height, int width)
{
    auto item = std::make_unique<TImageItem>();
    item->picture = picture;
    item->transparent = transparent;
    item->stretch = stretch;
    return place(std::move(item), name, height, width);
}

TLookupGridItem *TInputDLG::addLookupGrid(const QString &name, const QString &rows, int height,
                                          int width, int defaultColWidth, int defaultRowHeight,
                                          int fixedCols, int fixedRows, int colCount, int rowCount,
                                          int options)
{
    auto item = newItem<TLookupGridItem>();
    // Rows are separated by '@'; an empty text gives no rows rather than one empty row, while the
    // value keeps the text exactly as given.
    item->rows = rows.isEmpty() ? QStringList() : rows.split(QLatin1Char('@'));
    item->defaultColWidth = defaultColWidth;
    item->defaultRowHeight = defaultRowHeight;
    item->fixedColCount = fixedCols;
    item->fixedRowCount = fixedRows;
    item->colCount = colCount;
    item->rowCount = rowCount;
    item->options = options;
    item->setValueText(rows);
    return place(std::move(item), QString(name), height, width);
}

TLineItem *TInputDLG::addLine(int style, int width)
{
    auto item = newItem<TLineItem>();
    // Style 1 makes the line raised; any other value leaves it not raised.
    item->raised = style == 1;
    return place(std::move(item), QString(), 0, width);
}

// Puts a label, a "..." button and a colour panel on one row. The label is placed normally; the
// button and panel are stacked under it by their add calls and then moved up to the label's top at
// their own lefts.
void TInputDLG::addColorRow(const QString &name, const QString &caption, TColor color,
                            int panelWidth, int panelLeft, int buttonWidth, int buttonLeft)
{
    TLabelItem *label = addLabel(name + QLatin1String("label"), caption);
    // deltaY is set after the label was placed, so it takes effect only when layoutTab recomputes
    // the column.
    label->deltaY = 4;
    const int rowTop = label->top;
    TColInfoItem &column = currentColumnInfo();
    const int labelBottom = column.bottom;
    TButtonItem *button = addButton(name + QLatin1String("Button"), QStringLiteral("..."),
                                    QPixmap(), true, 22, buttonWidth);
    TPanelItem *panel = addPanel(name + QLatin1String("Panel"), QString(), color, 22, panelWidth);
    button->left = buttonLeft;
    panel->left = panelLeft;
    button->top = rowTop;
    panel->top = rowTop;
    // The stacked bottoms of the button and panel are discarded. The column ends at the label's
    // bottom or 3 below the 22-pixel row, whichever is lower: with rowTop 10 and a label bottom of
    // 30, that is 35.
    column.bottom = std::max(labelBottom, rowTop + 22 + 3);
}

// Moves an already placed item beside row, at the given left and on the same top. The current
// column's bottom becomes the lower of the two items' bottoms, so the item must belong to the
// current column.
void TInputDLG::placeOnRow(TDLGItem *item, const TDLGItem *row, int left)
{
    item->left = left;
    item->top = row->top;
    currentColumnInfo().bottom = std::max(row->top + row->height() + row->bottomGap(),
                                          item->top + item->height() + item->bottomGap());
}

bool TInputDLG::execute()
{
    // The wait cursor is set before building; window.restoreCursor runs in cleanUp on both the
    // normal and the exception path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    InputDlgWindow window(*this, qobject_cast<QWidget *>(parent()));
    // m_window points at the window local to this call, and cleanUp clears it before that window
    // is destroyed.
    m_window = &window;
    bool ok = false;
    auto cleanUp = [&] {
        // Each item lets go of its control before the window is destroyed.
        for (auto &item : m_items)
            item->dropControl();
        m_window = nullptr;
        window.restoreCursor();
    };
    try {
        window.build();
        ok = window.exec() == QDialog::Accepted;
        // onClose runs before m_canceled is updated, so it still sees the value from before this
        // run; afterHide receives the new one.
        if (onClose)
            onClose(*this);
        m_canceled = !ok;
        if (afterHide)
            afterHide(*this, m_canceled);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    return ok;
}

QString TInputDLG::asString(const QString &name)
{
    TDLGItem &item = itemByName(name);
    // While the dialog is active the value is only read; otherwise it is taken from the item with
    // takeValueText.
    return isActive() ? item.valueText() : item.takeValueText();
}

double TInputDLG::asFloat(const QString &name)
{
    const QString text = asString(name);
    // An empty value reads as 0 rather than as an error.
    if (text.isEmpty())
        return 0;
    if (auto value = parseFloat(text, m_formatSettings))
        return *value;
    throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

int TInputDLG::asInteger(const QString &name)
{
    // The value is truncated toward zero, so "3.9" gives 3 and "-2.5" gives -2; values outside the
    // int range throw.
    const double value = std::trunc(asFloat(name));
    if (value < double(std::numeric_limits<int>::min()) ||
        value > double(std::numeric_limits<int>::max()))
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value")
                               .arg(QString::number(value, 'f', 0)));
    return int(value);
}

bool TInputDLG::asBoolean(const QString &name)
{
    // "0.5" truncates to 0 and reads as false, while "-1" reads as true.
    return asInteger(name) != 0;
}

QDateTime TInputDLG::asDate(const QString &name)
{
    const QString text = asString(name);
    // An empty value gives a null QDateTime.
    if (text.isEmpty())
        return QDateTime();
    if (auto value = parseTypedDateTime(text, m_formatSettings))
        return *value;
    throw ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

TDLGItem *TInputDLG::findItem(const QString &name) const
{
    // An empty name gives nullptr, so unnamed items can never be found here. With duplicate names,
    // the first item in list order wins.
    if (name.isEmpty())
        return nullptr;
    for (const auto &item : m_items)
        if (item->ctrlName().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

TDLGItem &TInputDLG::itemByName(const QString &name) const
{
    if (TDLGItem *item = findItem(name))
        return *item;
    throw ConvertError(QStringLiteral("Cannot find item ") + name);
}

void TInputDLG::requireActive() const
{
    if (!isActive())
        throw ConvertError(QStringLiteral("Input dialog not active"));
}

QWidget *TInputDLG::controlByName(const QString &name) const
{
    requireActive();
    TDLGItem *item = findItem(name);
    if (!item)
        throw ConvertError(QStringLiteral("Unknown ctrl name ") + name);
    return item->control();
}

QString TInputDLG::getCtrlValue(const QString &name) const
{
    requireActive();
    TDLGItem *item = findItem(name);
    if (!item)
        throw ConvertError(QStringLiteral("Unknown ctrl name ") + name);
    // Reads the live control when the item has one, and otherwise the stored value.
    return item->control() ? item->readControl() : item->valueText();
}

void TInputDLG::setCtrlValue(const QString &name, const QString &text)
{
    requireActive();
    TDLGItem *item = findItem(name);
    if (!item)
        throw ConvertError(QStringLiteral("Unknown ctrl name ") + name);
    // The write happens inside writeQuietly, so fireControlEvent drops the Change event it causes
    // and no onCtrlChange handler runs.
    writeQuietly([&] { item->writeControl(text); });
}

void TInputDLG::setListItems(const QString &name, const QStringList &lines)
{
    // Unlike the other control setters, this one does not require an active dialog; it throws for
    // a missing name and for a non-list item alike.
    auto *list = dynamic_cast<TListBoxItem *>(findItem(name));
    if (!list)
        throw ConvertError(QStringLiteral("Unknown ctrl name ") + name);
    writeQuietly([&] { list->setLines(lines); });
}

// m_writingValue is cleared on every exit, including when write throws, so later Change events are
// not swallowed.
void TInputDLG::writeQuietly(const std::function<void()> &write)
{
    m_writingValue = true;
    try {
        write();
    } catch (...) {
        m_writingValue = false;
        throw;
    }
    m_writingValue = false;
}

void TInputDLG::deleteItem(const QString &name)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        // Removes the first item whose name matches without regard to case; unlike findItem, an
        // empty name here matches an unnamed item.
        if ((*it)->ctrlName().compare(name, Qt::CaseInsensitive) == 0) {
            const int tab = (*it)->tab;
            m_items.erase(it);
            // Only the deleted item's tab is laid out again, which closes the gap it left.
            layoutTab(tab);
            return;
        }
    }
    throw ConvertError(QStringLiteral("Cannot find item ") + name);
}

void TInputDLG::moveItem(int from, int to)
{
    const int count = itemCount();
    if (from < 0 || from >= count || to < 0 || to >= count)
        throw ConvertError(QStringLiteral("Index out of bounds"));
    // After the move, the item at from is a different one. Moving A from 0 to 1 in [A (tab 0), B
    // (tab 1)] gives [B, A], relays tab 0 for A, and then relays tab 1 for B.
    auto moved = std::move(m_items[from]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(moved));
    layoutTab(m_items[to]->tab);
    if (m_items[from]->tab != m_items[to]->tab)
        layoutTab(m_items[from]->tab);
}

TDLGItem *TInputDLG::addDefaultItem(int kind)
{
    const int w = currentColumnInfo().width;
    // The editor part is a third of a column narrower than 250 and 100 otherwise, so a 180-wide
    // column gives 60.
    const int editor = w < 250 ? w / 3 : 100;
    const QString choices = QStringLiteral("Item #1;Item #2;Item #3");
    // Default items are unnamed and carry the kind's caption; the kinds follow the same order as
    // the names in kindName.
    switch (DlgItemKind(kind)) {
    case DlgItemKind::Panel:
        return addPanel(QString(), QStringLiteral("Panel"), colors::clSilver, 30, w);
    case DlgItemKind::Spin:
        return addSpin(QString(), QStringLiteral("SpinEdit"), 0, 100, 0, w, editor);
    case DlgItemKind::Slider:
        return addSlider(QString(), 0, 100, 0, 30, w);
    case DlgItemKind::Button:
        return addButton(QString(), QStringLiteral("Button"), QPixmap(), true, 25, w);
    case DlgItemKind::Label:
        return addLabel(QString(), QStringLiteral("Label"));
    case DlgItemKind::Radio:
        return addRadio(QString(), QStringLiteral("Radio item"), false, w, 0, choices);
    case DlgItemKind::Check:
        return addCheck(QString(), QStringLiteral("Check box"), w, true);
    case DlgItemKind::Combo:
        return addCombo(QString(), QStringLiteral("Combo box"), false, false, editor, w,
                        QStringLiteral("Item #1"), choices);
    case DlgItemKind::Edit:
        return addEdit(QString(), QStringLiteral("Edit box"), false, editor, w, TDString, QString(),
                       QString());
    case DlgItemKind::Memo:
        return addMemo(QString(), true, 4, w, colors::clWindow);
    case DlgItemKind::Line:
        return addLine(1, w);
    case DlgItemKind::ListBox:
        return addListBox(QString(), choices, false, 50, w, -1);
    case DlgItemKind::LookupGrid:
        return addLookupGrid(QString(), QString(), 60, w, 64, 20, 1, 1, 3, 3, 0);
    case DlgItemKind::Image:
        return addImage(QString(), QPixmap(), true, false, 50, w);
    }
    // A kind matching none of the cases reaches this line and throws.
    throw ConvertError(QStringLiteral("Index out of bounds"));
}

QString TInputDLG::kindName(int kind)
{
    static const char *const names[kDlgItemKindCount] = {
        "Panel",     "Spin",     "Slider", "Button", "Label",    "Radio Group", "Check Box",
        "Combo Box", "Edit Box", "Memo",   "Line",   "List Box", "Lookup Grid", "Image"};
    if (kind < 0 || kind >= kDlgItemKindCount)
        throw ConvertError(QStringLiteral("Index out of bounds"));
    return QString::fromLatin1(names[kind]);
}

TDLGItem *TInputDLG::item(int index) const
{
    if (index < 0 || index >= itemCount())
        throw ConvertError(QStringLiteral("Index out of bounds"));
    return m_items[index].get();
}

const TTabInfoItem &TInputDLG::tabInfo(int index) const
{
    if (index < 0 || index >= tabCount())
        throw ConvertError(QStringLiteral("Index out of bounds"));
    return m_tabs[index];
}

// Stacks every visible item of the tab again, column by column, in list order from top 0. So the
// order of m_items sets the order on screen, and items set side by side by placeOnRow or
// addColorRow are stacked again. Hidden items keep their old top and take no room; a tab out of
// range does nothing.
void TInputDLG::layoutTab(int tab)
{
    if (tab < 0 || tab >= tabCount())
        return;
    QList<TColInfoItem> &columns = m_tabs[tab].columns;
    for (int c = 0; c < columns.size(); ++c) {
        int bottom = 0;
        for (const auto &item : m_items) {
            if (item->tab != tab || item->col != c || !item->visible())
                continue;
            item->top = bottom + item->deltaY + item->topGap();
            bottom = item->top + item->height() + item->bottomGap();
        }
        columns[c].bottom = bottom;
    }
}

// Moves every later item in the same tab and column by diff (up when negative), and the column's
// bottom with them; earlier items and other columns keep their places.
void TInputDLG::shiftBelow(const TDLGItem *changed, int diff)
{
    bool below = false;
    for (const auto &item : m_items) {
        if (item.get() == changed) {
            below = true;
            continue;
        }
        if (below && item->tab == changed->tab && item->col == changed->col)
            item->top += diff;
    }
    // The column's bottom is adjusted only when the item's tab and column exist.
    if (changed->tab < tabCount() && changed->col < m_tabs[changed->tab].columns.size())
        m_tabs[changed->tab].columns[changed->col].bottom += diff;
}

QSize TInputDLG::contentSize() const
{
    // All tabs share one height, the lowest column bottom found in any tab; the size is widened to
    // the largest that dlglayout::contentSize gives for any tab's columns.
    int tallest = 0;
    for (const TTabInfoItem &tab : m_tabs)
        for (const TColInfoItem &column : tab.columns)
            tallest = std::max(tallest, column.bottom);
    QSize size;
    for (const TTabInfoItem &tab : m_tabs) {
        QList<int> widths;
        for (const TColInfoItem &column : tab.columns)
            widths << column.width;
        size = size.expandedTo(dlglayout::contentSize(widths, tallest, hasNotebook()));
    }
    return size;
}

void TInputDLG::refreshValues()
{
    // Copies the state of each live control into its item, so the handlers called afterwards see
    // what is on screen.
    for (auto &item : m_items)
        if (item->control())
            item->refreshFromControl();
}

// Checks visible items in list order and stops at the first message. That item is stored through
// failed when it is given, and the message is thrown as ConvertError.
void TInputDLG::validateItems(TDLGItem **failed)
{
    for (auto &item : m_items) {
        if (!item->visible())
            continue;
        const QString message = item->validate(m_formatSettings);
        if (!message.isEmpty()) {
            if (failed)
                *failed = item.get();
            throw ConvertError(message);
        }
    }
}

void TInputDLG::fireControlEvent(TDLGItem &item, DlgControlEvent event, QWidget *control)
{
    // Change events caused by setCtrlValue or setListItems arrive while m_writingValue is set and
    // are ignored.
    if (event == DlgControlEvent::Change && m_writingValue)
        return;
    refreshValues();
    // When the item handles the event itself, the dialog's hooks are not called.
    if (item.handleControlEvent(event, control))
        return;
    const CtrlEvent *handler = nullptr;
    switch (event) {
    case DlgControlEvent::Change:
        handler = &onCtrlChange;
        break;
    case DlgControlEvent::Click:
        handler = &onCtrlClick;
        break;
    case DlgControlEvent::DblClick:
        handler = &onCtrlDblClk;
        break;
    case DlgControlEvent::Enter:
        handler = &onCtrlEnter;
        break;
    case DlgControlEvent::Exit:
        handler = &onCtrlExit;
        break;
    // Any other kind of event calls no hook here.
    default:
        return;
    }
    if (*handler)
        (*handler)(*this, control, item.valueText(), item.ctrlName());
}

void TInputDLG::reportError(const QString &message, QWidget *parent)
{
    // An installed errorHandler receives the raw message, without the line-break replacement.
    if (errorHandler) {
        errorHandler(message);
        return;
    }
    // A carriage return in a message is where the line breaks.
    QString shown = message;
    // "a\r\nb" thus becomes "a\n\nb", two line breaks.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    showError(shown, parent);
}

} // namespace dorvane
