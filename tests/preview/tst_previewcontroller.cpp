// The print preview's controller without its window: which buttons work for
// which data, Find on a real SQLite query and the data set put back on
// closing (also when the remembered SQL no longer opens), the page edit,
// Save by extension in both modes, page files opened back and damaged ones
// refused.
#include "previewfixture.h"

#include "common/errors.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/memory/memorytable.h"
#include "preview/previewcontroller.h"
#include "reportengine/compositereport.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportrunner.h"
#include "support/requirement.h"

#include <QApplication>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

using namespace dorvane;
using namespace previewfixture;
using dialogtesting::whenModal;

namespace {

// The find window's rows (0 CUSTNO, 1 NAME, 2 CITY, 3 CREDIT): operator and
// value, then OK.
void findWith(int row, const QString &op, const QString &value)
{
    whenModal<InputDlgWindow>([row, op, value](InputDlgWindow *w) {
        for (int r = 0; r < 4; ++r) {
            w->dialog().setCtrlValue(QStringLiteral("C%1").arg(r), r == row ? op : QString());
            w->dialog().setCtrlValue(QStringLiteral("E%1").arg(r), r == row ? value : QString());
        }
        w->tryAccept();
    });
}

QStringList customerNumbers(DataSet &data)
{
    QStringList out;
    for (data.first(); !data.eof(); data.next())
        out << data.fieldByName(u"CUSTNO")->asString();
    return out;
}

PreviewOptions withHooks(bool sort, bool graph)
{
    PreviewOptions options;
    if (sort)
        options.sort = [](Query &, int, const QString &, int, const QString &) { return false; };
    if (graph)
        options.graph = [](DataSet &, QWidget *) {};
    return options;
}

} // namespace

class TestPreviewController : public QObject
{
    Q_OBJECT

private slots:
    // Find, Sort, ForFiltering and Graph for each kind of data and SQL line
    // indexes.
    void enableRules()
    {
        Shop shop;
        QueryReport onQuery(shop);
        MemoryTable table;
        table.setFieldDefs({{QStringLiteral("N"), FieldType::Integer}});
        table.createTable();
        table.open();
        DataSetReportData tableData(table);
        Report onTable;
        onTable.setDataSet(&tableData);
        MemoryReport inMemory;

        enum Data { None, OnTable, OnQuery };
        struct Case
        {
            Data data;
            int where, orderBy, groupBy;
            bool sortHook, graphHook, allowGraph;
            bool find, sort, filtering, graph;
        };
        // clang-format off
        const Case cases[] = {
            // data     where ord grp  sortH  graphH allowG   find   sort   filter graph
            {None,      -1,  -1, -1,  true,  true,  true,    false, false, true,  false},
            {None,       3,   4,  5,  true,  true,  true,    false, false, true,  false},
            {OnTable,   -1,  -1, -1,  true,  true,  true,    true,  false, true,  true},
            {OnTable,    0,  -1, -1,  true,  true,  true,    false, false, true,  true},
            {OnTable,    1,   4,  5,  true,  true,  true,    true,  false, true,  true},
            {OnTable,    3,   4,  5,  true,  false, true,    true,  false, true,  false},
            {OnQuery,   -1,  -1, -1,  true,  true,  true,    true,  false, true,  true},
            {OnQuery,    0,  -1, -1,  true,  true,  true,    false, false, false, true},
            {OnQuery,    1,  -1, -1,  true,  true,  true,    true,  false, false, true},
            {OnQuery,    3,  -1, -1,  true,  true,  false,   true,  false, false, false},
            {OnQuery,    3,   4,  5,  true,  true,  true,    true,  true,  false, true},
            {OnQuery,    3,   4,  5,  false, true,  true,    true,  false, false, true},
            {OnQuery,    2,   1,  5,  true,  true,  true,    true,  false, false, true},
            {OnQuery,    2,   4,  1,  true,  true,  true,    true,  false, false, true},
            {OnQuery,    2,   2,  2,  true,  true,  true,    true,  true,  false, true},
            {OnQuery,   -1,   4,  5,  true,  true,  true,    true,  true,  true,  true},
            {OnQuery,    0,   4,  0,  true,  true,  true,    false, false, false, true},
        };
        // clang-format on
        for (const Case &c : cases) {
            Report &report = c.data == None      ? inMemory.report
                             : c.data == OnTable ? onTable
                                                 : onQuery.report;
            PreviewOptions options = withHooks(c.sortHook, c.graphHook);
            options.allowGraph = c.allowGraph;
            PreviewController controller(report, c.where, c.orderBy, c.groupBy, options);
            const QString what = QStringLiteral("data %1, lines %2 %3 %4, hooks %5 %6")
                                     .arg(int(c.data))
                                     .arg(c.where)
                                     .arg(c.orderBy)
                                     .arg(c.groupBy)
                                     .arg(c.sortHook)
                                     .arg(c.graphHook);
            QVERIFY2(controller.findEnabled() == c.find, qPrintable(what));
            QVERIFY2(controller.sortEnabled() == c.sort, qPrintable(what));
            QVERIFY2(controller.graphEnabled() == c.graph, qPrintable(what));
            if (c.data != None)
                QVERIFY2(controller.forFiltering() == c.filtering, qPrintable(what));
            QVERIFY(controller.showEnabled());
            QVERIFY(!controller.printEnabled());
            QCOMPARE(controller.zoomLabel(), QStringLiteral("Zoom:"));
        }
        // The remembered lines: empty for an index of 0 or less.
        PreviewController lines(onQuery.report, 2, 5, 0, withHooks(true, true));
        QCOMPARE(lines.whereText(), QStringLiteral("WHERE (CREDIT >= 0)"));
        QCOMPARE(lines.orderByText(), QStringLiteral("ORDER BY CUSTNO"));
        QCOMPARE(lines.groupByText(), QString());
        QCOMPARE(lines.findDialog().RowCount(), 4);

        // Composite mode: no data, no Show, Find, Sort or Graph.
        PreviewController composite(QList<Report *>{&onQuery.report}, withHooks(true, true));
        QVERIFY(composite.compositeMode());
        QVERIFY(!composite.showEnabled() && !composite.findEnabled() && !composite.sortEnabled() &&
                !composite.graphEnabled());
    }

    // Two searches on the WHERE line: each starts from the line as it was
    // on opening; closing brings back the SQL byte for byte, the filter, the
    // record and the controls.  Searching by filter is put back the same way.
    void findThenCloseRestores()
    {
        Shop shop;
        QueryReport r(shop);
        Query &query = r.query;
        query.setFilterText(QStringLiteral("CUSTNO < 19"));
        query.setFiltered(false);
        query.first();
        query.next();
        query.next(); // on CUSTNO 3
        const QStringList original = query.sql();
        {
            PreviewController controller(r.report, 2, -1, -1);
            controller.begin();
            QVERIFY(query.controlsDisabled());
            findWith(2, QStringLiteral("="), QStringLiteral("praha"));
            QVERIFY(controller.find());
            QCOMPARE(query.sql().at(2),
                     QStringLiteral("WHERE (CREDIT >= 0) And (UPPER(CITY) = 'PRAHA')"));
            QCOMPARE(controller.pageCount(), 5);
            QCOMPARE(fixture::pageText(controller.pageStore()->page(0)), QStringLiteral("C2 C4"));
            findWith(0, QStringLiteral(">"), QStringLiteral("17"));
            QVERIFY(controller.find());
            // The second search replaces the first.
            QCOMPARE(query.sql().at(2), QStringLiteral("WHERE (CREDIT >= 0) And (CUSTNO > 17)"));
            QCOMPARE(customerNumbers(query), (QStringList{"18", "19", "20"}));
            QCOMPARE(controller.pageCount(), 2);
            controller.finish();
        }
        QCOMPARE(query.sql(), original);
        QCOMPARE(query.sqlText().toUtf8(), original.join(u'\n').toUtf8());
        QVERIFY(query.isActive());
        QVERIFY(!query.controlsDisabled());
        QCOMPARE(query.filterText(), QStringLiteral("CUSTNO < 19"));
        QVERIFY(!query.isFiltered());
        QCOMPARE(query.fieldByName(u"CUSTNO")->asInteger(), 3);
        QCOMPARE(customerNumbers(query).size(), 20);

        // By filter (no WHERE line): the filter in force on opening is the
        // base of each search and comes back on closing.
        query.setFiltered(true);
        {
            PreviewController controller(r.report, -1, -1, -1);
            QVERIFY(controller.forFiltering());
            controller.begin();
            findWith(2, QStringLiteral("="), QStringLiteral("Brno"));
            QVERIFY(controller.find());
            QCOMPARE(customerNumbers(query),
                     (QStringList{"1", "3", "5", "7", "9", "11", "13", "15", "17"}));
            findWith(0, QStringLiteral(">"), QStringLiteral("16"));
            QVERIFY(controller.find());
            QCOMPARE(customerNumbers(query), (QStringList{"17", "18"}));
            controller.finish();
        }
        QCOMPARE(query.sql(), original);
        QCOMPARE(query.filterText(), QStringLiteral("CUSTNO < 19"));
        QVERIFY(query.isFiltered());
        QCOMPARE(customerNumbers(query).size(), 18);
    }

    // Sort and Graph go through the program's hooks: Sort gets the ORDER BY
    // and GROUP BY lines as they were on opening and the report is shown
    // again; closing puts the lines back.
    void sortAndGraphThroughHooks()
    {
        Shop shop;
        QueryReport r(shop);
        QList<std::tuple<int, QString, int, QString>> sortCalls;
        DataSet *graphed = nullptr;
        PreviewOptions options;
        options.sort = [&sortCalls](Query &query, int orderBy, const QString &orderByText,
                                    int groupBy, const QString &groupByText) {
            sortCalls << std::tuple(orderBy, orderByText, groupBy, groupByText);
            QStringList sql = query.sql();
            sql[orderBy] = QStringLiteral("ORDER BY CUSTNO DESC");
            query.setSql(sql);
            query.open();
            return true;
        };
        options.graph = [&graphed](DataSet &data, QWidget *) { graphed = &data; };
        {
            PreviewController c(r.report, 2, 5, 3, options);
            QVERIFY(c.sortEnabled() && c.graphEnabled());
            c.begin();
            QVERIFY(c.sort());
            QVERIFY(c.sort());
            QCOMPARE(sortCalls.size(), 2);
            QCOMPARE(sortCalls.last(),
                     std::tuple(5, QStringLiteral("ORDER BY CUSTNO"), 3, QString()));
            QCOMPARE(fixture::pageText(c.pageStore()->page(0)), QStringLiteral("C20 C19"));
            c.graph(nullptr);
            QCOMPARE(graphed, &r.query);
            c.finish();
        }
        QCOMPARE(r.query.sql(), kCustomerSql);
        QVERIFY(r.query.isActive());
    }

    // The remembered line no longer opens (the column it names was renamed
    // meanwhile): the query opens on what the user last had, and the
    // failure is passed on.  A closed query is not run.
    void restoreFallsBackToLastSql()
    {
        Shop shop;
        QueryReport r(
            shop, {"SELECT CUSTNO, NAME", "FROM CUSTOMER", "WHERE (CITY = 'Brno')", "", "", ""});
        Query &query = r.query;
        PreviewController controller(r.report, 2, -1, -1);
        controller.begin();
        // What a search leaves.
        QStringList searched = query.sql();
        searched[2] = QStringLiteral("WHERE (NAME <> 'Name 1')");
        query.setSql(searched);
        query.open();
        shop.exec(QStringLiteral("ALTER TABLE CUSTOMER RENAME COLUMN CITY TO TOWN"));
        QVERIFY_THROWS_EXCEPTION(Error, controller.finish());
        QCOMPARE(query.sql(), searched);
        QVERIFY(query.isActive());
        QCOMPARE(customerNumbers(query).size(), 19);
        QVERIFY(!query.controlsDisabled());

        query.close();
        PreviewController closed(r.report, 2, -1, -1);
        QVERIFY_THROWS_EXCEPTION(Error, closed.show());
        QVERIFY(!closed.pageStore());
        QVERIFY(closed.runner().available());
    }

    // Typed page numbers and the page buttons.
    void pageControls()
    {
        MemoryReport r;
        PreviewController c(r.report, -1, -1, -1);
        QCOMPARE(c.pageCountText(), QStringLiteral("/0"));
        QVERIFY(!c.firstEnabled() && !c.nextEnabled());
        c.show();
        QCOMPARE(c.pageCount(), 10);
        QCOMPARE(c.pageCountText(), QStringLiteral("/10"));
        QVERIFY(c.printEnabled());
        const QList<std::pair<QString, int>> typed = {
            {"3", 3},  {" 10 ", 10}, {"1", 1},  {"0", 0}, {"-1", 0},
            {"11", 0}, {"abc", 0},   {"3a", 0}, {"", 0},  {"2.5", 0},
        };
        for (const auto &[text, page] : typed)
            QCOMPARE(c.pageFromText(text).value_or(0), page);
        // clang-format off
        const QList<std::tuple<int, bool, bool>> buttons = {
            // page  first/prior  next/last
            {1,      false,       true},
            {5,      true,        true},
            {10,     true,        false},
        };
        // clang-format on
        for (const auto &[page, back, on] : buttons) {
            c.setCurrentPage(page);
            QCOMPARE(c.firstEnabled(), back);
            QCOMPARE(c.priorEnabled(), back);
            QCOMPARE(c.nextEnabled(), on);
            QCOMPARE(c.lastEnabled(), on);
            QCOMPARE(c.pageText(), QString::number(page));
        }
        c.trackBarChanged(150);
        QCOMPARE(c.zoomLabel(), QStringLiteral("150%"));
    }

    void saveChoice()
    {
        using K = PreviewController::SaveKind;
        // clang-format off
        const QList<std::tuple<QString, K, K>> cases = {
            // file            report mode   composite mode
            {"a.txt",          K::Csv,       K::RefuseText},
            {"a.TXT",          K::Csv,       K::RefuseText},
            {"a.Htm",          K::Html,      K::RefuseHtml},
            {"a.html",         K::PageFile,  K::PageFile},
            {"a.qrp",          K::PageFile,  K::PageFile},
            {"a.pdf",          K::Pdf,       K::Pdf},
            {"A.PDF",          K::Pdf,       K::Pdf},
            {"report",         K::PageFile,  K::PageFile},
            {"dir.txt/report", K::PageFile,  K::PageFile},
        };
        // clang-format on
        for (const auto &[file, report, composite] : cases) {
            QCOMPARE(PreviewController::saveKind(file, false), report);
            QCOMPARE(PreviewController::saveKind(file, true), composite);
        }
    }

    // Each kind of file written, in both modes; a composite is not
    // exported; a page file opens back with the same pages.
    void saveAndOpen()
    {
        DORVANE_REQUIRE_TOOL("pdfinfo");
        QTemporaryDir dir;
        const auto path = [&dir](const char *name) { return dir.filePath(QLatin1String(name)); };
        MemoryReport r;
        PreviewController c(r.report, -1, -1, -1);
        c.show();
        const auto shown = c.pageStore();
        QVERIFY(c.save(path("r.qrp")).isEmpty());
        QVERIFY(c.save(path("r")).isEmpty());
        QVERIFY(c.save(path("r.pdf")).isEmpty());
        QVERIFY(c.save(path("r.TXT")).isEmpty());
        QVERIFY(c.save(path("r.htm")).isEmpty());
        // The pages on view were saved and stay the report's.
        QCOMPARE(c.pageStore(), shown);
        QCOMPARE(c.runner().pageStore(), shown);
        QCOMPARE(pdfPages(path("r.pdf")), 10);
        QVERIFY(readAll(path("r.TXT")).contains("Row 20"));
        QVERIFY(!readAll(path("r.TXT")).startsWith("DVRP"));
        QVERIFY(readAll(path("r.htm")).contains("Row 20"));
        QVERIFY(readAll(path("r.htm")).toLower().contains("<html"));
        QVERIFY(readAll(path("r")).startsWith("DVRP"));

        MemoryReport other(QStringLiteral("Other "), 6);
        PreviewController reopened(other.report, -1, -1, -1);
        reopened.show();
        reopened.open(path("r.qrp"));
        QCOMPARE(reopened.pageCount(), 10);
        QCOMPARE(fixture::pageTexts(*reopened.pageStore()), fixture::pageTexts(*shown));
        QCOMPARE(reopened.runner().pageStore(), reopened.pageStore());
        QVERIFY(reopened.printEnabled());

        // Composite: its pages as a page file or PDF, no exports.
        MemoryReport second(QStringLiteral("B"), 3);
        PreviewController composite(QList<Report *>{&r.report, &second.report});
        composite.show();
        QCOMPARE(composite.pageCount(), 12);
        QCOMPARE(
            composite.save(path("c.htm")),
            QStringLiteral("Unfortunately, HTML export of composite report is not supported!"));
        QCOMPARE(composite.save(path("c.txt")),
                 QStringLiteral("Unfortunately, TXT export of composite report is not supported!"));
        QVERIFY(!QFile::exists(path("c.htm")) && !QFile::exists(path("c.txt")));
        QVERIFY(composite.save(path("c.qrp")).isEmpty());
        QVERIFY(composite.save(path("c.pdf")).isEmpty());
        QCOMPARE(pdfPages(path("c.pdf")), 12);
        reopened.open(path("c.qrp"));
        QCOMPARE(fixture::pageText(reopened.pageStore()->page(11)), QStringLiteral("B3"));

        // Pages over a store handed in.
        PreviewController onStore(reopened.pageStore());
        QVERIFY(onStore.compositeMode() && onStore.printEnabled());
        QCOMPARE(onStore.pageCount(), 12);
        QVERIFY(onStore.save(path("s.qrp")).isEmpty());
        QCOMPARE(readAll(path("s.qrp")), readAll(path("c.qrp")));
    }

    // A run stopped half-way: Save makes the whole report first and shows
    // it.
    void saveAfterStoppedRun()
    {
        QTemporaryDir dir;
        MemoryReport r;
        PreviewController c(r.report, -1, -1, -1);
        c.pump = [&c] {
            if (c.pageCount() >= 3)
                c.requestStop();
        };
        c.show();
        QVERIFY(c.runner().stopped());
        QCOMPARE(c.pageCount(), 3);
        QVERIFY(!c.printEnabled());
        c.pump = nullptr;
        QVERIFY(c.save(dir.filePath(QStringLiteral("r.qrp"))).isEmpty());
        QCOMPARE(c.pageCount(), 10);
        QVERIFY(c.printEnabled());
        PageStore saved;
        saved.load(dir.filePath(QStringLiteral("r.qrp")));
        QCOMPARE(saved.pageCount(), 10);
    }

    // A file that is not a page file, or is cut short, is refused with its
    // name; the pages on view stay.  A target that cannot be written is
    // named.
    void badFiles()
    {
        QTemporaryDir dir;
        MemoryReport r;
        PreviewController c(r.report, -1, -1, -1);
        c.show();
        const QString good = dir.filePath(QStringLiteral("good.qrp"));
        c.save(good);
        const QByteArray bytes = readAll(good);
        const QString cut = dir.filePath(QStringLiteral("cut.qrp"));
        const QString foreign = dir.filePath(QStringLiteral("foreign.qrp"));
        {
            QFile f(cut);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes.left(bytes.size() / 2));
        }
        {
            QFile f(foreign);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("SELECT * FROM CUSTOMER\n");
        }
        const auto shown = c.pageStore();
        for (const QString &file : {cut, foreign, dir.filePath(QStringLiteral("missing.qrp"))}) {
            try {
                c.open(file);
                QFAIL("a bad file was read");
            } catch (const Error &e) {
                QVERIFY2(e.message().startsWith(QLatin1String("Cannot read data from stream!")),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(file), qPrintable(e.message()));
            }
            QCOMPARE(c.pageStore(), shown);
            QCOMPARE(c.runner().pageStore(), shown);
            QCOMPARE(c.pageCount(), 10);
        }
        for (const char *name : {"no/such/dir/r.qrp", "no/such/dir/r.pdf", "no/such/dir/r.txt"}) {
            const QString target = dir.filePath(QLatin1String(name));
            try {
                c.save(target);
                QFAIL("wrote into a missing folder");
            } catch (const Error &e) {
                QVERIFY2(e.message().contains(target), qPrintable(e.message()));
            }
        }
    }

    // A file that cannot be written whole (here: past the process's file
    // size limit, as on a full disk) leaves the file it would replace as it
    // was, and says which file.
    void failedSaveKeepsOldFile()
    {
        QTemporaryDir dir;
        MemoryReport r;
        PreviewController c(r.report, -1, -1, -1);
        c.show();
        constexpr rlim_t kLimit = 1024;
        for (const char *extension : {".qrp", ".pdf", ".htm"}) {
            const QString scratch = dir.filePath(QStringLiteral("scratch") + extension);
            c.save(scratch);
            QVERIFY2(QFileInfo(scratch).size() > qint64(2 * kLimit), extension);
            const QString target = dir.filePath(QStringLiteral("old") + extension);
            const QByteArray old = "the report saved before\n";
            {
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(old);
            }
            rlimit before{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limited = before;
            limited.rlim_cur = kLimit;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
            QString message;
            try {
                c.save(target);
            } catch (const Error &e) {
                message = e.message();
            }
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, previousHandler);
            QVERIFY2(message.contains(target), qPrintable(extension + message));
            QCOMPARE(readAll(target), old);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
    }
};

QTEST_MAIN(TestPreviewController)
#include "tst_previewcontroller.moc"
