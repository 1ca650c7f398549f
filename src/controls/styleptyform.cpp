/*
 * Opens a modal editor for the styles of a StyleSheet and the text of one cell. The left side
 * lists the sheet's styles by index and editable name, together with the cell's text. The right
 * side holds the controls for the selected style, m_current, which points into the sheet, so each
 * control change writes into that style at once. m_loading turns the change handlers off while the
 * form fills controls or moves the list's current cell itself. done writes the edited text and the
 * current style into the cell at the given column and row.
 */
#include "controls/styleptyform.h"

#include "common/colors.h"
#include "common/rounding.h"
#include "reportengine/stylegrid/stylesheet.h"
#include "widgets/windowhelpers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// Name given to each style created by Add new; the user can rename it in the list.
const char *const kNewEntry = "#NEW ENTRY#";

// The example: the cell's text painted by the style as the grid paints it.
class StyleExample : public QWidget
{
public:
    // Both callbacks are read at paint time, so the example needs nothing but update() calls to
    // follow the form.
    StyleExample(std::function<const TPrintStyle *()> style, std::function<QString()> text,
                 QWidget *parent)
        : QWidget(parent), m_style(std::move(style)), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("Example"));
        setMinimumSize(220, 60);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        const TPrintStyle *s = m_style();
        // With no current style, only the background is painted.
        if (!s)
            return;
        const QRect area = rect().adjusted(10, 10, -10, -10);
        const int t = s->lineThickness();
        s->PaintCell(p, m_measurer, true, area.x(), area.y(), area.width() - t, area.height() - t,
                     m_text());
    }

private:
    std::function<const TPrintStyle *()> m_style;
    std::function<QString()> m_text;
    StyleMeasurer m_measurer{96.0};
};

// These helpers only build and name controls; build makes all the connections.
QCheckBox *check(const QString &caption, const char *name, QWidget *parent)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QSpinBox *spin(int low, int high, const char *name, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setRange(low, high);
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

QComboBox *combo(const QStringList &items, const char *name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->addItems(items);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QToolButton *colorPanel(const char *name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QStringLiteral("Click to change color"));
    b->setAutoRaise(false);
    // The fixed button shows its colour through the style sheet set in updateColorPanels.
    b->setFixedSize(48, 20);
    return b;
}

} // namespace

TStylePtyForm::TStylePtyForm(StyleSheet &sheet, int column, int row, QWidget *parent)
    : QDialog(parent), m_sheet(sheet), m_column(column), m_row(row)
{
    setObjectName(QStringLiteral("StylePtyForm"));
    setWindowTitle(QStringLiteral("Style properties"));
    build();
    // Order matters: build creates m_text and the list, and fillList fills the rows before
    // selectStyle sets the current one. An index out of range, such as -1, leaves no style current
    // and the settings disabled.
    m_text->setText(sheet.text(column, row));
    fillList();
    selectStyle(m_sheet.indexOfStyle(sheet.style(column, row)));
}

void TStylePtyForm::build()
{
    auto *top = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("StyleList"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Style name")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 40);
    left->addWidget(m_list);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("CellText"));
    left->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add new"), this);
    add->setObjectName(QStringLiteral("AddBtn"));
    auto *del = new QPushButton(QStringLiteral("Delete"), this);
    del->setObjectName(QStringLiteral("DeleteBtn"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(close);
    left->addLayout(buttons);
    top->addLayout(left, 1);

    m_settings = new QWidget(this);
    auto *form = new QGridLayout(m_settings);
    const char *edgeNames[] = {"UpperEdge", "LowerEdge", "LeftEdge", "RightEdge"};
    const QString edgeCaptions[] = {QStringLiteral("Upper edge"), QStringLiteral("lower edge"),
                                    QStringLiteral("left edge"), QStringLiteral("right edge")};
    // Four edges on a 2x2 grid: i=0 goes to (0,0), 1 to (0,1), 2 to (1,0), 3 to (1,1).
    for (int i = 0; i < 4; ++i) {
        m_edges[i] = check(edgeCaptions[i], edgeNames[i], m_settings);
        form->addWidget(m_edges[i], i / 2, i % 2);
    }
    m_lineTransparent = check(QStringLiteral("Transparent"), "LineTransparent", m_settings);
    m_lineColor = colorPanel("LineColor", m_settings);
    m_lineWidth = spin(1, 5, "LineWidth", m_settings);
    form->addWidget(new QLabel(QStringLiteral("Line"), m_settings), 2, 0);
    form->addWidget(m_lineTransparent, 2, 1);
    form->addWidget(m_lineColor, 2, 2);
    form->addWidget(new QLabel(QStringLiteral("Line width"), m_settings), 3, 0);
    form->addWidget(m_lineWidth, 3, 1);
    m_cellTransparent = check(QStringLiteral("Transparent"), "CellTransparent", m_settings);
    m_cellColor = colorPanel("CellColor", m_settings);
    form->addWidget(new QLabel(QStringLiteral("Cell color"), m_settings), 4, 0);
    form->addWidget(m_cellTransparent, 4, 1);
    form->addWidget(m_cellColor, 4, 2);
    m_shade = spin(0, 100, "CellShade", m_settings);
    form->addWidget(new QLabel(QStringLiteral("Cell shade %"), m_settings), 5, 0);
    form->addWidget(m_shade, 5, 1);
    m_hAlign = combo({QStringLiteral("left justify"), QStringLiteral("right justify"),
                      QStringLiteral("center ")},
                     "HAlignment", m_settings);
    form->addWidget(new QLabel(QStringLiteral("horiz. alignment"), m_settings), 6, 0);
    form->addWidget(m_hAlign, 6, 1, 1, 2);
    m_vAlign = combo(
        {QStringLiteral("upper edge "), QStringLiteral("lower edge "), QStringLiteral("middle")},
        "VAlignment", m_settings);
    form->addWidget(new QLabel(QStringLiteral("vert. alignment"), m_settings), 7, 0);
    form->addWidget(m_vAlign, 7, 1, 1, 2);
    m_dataType =
        combo({QStringLiteral("String"), QStringLiteral("Float"), QStringLiteral("Integer"),
               QStringLiteral("Currency"), QStringLiteral("Date & time"), QStringLiteral("Boolean"),
               QStringLiteral("Other")},
              "DataType", m_settings);
    form->addWidget(new QLabel(QStringLiteral("Data type"), m_settings), 8, 0);
    form->addWidget(m_dataType, 8, 1, 1, 2);
    m_wordWrap = check(QStringLiteral("Word Wrap"), "WordWrap", m_settings);
    form->addWidget(m_wordWrap, 9, 0);
    m_width = spin(0, 32767, "WidthMm", m_settings);
    m_height = spin(0, 32767, "HeightMm", m_settings);
    form->addWidget(new QLabel(QStringLiteral("Width (mm)"), m_settings), 10, 0);
    form->addWidget(m_width, 10, 1);
    form->addWidget(new QLabel(QStringLiteral("Height (mm)"), m_settings), 11, 0);
    form->addWidget(m_height, 11, 1);
    auto *font = new QPushButton(QStringLiteral("Font..."), m_settings);
    font->setObjectName(QStringLiteral("FontBtn"));
    form->addWidget(font, 12, 0);
    m_example = new StyleExample([this] { return m_current; }, [this] { return m_text->text(); },
                                 m_settings);
    form->addWidget(m_example, 13, 0, 1, 3);
    top->addWidget(m_settings);

    // Each control routes through changed(), which rebuilds the whole style from all the controls
    // rather than from the one that changed.
    for (QCheckBox *c : {m_edges[0], m_edges[1], m_edges[2], m_edges[3], m_lineTransparent,
                         m_cellTransparent, m_wordWrap})
        connect(c, &QCheckBox::toggled, this, [this] { changed(); });
    for (QSpinBox *s : {m_lineWidth, m_shade, m_width, m_height})
        connect(s, &QSpinBox::valueChanged, this, [this] { changed(); });
    for (QComboBox *c : {m_hAlign, m_vAlign, m_dataType})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    // The text only repaints the example; it reaches the sheet only in done.
    connect(m_text, &QLineEdit::textChanged, m_example, qOverload<>(&QWidget::update));
    connect(m_lineColor, &QToolButton::clicked, this, [this] { pickColor(true); });
    connect(m_cellColor, &QToolButton::clicked, this, [this] { pickColor(false); });
    connect(font, &QPushButton::clicked, this, [this] { pickFont(); });
    connect(add, &QPushButton::clicked, this, [this] { addNew(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The first argument is the new current row, which is also the style's index.
    connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_loading)
            selectStyle(row);
    });
    // Only column 1 is editable, because fillList clears the flag on the ID items; a rename writes
    // StyleName at once.
    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_loading || item->column() != 1)
            return;
        if (TPrintStyle *s = m_sheet.styleAt(item->row()); s)
            s->StyleName = item->text();
    });
}

void TStylePtyForm::fillList()
{
    // setItem emits itemChanged and setRowCount can move the current cell; m_loading keeps those
    // signals from renaming styles or reselecting.
    m_loading = true;
    m_list->setRowCount(m_sheet.styleCount());
    for (int i = 0; i < m_sheet.styleCount(); ++i) {
        auto *id = new QTableWidgetItem(QString::number(i));
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        m_list->setItem(i, 0, id);
        m_list->setItem(i, 1, new QTableWidgetItem(m_sheet.styleAt(i)->StyleName));
    }
    m_loading = false;
}

void TStylePtyForm::selectStyle(int index)
{
    // An index outside 0 to styleCount-1 gives no current style.
    m_current = index >= 0 && index < m_sheet.styleCount() ? m_sheet.styleAt(index) : nullptr;
    m_loading = true;
    // Done under m_loading so the list's currentCellChanged does not call selectStyle again.
    m_list->setCurrentCell(m_current ? index : -1, 1);
    m_loading = false;
    showStyle();
}

void TStylePtyForm::showStyle()
{
    m_settings->setEnabled(m_current != nullptr);
    if (!m_current) {
        m_example->update();
        return;
    }
    const TPrintStyle &s = *m_current;
    // Each setter below emits its change signal. Without m_loading, the first one would run
    // changed(), which would write the controls' stale values over the style.
    m_loading = true;
    const int sides[] = {FrameUpper, FrameLower, FrameLeft, FrameRight};
    for (int i = 0; i < 4; ++i)
        m_edges[i]->setChecked(s.FrameStyle & sides[i]);
    m_lineTransparent->setChecked(s.LineColor == TPrintStyle::kTransparent);
    m_lineWidth->setValue(s.LineWidth);
    m_cellTransparent->setChecked(s.CellColor == TPrintStyle::kTransparent);
    m_shade->setValue(s.CellShade);
    // The combo indexes are the alignment values themselves.
    m_hAlign->setCurrentIndex(s.HAlignment);
    m_vAlign->setCurrentIndex(int(s.VAlignment));
    m_dataType->setCurrentIndex(int(styleTypeItem(s.DataType)));
    m_wordWrap->setChecked(s.WordWrap);
    // Rounded half to even, so 12.5 shows 12 and 13.5 shows 14. Any later change on the form
    // writes these whole numbers back into Width and Height.
    m_width->setValue(int(roundHalfEven(s.Width)));
    m_height->setValue(int(roundHalfEven(s.Height)));
    m_loading = false;
    updateColorPanels();
    m_example->update();
}

void TStylePtyForm::updateColorPanels()
{
    // A transparent colour clears the style sheet, so the button keeps its plain look.
    auto paint = [](QToolButton *b, TColor c) {
        b->setStyleSheet(c == TPrintStyle::kTransparent
                             ? QString()
                             : QStringLiteral("background-color: %1").arg(toQColor(c).name()));
    };
    paint(m_lineColor, m_current ? m_current->LineColor : TPrintStyle::kTransparent);
    paint(m_cellColor, m_current ? m_current->CellColor : TPrintStyle::kTransparent);
}

void TStylePtyForm::changed()
{
    // Ignores the signals fired while the form fills itself, and any change when no style is
    // selected.
    if (m_loading || !m_current)
        return;
    TPrintStyle &s = *m_current;
    const int sides[] = {FrameUpper, FrameLower, FrameLeft, FrameRight};
    // Rebuilt from the four boxes only, so any other bits the style held are dropped.
    s.FrameStyle = 0;
    for (int i = 0; i < 4; ++i)
        if (m_edges[i]->isChecked())
            s.FrameStyle |= sides[i];
    // A transparent line or cell stores -1; taken back it is black lines
    // on a white cell.
    if (m_lineTransparent->isChecked())
        s.LineColor = TPrintStyle::kTransparent;
    else if (s.LineColor == TPrintStyle::kTransparent)
        s.LineColor = colors::clBlack;
    if (m_cellTransparent->isChecked())
        s.CellColor = TPrintStyle::kTransparent;
    else if (s.CellColor == TPrintStyle::kTransparent)
        s.CellColor = colors::clWhite;
    s.LineWidth = m_lineWidth->value();
    s.CellShade = m_shade->value();
    s.HAlignment = m_hAlign->currentIndex();
    s.VAlignment = TMyVAlignment(m_vAlign->currentIndex());
    // The style's previous DataType is passed along with the chosen entry.
    s.DataType = fieldTypeOfItem(StyleTypeItem(m_dataType->currentIndex()), s.DataType);
    s.WordWrap = m_wordWrap->isChecked();
    s.Width = m_width->value();
    s.Height = m_height->value();
    updateColorPanels();
    m_example->update();
}

void TStylePtyForm::pickColor(bool line)
{
    if (!m_current)
        return;
    // A reference into the style, so the chosen colour is written straight into the sheet.
    TColor &c = line ? m_current->LineColor : m_current->CellColor;
    const QColor start =
        c == TPrintStyle::kTransparent ? QColor(line ? Qt::black : Qt::white) : toQColor(c);
    const QColor chosen = QColorDialog::getColor(start, this);
    // A cancelled dialog returns an invalid colour and leaves the style as it was.
    if (!chosen.isValid())
        return;
    c = fromQColor(chosen);
    // showStyle also updates the Transparent box: a transparent cell given a colour here shows
    // unchecked afterwards.
    showStyle();
}

void TStylePtyForm::pickFont()
{
    if (!m_current)
        return;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_current->Font.toQFont(), this);
    if (!ok)
        return;
    // QFontDialog has no colour, so the style's text colour is carried over.
    const TColor color = m_current->Font.color;
    FontSpec font = FontSpec::fromQFont(chosen, color);
    // Rounded half to even to whole points, so 10.5 gives 10. Fonts without a point size keep the
    // size fromQFont gives.
    if (chosen.pointSizeF() > 0)
        font.setSize(int(roundHalfEven(chosen.pointSizeF())));
    m_current->Font = font;
    m_example->update();
}

void TStylePtyForm::addNew()
{
    TPrintStyle fresh;
    fresh.StyleName = QString::fromLatin1(kNewEntry);
    // Appended at the end, so the new style is at index styleCount-1 and is selected there.
    m_sheet.addStyle(fresh);
    fillList();
    selectStyle(m_sheet.styleCount() - 1);
}

void TStylePtyForm::deleteCurrent()
{
    if (!m_current)
        return;
    const int used = m_sheet.cellsUsing(m_current);
    // Asks only when cells use the style, with No as the default answer.
    if (used > 0 &&
        ConfirmBox(QStringLiteral("%1 %2 the style \"%3\"; they lose it. Delete the style?")
                       .arg(used)
                       .arg(used == 1 ? QStringLiteral("cell uses") : QStringLiteral("cells use"))
                       .arg(m_current->StyleName),
                   QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                   this) != QMessageBox::Yes)
        return;
    const int index = m_sheet.indexOfStyle(m_current);
    // Cleared before removal so m_current never points to a style that no longer exists.
    m_current = nullptr;
    m_sheet.removeStyle(m_sheet.styleAt(index));
    fillList();
    // The style that moved into the slot is selected next: deleting index 2 of 5 selects the new
    // index 2, and deleting the last of 3 gives min(2, 1) = 1. Deleting the only style gives -1,
    // so none is selected.
    selectStyle(std::min(index, m_sheet.styleCount() - 1));
}

// accept and reject both end here, so closing the form by any route writes the cell. An empty text
// is stored as " ", and m_current may be null.
void TStylePtyForm::done(int result)
{
    const QString text = m_text->text();
    m_sheet.setCell(m_column, m_row, text.isEmpty() ? QStringLiteral(" ") : text, m_current);
    QDialog::done(result);
}

} // namespace dorvane
