/*
 * Graphs a data set in four steps. TGraphDlg::Execute checks that the data set is open and has
 * both category and numeric fields. It then asks GraphForm for a GraphChoice, reads the points
 * through buildGraphSeries under a progress window, and draws them into a GraphWindow's chart.
 * GraphForm shows each field's display label and keeps the field's name as combo item data, so the
 * choice carries names that are looked up again with fieldByName. GraphChartView only paints its
 * ReportChartModel, which fillGraphChart fills before the window's exec.
 */
#include "preview/graphdlg.h"

#include "engine/dataset.h"
#include "widgets/errorguard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QVBoxLayout>

namespace dorvane {

namespace {

const QString kTitle = QStringLiteral("Graph");

// The names of the series kinds, in SeriesType's order.
const char *const kSeriesNames[] = {"Line", "Area", "Point", "Bar", "Horizontal Bar", "Pie"};

// Each item shows the field's label and carries its name as data. The names must be fields of
// data, since fieldByName's result is dereferenced.
QComboBox *fieldCombo(const DataSet &data, const QStringList &names, const QString &objectName,
                      QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    for (const QString &name : names)
        combo->addItem(data.fieldByName(name)->displayLabel(), name);
    return combo;
}

// Reads the points with a progress window that comes up when the read
// takes a while and can stop it; other input waits meanwhile.
std::optional<GraphSeriesData> readPoints(DataSet &data, const GraphChoice &choice, QWidget *parent)
{
    QProgressDialog window(QStringLiteral("Reading the data..."), QStringLiteral("Cancel"), 0, 100,
                           parent);
    window.setObjectName(QStringLiteral("ProgressWindow"));
    window.setWindowTitle(kTitle);
    window.setWindowModality(Qt::ApplicationModal);
    // With auto close and auto reset both off, reaching the maximum neither resets nor hides the
    // window, so wasCanceled stays readable until the read returns.
    window.setAutoClose(false);
    window.setAutoReset(false);
    return buildGraphSeries(data, choice, [&window](qint64 done, qint64 total) {
        // Percent done: 512 of 1000 records shows 51; a total of 0 shows 0 instead of dividing by
        // it.
        window.setValue(total > 0 ? int(done * 100 / total) : 0);
        // Returning false stops buildGraphSeries, which then gives no points.
        return !window.wasCanceled();
    });
}

} // namespace

TGraphDlg::TGraphDlg(QObject *owner) : QObject(owner) {}

TGraphDlg::~TGraphDlg() = default;

QString TGraphDlg::valueTitle(const DataSet &data, const GraphChoice &choice) const
{
    // A count has no value field to label, so its title is fixed.
    if (choice.aggregate == GraphChoice::Aggregate::Count)
        return QStringLiteral("Count");
    const QString label = data.fieldByName(choice.valueField)->displayLabel();
    // A money named: an empty name adds nothing.
    return m_useForeignMoney && !m_foreignMoney.isEmpty()
               ? QStringLiteral("%1 (%2)").arg(label, m_foreignMoney)
               : label;
}

bool TGraphDlg::Execute(QWidget *parent)
{
    DataSet *data = m_dataSet;
    // m_dataSet is a QPointer, so a data set deleted since setDataSet reads here as null.
    if (!data || !data->isActive()) {
        QMessageBox::information(parent, kTitle, QStringLiteral("There are no data to draw."));
        return false;
    }
    // Fills the %1 in the messages, so they say "visible" when only shown fields count.
    const QString visible = m_visibleFieldsOnly ? QStringLiteral("visible ") : QString();
    const QStringList categories = graphCategoryFields(*data, m_visibleFieldsOnly);
    const QStringList values = graphValueFields(*data, m_visibleFieldsOnly);
    if (categories.isEmpty() || values.isEmpty()) {
        QMessageBox::information(
            parent, kTitle,
            categories.isEmpty()
                ? QStringLiteral("The data have no %1field that can name the graph's categories.")
                      .arg(visible)
                : QStringLiteral("The data have no %1numeric field for the graph's values.")
                      .arg(visible));
        return false;
    }

    GraphForm form(*data, categories, values, m_canGroup, parent);
    form.setFont(m_ctrlFont);
    if (form.exec() != QDialog::Accepted)
        return false;
    const GraphChoice choice = form.choice();

    std::optional<GraphSeriesData> points;
    // Gives up both when runGuarded reports a failure and when the progress window was cancelled,
    // which leaves points empty.
    if (!runGuarded(parent, [&] { points = readPoints(*data, choice, parent); }) || !points)
        return false;

    const QString category = data->fieldByName(choice.categoryField)->displayLabel();
    const QString value = valueTitle(*data, choice);
    GraphWindow window(parent);
    window.setFont(m_ctrlFont);
    // The title uses the plain value label without the money, or Count for a count, for example
    // "Amount by Region".
    window.setWindowTitle(QStringLiteral("%1 by %2")
                              .arg(choice.aggregate == GraphChoice::Aggregate::Count
                                       ? value
                                       : data->fieldByName(choice.valueField)->displayLabel(),
                                   category));
    // The value title, which includes the money, serves both as the series title and as the left
    // axis title.
    fillGraphChart(window.view()->chart(), *points, choice.seriesType, value, category, value);
    window.exec();
    return true;
}

GraphForm::GraphForm(const DataSet &data, const QStringList &categoryFields,
                     const QStringList &valueFields, bool canGroup, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphForm"));
    setWindowTitle(kTitle);
    auto *form = new QFormLayout;
    m_category = fieldCombo(data, categoryFields, QStringLiteral("CategoryCombo"), this);
    form->addRow(QStringLiteral("&Categories:"), m_category);
    m_value = fieldCombo(data, valueFields, QStringLiteral("ValueCombo"), this);
    form->addRow(QStringLiteral("&Values:"), m_value);
    // Without this combo, choice() gives Aggregate::None, one point per row.
    if (canGroup) {
        m_aggregate = new QComboBox(this);
        m_aggregate->setObjectName(QStringLiteral("AggregateCombo"));
        // The enum is kept as item data and cast back in choice(). Sum comes first, so it is the
        // starting choice and the value list starts enabled without an initial call to the
        // handler.
        m_aggregate->addItem(QStringLiteral("Sum per category"), int(GraphChoice::Aggregate::Sum));
        m_aggregate->addItem(QStringLiteral("Count of rows per category"),
                             int(GraphChoice::Aggregate::Count));
        form->addRow(QStringLiteral("&Points:"), m_aggregate);
        // A count does not read the values.
        connect(m_aggregate, &QComboBox::currentIndexChanged, this, [this] {
            m_value->setEnabled(choice().aggregate != GraphChoice::Aggregate::Count);
        });
    }
    m_seriesType = new QComboBox(this);
    m_seriesType->setObjectName(QStringLiteral("SeriesCombo"));
    for (const char *name : kSeriesNames)
        m_seriesType->addItem(QString::fromLatin1(name));
    // Combo indexes follow kSeriesNames, which follows SeriesType, so choice() casts the index
    // straight to the enum.
    m_seriesType->setCurrentIndex(int(SeriesType::Bar));
    form->addRow(QStringLiteral("&Graph:"), m_seriesType);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

GraphChoice GraphForm::choice() const
{
    GraphChoice choice;
    choice.categoryField = m_category->currentData().toString();
    choice.valueField = m_value->currentData().toString();
    choice.aggregate = m_aggregate ? GraphChoice::Aggregate(m_aggregate->currentData().toInt())
                                   : GraphChoice::Aggregate::None;
    choice.seriesType = SeriesType(m_seriesType->currentIndex());
    return choice;
}

GraphChartView::GraphChartView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(240, 160);
}

void GraphChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Widget coordinates are the chart's own screen pixels.
    m_chart.render(painter, rect(), 96);
}

GraphWindow::GraphWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphWindow"));
    setSizeGripEnabled(true);
    m_view = new GraphChartView(this);
    m_view->setObjectName(QStringLiteral("Chart"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so it ends exec through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    // Stretch 1 gives the chart all the room the window gains when it is resized.
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);
    resize(640, 440);
}

} // namespace dorvane
