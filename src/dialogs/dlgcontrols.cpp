// The controls the input dialog's items make while it runs.
#include "dialogs/dlgcontrols.h"

#include "widgets/windowhelpers.h"

#include "common/displayformat.h"
#include "common/errors.h"
#include "dialogs/dlgedit.h"
#include "dialogs/inputdlg.h"
#include "widgets/editmask.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

namespace dorvane {

QRect DlgControlContext::rect(const TDLGItem &item) const
{
    // x is the item's left offset plus the column's x; y adds the item's deltaY and the dialog's
    // top margin to its top, so items in one column share one origin.
    return QRect(columnX + item.left, item.top + item.deltaY + dlglayout::kTopMargin, item.width,
                 item.height());
}

QString DlgControlContext::captionOf(const QString &caption) const
{
    // Without an accelerator helper the caption is shown unchanged.
    return accelerators ? accelerators->mark(caption) : caption;
}

QFont DlgControlContext::fontOf(const TDLGItem &item) const
{
    QFont font = item.font();
    // Bold is added only when the item is required and asks for bold required items; otherwise the
    // item's own font is kept.
    if (item.required && item.boldRequired)
        font.setBold(true);
    return font;
}

QRect DlgControlContext::captionRow(const TDLGItem &item, int editorWidth, QLabel **label) const
{
    const QRect row = rect(item);
    // The label covers the whole row; the editor placed later covers the right part of it.
    auto *caption = new QLabel(captionOf(item.caption), parent);
    caption->setFont(fontOf(item));
    caption->setGeometry(row);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption->setEnabled(item.enabled);
    *label = caption;
    // The editor is aligned to the row's right edge: a row at x 10 with width 200 has right() 209,
    // so an editor 80 wide starts at 130 and ends at 209.
    return QRect(row.right() + 1 - editorWidth, row.top(), editorWidth, row.height());
}

void DlgControlContext::notify(TDLGItem &item, DlgControlEvent event, QWidget *control) const
{
    // Errors from the dialog's handler are reported over the control's window and go no further,
    // so a failing handler never escapes a Qt signal.
    try {
        dialog->fireControlEvent(item, event, control);
    } catch (const Error &e) {
        dialog->reportError(e.message(), control ? control->window() : nullptr);
    }
}

namespace {

void setBackground(QWidget *widget, TColor color, QPalette::ColorRole role = QPalette::Window)
{
    setBackgroundColor(widget, toQColor(color), role);
}

} // namespace

QWidget *TPanelItem::createControl(DlgControlContext &context)
{
    auto *panel = new QLabel(caption, context.parent);
    panel->setFont(font());
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(context.rect(*this));
    // The panel's fill uses the item's color on the Window role.
    setBackground(panel, color);
    m_control = panel;
    return panel;
}

QWidget *TSpinItem::createControl(DlgControlContext &context)
{
    QLabel *label = nullptr;
    // The caption takes the row and the spin box the right spinWidth pixels of it.
    const QRect box = context.captionRow(*this, spinWidth, &label);
    auto *spin = new QSpinBox(context.parent);
    spin->setFont(font());
    spin->setRange(min, max);
    spin->setValue(value);
    spin->setGeometry(box);
    label->setBuddy(spin);
    // A range tooltip such as "0 - 100" is shown only when the item has no hint of its own.
    if (hint().isEmpty())
        spin->setToolTip(QStringLiteral("%1 - %2").arg(min).arg(max));
    QObject::connect(spin, &QSpinBox::valueChanged, spin,
                     guarded(spin, [this, dialog = context.dialog, spin](int) {
                         // notify reads only the dialog, so a context holding just the dialog is
                         // enough inside the slot.
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, spin);
                     }));
    m_control = spin;
    return spin;
}

QString TSpinItem::readControl() const
{
    auto *spin = qobject_cast<QSpinBox *>(m_control);
    // Before its control exists, or after it is gone, the item answers with its stored value text.
    return spin ? QString::number(spin->value()) : m_valueText;
}

void TSpinItem::writeControl(const QString &text)
{
    // Text that is not a number becomes 0, which the spin box then keeps inside its range.
    if (auto *spin = qobject_cast<QSpinBox *>(m_control))
        spin->setValue(text.toInt());
}

QWidget *TRXSliderItem::createControl(DlgControlContext &context)
{
    auto *slider = new QSlider(Qt::Horizontal, context.parent);
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setGeometry(context.rect(*this));
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     guarded(slider, [this, dialog = context.dialog, slider](int) {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, slider);
                     }));
    m_control = slider;
    return slider;
}

QWidget *TButtonItem::createControl(DlgControlContext &context)
{
    QAbstractButton *button;
    // A flat button is a raised-on-hover tool button that never takes focus; it shows its icon
    // beside the text only when there is a glyph.
    if (flat()) {
        auto *tool = new QToolButton(context.parent);
        tool->setAutoRaise(true);
        tool->setFocusPolicy(Qt::NoFocus);
        tool->setToolButtonStyle(glyph.isNull() ? Qt::ToolButtonTextOnly
                                                : Qt::ToolButtonTextBesideIcon);
        button = tool;
    } else {
        auto *push = new QPushButton(context.parent);
        // Not auto-default, so Enter in the dialog does not press this button.
        push->setAutoDefault(false);
        button = push;
    }
    button->setText(context.captionOf(caption));
    button->setFont(font());
    if (!glyph.isNull())
        button->setIcon(QIcon(glyph));
    button->setGeometry(context.rect(*this));
    QObject::connect(button, &QAbstractButton::clicked, button,
                     guarded(button, [this, dialog = context.dialog, button] {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Click, button);
                     }));
    m_control = button;
    return button;
}

QWidget *TLabelItem::createControl(DlgControlContext &context)
{
    auto *label = new QLabel(caption, context.parent);
    label->setFont(context.fontOf(*this));
    label->setWordWrap(wordWrap);
    // The horizontal alignment and the vertical layout flags are combined into one alignment.
    label->setAlignment(alignment | layout);
    if (singleBorder)
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    label->setPalette(palette);
    // Only a label that is not transparent paints its own background.
    label->setAutoFillBackground(!transparent);
    label->setGeometry(context.rect(*this));
    m_control = label;
    return label;
}

QWidget *TRadioItem::createControl(DlgControlContext &context)
{
    auto *group = new QGroupBox(context.captionOf(caption), context.parent);
    group->setFont(context.fontOf(*this));
    group->setGeometry(context.rect(*this));
    if (!transparent)
        setBackground(group, color);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setVerticalSpacing(0);
    auto *buttons = new QButtonGroup(group);
    // A column count below 1 is treated as 1.
    const int cols = std::max(columns, 1);
    // Rows are rounded up: 5 choices in 2 columns need 3 rows.
    const int rows = int((items.size() + cols - 1) / cols);
    // Choices fill the first column from the top before the next column.
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), group);
        button->setFont(font());
        button->setChecked(i == itemIndex);
        buttons->addButton(button, i);
        // With 3 rows, choice 3 goes to row 0 of column 1, so each column fills down before the
        // next.
        grid->addWidget(button, i % rows, i / rows);
    }
    // idToggled fires for the button turned off as well as the one turned on; only the turning on
    // is passed as a Change, so one switch gives one event.
    QObject::connect(buttons, &QButtonGroup::idToggled, group,
                     guarded(group, [this, dialog = context.dialog, group](int, bool on) {
                         if (on)
                             DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change,
                                                              group);
                     }));
    QObject::connect(buttons, &QButtonGroup::idClicked, group,
                     guarded(group, [this, dialog = context.dialog, group](int) {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Click, group);
                     }));
    m_control = group;
    return group;
}

// A button's id is its choice index, so the value is that index, or -1 when no choice is checked.
QString TRadioItem::readControl() const
{
    if (!m_control)
        return m_valueText;
    const auto *buttons = m_control->findChild<QButtonGroup *>();
    return QString::number(buttons ? buttons->checkedId() : -1);
}

void TRadioItem::writeControl(const QString &text)
{
    if (!m_control)
        return;
    auto *buttons = m_control->findChild<QButtonGroup *>();
    if (!buttons)
        return;
    // An index with no button clears the check; an exclusive group will not uncheck its checked
    // button, so exclusivity is switched off around that step.
    if (QAbstractButton *button = buttons->button(text.toInt())) {
        button->setChecked(true);
    } else if (QAbstractButton *checked = buttons->checkedButton()) {
        buttons->setExclusive(false);
        checked->setChecked(false);
        buttons->setExclusive(true);
    }
}

QWidget *TCheckItem::createControl(DlgControlContext &context)
{
    auto *box = new QCheckBox(context.captionOf(caption), context.parent);
    box->setFont(context.fontOf(*this));
    box->setChecked(checked);
    QRect r = context.rect(*this);
    // Over a background image the box is narrowed to the caption's text width plus 20 pixels.
    if (context.backImage)
        r.setWidth(dlglayout::textWidth(box->font(), caption) + 20);
    box->setGeometry(r);
    // Every change of state gives a Change, including one made by writeControl; clicked is emitted
    // only by the user, so a Click always comes from the user.
    QObject::connect(box, &QCheckBox::stateChanged, box,
                     guarded(box, [this, dialog = context.dialog, box](int) {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, box);
                     }));
    QObject::connect(box, &QCheckBox::clicked, box,
                     guarded(box, [this, dialog = context.dialog, box] {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Click, box);
                     }));
    m_control = box;
    return box;
}

QString TCheckItem::readControl() const
{
    auto *box = qobject_cast<QCheckBox *>(m_control);
    if (!box)
        return m_valueText;
    // The value is "1" or "0"; writeControl checks the box only for exactly "1".
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void TCheckItem::writeControl(const QString &text)
{
    if (auto *box = qobject_cast<QCheckBox *>(m_control))
        box->setChecked(text == QLatin1String("1"));
}

QWidget *TComboItem::createControl(DlgControlContext &context)
{
    QLabel *label = nullptr;
    const QRect box = context.captionRow(*this, comboWidth, &label);
    m_label = label;
    auto *combo = new QComboBox(context.parent);
    combo->setFont(font());
    // Only a combo limited to its list refuses typed text.
    combo->setEditable(!limitToList);
    combo->addItems(items);
    int selected = -1;
    // The default item is matched without regard to case, and the last match wins; with no match
    // the index stays -1 and nothing is selected.
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).toUpper() == defaultItem.toUpper())
            selected = i;
    combo->setCurrentIndex(selected);
    combo->setGeometry(box);
    label->setBuddy(combo);
    QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                     guarded(combo, [this, dialog = context.dialog, combo](const QString &) {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, combo);
                     }));
    m_control = combo;
    return combo;
}

QString TComboItem::readControl() const
{
    auto *combo = qobject_cast<QComboBox *>(m_control);
    return combo ? combo->currentText() : m_valueText;
}

void TComboItem::writeControl(const QString &text)
{
    auto *combo = qobject_cast<QComboBox *>(m_control);
    if (!combo)
        return;
    // The text is looked up without regard to case; a text not in the list becomes the edit text
    // of an editable combo, and clears the selection of a fixed one.
    const int index = combo->findText(text, Qt::MatchFixedString);
    if (index >= 0 || !combo->isEditable())
        combo->setCurrentIndex(index);
    else
        combo->setEditText(text);
}

void TComboItem::dropControl()
{
    TDLGItem::dropControl();
    // The caption label was made alongside the control, so its pointer is cleared too.
    m_label = nullptr;
}

QWidget *TEditItem::createControl(DlgControlContext &context)
{
    QLabel *label = nullptr;
    const QRect box = context.captionRow(*this, editWidth, &label);
    m_label = label;
    TInputDLG *dialog = context.dialog;
    QWidget *control;
    // A multiline item gets a plain text editor, which takes none of the mask, length, format,
    // password or edit button settings below.
    if (multiline) {
        auto *memo = new QPlainTextEdit(context.parent);
        memo->setPlainText(defaultValue);
        memo->setReadOnly(readOnly);
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo,
                         guarded(memo, [this, dialog, memo] {
                             DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, memo);
                         }));
        control = memo;
    } else {
        auto *edit = new DlgEdit(context.parent);
        edit->setAllowedChars(allowedChars);
        edit->setText(defaultValue);
        edit->setReadOnly(readOnly);
        edit->setAlignment(alignment | Qt::AlignVCenter);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        // The item's mask is translated using the dialog's date and time separators before it is
        // set.
        if (!editMask.isEmpty()) {
            const FormatSettings &fs = dialog->formatSettings();
            edit->setInputMask(
                translateEditMask(editMask, fs.dateSeparator, fs.timeSeparator).qtMask);
        }
        if (!displayFormat.isEmpty() && dataType != TDString) {
            // Numbers and dates show in their display format while the edit
            // has no focus; what is typed stays as typed.
            edit->setDisplayText([this, dialog](const QString &text) {
                const FormatSettings &fs = dialog->formatSettings();
                if (dataType == TDNumeric) {
                    const auto v = parseFloat(text.trimmed(), fs);
                    return v ? formatFloat(displayFormat, *v, fs) : QString();
                }
                const auto d = parseDateTime(fs.shortDateFormat, text.trimmed(), fs);
                return d ? formatDateTime(displayFormat, *d, fs) : QString();
            });
        }
        if (!passwordChar.isNull()) {
            edit->setEchoMode(QLineEdit::Password);
            // The password character is passed to the style sheet as its Unicode code point.
            edit->setStyleSheet(
                QStringLiteral("lineedit-password-character: %1").arg(passwordChar.unicode()));
        }
        edit->setEditButton(showEditButton(), editButtonWidth);
        QObject::connect(edit, &DlgEdit::editButtonClicked, edit, guarded(edit, [this] {
                             if (onEditButtonClick)
                                 onEditButtonClick(*this);
                         }));
        edit->setPaintHook([this, dialog, edit](QPainter &painter, const QRect &rect,
                                                const QString &text) {
            // Without an onPaintCtrl handler the hook returns false, which leaves the painting to
            // the edit itself.
            bool handled = false;
            if (dialog->onPaintCtrl)
                dialog->onPaintCtrl(*dialog, ctrlName(), *this, handled, text, rect, painter, edit);
            return handled;
        });
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         guarded(edit, [this, dialog, edit](const QString &) {
                             DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, edit);
                         }));
        control = edit;
    }
    control->setFont(font());
    control->setGeometry(box);
    label->setBuddy(control);
    // The min/max tooltip is used only when the item has no hint and asks for it.
    if (hint().isEmpty() && useMinMaxHint)
        control->setToolTip(minMaxHint(dialog->formatSettings()));
    m_control = control;
    return control;
}

QString TEditItem::readControl() const
{
    // The single-line check comes first, and the text editor of a multiline item is tried next.
    if (auto *edit = qobject_cast<QLineEdit *>(m_control))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(m_control))
        return memo->toPlainText();
    return m_valueText;
}

void TEditItem::writeControl(const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(m_control))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(m_control))
        memo->setPlainText(text);
}

void TEditItem::dropControl()
{
    TDLGItem::dropControl();
    m_label = nullptr;
}

QWidget *TMemoItem::createControl(DlgControlContext &context)
{
    auto *memo = new QPlainTextEdit(context.parent);
    memo->setFont(font());
    QStringList shown = lines;
    // A last empty line is dropped, so lines "a", "b", "" show as "a" and "b" with no blank line
    // at the end.
    if (!shown.isEmpty() && shown.last().isEmpty())
        shown.removeLast();
    memo->setPlainText(shown.join(QLatin1Char('\n')));
    memo->setReadOnly(readOnly);
    memo->setFrameShape(withFrame ? QFrame::StyledPanel : QFrame::NoFrame);
    // Lines wrap, so only a vertical bar is ever needed.
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The color goes to the viewport's Base role, which paints behind the text.
    setBackground(memo->viewport(), color, QPalette::Base);
    memo->setGeometry(context.rect(*this));
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo,
                     guarded(memo, [this, dialog = context.dialog, memo] {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, memo);
                     }));
    m_control = memo;
    return memo;
}

QString TMemoItem::readControl() const
{
    auto *memo = qobject_cast<QPlainTextEdit *>(m_control);
    return memo ? memo->toPlainText() : m_valueText;
}

void TMemoItem::refreshFromControl()
{
    m_valueText = readControl();
    // The lines are rebuilt from the text, so a text with a final newline gets its empty last line
    // back.
    lines = m_valueText.split(QLatin1Char('\n'));
}

void TMemoItem::writeControl(const QString &text)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(m_control))
        memo->setPlainText(text);
}

QWidget *TLineItem::createControl(DlgControlContext &context)
{
    auto *line = new QFrame(context.parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(raised ? QFrame::Raised : QFrame::Sunken);
    line->setGeometry(context.rect(*this));
    m_control = line;
    return line;
}

QWidget *TListBoxItem::createControl(DlgControlContext &context)
{
    auto *list = new QListWidget(context.parent);
    list->setFont(font());
    list->addItems(items);
    // itemIndex -1 leaves no row current.
    list->setCurrentRow(itemIndex);
    list->setGeometry(context.rect(*this));
    QObject::connect(list, &QListWidget::currentRowChanged, list,
                     guarded(list, [this, dialog = context.dialog, list](int) {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, list);
                     }));
    m_control = list;
    return list;
}

QString TListBoxItem::readControl() const
{
    auto *list = qobject_cast<QListWidget *>(m_control);
    if (!list)
        return m_valueText;
    // The value is the current row's text, or empty with no current row, while writeControl
    // expects a row number.
    return list->currentItem() ? list->currentItem()->text() : QString();
}

void TListBoxItem::setLines(const QStringList &lines)
{
    items = lines;
    // New lines reset the selection and the stored value, so no old index can point into the new
    // list.
    itemIndex = -1;
    setValueText(QString());
    if (auto *list = qobject_cast<QListWidget *>(m_control)) {
        list->clear();
        list->addItems(lines);
    }
}

void TListBoxItem::writeControl(const QString &text)
{
    if (auto *list = qobject_cast<QListWidget *>(m_control))
        list->setCurrentRow(text.toInt());
}

QWidget *TLookupGridItem::createControl(DlgControlContext &context)
{
    auto *grid = new QTableWidget(rowCount, colCount, context.parent);
    grid->setFont(font());
    grid->horizontalHeader()->setVisible(false);
    grid->horizontalHeader()->setDefaultSectionSize(defaultColWidth);
    // The grid's option bits decide column sizing, row moving, editing and row selection.
    grid->horizontalHeader()->setSectionResizeMode(
        (options & goColSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(defaultRowHeight);
    // Rows are dragged by their header, so it shows only when they may be.
    grid->verticalHeader()->setVisible(options & goRowMoving);
    grid->verticalHeader()->setSectionsMovable(options & goRowMoving);
    grid->setEditTriggers((options & goEditing) ? QAbstractItemView::AllEditTriggers
                                                : QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior((options & goRowSelect) ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
    const QBrush fixed = grid->palette().button();
    for (int r = 0; r < rowCount; ++r) {
        // Each row text splits on ";" into cells; rows or cells it lacks are left empty.
        const QStringList cells =
            r < rows.size() ? rows.at(r).split(QLatin1Char(';')) : QStringList();
        for (int c = 0; c < colCount; ++c) {
            auto *cell = new QTableWidgetItem(c < cells.size() ? cells.at(c) : QString());
            // Cells in the fixed rows or columns cannot be edited and use the button brush.
            if (r < fixedRowCount || c < fixedColCount) {
                cell->setFlags(Qt::ItemIsEnabled);
                cell->setBackground(fixed);
            }
            grid->setItem(r, c, cell);
        }
    }
    grid->setGeometry(context.rect(*this));
    QObject::connect(grid, &QTableWidget::cellChanged, grid,
                     guarded(grid, [this, dialog = context.dialog, grid](int, int) {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, grid);
                     }));
    m_control = grid;
    return grid;
}

QString TLookupGridItem::readControl() const
{
    auto *grid = qobject_cast<QTableWidget *>(m_control);
    if (!grid)
        return m_valueText;
    QStringList shown;
    for (int v = 0; v < grid->rowCount(); ++v) {
        // Rows are read in the order shown, so rows moved by the user come out in their new order.
        const int r = grid->verticalHeader()->logicalIndex(v);
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        shown << cells.join(QLatin1Char(';'));
    }
    // Cells join with ";" and rows with "@", the form that refreshFromControl splits again.
    return shown.join(QLatin1Char('@'));
}

void TLookupGridItem::refreshFromControl()
{
    m_valueText = readControl();
    // Empty text gives no rows at all, where a split would give one empty row.
    rows = m_valueText.isEmpty() ? QStringList() : m_valueText.split(QLatin1Char('@'));
}

QWidget *TImageItem::createControl(DlgControlContext &context)
{
    auto *image = new QLabel(context.parent);
    image->setPixmap(picture);
    image->setScaledContents(stretch);
    image->setAlignment(center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    QRect r = context.rect(*this);
    // With autoSize the picture's own size replaces the item's size, but not its position; an
    // empty picture keeps the item's size.
    if (autoSize && !picture.isNull())
        r.setSize(picture.size());
    image->setGeometry(r);
    image->setAutoFillBackground(!transparent);
    m_control = image;
    return image;
}

} // namespace dorvane
