// The graph of a report's data: the points read from a real SQLite table
// (sums, counts and rows with null categories and values), the fields the
// dialog offers, and the dialog and chart window driven offscreen.
#include "dialogs/dialogtesting.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/memory/memorytable.h"
#include "engine/session.h"
#include "engine/table.h"
#include "preview/graphdlg.h"
#include "support/connecteddatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using Aggregate = GraphChoice::Aggregate;

// These declarations let Aggregate and FieldDefs serve as data-table columns through
// QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(GraphChoice::Aggregate)
Q_DECLARE_METATYPE(FieldDefs)

namespace {

// Counts the windows of a class that are shown while it lives.
class ShownWindows : public QObject
{
public:
    // The filter is installed on qApp, so it sees the Show event of every widget. inherits()
    // compares Qt meta-object class names, which include the namespace; that is why callers pass
    // "dorvane::GraphWindow". Qt removes the filter when this object is destroyed.
    explicit ShownWindows(const char *className) : m_className(className)
    {
        qApp->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->inherits(m_className))
            ++count;
        // Returning false lets the event reach the window as usual; the filter only counts.
        return false;
    }

private:
    const char *m_className;
};

// Selects the entry whose item data, not its text, equals data. A failed check returns only from
// this helper, but QtTest still records the failure.
void choose(QWidget *form, const char *comboName, const QVariant &data)
{
    auto *combo = form->findChild<QComboBox *>(QLatin1String(comboName));
    QVERIFY2(combo, comboName);
    const int index = combo->findData(data);
    QVERIFY2(index >= 0, qPrintable(data.toString()));
    combo->setCurrentIndex(index);
}

// Collects the item data of every entry in the named combo. The list is empty if the form has no
// combo of that name.
QStringList comboItems(QWidget *form, const char *comboName)
{
    QStringList items;
    if (auto *combo = form->findChild<QComboBox *>(QLatin1String(comboName))) {
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemData(i).toString();
    }
    return items;
}

// Takes the first QDialogButtonBox among the dialog's children and clicks its standard button
// which.
void clickButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    QPushButton *button = dialog->findChild<QDialogButtonBox *>()->button(which);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// How many pixels of the image have exactly this colour.
int pixelsOf(const QImage &image, QColor color)
{
    // Colours are compared exactly, so anti-aliased edges, which blend into the background, are
    // not counted.
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == color;
    }
    return n;
}

} // namespace

class TestGraphDlg : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Table> m_sales;

private slots:
    // Builds one real SQLite table that all tests share. init() and the tests put back whatever
    // state they change.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_session = std::make_unique<Session>();
        registerBuiltinDrivers(m_session->drivers());
        const QString file = m_dir.filePath(QStringLiteral("sales.sqlite"));
        QFile(file).open(QIODevice::WriteOnly); // an empty file is an empty database
        m_database = support::connectedDatabase(m_session.get(), QStringLiteral("SQLITE"),
                                                QStringLiteral("DATABASE NAME=") + file);
        m_sales = std::make_unique<Table>();
        m_sales->setDatabase(m_database.get());
        m_sales->setTableName(QStringLiteral("SALES"));
        m_sales->setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                               {QStringLiteral("REGION"), FieldType::String, 20},
                               {QStringLiteral("AMOUNT"), FieldType::Float},
                               {QStringLiteral("SOLD"), FieldType::Date}});
        // ID is the unique primary key.
        IndexDef key;
        key.fields = QStringLiteral("ID");
        key.unique = key.primary = true;
        m_sales->setIndexDefs({key});
        m_sales->createTable();
        m_sales->open();
        // A null and a blank region, a null amount in a region with others,
        // and a region whose only amount is null.
        const QVariant null;
        // Per region, North holds 10, null and 1; South holds 5 and 2.5; the null and blank
        // regions hold 7 and 3; East holds only null. These rows give the sums and counts expected
        // in points_data.
        const QList<QVariantList> rows = {
            {1, "North", 10, QDate(2023, 5, 1)},  {2, "South", 5, QDate(2023, 7, 1)},
            {3, null, 7, QDate(2024, 1, 2)},      {4, "North", null, QDate(2024, 2, 1)},
            {5, "", 3, QDate(2023, 3, 3)},        {6, "East", null, null},
            {7, "South", 2.5, QDate(2024, 9, 9)}, {8, "North", 1, QDate(2023, 1, 1)}};
        for (const QVariantList &row : rows)
            m_sales->appendRecord(row);
        // Closing and reopening makes the count below be of the rows read back on open.
        m_sales->close();
        m_sales->open();
        QCOMPARE(m_sales->recordCount(), 8);
    }

    // Runs before each test function and each data row. It clears the SOLD format that one
    // points() row sets, and it puts the table on record 4 so each test can check that the table
    // ends there. Record 4 is the row with ID 4.
    void init()
    {
        m_sales->fieldByName(u"SOLD")->setDisplayFormat(QString());
        m_sales->setRecordNumber(4);
    }

    // Categories appear in the order first met in the table: North (ID 1), South (2), the null
    // region (3), East (6). A null region and a blank region both show as "(empty)" and are
    // grouped together.
    void points_data()
    {
        // Sums: North 10+1=11, South 5+2.5=7.5, (empty) 7+3=10. East's only value is null, so it
        // gets 0. Counts: 3, 2, 2, 1.
        QTest::addColumn<QString>("category");
        QTest::addColumn<Aggregate>("aggregate");
        // The rows with null amounts (IDs 4 and 6) give no point, leaving six points in ID order.
        QTest::addColumn<QStringList>("categories");
        // By year: 2023 is 10+5+3+1=19. 2024 is 7+2.5=9.5, since ID 4's amount is null. ID 6 has
        // no date and a null amount, giving "(empty)" with 0.
        QTest::addColumn<QList<double>>("values");

        // Null values add nothing, but their category is still there.
        QTest::newRow("sum") << "REGION" << Aggregate::Sum
                             << QStringList{"North", "South", "(empty)", "East"}
                             << QList<double>{11, 7.5, 10, 0};
        // A count counts rows, null values too.
        QTest::newRow("count") << "REGION" << Aggregate::Count
                               << QStringList{"North", "South", "(empty)", "East"}
                               << QList<double>{3, 2, 2, 1};
        // One point per row that has a value, labels repeated as they come.
        QTest::newRow("rows") << "REGION" << Aggregate::None
                              << QStringList{"North",   "South", "(empty)",
                                             "(empty)", "South", "North"}
                              << QList<double>{10, 5, 7, 3, 2.5, 1};
        // Categories are what the field shows: a date shown as its year
        // groups by year.
        QTest::newRow("by displayed year")
            << "SOLD" << Aggregate::Sum << QStringList{"2023", "2024", "(empty)"}
            << QList<double>{19, 9.5, 0};
    }

    // The points of each choice, read with the controls off, and the table
    // left on the record it was on with its controls back.
    void points()
    {
        QFETCH(QString, category);
        QFETCH(Aggregate, aggregate);
        QFETCH(QStringList, categories);
        QFETCH(QList<double>, values);
        // The "yyyy" format is set only for this row; init() clears it before the next one.
        if (category == QLatin1String("SOLD"))
            m_sales->fieldByName(u"SOLD")->setDisplayFormat(QStringLiteral("yyyy"));

        QList<qint64> reported;
        bool controlsOff = true;
        // The callback receives rows done and the total, and returns true to carry on. controlsOff
        // stays true only if the controls are disabled at every call.
        const auto points = buildGraphSeries(
            *m_sales, {category, QStringLiteral("AMOUNT"), aggregate, SeriesType::Bar},
            [&](qint64 done, qint64 total) {
                controlsOff = controlsOff && m_sales->controlsDisabled();
                reported << done << total;
                return true;
            });
        QVERIFY(points);
        QCOMPARE(points->categories, categories);
        QCOMPARE(points->values, values);
        QVERIFY(controlsOff);
        // A single report of 8 of 8 shows that one read covered the whole table.
        QCOMPARE(reported, (QList<qint64>{8, 8}));
        QVERIFY(!m_sales->controlsDisabled());
        QCOMPARE(m_sales->recordNumber(), 4);
        // Checking the ID shows that the table is on the same row, not only on the same record
        // number.
        QCOMPARE(m_sales->fieldByName(u"ID")->asInteger(), 4);
    }

    // More rows than one read takes: every row counted once, the progress
    // rising to the total; stopping it returns nothing and gives the
    // controls back.
    void pagedReadAndStop()
    {
        MemoryTable t;
        t.setFieldDefs({{QStringLiteral("K"), FieldType::Integer},
                        {QStringLiteral("V"), FieldType::Currency}});
        t.createTable();
        t.open();
        for (int i = 0; i < 600; ++i)
            t.appendRecord({i % 3, QVariant::fromValue(Currency::fromRaw(2500))});
        t.setRecordNumber(100);
        const GraphChoice choice{QStringLiteral("K"), QStringLiteral("V"), Aggregate::Sum,
                                 SeriesType::Pie};
        QList<qint64> done;
        // Each report must carry the total of 600 for the read to continue. done collects the
        // progress so the test can check that it only rises and ends at 600.
        const auto points = buildGraphSeries(t, choice, [&](qint64 n, qint64 total) {
            done << n;
            return total == 600;
        });
        QVERIFY(points);
        QCOMPARE(points->categories, (QStringList{"0", "1", "2"}));
        QCOMPARE(points->values, (QList<double>{50, 50, 50}));
        QCOMPARE(done.last(), 600);
        QVERIFY(done.size() > 1);
        QVERIFY(std::is_sorted(done.begin(), done.end()));

        int calls = 0;
        // The callback allows the first report and refuses the second (calls becomes 2, and 2 < 2
        // is false). The read stops there and buildGraphSeries returns an empty optional.
        QVERIFY(!buildGraphSeries(t, choice, [&](qint64, qint64) { return ++calls < 2; }));
        QCOMPARE(calls, 2);
        // Even after a stop, the controls are enabled again and the table is back on record 100.
        QVERIFY(!t.controlsDisabled());
        QCOMPARE(t.recordNumber(), 100);
    }

    // Categories: anything with a text to show; values: the numbers; with
    // VisibleFieldsOnly the hidden ones of neither.
    void offeredFields()
    {
        MemoryTable t;
        t.setFieldDefs({{"ID", FieldType::AutoInc},
                        {"NAME", FieldType::String, 10},
                        {"PRICE", FieldType::Currency},
                        {"RATE", FieldType::BCD, 0, false, 2},
                        {"QTY", FieldType::SmallInt},
                        {"W", FieldType::Float},
                        {"DAY", FieldType::Date},
                        {"OK", FieldType::Boolean},
                        {"NOTES", FieldType::Memo},
                        {"PIC", FieldType::Graphic},
                        {"RAW", FieldType::Bytes, 4},
                        {"DATA", FieldType::Blob}});
        t.createTable();
        t.open();
        // Memo, graphic, bytes and blob fields are never offered. As values, AutoInc, Currency,
        // BCD, SmallInt and Float count as numbers, while Date and Boolean serve only as
        // categories.
        QCOMPARE(graphCategoryFields(t, false),
                 (QStringList{"ID", "NAME", "PRICE", "RATE", "QTY", "W", "DAY", "OK"}));
        QCOMPARE(graphValueFields(t, false), (QStringList{"ID", "PRICE", "RATE", "QTY", "W"}));
        t.fieldByName(u"NAME")->setVisible(false);
        t.fieldByName(u"PRICE")->setVisible(false);
        QCOMPARE(graphCategoryFields(t, true),
                 (QStringList{"ID", "RATE", "QTY", "W", "DAY", "OK"}));
        QCOMPARE(graphValueFields(t, true), (QStringList{"ID", "RATE", "QTY", "W"}));
        // Without VisibleFieldsOnly, hidden fields are offered as before.
        QCOMPARE(graphValueFields(t, false).size(), 5);
    }

    void dialogShowsChart_data()
    {
        QTest::addColumn<bool>("canGroup");
        // 0 picks Sum and 1 picks Count. -1 leaves the aggregate untouched, which the rows case
        // needs because with CanGroup off the dialog has no aggregate combo.
        QTest::addColumn<int>("aggregate"); // index in the dialog's list
        QTest::addColumn<int>("seriesType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("valueTitle");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("values");

        // With UseForeignMoney on, the value title carries the currency code in parentheses. A
        // label met again gets " (n)" appended, as the rows case shows.
        QTest::newRow("sum as bars")
            << true << 0 << int(SeriesType::Bar) << "AMOUNT by REGION"
            << "AMOUNT (EUR)" << QStringList{"North", "South", "(empty)", "East"}
            << QList<double>{11, 7.5, 10, 0};
        // A count is no money.
        QTest::newRow("count as pie") << true << 1 << int(SeriesType::Pie) << "Count by REGION"
                                      << "Count" << QStringList{"North", "South", "(empty)", "East"}
                                      << QList<double>{3, 2, 2, 1};
        // A row's label met again is told apart on the category axis.
        QTest::newRow("rows as line")
            << false << -1 << int(SeriesType::Line) << "AMOUNT by REGION"
            << "AMOUNT (EUR)"
            << QStringList{"North", "South", "(empty)", "(empty) (2)", "South (2)", "North (2)"}
            << QList<double>{10, 5, 7, 3, 2.5, 1};
    }

    // Fields picked and OK pressed in the dialog: the chart window opens
    // with the series, painted, and the table is back where it was.
    void dialogShowsChart()
    {
        QFETCH(bool, canGroup);
        QFETCH(int, aggregate);
        QFETCH(int, seriesType);
        QFETCH(QString, title);
        QFETCH(QString, valueTitle);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, values);

        // The defaults are checked first (CanGroup true, ForeignMoney "DEM") and then overridden.
        TGraphDlg dlg;
        QVERIFY(dlg.property("CanGroup").toBool());
        QCOMPARE(dlg.property("ForeignMoney").toString(), QStringLiteral("DEM"));
        dlg.setProperty("CanGroup", canGroup);
        dlg.setProperty("UseForeignMoney", true);
        dlg.setProperty("ForeignMoney", QStringLiteral("EUR"));
        QFont font(QStringLiteral("DejaVu Sans"), 13);
        dlg.setProperty("CtrlFont", font);
        dlg.setDataSet(m_sales.get());

        // Counts every show of the chart window for the rest of the test, including the nested
        // modal one.
        ShownWindows charts("dorvane::GraphWindow");
        QFont formFont;
        bool aggregateOffered = false;
        bool valuesAsked = false;
        QString shownTitle;
        std::vector<std::pair<SeriesType, QString>> series;
        QStringList shownLabels;
        QList<double> shownValues;
        QString axisTitle;
        int seriesPixels = 0;
        // The GraphWindow handler is registered inside the form handler, before OK is clicked.
        // Clicking OK opens the chart window modally; its handler closes it, and then the form's
        // click returns.
        dialogtesting::whenModal<GraphForm>([&](GraphForm *form) {
            formFont = form->font();
            // The aggregate combo exists only when CanGroup is on.
            aggregateOffered = form->findChild<QComboBox *>(QStringLiteral("AggregateCombo"));
            choose(form, "CategoryCombo", QStringLiteral("REGION"));
            choose(form, "ValueCombo", QStringLiteral("AMOUNT"));
            if (aggregate >= 0)
                form->findChild<QComboBox *>(QStringLiteral("AggregateCombo"))
                    ->setCurrentIndex(aggregate);
            // This is read after the aggregate is chosen, because choosing Count disables the
            // value combo.
            valuesAsked = form->findChild<QComboBox *>(QStringLiteral("ValueCombo"))->isEnabled();
            form->findChild<QComboBox *>(QStringLiteral("SeriesCombo"))
                ->setCurrentIndex(seriesType);
            dialogtesting::whenModal<GraphWindow>([&](GraphWindow *window) {
                shownTitle = window->windowTitle();
                const ReportChartModel &chart = window->view()->chart();
                axisTitle = chart.leftAxisTitle;
                for (const auto &s : chart.series()) {
                    series.emplace_back(s->type, s->title);
                    for (const ChartPoint &p : s->points()) {
                        shownLabels << p.label;
                        shownValues << p.y;
                    }
                }
                // Resizing before the grab gives the chart a known size. The image is also saved
                // when DORVANE_SCREENSHOTS is set, with spaces in the data tag turned into
                // underscores, as in "graph_sum_as_bars.png".
                window->resize(700, 480);
                const QImage image = window->grab().toImage();
                // The first series of a chart is drawn in the palette's red.
                seriesPixels = pixelsOf(image, QColor(255, 0, 0));
                const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
                if (!dir.isEmpty()) {
                    QDir().mkpath(dir);
                    image.save(QDir(dir).filePath(QStringLiteral("graph_%1.png")
                                                      .arg(QTest::currentDataTag())
                                                      .replace(u' ', u'_')));
                }
                clickButton(window, QDialogButtonBox::Close);
            });
            clickButton(form, QDialogButtonBox::Ok);
        });
        // Execute() returns true after OK.
        QVERIFY(dlg.Execute());

        QCOMPARE(formFont, font);
        QCOMPARE(aggregateOffered, canGroup);
        // A count reads no values.
        QCOMPARE(valuesAsked, aggregate != 1);
        QCOMPARE(charts.count, 1);
        QCOMPARE(shownTitle, title);
        QCOMPARE(series.size(), size_t(1));
        QCOMPARE(series.front().first, SeriesType(seriesType));
        QCOMPARE(series.front().second, valueTitle);
        QCOMPARE(axisTitle, valueTitle);
        QCOMPARE(shownLabels, labels);
        QCOMPARE(shownValues, values);
        // More than 100 exact-red pixels shows that the series was really painted.
        QVERIFY2(seriesPixels > 100, qPrintable(QString::number(seriesPixels)));
        QCOMPARE(m_sales->recordNumber(), 4);
        QVERIFY(!m_sales->controlsDisabled());
    }

    // Cancel reads nothing and opens no chart; hidden fields are not
    // offered.
    void cancelOpensNothing()
    {
        // The guard makes SOLD and ID visible again on leaving, even if a check fails, so later
        // tests see them.
        m_sales->fieldByName(u"SOLD")->setVisible(false);
        m_sales->fieldByName(u"ID")->setVisible(false);
        const auto visibleBack = qScopeGuard([this] {
            m_sales->fieldByName(u"SOLD")->setVisible(true);
            m_sales->fieldByName(u"ID")->setVisible(true);
        });
        TGraphDlg dlg;
        dlg.setVisibleFieldsOnly(true);
        dlg.setDataSet(m_sales.get());
        ShownWindows charts("dorvane::GraphWindow");
        QStringList categories, values;
        dialogtesting::whenModal<GraphForm>([&](GraphForm *form) {
            categories = comboItems(form, "CategoryCombo");
            values = comboItems(form, "ValueCombo");
            clickButton(form, QDialogButtonBox::Cancel);
        });
        QVERIFY(!dlg.Execute());
        // With ID and SOLD hidden, REGION and AMOUNT are the only categories, and AMOUNT is the
        // only value.
        QCOMPARE(categories, (QStringList{"REGION", "AMOUNT"}));
        QCOMPARE(values, QStringList{"AMOUNT"});
        QCOMPARE(charts.count, 0);
        QCOMPARE(m_sales->recordNumber(), 4);
    }

    // Each row is a table the dialog cannot graph, along with the message it must show instead.
    void nothingToDraw_data()
    {
        QTest::addColumn<FieldDefs>("defs");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("hidden"); // with VisibleFieldsOnly
        QTest::addColumn<QString>("message");
        QTest::newRow("closed") << FieldDefs{{"NAME", FieldType::String, 10}} << false << QString()
                                << "There are no data to draw.";
        QTest::newRow("no category")
            << FieldDefs{{"NOTES", FieldType::Memo}, {"PIC", FieldType::Graphic}} << true
            << QString() << "The data have no field that can name the graph's categories.";
        QTest::newRow("no number")
            << FieldDefs{{"NAME", FieldType::String, 10}, {"DAY", FieldType::Date}} << true
            << QString() << "The data have no numeric field for the graph's values.";
        QTest::newRow("number hidden")
            << FieldDefs{{"NAME", FieldType::String, 10}, {"N", FieldType::Integer}} << true << "N"
            << "The data have no visible numeric field for the graph's values.";
    }

    // A message says why, and no dialog opens.
    void nothingToDraw()
    {
        QFETCH(FieldDefs, defs);
        QFETCH(bool, open);
        QFETCH(QString, hidden);
        QFETCH(QString, message);
        MemoryTable t;
        t.setFieldDefs(defs);
        t.createTable();
        t.open();
        TGraphDlg dlg;
        // Closing after open leaves the fields defined but no data to read.
        if (!open)
            t.close();
        // Only with VisibleFieldsOnly on does the hidden N stop counting, which leaves no visible
        // number.
        if (!hidden.isEmpty()) {
            t.fieldByName(hidden)->setVisible(false);
            dlg.setVisibleFieldsOnly(true);
        }
        dlg.setDataSet(&t);
        ShownWindows forms("dorvane::GraphForm");
        QString shown;
        // The message text lands in shown.
        dialogtesting::takeMessage(&shown);
        QVERIFY(!dlg.Execute());
        QCOMPARE(shown, message);
        // No GraphForm was shown.
        QCOMPARE(forms.count, 0);
    }
};

QTEST_MAIN(TestGraphDlg)
#include "tst_graphdlg.moc"
