// dorvane-cli report as a script runs it: a stored workspace (written here
// through the document model) run on a SQLite file, its report written as
// PDF and its layout as text; what it prints, what it says on standard
// error, its exit status, and that it never writes the workspace.
#include "queryreport/documentreport.h"
#include "queryreport/tolmarreportfactory.h"
#include "report/reportdump.h"
#include "support/cliprocess.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include "reportfixture.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using dorvane::test::DocFixture;

// Runs the dorvane-cli binary as a child process against one SQLite file and three workspace files
// that initTestCase builds once; every row of commands and the written test then compares what the
// process printed and wrote.
class TestCliReport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Found next to the test binary, in the bin folder beside its own folder; initTestCase fails
    // at once if it is not there.
    QString m_program;
    QString m_database;
    QString m_workspace; // the sales by region and their charts, with a caption edit
    QString m_stale;     // with an edit of a band the report does not have
    QString m_params;    // a criterion on a named parameter
    // The fill lambda drops its last character before it is split into lines, while written
    // compares the layout file against it whole.
    QString m_layout;    // the report's layout as the library makes it

    // Every file the tests make or name lives in the temporary folder, which goes away with the
    // test object.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // As from a login without a desktop session: no display and no runtime
    // folder; charts are drawn all the same.
    test::CliRun cli(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        // With XDG_CONFIG_HOME moved into the temporary folder, the program's configuration
        // lookups stay out of the user's own settings.
        env.insert(QStringLiteral("DORVANE_ALIASES"), path(QStringLiteral("aliases.conf")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        return test::runProgram(m_program, args, 120000, env);
    }

    // QVERIFY returns only from this helper, so a failed open marks the test failed while
    // initTestCase goes on with the next step.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        DORVANE_REQUIRE_TOOL("pdftotext");
        QVERIFY(m_dir.isValid());
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        m_database = path(QStringLiteral("sales.sqlite"));
        // An empty list means the SQLite file could not be created.
        const QStringList params = test::makeSalesFile(m_database);
        QVERIFY(!params.isEmpty());

        DocFixture f(QStringLiteral("SQLITE"), params);
        TTolmarDoc &doc = *f.doc;
        // With a chart per region: charts take a widget application.
        test::salesChart(doc, QStringLiteral("SALES"));
        doc.Props.FinalTotal = true;
        doc.RememberChangeRoles();
        // A label change that is still empty; below it is filled from the generated H_ITEM label
        // and then given the new caption.
        auto *caption = static_cast<TWLabel *>(doc.AddChange(ElementKind::Label));
        test::run(doc);
        {
            // The caption edit as the designer records it.
            TTolmarReportFactory factory;
            // The change is taken from a report made before it holds anything, and that report is
            // released before GenerateDocumentReport makes the one whose dump every layout check
            // expects, with the caption edit replayed.
            Report *r = factory.CreateReport(doc);
            caption->GetFromControl(r->findComponent(QStringLiteral("H_ITEM")));
            caption->Caption = QStringLiteral("Article");
            factory.ReleaseReport(doc);
            GenerateDocumentReport(factory, doc);
            m_layout = dumpReport(*doc.GeneratedReport());
            factory.ReleaseReport(doc);
        }
        m_workspace = path(QStringLiteral("sales.tws"));
        // Saved before the stale change is added, so sales.tws holds the caption edit alone.
        writeFile(m_workspace, test::workspaceBytes(f.docs));

        // Band99 is not a band of this report, so the CLI reports this change as left out on
        // standard error but still exits with 0.
        auto *stale = static_cast<TWLabel *>(doc.AddChange(ElementKind::Label));
        stale->Name = QStringLiteral("Note1");
        stale->ParentName = QStringLiteral("Band99");
        m_stale = path(QStringLiteral("stale.tws"));
        writeFile(m_stale, test::workspaceBytes(f.docs));

        // The changes are cleared so that params.tws differs from sales.tws only by the criterion.
        doc.ClearChanges();
        doc.FindColumn(QStringLiteral("REGION"))
            ->SetCriteriaSQL({QStringLiteral("SALES.REGION = :\"Region;STRING;region\"")});
        m_params = path(QStringLiteral("params.tws"));
        writeFile(m_params, test::workspaceBytes(f.docs));
    }

    // {DIR} is the test's folder, {DB} the SQLite file.  Output is
    // compared whole; a line of stdout or stderr ending in "..." is
    // compared up to there.
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QStringList>("err");
        QTest::addColumn<int>("code");
        // The "no pdf" row expects this usage text after the "dorvane-cli report: " prefix.
        const QString usage = QStringLiteral(
            "usage: dorvane-cli report WORKSPACE_FILE ALIAS --pdf FILE [--document N] "
            "[--param NAME=VALUE]... [--layout FILE]");
        QTest::newRow("pdf") << QStringList{"report", "{DIR}/sales.tws", "{DB}", "--pdf",
                                            "{DIR}/sales.pdf"}
                             << QStringList{"{DIR}/sales.pdf: 1 page"} << QStringList() << 0;
        // {LAYOUT} fills in to many lines; compare splits each wanted entry on newlines after
        // filling it, so the dump's lines come first and the page count after them.
        QTest::newRow("layout to stdout")
            << QStringList{"report",          "{DIR}/sales.tws", "{DB}", "--pdf",
                           "{DIR}/sales.pdf", "--layout",        "-"}
            << QStringList{"{LAYOUT}", "{DIR}/sales.pdf: 1 page"} << QStringList() << 0;
        QTest::newRow("edit left out")
            << QStringList{"report", "{DIR}/stale.tws", "{DB}", "--pdf", "{DIR}/stale.pdf"}
            << QStringList{"{DIR}/stale.pdf: 1 page"}
            << QStringList{"dorvane-cli report: the design change of Note1 is left out: its band "
                           "or control is not in the report"}
            << 0;
        QTest::newRow("parameter given")
            << QStringList{"report",          "{DIR}/params.tws", "{DB}",        "--pdf",
                           "{DIR}/north.pdf", "--param",          "region=North"}
            << QStringList{"{DIR}/north.pdf: 1 page"} << QStringList() << 0;
        QTest::newRow("parameter missing")
            << QStringList{"report", "{DIR}/params.tws", "{DB}", "--pdf", "{DIR}/none.pdf"}
            << QStringList()
            << QStringList{"dorvane-cli report: No value was given for the SQL parameter "
                           "...REGION..."}
            << 1;
        QTest::newRow("bad parameter")
            << QStringList{"report",         "{DIR}/params.tws", "{DB}", "--pdf",
                           "{DIR}/none.pdf", "--param",          "North"}
            << QStringList()
            << QStringList{"dorvane-cli report: --param takes NAME=VALUE, not North"} << 1;
        QTest::newRow("no pdf") << QStringList{"report", "{DIR}/sales.tws", "{DB}"} << QStringList()
                                << QStringList{"dorvane-cli report: " + usage} << 1;
        // The workspace holds one document, so numbering starts at 1 and 2 is out of range.
        QTest::newRow("no such document")
            << QStringList{"report",         "{DIR}/sales.tws", "{DB}", "--pdf",
                           "{DIR}/none.pdf", "--document",      "2"}
            << QStringList()
            << QStringList{"dorvane-cli report: there is no document 2: the workspace holds 1"}
            << 1;
        QTest::newRow("pdf in a missing folder")
            << QStringList{"report", "{DIR}/sales.tws", "{DB}", "--pdf", "{DIR}/nowhere/x.pdf"}
            << QStringList()
            << QStringList{"dorvane-cli report: Cannot create file \"{DIR}/nowhere/x.pdf\"..."}
            << 1;
        // The path is the test folder itself, which already exists, so the missing-PDF check below
        // skips this row.
        QTest::newRow("pdf onto a folder")
            << QStringList{"report", "{DIR}/sales.tws", "{DB}", "--pdf", "{DIR}"} << QStringList()
            << QStringList{"dorvane-cli report: Cannot create file \"{DIR}\"..."} << 1;
        QTest::newRow("no workspace")
            << QStringList{"report", "{DIR}/none.tws", "{DB}", "--pdf", "{DIR}/none.pdf"}
            << QStringList() << QStringList{"dorvane-cli report: cannot read {DIR}/none.tws: ..."}
            << 1;
    }

    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        QFETCH(int, code);
        auto fill = [this](QString text) {
            return text.replace(u"{DIR}"_qs, m_dir.path())
                .replace(u"{DB}"_qs, m_database)
                .replace(u"{LAYOUT}"_qs, m_layout.chopped(1));
        };
        for (QString &a : args)
            a = fill(a);
        // Read before the run, so the final check can prove the CLI left the workspace byte for
        // byte as it was; an unreadable file gives an empty array.
        const QByteArray workspace = [this] {
            QFile file(m_workspace);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const test::CliRun r = cli(args);
        auto compare = [&](const QString &got, const QStringList &want) {
            // The output's final newline is dropped before splitting, and empty output gives no
            // lines, so an empty wanted list means nothing may be printed.
            const QStringList lines = got.isEmpty() ? QStringList() : got.chopped(1).split(u'\n');
            QStringList wanted;
            for (const QString &w : want)
                wanted << fill(w).split(u'\n');
            QCOMPARE(lines.size(), wanted.size());
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QString &w = wanted.at(i);
                // For "…parameter ...REGION..." the trailing dots are cut off and the rest split
                // on "..." into the text before REGION and REGION itself; each part must then
                // occur in the line, searched from where the previous part was found.
                if (w.endsWith(QLatin1String("..."))) {
                    const QStringList parts = w.chopped(3).split(QStringLiteral("..."));
                    qsizetype at = 0;
                    for (const QString &part : parts) {
                        at = lines.at(i).indexOf(part, at);
                        QVERIFY2(at >= 0, qPrintable(lines.at(i) + QStringLiteral(" | ") + w));
                    }
                } else {
                    QCOMPARE(lines.at(i), w);
                }
            }
        };
        compare(r.out, out);
        compare(r.err, err);
        QCOMPARE(r.code, code);
        // A failed run leaves no PDF, and the workspace is never written.
        if (code != 0) {
            // When --pdf is absent, as in the "no pdf" row, indexOf gives -1 and this reads the
            // first argument instead.
            const QString pdf = args.at(args.indexOf(QStringLiteral("--pdf")) + 1);
            if (!pdf.isEmpty() && pdf != m_dir.path())
                QVERIFY(!QFile::exists(pdf));
        }
        // Checked after every row, successful ones too, since the program must never write the
        // workspace.
        QFile file(m_workspace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), workspace);
    }

    // The PDF holds the report with the caption edit; the parameter's
    // region alone when one is given; the layout file holds the dump.
    void written()
    {
        const QString pdf = path(QStringLiteral("written.pdf"));
        const QString layout = path(QStringLiteral("written.layout"));
        test::CliRun r = cli(
            {QStringLiteral("report"), m_workspace, m_database, "--pdf", pdf, "--layout", layout});
        QCOMPARE(r.code, 0);
        // simplified collapses pdftotext's line breaks and runs of spaces, so each wanted phrase
        // can match across them.
        const QString text = support::pdfText(pdf).simplified();
        // Article is the caption edit, "1." the restarting counter, New the decoded N and 40.00
        // the 0.00 format; the sums are the QTY of all seven rows, 2+1+3+5+2+1+4 = 18, and their
        // PRICE, 40+64+89+20+24.5+54+15.5 = 307.
        for (const char *want :
             {"Sales by region", "Region North", "No# Id City Article Qty",
              "1. 1 Brno Mask 2 40.00 New", "Sum 18 307.00", "Sales by region 1"})
            QVERIFY2(text.contains(QLatin1String(want)),
                     qPrintable(QLatin1String(want) + QStringLiteral(" in ") + text));
        QFile file(layout);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds the dump exactly, its last character included.
        QCOMPARE(QString::fromUtf8(file.readAll()), m_layout);

        // Overwrites the same PDF; Gloves is a South sale and Mask a North one, so the pair shows
        // the criterion kept South alone.
        r = cli({QStringLiteral("report"), m_params, m_database, "--pdf", pdf, "--param",
                 "REGION=South"});
        QCOMPARE(r.code, 0);
        const QString south = support::pdfText(pdf);
        QVERIFY(south.contains(QLatin1String("Gloves")));
        QVERIFY(!south.contains(QLatin1String("Mask")));
    }
};

// QTEST_MAIN makes a QApplication when the widgets module is linked, which the chart drawn in
// initTestCase needs.
QTEST_MAIN(TestCliReport)
#include "tst_clireport.moc"
