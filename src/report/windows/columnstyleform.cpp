/*
 * Edits one column's style through a ColumnStyleEditor in a modal dialog with two tabs: general
 * and graph properties, and one group per cell kind. The constructor builds every widget once and
 * registers the ones it must refresh in m_widgets under their object names. Every user edit runs
 * through change(), which applies the write under a guard and then calls showValues to reload all
 * widgets from the editor, so the editor's state, not the widgets, is what the user sees. The
 * cell-look and graph-property sub-dialogs write into the editor as well. OK closes the dialog
 * only when the guarded m_editor.commit() succeeds.
 */
#include "report/windows/columnstyleform.h"

#include "common/colors.h"
#include "dialogs/inputdlg.h"
#include "querydoc/colstyle.h"
#include "querydoc/tolmardoc.h"
#include "report/lookeditor.h"
#include "report/windows/lookform.h"
#include "report/windows/stylesample.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

using Cell = ColumnStyleEditor::Cell;

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and used in one expression. These names are the keys that showValues later looks
// up.
template <class W> W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// The graph properties dialog's OK reads the items back by key.
QHash<QString, QVariant> graphValues(TInputDLG &dialog,
                                     const std::vector<ColumnStyleEditor::GraphItem> &items,
                                     const QHash<QString, TColor> &colors)
{
    using K = ColumnStyleEditor::GraphItem::Kind;
    QHash<QString, QVariant> values;
    for (const auto &item : items) {
        // Each kind is read in its own way: check boxes as bool, spins as int, colours from the
        // staged map, lists as an index. Headings add nothing.
        switch (item.kind) {
        case K::Check:
            values.insert(item.key, dialog.asBoolean(item.key));
            break;
        case K::Spin:
            values.insert(item.key, dialog.asInteger(item.key));
            break;
        case K::Color:
            // The staged colours are keyed by the item key in capitals, as inserted in
            // editGraphProperties. A key that was never staged gives QHash's default-constructed
            // TColor.
            values.insert(item.key, QVariant::fromValue(colors.value(item.key.toUpper())));
            break;
        case K::List:
            // A list is stored as the position of the chosen text in item.choices. Text that is
            // not among the choices gives -1.
            values.insert(item.key, int(item.choices.indexOf(dialog.asString(item.key))));
            break;
        case K::Heading:
            break;
        }
    }
    return values;
}

} // namespace

// The pages must be built before showValues runs, because showValues casts each m_widgets lookup
// without a null check. The samples are filled separately afterwards, because showValues never
// touches them.
TTolmarStyleForm::TTolmarStyleForm(ColumnStyleEditor &editor, const ColumnStyleOptions &options,
                                   QWidget *parent)
    : QDialog(parent), m_editor(editor), m_options(options)
{
    setObjectName(QStringLiteral("TTolmarStyleForm"));
    setWindowTitle(editor.windowCaption());

    auto *tabs = named(new QTabWidget(this), QStringLiteral("PageControl"));
    auto *properties = new QWidget(tabs);
    auto *visual = new QWidget(tabs);
    tabs->addTab(properties, QStringLiteral("Properties"));
    tabs->addTab(visual, QStringLiteral("Visual properties"));
    buildPropertiesPage(properties);
    buildVisualPage(visual);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    QPushButton *help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    // The Help button is shown only when the options carry a showHelp callback. The handler below
    // checks the callback again before calling it.
    help->setVisible(bool(m_options.showHelp));
    // OK is routed to this class's accept, not QDialog::accept, so the style is committed before
    // the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TTolmarStyleForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (m_options.showHelp)
            m_options.showHelp(this, helpPage());
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    showValues();
    for (Cell cell : ColumnStyleEditor::kCells)
        showSample(cell);
}

TTolmarStyleForm::~TTolmarStyleForm() = default;

QString TTolmarStyleForm::helpPage()
{
    // The build fails if the editor's help context constant changes. That ties this fixed page
    // anchor to that value.
    static_assert(ColumnStyleEditor::kHelpContext == 79);
    return QStringLiteral("designer.html#column-properties");
}

// showValues runs whether or not the guarded write succeeded. After a refused write, the controls
// therefore return to the editor's actual values instead of keeping what the user entered.
template <class F> void TTolmarStyleForm::change(F write)
{
    runGuarded(this, write);
    showValues();
}

void TTolmarStyleForm::buildPropertiesPage(QWidget *page)
{
    // Handlers on this page write straight into this object, and showValues reads its values back
    // from the same m_editor.copy().
    TColStyle &s = m_editor.copy();
    // Creates a named check box, sends each toggle through change(), and registers the box so that
    // showValues can set it.
    auto check = [this](const QString &name, const QString &caption, QWidget *parent,
                        std::function<void(bool)> write) {
        auto *box = named(new QCheckBox(caption, parent), name);
        connect(box, &QCheckBox::toggled, this,
                [this, write](bool on) { change([&] { write(on); }); });
        m_widgets.insert(name, box);
        return box;
    };
    auto label = [this](const QString &name, const QString &caption, QWidget *parent) {
        auto *l = named(new QLabel(caption, parent), name);
        m_widgets.insert(name, l);
        return l;
    };

    auto *type =
        named(new QGroupBox(QStringLiteral("Field type"), page), QStringLiteral("FieldType"));
    auto *typeButtons = new QButtonGroup(type);
    auto *typeLayout = new QVBoxLayout(type);
    const QStringList typeNames{QStringLiteral("Numeric value"), QStringLiteral("Currency")};
    // Each radio's button id is its index. idClicked hands that index to FieldType, and showValues
    // checks radio i exactly when FieldType == i. Only ids 0 and 1 exist, which matches the
    // two-pass loop in showValues.
    for (int i = 0; i < typeNames.size(); ++i) {
        auto *radio =
            named(new QRadioButton(typeNames[i], type), QStringLiteral("FieldType%1").arg(i));
        typeButtons->addButton(radio, i);
        typeLayout->addWidget(radio);
        m_widgets.insert(radio->objectName(), radio);
    }
    connect(typeButtons, &QButtonGroup::idClicked, this,
            [this, &s](int id) { change([&] { s.FieldType = id; }); });

    auto *flags = new QVBoxLayout;
    flags->addWidget(check(QStringLiteral("PrintVisibleChk"),
                           QStringLiteral("Field is print visible"), page,
                           [&s](bool on) { s.PrintVisible = on; }));
    flags->addWidget(check(QStringLiteral("UseForeignCheck"),
                           QStringLiteral("Use foreign currency"), page,
                           [&s](bool on) { s.UseForeign = on; }));
    flags->addWidget(check(QStringLiteral("UnlimitedMemoChk"), QStringLiteral("Unlimited memo"),
                           page, [&s](bool on) { s.UnlimitedMemo = on; }));
    flags->addStretch();

    auto *checkBox = new QGroupBox(QStringLiteral("Check box"), page);
    auto *checkLayout = new QGridLayout(checkBox);
    checkLayout->addWidget(check(QStringLiteral("FieldAsChkBoxChk"),
                                 QStringLiteral("Field as Check Box"), checkBox,
                                 [&s](bool on) { s.AsCheckBox = on; }),
                           0, 0, 1, 2);
    const QString cleared = QStringLiteral("Field value shown as \"cleared\" check box");
    // These edits listen to textEdited, which Qt emits only for user typing. A setText from
    // showValues therefore never writes back into the style.
    auto edit = [this, checkBox, &cleared](const QString &name, QString *target) {
        auto *e = named(new QLineEdit(checkBox), name);
        e->setToolTip(cleared);
        connect(e, &QLineEdit::textEdited, this,
                [this, target](const QString &text) { change([&] { *target = text; }); });
        m_widgets.insert(name, e);
        return e;
    };
    checkLayout->addWidget(
        label(QStringLiteral("TrueValLabel"), QStringLiteral("\"True\" value"), checkBox), 1, 0);
    checkLayout->addWidget(edit(QStringLiteral("TrueValEdit"), &s.TrueValue), 1, 1);
    checkLayout->addWidget(
        label(QStringLiteral("FalseValLabel"), QStringLiteral("\"False\" value"), checkBox), 2, 0);
    checkLayout->addWidget(edit(QStringLiteral("FalseValEdit"), &s.FalseValue), 2, 1);

    auto *graph = new QGroupBox(QStringLiteral("Graph"), page);
    auto *graphLayout = new QGridLayout(graph);
    QCheckBox *inGraph = check(QStringLiteral("FieldInGraphChk"), QStringLiteral("Field on graph"),
                               graph, [&s](bool on) { s.FieldInGraph = on; });
    inGraph->setToolTip(QStringLiteral("Field shown on graph"));
    graphLayout->addWidget(inGraph, 0, 0, 1, 3);

    auto combo = [this, graph](const QString &name, const QStringList &items) {
        auto *c = named(new QComboBox(graph), name);
        c->addItems(items);
        m_widgets.insert(name, c);
        return c;
    };
    // activated fires only on a user choice, not on setCurrentIndex, so refreshing the combo in
    // showValues cannot re-enter change().
    QComboBox *graphType = combo(QStringLiteral("GraphTypeCombo"), TColStyle::graphTypeNames());
    connect(graphType, &QComboBox::activated, this,
            [this](int index) { change([&] { m_editor.setGraphType(index); }); });
    auto *props = named(new QPushButton(QStringLiteral("Properties.."), graph),
                        QStringLiteral("GraphPropsBtn"));
    m_widgets.insert(props->objectName(), props);
    // The properties button is enabled or disabled by m_editor.graphPropertiesEnabled() in
    // showValues, separately from the other graph controls.
    connect(props, &QPushButton::clicked, this, guarded(this, [this] { editGraphProperties(); }));
    graphLayout->addWidget(
        label(QStringLiteral("GraphTypeLabel"), QStringLiteral("Graph type"), graph), 1, 0);
    graphLayout->addWidget(graphType, 1, 1);
    graphLayout->addWidget(props, 1, 2);

    auto *colorPanel = named(new QFrame(graph), QStringLiteral("SeriesColorPanel"));
    colorPanel->setFrameShape(QFrame::Box);
    colorPanel->setMinimumSize(60, 20);
    m_widgets.insert(colorPanel->objectName(), colorPanel);
    auto *colorButton = named(new QPushButton(QStringLiteral("Graph color"), graph),
                              QStringLiteral("GraphColorBtn"));
    m_widgets.insert(colorButton->objectName(), colorButton);
    // The colour dialog opens on the current series colour. A cancelled dialog returns an invalid
    // colour, which leaves the style untouched and skips the refresh.
    connect(colorButton, &QPushButton::clicked, this, guarded(this, [this, &s] {
                const QColor chosen = QColorDialog::getColor(toQColor(s.SeriesColor), this,
                                                             QStringLiteral("Graph color"));
                if (chosen.isValid())
                    change([&] { s.SeriesColor = fromQColor(chosen); });
            }));
    graphLayout->addWidget(colorPanel, 2, 1);
    graphLayout->addWidget(colorButton, 2, 2);

    // These two flags go through editor setters rather than straight into s. They still run inside
    // change() through the check helper.
    graphLayout->addWidget(check(QStringLiteral("EquidistantChk"),
                                 QStringLiteral("Equidistant x values"), graph,
                                 [this](bool on) { m_editor.setEquidistant(on); }),
                           3, 0, 1, 3);
    graphLayout->addWidget(check(QStringLiteral("XValueAsCntChk"),
                                 QStringLiteral("X axis value as ordinal numeral"), graph,
                                 [this](bool on) { m_editor.setXValueAsCnt(on); }),
                           4, 0, 1, 3);
    graphLayout->addWidget(check(QStringLiteral("GraphShowLabelsChk"),
                                 QStringLiteral("Show labels"), graph,
                                 [&s](bool on) { s.ShowLabels = on; }),
                           5, 0, 1, 3);
    QComboBox *labelStyle =
        combo(QStringLiteral("GraphLabelStyleCombo"), TColStyle::labelStyleNames());
    connect(labelStyle, &QComboBox::activated, this,
            [this, &s](int index) { change([&] { s.SetLabelStyle(index); }); });
    graphLayout->addWidget(
        label(QStringLiteral("GraphLabelStyleLabel"), QStringLiteral("Label style"), graph), 6, 0);
    graphLayout->addWidget(labelStyle, 6, 1, 1, 2);
    // The combo starts empty. showValues fills it from m_editor.xAxisChoices() and selects the
    // current field by its text.
    QComboBox *xAxis = combo(QStringLiteral("GraphXAxisFieldCombo"), {});
    xAxis->setToolTip(QStringLiteral("Field as a data source for X axis"));
    // The field is passed on by its visible text, not its index. showValues finds the selection
    // again by looking that text up in the choices.
    connect(xAxis, &QComboBox::activated, this, [this, xAxis](int index) {
        change([&] { m_editor.setXAxis(xAxis->itemText(index)); });
    });
    graphLayout->addWidget(
        label(QStringLiteral("GraphXAxisLabel"), QStringLiteral("Field for X axis"), graph), 7, 0);
    graphLayout->addWidget(xAxis, 7, 1, 1, 2);

    auto *left = new QVBoxLayout;
    left->addWidget(type);
    left->addLayout(flags);
    left->addWidget(checkBox);
    left->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addWidget(graph, 0, Qt::AlignTop);
}

// Builds one cell's group. Every object name starts with cellName(cell), and showValues rebuilds
// the same prefixes to find these widgets again.
QWidget *TTolmarStyleForm::buildCell(Cell cell, QWidget *parent)
{
    const QString prefix = ColumnStyleEditor::cellName(cell);
    TCellStyle &style = m_editor.cellStyle(cell);
    auto *box = named(new QGroupBox(prefix, parent), prefix + QStringLiteral("Group"));
    auto *grid = new QGridLayout(box);

    auto *panel = named(new QLabel(box), prefix + QStringLiteral("Panel"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedSize(275, 50);
    // The preview widget is stored by cell index. showSample and sample() read it back from that
    // slot.
    m_samples[int(cell)] = TStyleSample::insetInto(panel);
    m_samples[int(cell)]->setObjectName(prefix + QStringLiteral("Sample"));
    auto *look = named(new QToolButton(box), prefix + QStringLiteral("LookBtn"));
    look->setText(QStringLiteral("..."));
    look->setFixedSize(25, 50);
    connect(look, &QToolButton::clicked, this, guarded(this, [this, cell] { editCellLook(cell); }));
    grid->addWidget(panel, 0, 0, 1, 2);
    grid->addWidget(look, 0, 2);

    auto *visible =
        named(new QCheckBox(QStringLiteral("Visible"), box), prefix + QStringLiteral("VisibleChk"));
    connect(visible, &QCheckBox::toggled, this,
            [this, &style](bool on) { change([&] { style.Visible = on; }); });
    auto *useHeight = named(new QCheckBox(QStringLiteral("Use group height"), box),
                            prefix + QStringLiteral("UseMinHeightChk"));
    useHeight->setToolTip(QStringLiteral("Limit minimum section height "));
    connect(useHeight, &QCheckBox::toggled, this,
            [this, &style](bool on) { change([&] { style.UseMinHeight = on; }); });
    auto *height = named(new QLineEdit(box), prefix + QStringLiteral("MinHeightEdit"));
    height->setMaximumWidth(80);
    // The minimum height is handed to the editor as raw text instead of being written into the
    // style. showValues shows m_editor.minHeightText(cell) back, with enablement from
    // m_editor.minHeightEnabled(cell).
    connect(height, &QLineEdit::textEdited, this, [this, cell](const QString &text) {
        change([&] { m_editor.setMinHeightText(cell, text); });
    });
    for (QWidget *w : std::initializer_list<QWidget *>{visible, useHeight, height})
        m_widgets.insert(w->objectName(), w);
    grid->addWidget(visible, 1, 0, 1, 3);
    grid->addWidget(useHeight, 2, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Min.height [mm]"), box), 3, 0);
    grid->addWidget(height, 3, 1);

    auto format = [&](const QString &name, const QString &caption, QString *target, int row) {
        auto *e = named(new QLineEdit(box), prefix + name);
        connect(e, &QLineEdit::textEdited, this,
                [this, target](const QString &text) { change([&] { *target = text; }); });
        m_widgets.insert(e->objectName(), e);
        grid->addWidget(new QLabel(caption, box), row, 0);
        grid->addWidget(e, row, 1, 1, 2);
    };
    // Only the Data cell gets display and edit formats (rows 4 and 5), and only Total gets a
    // single format (row 4). showValues looks these up by the literal names DataDisplayFormatEdit,
    // DataEditFormatEdit and TotalFormatEdit, which match only while cellName yields "Data" and
    // "Total" for those cells.
    if (cell == Cell::Data) {
        format(QStringLiteral("DisplayFormatEdit"), QStringLiteral("Display format"),
               &style.DisplayFormat, 4);
        format(QStringLiteral("EditFormatEdit"), QStringLiteral("Edit format"), &style.EditFormat,
               5);
    } else if (cell == Cell::Total) {
        format(QStringLiteral("FormatEdit"), QStringLiteral("Format"), &style.DisplayFormat, 4);
    }
    // Row 6 takes all spare height, which keeps the rows above packed at the top.
    grid->setRowStretch(6, 1);
    return box;
}

void TTolmarStyleForm::buildVisualPage(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    for (Cell cell : ColumnStyleEditor::kCells)
        layout->addWidget(buildCell(cell, page), 0, Qt::AlignTop);
}

// Reloads every registered widget from the editor. Toggles, radios and combos are set under
// QSignalBlocker, since their signals would otherwise call change(), which calls this method
// again. Enabled states come from the editor's predicates, so they follow each edit.
void TTolmarStyleForm::showValues()
{
    const TColStyle &s = m_editor.copy();
    auto setCheck = [this](const QString &name, bool on, bool enabled = true) {
        auto *box = static_cast<QCheckBox *>(m_widgets.value(name));
        const QSignalBlocker quiet(box);
        box->setChecked(on);
        box->setEnabled(enabled);
    };
    auto setText = [this](const QString &name, const QString &text, bool enabled = true) {
        auto *edit = static_cast<QLineEdit *>(m_widgets.value(name));
        // setText runs only when the text differs. During typing the text already matches, so the
        // cursor stays in place.
        if (edit->text() != text)
            edit->setText(text);
        edit->setEnabled(enabled);
    };
    auto enable = [this](const QString &name, bool on) { m_widgets.value(name)->setEnabled(on); };

    for (int i = 0; i < 2; ++i) {
        auto *radio =
            static_cast<QRadioButton *>(m_widgets.value(QStringLiteral("FieldType%1").arg(i)));
        const QSignalBlocker quiet(radio);
        radio->setChecked(s.FieldType == i);
    }
    setCheck(QStringLiteral("PrintVisibleChk"), s.PrintVisible);
    setCheck(QStringLiteral("UseForeignCheck"), s.UseForeign);
    setCheck(QStringLiteral("UnlimitedMemoChk"), s.UnlimitedMemo);
    // The check-box flag is shown even when the editor disallows it, but it is then disabled. The
    // true and false texts follow m_editor.checkTextsEnabled() on their own.
    setCheck(QStringLiteral("FieldAsChkBoxChk"), s.AsCheckBox, m_editor.checkBoxAllowed());
    const bool texts = m_editor.checkTextsEnabled();
    setText(QStringLiteral("TrueValEdit"), s.TrueValue, texts);
    setText(QStringLiteral("FalseValEdit"), s.FalseValue, texts);
    enable(QStringLiteral("TrueValLabel"), texts);
    enable(QStringLiteral("FalseValLabel"), texts);

    setCheck(QStringLiteral("FieldInGraphChk"), s.FieldInGraph, m_editor.graphAllowed());
    const bool graph = m_editor.graphControlsEnabled();
    for (const char *name : {"GraphTypeCombo", "GraphTypeLabel", "SeriesColorPanel",
                             "GraphColorBtn", "GraphLabelStyleCombo", "GraphLabelStyleLabel",
                             "GraphXAxisFieldCombo", "GraphXAxisLabel"})
        enable(QString::fromLatin1(name), graph);
    enable(QStringLiteral("GraphPropsBtn"), m_editor.graphPropertiesEnabled());
    setCheck(QStringLiteral("EquidistantChk"), s.Equidistant, graph);
    setCheck(QStringLiteral("XValueAsCntChk"), s.XValueAsCnt, graph);
    setCheck(QStringLiteral("GraphShowLabelsChk"), s.ShowLabels, graph);
    setBackgroundColor(m_widgets.value(QStringLiteral("SeriesColorPanel")),
                       toQColor(s.SeriesColor));
    {
        auto *type = static_cast<QComboBox *>(m_widgets.value(QStringLiteral("GraphTypeCombo")));
        const QSignalBlocker quiet(type);
        // A graph type beyond the combo's items selects nothing. With 5 names and GraphType() 7,
        // the index becomes -1.
        type->setCurrentIndex(s.GraphType() < type->count() ? s.GraphType() : -1);
        auto *labels =
            static_cast<QComboBox *>(m_widgets.value(QStringLiteral("GraphLabelStyleCombo")));
        const QSignalBlocker quietLabels(labels);
        labels->setCurrentIndex(s.LabelStyle());
        auto *xAxis =
            static_cast<QComboBox *>(m_widgets.value(QStringLiteral("GraphXAxisFieldCombo")));
        const QSignalBlocker quietAxis(xAxis);
        const QStringList choices = m_editor.xAxisChoices();
        QStringList shown;
        for (int i = 0; i < xAxis->count(); ++i)
            shown << xAxis->itemText(i);
        // The x-axis items are rebuilt only when the editor's choices differ from the shown ones.
        // The field is then selected by text, giving -1 when the current x axis is not among the
        // choices.
        if (shown != choices) {
            xAxis->clear();
            xAxis->addItems(choices);
        }
        xAxis->setCurrentIndex(int(choices.indexOf(m_editor.xAxis())));
    }

    // Refreshes the visibility, minimum height and format controls of each cell group. The preview
    // samples are left alone.
    for (Cell cell : ColumnStyleEditor::kCells) {
        const QString prefix = ColumnStyleEditor::cellName(cell);
        const TCellStyle &style = m_editor.cellStyle(cell);
        setCheck(prefix + QStringLiteral("VisibleChk"), style.Visible);
        setCheck(prefix + QStringLiteral("UseMinHeightChk"), style.UseMinHeight);
        setText(prefix + QStringLiteral("MinHeightEdit"), m_editor.minHeightText(cell),
                m_editor.minHeightEnabled(cell));
        if (cell == Cell::Data) {
            setText(QStringLiteral("DataDisplayFormatEdit"), style.DisplayFormat);
            setText(QStringLiteral("DataEditFormatEdit"), style.EditFormat);
        } else if (cell == Cell::Total) {
            setText(QStringLiteral("TotalFormatEdit"), style.DisplayFormat);
        }
    }
}

// Copies the cell's style into its preview and sets the caption from the style's font. It runs at
// construction and after a confirmed look edit.
void TTolmarStyleForm::showSample(Cell cell)
{
    TStyleSample *sample = m_samples[int(cell)];
    const TCellStyle &style = m_editor.cellStyle(cell);
    sample->setCellStyle(style);
    sample->setCaption(LookEditor::sampleCaption(style.ArtPower.Font));
}

TStyleSample *TTolmarStyleForm::sample(Cell cell) const
{
    return m_samples[int(cell)];
}

// Edits the look in place on the editor's cell style. It returns false, and leaves the preview as
// it was, when the look dialog is not confirmed.
bool TTolmarStyleForm::editCellLook(Cell cell)
{
    if (!TQRVPropsForm::EditLook(LookRefs::of(m_editor.cellStyle(cell)), this))
        return false;
    showSample(cell);
    return true;
}

// Builds an input dialog from the editor's graph items and returns false, with no dialog shown,
// when there are none. Colours are staged in a local map, and everything reaches the editor only
// through the onValidate handler.
bool TTolmarStyleForm::editGraphProperties()
{
    using K = ColumnStyleEditor::GraphItem::Kind;
    const std::vector<ColumnStyleEditor::GraphItem> items = m_editor.graphItems();
    if (items.empty())
        return false;
    TInputDLG dialog(this);
    dialog.setFormCaption(m_editor.graphDialogCaption());
    dialog.setCaption(m_editor.windowCaption());
    // The colours chosen, by key in capitals: given to the style only
    // when the dialog closes with OK.
    QHash<QString, TColor> colors;
    for (const auto &item : items) {
        switch (item.kind) {
        case K::Check:
            dialog.addCheck(item.key, item.caption, 250, item.value.toBool());
            break;
        case K::Spin:
            dialog.addSpin(item.key, item.caption, item.min, item.max, item.value.toInt(), 250, 60);
            break;
        case K::Color:
            // The staged colour is keyed by the item key in capitals. The click handler and
            // graphValues look it up the same way.
            colors.insert(item.key.toUpper(), item.value.value<TColor>());
            dialog.addColorRow(item.key, item.caption, item.value.value<TColor>(), 60, 150, 25,
                               215);
            break;
        case K::Heading:
            dialog.addLabel(item.key, item.caption);
            break;
        case K::List:
            dialog.addListBox(item.key, item.choices.join(u';'), false, 120, 250,
                              item.value.toInt());
            break;
        }
    }
    // A colour button's name holds "COLORB" at 6 to 11; its panel is named
    // by the button's first ten characters.
    dialog.onCtrlClick = [&colors](TInputDLG &dlg, QWidget *control, const QString &,
                                   const QString &name) {
        // mid(5, 6) takes the characters at indexes 5 to 10. Clicks on any control whose name
        // differs there are ignored.
        if (name.mid(5, 6) != u"COLORB")
            return;
        // The ten-character prefix is both the key into the staged colours and the base of the
        // panel's name (key + "PANEL"). A stored colour is found only when those ten characters
        // equal an item key in capitals.
        const QString key = name.left(10);
        const QColor chosen = QColorDialog::getColor(toQColor(colors.value(key)),
                                                     control ? control->window() : nullptr);
        if (!chosen.isValid())
            return;
        // The new colour is staged and shown on the panel, but it reaches the style only through
        // storeGraphValues.
        colors.insert(key, fromQColor(chosen));
        if (QWidget *panel = dlg.controlByName(key + QStringLiteral("PANEL")))
            setBackgroundColor(panel, toQColor(colors.value(key)));
    };
    dialog.onValidate = [this, &items, &colors](TInputDLG &dlg) {
        // Hands every item's value, staged colours included, to the editor in one storeGraphValues
        // call.
        m_editor.storeGraphValues(graphValues(dlg, items, colors));
    };
    const bool ok = dialog.execute();
    // clearEvents is called while items and colors are still alive. The handlers capture both by
    // reference.
    dialog.clearEvents();
    // The refresh runs whatever the dialog's result, since stored graph values can change what the
    // editor reports to showValues.
    showValues();
    return ok;
}

void TTolmarStyleForm::accept()
{
    // A commit that fails under the guard leaves the dialog open with the user's edits in place.
    if (runGuarded(this, [this] { m_editor.commit(); }))
        QDialog::accept();
}

bool TTolmarStyleForm::EditColumnStyle(TColStyle &style, TTolmarDoc &doc,
                                       const ColumnStyleOptions &options, QWidget *parent)
{
    // The editor lives on this stack frame for as long as the form, which holds it by reference.
    // The result is true only when the dialog ends with an accepted OK.
    ColumnStyleEditor editor(style, doc, options.formatSettings);
    TTolmarStyleForm form(editor, options, parent);
    return form.exec() == QDialog::Accepted;
}

} // namespace dorvane
