/*
 * The decision support window reads the data set into a cube once and shows a cross-tab of it in a
 * grid above a bar chart, with a pivot bar choosing the layout. Showing or activating the window
 * calls buildCube, which builds the cube with progress reported through DesktopUi, then adds the
 * pivot bar and calls rebuild. Pivot changes, the corner button and the properties dialog each
 * call rebuild, which makes a new cross-tab model and redraws the graph from it. m_crossTab owns
 * the model the grid shows, and export writes that same cross-tab.
 */
#include "desktop/ui/dssform.h"

#include "common/colors.h"
#include "common/registrystore.h"
#include "cube/dimensionproperties.h"
#include "cube/pivotstate.h"
#include "desktop/desktopcontroller.h"
#include "desktop/ui/pivotbar.h"
#include "dialogs/inputdlg.h"
#include "engine/query.h"
#include "querydoc/tolmardoc.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"
#include "widgets/windowkeys.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace dorvane {

namespace {

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 461;
constexpr int kTopPanelHeight = 25;
constexpr int kGraphHeight = 177;

// Gives the colour's QColor name, "#rrggbb", for use in the grid's style sheet.
QString cssColor(TColor c)
{
    return toQColor(c).name();
}

} // namespace

// m_splitters is given *m_registry, so m_registry must be declared before m_splitters to be
// initialised first. Properties and Export stay disabled until buildCube succeeds.
TTolmarDSSForm::TTolmarDSSForm(DataSet &data, const CubeRoles &roles, DesktopUi *progress,
                               QWidget *parent)
    : QDialog(parent), m_data(data), m_roles(roles), m_progress(progress),
      m_registry(std::make_unique<RegistryStore>()),
      m_splitters(std::make_unique<SplitterKeeper>(*m_registry)),
      m_idlg(std::make_unique<TInputDLG>())
{
    setObjectName(QStringLiteral("TolmarDSSForm"));
    setWindowTitle(QStringLiteral("Decision support system"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(kClientWidth, kClientHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_topPanel = new QWidget(this);
    m_topPanel->setObjectName(QStringLiteral("TopPanel"));
    m_topPanel->setMinimumHeight(kTopPanelHeight);
    auto *top = new QHBoxLayout(m_topPanel);
    top->setContentsMargins(2, 0, 2, 0);
    top->addStretch(1);
    m_properties = new QPushButton(QStringLiteral("Properties"), m_topPanel);
    m_properties->setObjectName(QStringLiteral("PropertiesBtn"));
    m_properties->setEnabled(false);
    m_export = new QPushButton(QStringLiteral("Export..."), m_topPanel);
    m_export->setObjectName(QStringLiteral("ExportBtn"));
    m_export->setToolTip(QStringLiteral("Save the cross-tab as CSV or tab-separated text"));
    m_export->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("&Close"), m_topPanel);
    m_close->setObjectName(QStringLiteral("CloseBtn"));
    m_close->setToolTip(QStringLiteral("End of work"));
    // Without autoDefault, none of these buttons becomes the dialog's default button for the Enter
    // key.
    for (QPushButton *b : {m_properties, m_export, m_close}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    layout->addWidget(m_topPanel);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setHandleWidth(3);
    m_splitter->setChildrenCollapsible(false);
    m_grid = new QTableView(m_splitter);
    m_grid->setObjectName(QStringLiteral("DecisionGrid"));
    m_grid->setMinimumHeight(40);
    m_grid->horizontalHeader()->setDefaultSectionSize(100);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setStyleSheet(
        QStringLiteral("QTableView { background-color: %1; }"
                       "QHeaderView::section:horizontal { background-color: %2; color: %3; }"
                       "QHeaderView::section:vertical { background-color: %4; }")
            .arg(cssColor(colors::clInfoBk), cssColor(colors::clActiveCaption),
                 cssColor(colors::system(colors::CaptionText)), cssColor(colors::clBtnFace)));
    m_graph = new QChartView(m_splitter);
    m_graph->setObjectName(QStringLiteral("DecisionGraph"));
    m_graph->setRenderHint(QPainter::Antialiasing);
    m_graph->chart()->setMargins(QMargins(0, 0, 0, 0));
    m_graph->chart()->legend()->setAlignment(Qt::AlignRight);
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_graph);
    m_splitter->setStretchFactor(0, 1);
    // The grid gets 461 - 25 - 177 = 259 pixels and the graph 177; the stretch factor above sends
    // any extra height to the grid.
    m_splitter->setSizes({kClientHeight - kTopPanelHeight - kGraphHeight, kGraphHeight});
    layout->addWidget(m_splitter, 1);
    // The button is a child of the graph view and floats over its bottom-right corner;
    // placeCornerButton keeps it there.
    m_corner = new QToolButton(m_graph);
    m_corner->setObjectName(QStringLiteral("CornerBtn"));
    m_corner->setFixedSize(15, 8);
    m_corner->setToolTip(QStringLiteral("Rebuild the cross-tab and the graph"));

    TFormSizer(this).FitToWorkArea();
    // The ratio is the fitted width over 640, for example 1.5 for a window 960 pixels wide.
    ScaleWidths(m_topPanel, double(width()) / kClientWidth);

    m_idlg->setTitleFont(QFont(QStringLiteral("MS Sans Serif"), 14, QFont::Bold));
    m_idlg->setFormWidth(300);

    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_properties, &QPushButton::clicked, this, guarded(this, [this] { editDimensions(); }));
    connect(m_export, &QPushButton::clicked, this, guarded(this, [this] {
                // The prompt is the replaceable exportPathPrompt assigned below; an empty path, as
                // from a cancelled dialog, exports nothing.
                const QString path = exportPathPrompt ? exportPathPrompt() : QString();
                if (!path.isEmpty())
                    exportTo(path);
            }));
    connect(m_corner, &QToolButton::clicked, this, guarded(this, [this] { rebuild(); }));
    connect(m_splitter, &QSplitter::splitterMoved, this,
            guarded(this, [this] { m_splitters->SaveSplitterPos(this, m_splitter); }));
    // Assigned after the connections but before any click can reach the export handler; the
    // default asks with a save dialog starting in the documents folder.
    exportPathPrompt = [this] {
        return QFileDialog::getSaveFileName(
            this, QStringLiteral("Export cross-tab"),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            QStringLiteral("CSV files (*.csv);;Tab-separated text (*.tsv *.txt)"));
    };
}

TTolmarDSSForm::~TTolmarDSSForm() = default;

// Each activation restores the splitter positions and calls buildCube; after the first call
// buildCube returns at once.
void TTolmarDSSForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_splitters->RestoreSplitters(this);
        runGuarded(this, [this] { buildCube(); });
    }
}

void TTolmarDSSForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeCornerButton();
    // Where no window manager activates the window, it is read once shown.
    QMetaObject::invokeMethod(
        this, [this] { runGuarded(this, [this] { buildCube(); }); }, Qt::QueuedConnection);
}

void TTolmarDSSForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeCornerButton();
}

// With a 640 by 177 graph view the 15 by 8 button lands at (625, 169); raise keeps it above the
// chart.
void TTolmarDSSForm::placeCornerButton()
{
    m_corner->move(m_graph->width() - m_corner->width(), m_graph->height() - m_corner->height());
    m_corner->raise();
}

// Returns whether the cube is built; a failed build rejects the window. The guards run in reverse
// order of declaration, so progressEnd comes before enableControls, and both run even if the build
// throws.
bool TTolmarDSSForm::buildCube()
{
    // Read once: a window that regains the focus reads nothing again.
    if (m_buildTried)
        return m_cube.isBuilt();
    // Set before building, so a build that fails or throws is not tried again at the next
    // activation.
    m_buildTried = true;
    bool built = false;
    {
        m_data.disableControls();
        const auto restore = qScopeGuard([this] { m_data.enableControls(); });
        if (m_progress)
            m_progress->progressStart(QStringLiteral("Building the cube..."), m_data.recordCount());
        const auto end = qScopeGuard([this] {
            if (m_progress)
                m_progress->progressEnd();
        });
        // With no progress UI the callback always lets the build go on; otherwise it passes on
        // progressStep's answer for each count of records read.
        built = m_cube.build(m_data, m_roles, [this](qint64 read, qint64) {
            return !m_progress || m_progress->progressStep(read);
        });
    }
    if (!built) {
        reject();
        return false;
    }
    QStringList dims, sums;
    for (const CubeField &f : m_cube.dimensions())
        dims << f.displayName;
    for (const CubeField &f : m_cube.summaries())
        sums << f.displayName;
    // The pivot bar exists only after a successful build, listing dimension and summary names in
    // the cube's order. Index 0 puts it before the stretch, on the left of the buttons.
    m_pivot = new PivotBar(dims, sums, m_topPanel);
    m_pivot->setObjectName(QStringLiteral("DecisionPivot"));
    static_cast<QHBoxLayout *>(m_topPanel->layout())->insertWidget(0, m_pivot);
    connect(m_pivot, &PivotBar::changed, this, guarded(this, [this] { rebuild(); }));
    // Same condition editDimensions checks before opening its dialog.
    m_properties->setEnabled(m_cube.hasDateDimensions());
    m_export->setEnabled(true);
    rebuild();
    return true;
}

// The grid is switched to the new model before the move releases the old one, so the grid never
// holds a destroyed model.
void TTolmarDSSForm::rebuild()
{
    if (!m_cube.isBuilt())
        return;
    auto tab = m_cube.crossTab(m_pivot->state().layout());
    m_grid->setModel(tab.get());
    m_crossTab = std::move(tab);
    drawGraph();
}

// Only called from rebuild, after m_crossTab has been set. removeAxis does not delete an axis, so
// the old axes are deleted here.
void TTolmarDSSForm::drawGraph()
{
    QChart *chart = m_graph->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const CrossTab &tab = *m_crossTab;
    // The chart shows at most kGraphCategories rows and kGraphSets columns of the cross-tab.
    const int rows = qMin(tab.rowCount(), kGraphCategories);
    const int sets = qMin(tab.columnCount(), kGraphSets);
    auto *series = new QBarSeries;
    for (int c = 0; c < sets; ++c) {
        // With no column dimensions the single bar set is named after the summary.
        const QString name =
            tab.layout().columns.empty() ? tab.summary().displayName : tab.columnTitle(c);
        auto *set = new QBarSet(name);
        for (int r = 0; r < rows; ++r)
            *set << tab.value(r, c).value_or(0);
        series->append(set);
    }
    chart->addSeries(series);
    QStringList categories;
    for (int r = 0; r < rows; ++r)
        categories << tab.rowTitle(r);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // The legend appears only when there is more than one bar set to tell apart.
    chart->legend()->setVisible(sets > 1);
    QString title = tab.summary().displayName;
    QStringList left;
    // The title notes any cut, for example "Sum (first 20 of 30 rows shown)" for 30 rows with a
    // limit of 20.
    if (tab.rowCount() > rows)
        left << QStringLiteral("first %1 of %2 rows").arg(rows).arg(tab.rowCount());
    if (tab.columnCount() > sets)
        left << QStringLiteral("first %1 of %2 columns").arg(sets).arg(tab.columnCount());
    if (!left.isEmpty())
        title += QStringLiteral(" (") + left.join(QStringLiteral(", ")) + QStringLiteral(" shown)");
    chart->setTitle(title);
}

// Reuses the shared input dialog, clearing its controls and handlers first. The choices go into
// props and reach the cube through apply only on OK, followed by rebuild; a cancel or a cube
// without date dimensions returns false.
bool TTolmarDSSForm::editDimensions()
{
    if (!m_cube.isBuilt() || !m_cube.hasDateDimensions())
        return false;
    DimensionProperties props(m_cube);
    TInputDLG &dlg = *m_idlg;
    dlg.clear();
    dlg.clearEvents();
    dlg.setCaption(QStringLiteral("Dimension properties"));
    dlg.setFormCaption(QStringLiteral("Dimension properties"));
    dlg.addListBox(QStringLiteral("Dims"), QString(), true, 50, 300, -1);
    dlg.setListItems(QStringLiteral("Dims"), props.names());
    dlg.addRadio(QStringLiteral("BinType"), QStringLiteral("Grouping type"), true, 300, -1,
                 DimensionProperties::choices());
    // The dimension chosen is the list's selected line: a list that takes
    // the focus gets a current line without anyone choosing it.
    const auto selectedRow = [](TInputDLG &d) {
        auto *list = qobject_cast<QListWidget *>(d.controlByName(QStringLiteral("Dims")));
        const QList<QListWidgetItem *> selected =
            list ? list->selectedItems() : QList<QListWidgetItem *>();
        return selected.isEmpty() ? -1 : list->row(selected.first());
    };
    const auto showBin = [](TInputDLG &d, int bin) {
        d.setCtrlValue(QStringLiteral("BinType"), QString::number(bin));
    };
    // Control names are matched in upper case here. Choosing a bin type first re-selects the
    // highlighted dimension; if choose refuses it (negative result), the radio group is shown with
    // no choice.
    dlg.onCtrlChange = [&props, selectedRow, showBin](TInputDLG &d, QWidget *, const QString &,
                                                      const QString &name) {
        if (name == u"DIMS") {
            showBin(d, props.select(selectedRow(d)));
        } else if (name == u"BINTYPE") {
            props.select(selectedRow(d));
            const int chosen = d.getCtrlValue(QStringLiteral("BinType")).toInt();
            if (props.choose(chosen) < 0)
                showBin(d, -1);
        }
    };
    // Selection changes are hooked as well, because a selected row can change without a
    // control-change event. The connection's context is the list, so it ends with the list.
    dlg.onShow = [&props, selectedRow, showBin](TInputDLG &d) {
        auto *list = qobject_cast<QListWidget *>(d.controlByName(QStringLiteral("Dims")));
        connect(list, &QListWidget::itemSelectionChanged, list,
                [&props, &d, selectedRow, showBin] { showBin(d, props.select(selectedRow(d))); });
    };
    // The handlers capture props and the dialog by reference; clearing them on every exit leaves
    // m_idlg with no handler pointing at the destroyed props.
    const auto unhook = qScopeGuard([&dlg] { dlg.clearEvents(); });
    if (!dlg.execute())
        return false;
    props.apply(m_cube);
    rebuild();
    return true;
}

// Nothing is exported before a cross-tab exists. A ".tsv" or ".txt" ending in any case gives
// tab-separated text and anything else CSV; for example "a.TXT" gives Tsv and "a.dat" gives Csv.
void TTolmarDSSForm::exportTo(const QString &fileName)
{
    if (!m_crossTab)
        return;
    const bool tsv = fileName.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive) ||
                     fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
    m_crossTab->exportToFile(fileName, tsv ? CrossTab::Format::Tsv : CrossTab::Format::Csv);
}

// Throws unless there is an active document whose query is active. The form lives on the stack,
// parented to the active window, and exec returns only when the user closes it.
void runDecisionSupport(DesktopController &controller)
{
    TTolmarDoc *doc = controller.activeDoc();
    Query *query = controller.query();
    if (!doc || !query || !query->isActive())
        throw Error(QStringLiteral("Query must be active"));
    const CubeRoles roles = cubeRolesOfDocument(*doc);
    TTolmarDSSForm form(*query, roles, controller.ui(), QApplication::activeWindow());
    form.exec();
}

} // namespace dorvane
