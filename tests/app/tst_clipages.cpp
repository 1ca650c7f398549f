// `dorvane-cli pages` on saved report files, run as the program itself: a
// report generated here and saved, the same file damaged, and files that
// are not there.
#include "reportengine/reportfixture.h"
#include "reportengine/reportrunner.h"
#include "support/cliprocess.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;

// Each test runs the built program as a child process against files that initTestCase makes once
// in the temporary folder, so every later test function depends on initTestCase having passed.
class TestCliPages : public QObject
{
    Q_OBJECT

    QString m_program;
    // Lives as long as the test object, so orders.qrp and cut.qrp from initTestCase stay readable
    // by every test function, and the PDFs they write land here too.
    QTemporaryDir m_dir;

    // Joins a name onto the temporary folder, e.g. "orders.qrp" gives <tempdir>/orders.qrp; a name
    // with slashes such as "no/such/folder.pdf" points into subfolders that nothing creates.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // As from a login without a desktop session: no display and no runtime
    // folder, which the command does not need.
    test::CliRun cli(const QStringList &args) const
    {
        // Starts from this process's own environment so that everything else, such as the search
        // path, is kept for the child.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        // The subcommand always comes first and the caller's arguments follow, e.g. {good,
        // "--pdf", pdf} runs "dorvane-cli pages good --pdf pdf".
        return test::runProgram(m_program, QStringList{QStringLiteral("pages")} + args, 60000, env);
    }

private slots:
    void initTestCase()
    {
        // The program is looked for in a bin folder beside the folder holding this test binary.
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        // The path is the failure message, so a build without the program shows where it was
        // looked for.
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        QVERIFY(m_dir.isValid());
        // A small page (100 by 40) with a 9-high detail band over the sales fixture spreads its
        // rows over several pages; every "3 pages" expected below rests on the count checked at
        // prepare().
        MemoryReportData data;
        fixture::fillSales(data);
        Report r;
        r.setDataSet(&data);
        r.setPaperSize(QSizeF(100, 40));
        r.title = QStringLiteral("Orders by customer");
        ReportBand *detail = r.createBand(BandType::Detail);
        detail->setHeight(9);
        fixture::addExpr(r, detail, QStringLiteral("CITY + ' ' + STR(AMOUNT)"));
        ReportRunner run(&r);
        // prepare() returns the page count; checking it here makes a layout change fail in setup
        // rather than in each data row.
        QCOMPARE(run.prepare(), 3);
        // The prepared pages are saved as the good file that the rows and pdfHoldsThePages read.
        run.pageStore()->save(path(QStringLiteral("orders.qrp")));

        // The damaged copy is the good file's bytes without its last 10, written to cut.qrp; the
        // QFile closes when initTestCase returns, so the bytes are on disk before any test runs.
        QFile good(path(QStringLiteral("orders.qrp")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        QFile cut(path(QStringLiteral("cut.qrp")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() - 10));
    }

    void pages_data()
    {
        // args follow "pages"; out is matched exactly; err exactly when it ends in a newline or is
        // empty, else as a prefix; code is the exit status.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("code");
        const QString good = path(QStringLiteral("orders.qrp"));
        const QString cut = path(QStringLiteral("cut.qrp"));
        const QString none = path(QStringLiteral("none.qrp"));
        const QString pdf = path(QStringLiteral("orders.pdf"));
        const QString cutPdf = path(QStringLiteral("cut.pdf"));
        // The folders "no/such" are never made, so the program cannot create this PDF.
        const QString noFolderPdf = path(QStringLiteral("no/such/folder.pdf"));
        QTest::newRow("title and pages")
            << QStringList{good} << QStringLiteral("Orders by customer: 3 pages\n") << QString()
            << 0;
        // Two lines on success: the report's title with its page count, then the PDF's path with
        // the pages written to it.
        QTest::newRow("to PDF")
            << QStringList{good, QStringLiteral("--pdf"), pdf}
            << QStringLiteral("Orders by customer: 3 pages\n%1: 3 pages\n").arg(pdf) << QString()
            << 0;
        QTest::newRow("damaged file")
            << QStringList{cut} << QString()
            << QStringLiteral("dorvane-cli pages: Cannot read data from stream! \"%1\"\n").arg(cut)
            << 1;
        // Same refusal as without --pdf; pages() also checks that cut.pdf was not created.
        QTest::newRow("damaged file, no PDF")
            << QStringList{cut, QStringLiteral("--pdf"), cutPdf} << QString()
            << QStringLiteral("dorvane-cli pages: Cannot read data from stream! \"%1\"\n").arg(cut)
            << 1;
        QTest::newRow("missing file")
            << QStringList{none} << QString()
            << QStringLiteral("dorvane-cli pages: Cannot open file \"%1\". No such file or "
                              "directory\n")
                   .arg(none)
            << 1;
        // The temporary folder itself is passed where a report file is expected.
        QTest::newRow("a folder")
            << QStringList{m_dir.path()} << QString()
            << QStringLiteral("dorvane-cli pages: Cannot open file \"%1\". It is not a file.\n")
                   .arg(m_dir.path())
            << 1;
        // The expected text stops where the system's reason begins, so it is compared as a prefix
        // and the reason's wording does not matter.
        QTest::newRow("PDF into a missing folder")
            << QStringList{good, QStringLiteral("--pdf"), noFolderPdf} << QString()
            << QStringLiteral("dorvane-cli pages: Cannot create file \"%1\". ").arg(noFolderPdf)
            << 1;
        // No trailing newline here either, so only the start of the usage message is compared.
        QTest::newRow("no file") << QStringList{} << QString()
                                 << QStringLiteral("dorvane-cli pages: usage: dorvane-cli pages "
                                                   "FILE.qrp [--pdf FILE]")
                                 << 1;
    }

    void pages()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, code);
        const test::CliRun r = cli(args);
        // Standard output must match exactly, including being empty on every failure row.
        QCOMPARE(r.out, out);
        // Messages that end in the system's words are compared up to them.
        if (err.endsWith(u'\n') || err.isEmpty())
            QCOMPARE(r.err, err);
        else
            QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
        // Exit status 0 on success and 1 on each refusal in the rows above.
        QCOMPARE(r.code, code);
        // Every row with --pdf puts a file name right after it, so args.at(pdf + 1) is that name;
        // the PDF must exist exactly when the run succeeded, so refused runs leave no partial
        // file.
        const int pdf = args.indexOf(QStringLiteral("--pdf"));
        if (pdf >= 0)
            QCOMPARE(QFile::exists(args.at(pdf + 1)), code == 0);
    }

    // The PDF holds the saved pages, one PDF page each.
    void pdfHoldsThePages()
    {
        DORVANE_REQUIRE_TOOL("pdftotext");
        // A name of its own, so this file cannot be confused with the orders.pdf that the "to PDF"
        // row writes.
        const QString pdf = path(QStringLiteral("pages.pdf"));
        const test::CliRun r =
            cli({path(QStringLiteral("orders.qrp")), QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.code, 0);
        // One string per PDF page; three matches the three pages the report prepared in
        // initTestCase.
        QStringList pages = support::pdfPages(pdf);
        QCOMPARE(pages.size(), 3);
        // pdftotext spaces the words as it sees fit.
        for (QString &page : pages)
            page.remove(u' ');
        // With spaces removed, a detail line built by CITY + ' ' + STR(AMOUNT) matches whatever
        // spacing pdftotext chose, e.g. "A 10" becomes "A10"; the first and last pages are checked
        // so both ends of the report are in the PDF.
        QVERIFY2(pages.at(0).contains(QLatin1String("A10")), qPrintable(pages.at(0)));
        QVERIFY2(pages.at(2).contains(QLatin1String("C1")), qPrintable(pages.at(2)));
    }
};

// Builds a full application object in the test process, unlike the guiless tests; the child
// program still runs without the display variables.
QTEST_MAIN(TestCliPages)
#include "tst_clipages.moc"
