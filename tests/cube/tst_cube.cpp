// The decision-support cube over real SQLite results: its cells against
// SQLite's own GROUP BY of the same rows, the roles of select lists and
// documents, the dimensions' names and formats, the pivot's moves, the
// dimension properties' copy and the cross-tab's export.
#include "common/errors.h"
#include "cube/crosstab.h"
#include "cube/cube.h"
#include "cube/cuberoles.h"
#include "cube/dimensionproperties.h"
#include "cube/pivotstate.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "support/connecteddatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <set>

using namespace dorvane;

namespace {

// Orders of regions (one NULL), dates (31 March and 1 April of one year,
// other years, one NULL) and products, with an amount (NULL once) and a
// quantity.
const char *const kRows[] = {
    "('North', '2024-03-31', 1, 10.5, 2)",
    "('North', '2024-04-01', 1, 20.25, 1)",
    "('North', '2024-04-01', 2, 7, 3)",
    "('South', '2024-01-15', 1, 100, 4)",
    "('South', '2023-12-31', 2, 1.5, 1)",
    "('South', '2023-12-31', 2, 2.5, 1)",
    "(NULL, '2024-02-29', 1, 5, 1)",
    "(NULL, '2024-02-29', 3, NULL, 2)",
    "('East', NULL, 3, 8, 1)",
    "('East', '2025-07-04', 1, NULL, 5)",
    "('West', '2024-11-30', 2, 3.75, 2)",
};

// The grouped result the cube reads; G is the same rows as a table for
// SQLite to group once more.
const QString kGrouped =
    QStringLiteral("SELECT REGION, SALEDATE, PROD, SUM(AMOUNT) AS TOTAL, COUNT(*) AS N FROM ORDERS "
                   "GROUP BY REGION, SALEDATE, PROD");

QString memberExpression(const QString &field, CubeBin bin)
{
    QString e = field;
    switch (bin) {
    case CubeBin::Year:
        e = QStringLiteral("strftime('%Y', %1)").arg(field);
        break;
    case CubeBin::Quarter:
        e = QStringLiteral("strftime('%Y', %1) || ' Q' || ((CAST(strftime('%m', %1) AS INTEGER) + "
                           "2) / 3)")
                .arg(field);
        break;
    case CubeBin::Month:
        e = QStringLiteral("strftime('%Y-%m', %1)").arg(field);
        break;
    case CubeBin::None:
        break;
    }
    return QStringLiteral("COALESCE(%1, '(null)')").arg(e);
}

} // namespace

class TestCube : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    Session m_session;
    std::unique_ptr<Database> m_db;

    std::unique_ptr<Query> open(const QString &sql)
    {
        auto q = std::make_unique<Query>();
        q->setDatabase(m_db.get());
        q->setSqlText(sql);
        q->open();
        return q;
    }

    std::map<std::pair<QString, QString>, double> sqliteCells(const QString &sql)
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("check"));
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s", qPrintable(q.lastError().text()));
        std::map<std::pair<QString, QString>, double> cells;
        while (q.next())
            cells[{q.value(0).toString(), q.value(1).toString()}] = q.value(2).toDouble();
        return cells;
    }

    static std::map<std::pair<QString, QString>, double> cubeCells(const CrossTab &tab)
    {
        std::map<std::pair<QString, QString>, double> cells;
        for (int r = 0; r < tab.rowCount(); ++r) {
            for (int c = 0; c < tab.columnCount(); ++c) {
                if (const auto v = tab.value(r, c))
                    cells[{tab.rowTitle(r), tab.columnTitle(c)}] = *v;
            }
        }
        return cells;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("cube.sqlite"));
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(m_file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE ORDERS (REGION VARCHAR(10), SALEDATE "
                                          "DATE, PROD INTEGER, AMOUNT FLOAT, QTY INTEGER)")));
            for (const char *row : kRows)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO ORDERS VALUES ") +
                               QString::fromLatin1(row)));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE G AS ") + kGrouped));
        }
        registerBuiltinDrivers(m_session.drivers());
        m_db = support::connectedDatabase(&m_session, QStringLiteral("SQLITE"),
                                          QStringLiteral("DATABASE NAME=") + m_file);
    }

    // Every cell of a cross-tab is SQLite's GROUP BY of the grouped rows
    // over the dimensions shown: NULL members as "(null)", NULL values
    // left out, dates binned as SQLite's strftime bins them, COUNT added
    // up over the dimensions closed.
    void cellsMatchSqlite_data()
    {
        QTest::addColumn<QString>("rowField");
        QTest::addColumn<QString>("columnField");
        QTest::addColumn<int>("bin");
        QTest::addColumn<QString>("summary");
        QTest::newRow("regions by quarter") << "REGION"
                                            << "SALEDATE" << int(CubeBin::Quarter) << "TOTAL";
        QTest::newRow("regions by year") << "REGION"
                                         << "SALEDATE" << int(CubeBin::Year) << "TOTAL";
        QTest::newRow("months by product") << "SALEDATE"
                                           << "PROD" << int(CubeBin::Month) << "N";
        QTest::newRow("dates by region") << "SALEDATE"
                                         << "REGION" << int(CubeBin::None) << "TOTAL";
        QTest::newRow("count, two closed") << "PROD"
                                           << "" << int(CubeBin::None) << "N";
        QTest::newRow("null members") << "REGION"
                                      << "PROD" << int(CubeBin::None) << "TOTAL";
    }
    void cellsMatchSqlite()
    {
        QFETCH(QString, rowField);
        QFETCH(QString, columnField);
        QFETCH(int, bin);
        QFETCH(QString, summary);
        auto q = open(kGrouped);
        Cube cube;
        QVERIFY(cube.build(*q, cubeRolesOfSelect(kGrouped)));
        QCOMPARE(cube.rowCount(), 10);
        DimensionMap map = cube.dimensions();
        map[size_t(cube.dimensionIndex(QStringLiteral("SALEDATE")))].bin = CubeBin(bin);
        cube.setDimensions(map);
        PivotLayout layout;
        layout.rows = {cube.dimensionIndex(rowField)};
        if (!columnField.isEmpty())
            layout.columns = {cube.dimensionIndex(columnField)};
        layout.summary = cube.summaryIndex(summary);
        const auto tab = cube.crossTab(layout);

        const auto expr = [&](const QString &field) {
            return memberExpression(field, field == u"SALEDATE" ? CubeBin(bin) : CubeBin::None);
        };
        const QString sql =
            QStringLiteral("SELECT %1, %2, SUM(%3) FROM G GROUP BY 1, 2 HAVING SUM(%3) IS NOT NULL")
                .arg(expr(rowField),
                     columnField.isEmpty() ? QStringLiteral("''") : expr(columnField), summary);
        const auto expected = sqliteCells(sql);
        QVERIFY(!expected.empty());
        const auto got = cubeCells(*tab);
        QCOMPARE(got.size(), expected.size());
        for (const auto &[key, value] : expected) {
            QVERIFY2(got.count(key), qPrintable(key.first + u'|' + key.second));
            QCOMPARE(got.at(key), value);
        }
        // No totals, no rows or columns without a value.
        std::set<QString> rows, columns;
        for (const auto &cell : expected) {
            rows.insert(cell.first.first);
            columns.insert(cell.first.second);
        }
        QCOMPARE(tab->rowCount(), int(rows.size()));
        QCOMPARE(tab->columnCount(), int(columns.size()));
    }

    // Members sort by value with NULL first, dates by date; 31 March and
    // 1 April fall in two quarters; an empty cell stays empty.
    void membersAndEmptyCells()
    {
        auto q = open(kGrouped);
        Cube cube;
        QVERIFY(cube.build(*q, cubeRolesOfSelect(kGrouped)));
        DimensionMap map = cube.dimensions();
        map[1].bin = CubeBin::Quarter;
        cube.setDimensions(map);
        QStringList quarters;
        for (int m = 0; m < cube.memberCount(1); ++m)
            quarters << cube.memberLabel(1, m);
        QCOMPARE(quarters,
                 (QStringList{"(null)", "2023 Q4", "2024 Q1", "2024 Q2", "2024 Q4", "2025 Q3"}));
        QStringList regions;
        for (int m = 0; m < cube.memberCount(0); ++m)
            regions << cube.memberLabel(0, m);
        QCOMPARE(regions, (QStringList{"(null)", "East", "North", "South", "West"}));

        const auto tab = cube.crossTab({{0}, {1}, 0});
        int row = -1;
        for (int r = 0; r < tab->rowCount(); ++r) {
            if (tab->rowLabel(r, 0) == u"North")
                row = r;
        }
        QVERIFY(row >= 0);
        QStringList columns;
        for (int c = 0; c < tab->columnCount(); ++c)
            columns << tab->columnLabel(c, 0);
        // East's only dated amount is NULL: no 2025 Q3 column.
        QCOMPARE(columns, (QStringList{"(null)", "2023 Q4", "2024 Q1", "2024 Q2", "2024 Q4"}));
        QCOMPARE(tab->value(row, int(columns.indexOf(QStringLiteral("2024 Q1")))), 10.5);
        QCOMPARE(tab->value(row, int(columns.indexOf(QStringLiteral("2024 Q2")))), 27.25);
        const int q4 = int(columns.indexOf(QStringLiteral("2023 Q4")));
        QCOMPARE(tab->value(row, q4), std::nullopt);
        QCOMPARE(tab->cellText(row, q4), QString());
        QCOMPARE(tab->data(tab->index(row, q4), Qt::UserRole), QVariant());
        QCOMPARE(tab->cellText(row, q4 + 2), QStringLiteral("27.25"));

        // Back to single dates without reading again.
        map[1].bin = CubeBin::None;
        cube.setDimensions(map);
        QCOMPARE(cube.memberLabel(1, 1), QStringLiteral("2023-12-31"));
        QCOMPARE(cube.memberCount(1), 8);
    }

    // Roles from select lists: SUM and COUNT (renamed or not) at the end,
    // everything before them dimensions; refusals name the field and say
    // the rule.
    void rolesOfSelect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("dimensions");
        QTest::addColumn<QString>("summaryKinds");
        QTest::addColumn<QString>("refusalNames");
        QTest::newRow("renamed and not")
            << "SELECT R, strftime('%Y', D) Y, SUM(A) AS S, count(*), Sum(B) FROM T GROUP BY 1, 2"
            << 2 << "SCS"
            << "";
        QTest::newRow("average") << "SELECT R, AVG(A) FROM T GROUP BY R" << 0 << ""
                                 << "AVG(A)";
        QTest::newRow("maximum among sums")
            << "SELECT R, SUM(A), MAX(B) FROM T GROUP BY R" << 0 << ""
            << "MAX(B)";
        QTest::newRow("dimension after a sum")
            << "SELECT R, SUM(A), D FROM T GROUP BY R, D" << 0 << ""
            << "D follows";
        QTest::newRow("no summary") << "SELECT R, D FROM T GROUP BY R, D" << 0 << ""
                                    << "no SUM or COUNT";
        QTest::newRow("no dimension") << "SELECT SUM(A) FROM T" << 0 << ""
                                      << "no GROUP BY";
        QTest::newRow("star") << "SELECT * FROM T" << 0 << ""
                              << "*";
        QTest::newRow("six dimensions")
            << "SELECT A, B, C, D, E, F, COUNT(*) FROM T GROUP BY 1, 2, 3, 4, 5, 6" << 0 << ""
            << "F is one too many";
        QTest::newRow("eleven summaries")
            << "SELECT R, SUM(A), SUM(A), SUM(A), SUM(A), SUM(A), SUM(A), SUM(A), SUM(A), "
               "SUM(A), SUM(A), COUNT(A) FROM T GROUP BY R"
            << 0 << ""
            << "COUNT(A) is one too many";
    }
    void rolesOfSelect()
    {
        QFETCH(QString, sql);
        QFETCH(int, dimensions);
        QFETCH(QString, summaryKinds);
        QFETCH(QString, refusalNames);
        try {
            const CubeRoles roles = cubeRolesOfSelect(sql);
            QVERIFY2(refusalNames.isEmpty(), "not refused");
            QCOMPARE(int(roles.dimensions.size()), dimensions);
            QString kinds;
            for (const CubeFieldRole &s : roles.summaries)
                kinds += s.kind == CubeFieldRole::Sum ? u'S' : u'C';
            QCOMPARE(kinds, summaryKinds);
            QCOMPARE(roles.summaries[0].position, dimensions);
        } catch (const Error &e) {
            QVERIFY2(!refusalNames.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(refusalNames), qPrintable(e.message()));
            QVERIFY(e.message().contains(cubeRoleRule()));
        }
    }

    // A document's visible columns: grouping GROUP BY, SUM, COUNT; AVG
    // refused by the column's caption; hidden columns left out.
    void rolesOfDocument()
    {
        QStringList tableNames;
        bool recalc = false;
        TTransferClass context;
        context.Database = m_db.get();
        context.TableNames = &tableNames;
        context.RecalcAfterPost = &recalc;
        TTolmarDocs docs(&context);
        TTolmarDoc *doc = docs.NewDoc();
        const auto add = [&](const QString &field, int grouping, bool visible) {
            TTolmarColumn *c = doc->AddColumn();
            c->SetSourceField(QStringLiteral("ORDERS"), field);
            c->Caption = field.toLower();
            c->Visible = visible;
            c->SetGrouping(grouping);
            return c;
        };
        add(QStringLiteral("REGION"), 1, true);
        add(QStringLiteral("QTY"), 0, false);
        add(QStringLiteral("SALEDATE"), 1, true);
        add(QStringLiteral("AMOUNT"), 6, true);
        TTolmarColumn *count = add(QStringLiteral("QTY"), 3, true);
        const CubeRoles roles = cubeRolesOfDocument(*doc);
        QCOMPARE(int(roles.dimensions.size()), 2);
        QCOMPARE(roles.dimensions[1].label, QStringLiteral("saledate"));
        QCOMPARE(int(roles.summaries.size()), 2);
        QCOMPARE(roles.summaries[1].kind, CubeFieldRole::Count);
        count->SetGrouping(2);
        try {
            cubeRolesOfDocument(*doc);
            QFAIL("AVG taken as a summary");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("qty")), qPrintable(e.message()));
        }
    }

    // Display names are the fields' labels; a number keeps its display
    // format, else floats get ",#0.00" and integers ",#0"; without a date
    // dimension there is nothing to bin.
    void preparation()
    {
        const QString sql = QStringLiteral(
            "SELECT REGION, PROD, SUM(AMOUNT) AS TOTAL, SUM(QTY) AS Q, COUNT(*) AS N FROM ORDERS "
            "GROUP BY REGION, PROD");
        auto q = open(sql);
        q->fieldByName(QStringLiteral("REGION"))->setDisplayLabel(QStringLiteral("Region"));
        q->fieldByName(QStringLiteral("Q"))->setDisplayFormat(QStringLiteral("0.0 pcs"));
        Cube cube;
        QVERIFY(cube.build(*q, cubeRolesOfSelect(sql)));
        QCOMPARE(cube.dimensions()[0].displayName, QStringLiteral("Region"));
        QCOMPARE(cube.dimensions()[0].displayFormat, QString());
        QCOMPARE(cube.dimensions()[1].displayFormat, QStringLiteral(",#0"));
        QCOMPARE(cube.summaries()[0].displayFormat, QStringLiteral(",#0.00"));
        QCOMPARE(cube.summaries()[1].displayFormat, QStringLiteral("0.0 pcs"));
        QCOMPARE(cube.summaries()[2].displayFormat, QStringLiteral(",#0"));
        QVERIFY(cube.summaries()[2].count);
        QVERIFY(!cube.hasDateDimensions());
        QCOMPARE(DimensionProperties(cube).names(), QStringList());
    }

    // The dialog's copy: dates offered (a time of day is not), a grouping
    // chosen without a selection changes nothing, Cancel (no apply) leaves
    // the cube as it was, OK swaps the copy in.
    void dimensionProperties()
    {
        const QString sql = QStringLiteral(
            "SELECT REGION, SALEDATE, CAST('10:00' AS TIME) AS T, SUM(AMOUNT) FROM ORDERS GROUP BY "
            "REGION, SALEDATE");
        auto q = open(sql);
        Cube cube;
        QVERIFY(cube.build(*q, cubeRolesOfSelect(sql)));
        const DimensionMap before = cube.dimensions();
        {
            DimensionProperties props(cube);
            QCOMPARE(props.names(), QStringList{QStringLiteral("SALEDATE")});
            QCOMPARE(props.choose(2), -1);
            QCOMPARE(props.copy(), before);
            QCOMPARE(props.select(0), 0);
            QCOMPARE(props.choose(1), 1);
            QCOMPARE(props.copy()[1].bin, CubeBin::Year);
        } // cancelled
        QCOMPARE(cube.dimensions(), before);
        DimensionProperties props(cube);
        props.select(0);
        props.choose(3);
        props.apply(cube);
        QCOMPARE(cube.dimensions()[1].bin, CubeBin::Month);
        QCOMPARE(DimensionProperties(cube).select(0), 3);
        QCOMPARE(cube.memberLabel(1, 1), QStringLiteral("2023-12"));
    }

    // The pivot bar's moves: the opening arrangement, a drop at a place, a
    // click closing and opening, the summary chosen.
    void pivotMoves()
    {
        PivotState state(3);
        QCOMPARE(state.layout().rows, std::vector<int>{0});
        QCOMPARE(state.layout().columns, std::vector<int>{1});
        state.move(2, PivotAxis::Columns, 0);
        QCOMPARE(state.layout().columns, (std::vector<int>{2, 1}));
        state.toggle(1);
        QCOMPARE(state.layout().columns, std::vector<int>{2});
        QCOMPARE(int(state.entries(PivotAxis::Columns).size()), 2);
        state.move(0, PivotAxis::Columns);
        QVERIFY(state.layout().rows.empty());
        state.move(1, PivotAxis::Rows);
        state.swapAxes();
        QCOMPARE(state.layout().rows, (std::vector<int>{2, 0}));
        QCOMPARE(state.layout().columns, std::vector<int>{1});
        state.setSummary(1);
        QCOMPARE(state.layout().summary, 1);
    }

    // The export: column members as header rows (the last naming the row
    // dimensions), row members leading, raw numbers, empty cells empty.
    void exportText()
    {
        auto q = open(kGrouped);
        Cube cube;
        QVERIFY(cube.build(*q, cubeRolesOfSelect(kGrouped)));
        DimensionMap map = cube.dimensions();
        map[1].bin = CubeBin::Year;
        cube.setDimensions(map);
        const auto tab = cube.crossTab({{0}, {1, 2}, 0});
        const QByteArray csv = tab->exportText(CrossTab::Format::Csv);
        QCOMPARE(csv, QByteArray(",(null),2023,2024,2024\n"
                                 "REGION,3,2,1,2\n"
                                 "(null),,,5,\n"
                                 "East,8,,,\n"
                                 "North,,,30.75,7\n"
                                 "South,,4,100,\n"
                                 "West,,,,3.75\n"));
        const QByteArray tsv = cube.crossTab({{2}, {}, 1})->exportText(CrossTab::Format::Tsv);
        QCOMPARE(tsv, QByteArray("PROD\tN\n1\t5\n2\t4\n3\t2\n"));
    }

    // Sums are written to the digits a double holds for sure.
    void exportRoundsBinaryRemainders()
    {
        const QString sql = QStringLiteral(
            "SELECT K, SUM(V) AS S FROM (SELECT 'x' AS K, 0.1 AS V UNION ALL SELECT 'x', 0.2) "
            "GROUP BY K");
        auto q = open(sql);
        Cube cube;
        QVERIFY(cube.build(*q, cubeRolesOfSelect(sql)));
        const auto tab = cube.crossTab(defaultPivotLayout(cube));
        QCOMPARE(tab->value(0, 0), 0.1 + 0.2);
        QCOMPARE(tab->exportText(CrossTab::Format::Csv), QByteArray("K,S\nx,0.3\n"));
    }

    // A file written whole: a place that cannot be written names the
    // file and leaves nothing behind; a written one reads back.
    void exportFile()
    {
        auto q = open(kGrouped);
        Cube cube;
        QVERIFY(cube.build(*q, cubeRolesOfSelect(kGrouped)));
        const auto tab = cube.crossTab(defaultPivotLayout(cube));
        QTemporaryDir dir;
        // A plain file where a folder should be: no user can write there.
        QFile blocker(dir.filePath(QStringLiteral("notafolder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString target = blocker.fileName() + QStringLiteral("/cube.csv");
        try {
            tab->exportToFile(target, CrossTab::Format::Csv);
            QFAIL("written");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(target), qPrintable(e.message()));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("notafolder")});
        const QString file = dir.filePath(QStringLiteral("cube.csv"));
        tab->exportToFile(file, CrossTab::Format::Csv);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), tab->exportText(CrossTab::Format::Csv));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QStringLiteral("cube.csv"), QStringLiteral("notafolder")}));
    }

    // A progress that says stop leaves no cube.
    void cancelledBuild()
    {
        auto q = open(kGrouped);
        Cube cube;
        QVERIFY(!cube.build(*q, cubeRolesOfSelect(kGrouped), [](qint64, qint64) { return false; }));
        QVERIFY(!cube.isBuilt());
        QCOMPARE(cube.crossTab({{0}, {}, 0})->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCube)
#include "tst_cube.moc"
