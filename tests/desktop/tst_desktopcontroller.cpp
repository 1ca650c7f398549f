// The query desktop without its window, on real databases: the host
// component's opening with a stored workspace, totals, delete all, find,
// memo search, export and the command line's export of the same rows.
#include "app/gui/programwindows.h"
#include "common/errors.h"
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "desktopscript.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/lookupprops.h"
#include "querydoc/shopfixture.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"
#include "queryreport/tolmarreportfactory.h"
#include "report/ovqrlabel.h"
#include "report/reportdump.h"
#include "report/reportelements.h"
#include "reportdesigner/reportdesignercontroller.h"
#include "reportengine/report.h"
#include "reportengine/reportprintable.h"
#include "reportengine/reportrunner.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/cliprocess.h"
#include "support/helppage.h"
#include "support/requirement.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DesktopScript;

namespace {

// Adds a column bound to the given table and field and makes it visible, since a document whose
// only column is hidden cannot build its statement. It returns the column so callers can still set
// its caption, grouping or union level.
TTolmarColumn *placeColumn(TTolmarDoc &doc, const QString &table, const QString &field)
{
    TTolmarColumn *column = doc.AddColumn();
    column->SetSourceField(table, field);
    column->Visible = true;
    return column;
}

// A document over one table with the given fields.
void oneTable(TTolmarDoc &doc, const QString &table, const QStringList &fields)
{
    // The table goes in before its columns, and the fields are placed in the order given. On a
    // fresh document Columns(i) is therefore fields[i]; the tests rely on this when they reach for
    // Columns(1).
    doc.AddTable(table);
    for (const QString &field : fields)
        placeColumn(doc, table, field);
}

// Counts through a query of its own on the same database, apart from the desktop's result set, so
// a cached result cannot hide whether rows were really deleted. The name is pasted as given: on
// the server the caller passes it already quoted, as "\"ORDERS\"".
qint64 countRows(Database &db, const QString &table)
{
    Query q;
    q.setDatabase(&db);
    q.setSqlText(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    q.open();
    // COUNT(*) gives a single row with a single column, so field 0 holds the count.
    return q.field(0)->asInteger();
}

// The rows of a table as the shop compares them.
QStringList tableRows(Database &db, const QString &name)
{
    // Opens the whole table by name rather than by a statement, so it also reads folder tables
    // whose names carry an extension, such as "CUSTOMER.DB" or an exported "orders.dbf".
    Table t;
    t.setDatabase(&db);
    t.setTableName(name);
    t.open();
    return test::shopRows(t);
}

// The system's Python, which has Debian's python3-dbfread.
QString python()
{
    // Uses the fixed system path when that file exists, and otherwise leaves it to the process
    // search path to find python3.
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(system) ? system : QStringLiteral("python3");
}

bool hasDbfread()
{
    // True only when the interpreter starts, finishes within 30 seconds, exits normally and
    // returns code 0. A missing interpreter or a missing dbfread module both give false, and the
    // dBASE cross-check is then gated off.
    QProcess p;
    p.start(python(), {QStringLiteral("-c"), QStringLiteral("import dbfread")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The records python3-dbfread reads from a dBASE file, one "v|v|..." line
// each, numbers as the shop writes them.
QStringList dbfreadRows(const QString &path)
{
    // The script prints one line per record with cells joined by '|'. None becomes 'null', dates
    // are written in ISO form, and numbers go through '%.12g', so 230.0 prints as "230" and 10.5
    // as "10.5". Other values are stripped of their padding.
    static const char *const script = R"(
import sys, datetime
from dbfread import DBF
for r in DBF(sys.argv[1], load=True):
    cells = []
    for v in r.values():
        if v is None: cells.append('null')
        elif isinstance(v, datetime.date): cells.append(v.isoformat())
        elif isinstance(v, (int, float)): cells.append('%.12g' % v)
        else: cells.append(str(v).strip())
    print('|'.join(cells))
)";
    QProcess p;
    // With -c the script sees the file path as sys.argv[1], because the interpreter puts '-c' in
    // argv[0].
    p.start(python(), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // On a timeout or a nonzero exit it returns a single line holding stderr. The caller's
    // QCOMPARE against the expected rows then fails and shows the reason.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("dbfread failed: ") + QString::fromUtf8(p.readAllStandardError())};
    // Empty parts are skipped, so the trailing newline of the last print adds no empty row.
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A desktop on a database, its questions answered by the test's script.
struct Desk
{
    // Declared before c on purpose: members are built in declaration order, so the launcher
    // already exists and has its database when c's constructor receives it. Swapping the two would
    // hand the controller an unbuilt launcher.
    TTolmarDesktop launcher;
    // The controller under test, built on the launcher by the member initializer.
    DesktopController c;
    // Takes the desktop's questions and collects its errors, messages and progress, and also
    // supplies the launcher's dialog windows.
    DesktopScript script;

    // The database is set inside the initializer list, through withDatabase, so the controller
    // never sees a launcher without one.
    explicit Desk(Database *database) : c(withDatabase(launcher, database))
    {
        // From here on, every question, error and progress call of the controller goes to the
        // script.
        c.setUi(&script);
        // The launcher gets the script's dialogs: totals, memo search, find, export file and
        // active document. Buttons backed by those windows can then turn on.
        launcher.setWindows(script.windows());
    }

private:
    // A static helper that returns the same launcher after setting its database. This lets
    // setDatabase run inside the mem-initializer list, before DesktopController's constructor.
    static TTolmarDesktop &withDatabase(TTolmarDesktop &launcher, Database *database)
    {
        launcher.setDatabase(database);
        return launcher;
    }
};

} // namespace

// One session, one file-backed shop and its connection are made in initTestCase and shared by
// every read-only test. Tests that delete or edit rows make their own shop through freshShop, or
// their own file.
class TestDesktopController : public QObject
{
    Q_OBJECT

    std::unique_ptr<Session> m_session;
    // Kept alive for the whole run, because m_database connects to it. cliExportMatchesDesktop
    // also passes its file path to the command line.
    std::unique_ptr<TestDatabase> m_shop;
    // The shared connection to m_shop that most tests run their documents on.
    std::unique_ptr<Database> m_database;
    QTemporaryDir m_dir;

    // Builds a database on the shared session from the test database's driver and parameters. The
    // login prompt is turned off so connecting never waits for a user, and the connection is
    // opened before it is returned.
    std::unique_ptr<Database> connect(const TestDatabase &db)
    {
        auto database = std::make_unique<Database>(m_session.get());
        database->setDriverName(db.driverName());
        database->setParams(db.params().params);
        database->setLoginPrompt(false);
        database->connect();
        return database;
    }
    // A database over a directory through the STANDARD driver with a PATH= parameter. It is used
    // for the folder shop and to read back exported files.
    std::unique_ptr<Database> folder(const QString &path)
    {
        auto database = std::make_unique<Database>(m_session.get());
        database->setDriverName(QStringLiteral("STANDARD"));
        database->setParams({QStringLiteral("PATH=") + path});
        database->setLoginPrompt(false);
        database->connect();
        return database;
    }
    // A fresh shop in a file of its own (tests that change rows).
    std::unique_ptr<TestDatabase> freshShop(std::unique_ptr<Database> &database)
    {
        // A shop in a file of its own, so a test can change rows without touching m_shop. The
        // connection comes back through the out-parameter, and the returned object must be kept
        // alive while that connection is used.
        auto shop = std::make_unique<TestDatabase>(Backend::Sqlite);
        database = connect(*shop);
        // Fills the fresh file with the shop's tables under the server naming, as initTestCase
        // does for the shared one.
        test::makeShop(*database, test::ShopNames::server(), false);
        return shop;
    }

private slots:
    // The help page lists as not in this version exactly the buttons whose
    // windows the program lacks, and describes none of them.
    void helpPageNamesOnlyWindowsThatAreThere()
    {
        // Reads the desktop's help page; page.absent holds the names it lists as not in this
        // version.
        const test::HelpPage page = test::readHelpPage(QStringLiteral("desktop.html"));
        QVERIFY(page.found);
        // Collects, in toolbar order, the names of the buttons the program has no window for.
        QStringList lacking;
        // A button's name is the first line of its hint up to the first colon. A hint "Find:
        // rows\nmore" gives "Find", and a hint with no colon gives its whole first line.
        for (const DesktopButtonDef &def : DesktopController::toolBar()) {
            // The program's windows, as it fills them.
            if (!DesktopController::hasWindow(programWindows(), def.button))
                lacking << def.hint.section(u'\n', 0, 0).section(u':', 0, 0);
        }
        // QStringList comparison is ordered, so the page must list the missing buttons in toolbar
        // order, and none besides them.
        QCOMPARE(page.absent, lacking);
        // A missing window must not be described anywhere on the page, not even in another letter
        // case.
        for (const QString &name : lacking)
            QVERIFY2(!page.text.contains(name, Qt::CaseInsensitive), qPrintable(name));
    }

    // The report designer's page lists the property dialog's windows the
    // program lacks: none once the look window and the expression builder
    // are there.
    void reportDesignerHelpPageNamesOnlyWindowsThatAreThere()
    {
        // The same check for the report designer's page, where only two property windows can be
        // missing.
        const test::HelpPage page = test::readHelpPage(QStringLiteral("reportdesigner.html"));
        QVERIFY(page.found);
        QStringList lacking;
        // Each missing window adds its fixed page name, the look window first.
        if (!programWindows().lookEditor)
            lacking << QStringLiteral("Visual properties");
        if (!programWindows().expressionBuilder)
            lacking << QStringLiteral("Expression builder");
        // Ordered comparison: when both are missing, "Visual properties" must come before
        // "Expression builder" on the page.
        QCOMPARE(page.absent, lacking);
        for (const QString &name : lacking)
            QVERIFY2(!page.text.contains(name, Qt::CaseInsensitive), qPrintable(name));
    }

    void initTestCase()
    {
        // The temporary directory must have been made, or the run stops here.
        QVERIFY(m_dir.isValid());
        // A session with an empty alias catalog; documents that use an alias rely on it later.
        m_session = std::make_unique<Session>(AliasCatalog());
        // Drivers are registered before any Database connects, since connect looks the driver up
        // by name.
        registerBuiltinDrivers(m_session->drivers());
        m_shop = std::make_unique<TestDatabase>(Backend::Sqlite);
        // When a local file database cannot be made, the whole run fails, showing the reason.
        QVERIFY2(m_shop->unavailable().isEmpty(), qPrintable(m_shop->unavailable()));
        m_database = connect(*m_shop);
        // Builds the shared shop that the read-only tests query.
        test::makeShop(*m_database, test::ShopNames::server(), false);
    }

    // The program fills every window it has, and only those: the entries
    // later work brings stay empty.
    void programFillsTheWindowsItHas()
    {
        // The 27 entry names the program is expected to fill. Each must match an entry's name
        // exactly.
        const QStringList has{
            "designer",        "desktop",          "storeOpen",         "storeSave",
            "paramPrompt",     "textFile",         "lookupPopup",       "loadWarning",
            "totalsDialog",    "memoSearchDialog", "findDialog",        "exportFileDialog",
            "activeDocument",  "reportPreview",    "compositePreview",  "printerSetup",
            "sortAndGrouping", "massUpdate",       "sqlScript",         "databaseStructure",
            "propertyDialogs", "reportDesigner",   "expressionBuilder", "columnStyle",
            "lookEditor",      "decisionSupport",  "relations"};
        // Every entry of the program's windows goes either into filled or into empty, according to
        // its flag.
        QStringList filled;
        QStringList empty;
        for (const QueryWindows::Entry &entry : programWindows().entries())
            (entry.filled ? filled : empty) << QString::fromLatin1(entry.name);
        // Compared as sets, so the order of the entries does not matter.
        QCOMPARE(QSet<QString>(filled.begin(), filled.end()),
                 QSet<QString>(has.begin(), has.end()));
        // Every entry not named above must be empty. For example, if a default QueryWindows listed
        // 30 entries, exactly 3 would have to stay empty.
        QCOMPARE(empty.size(), int(QueryWindows().entries().size()) - has.size());
    }

    // The host opens the desktop with a stored workspace: the window gets
    // the loaded documents (the first active), runs one, and the host reads
    // the active document's statement, line for line, when it closes.
    void openDesktopWithStoredWorkspace()
    {
        // The host's component on the shared database; its context is what the documents below are
        // built on.
        TTolmarDesktop launcher;
        launcher.setDatabase(m_database.get());
        QByteArray blob;
        QStringList expected;
        {
            // Built and saved inside a scope of their own, so these documents are gone before
            // OpenDesktop loads its copies from the blob.
            TTolmarDocs docs(&launcher.context());
            TTolmarDoc *first = docs.NewDoc();
            first->AddTable("CUSTOMER");
            // The relation on CUST_NO on both sides produces the WHERE line of the expected
            // statement.
            first->AddTable("ORDERS")->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
            placeColumn(*first, "CUSTOMER", "LAST NAME");
            // Only the second column gets a caption; the first is titled by its alias, LAST_NAME,
            // in the grid.
            placeColumn(*first, "ORDERS", "AMOUNT")->Caption = QStringLiteral("Amount");
            // The document caption shows up in square brackets in the window caption.
            first->Props.Caption = QStringLiteral("Orders by name");
            TTolmarDoc *second = docs.NewDoc();
            oneTable(*second, "CITIES", {"CITY"});
            // The second document is marked active before saving, yet the window is expected to
            // have the first one active after loading.
            docs.SetActive(second);
            QBuffer buffer(&blob);
            buffer.open(QIODevice::WriteOnly);
            // Serialises both documents into the blob that OpenDesktop reads.
            docs.SaveToStream(buffer, QString());
        }
        // The name with a space is quoted in the select list and aliased with an underscore, and
        // the WHERE line starts with a tab. The three empty lines are kept as slots: the find test
        // places HAVING in the fifth line.
        expected = QStringList{
            QStringLiteral("SELECT CUSTOMER.\"LAST NAME\" LAST_NAME, ORDERS.AMOUNT AMOUNT"),
            QStringLiteral("FROM CUSTOMER,ORDERS"),
            QStringLiteral("WHERE\t(CUSTOMER.CUST_NO=ORDERS.CUST_NO)"),
            QString(),
            QString(),
            QString()};

        // Collects the errors of the opened desktop; it is attached inside the window callback.
        DesktopScript script;
        bool shown = false;
        QueryWindows windows = script.windows();
        // Runs while OpenDesktop shows the window, with the controller handed in, so every check
        // on the loaded desktop happens here.
        windows.desktop = [&](DesktopController &c) {
            shown = true;
            // Errors raised while running the document land in the script.
            c.setUi(&script);
            QCOMPARE(c.docs().Count(), 2);
            QCOMPARE(c.activeDoc(), c.docs().Items(0));
            // Matched literally, including the two spaces between the dash and the bracket.
            QCOMPARE(c.caption(), QStringLiteral("Tolmar Desktop -  [Orders by name]"));
            QVERIFY(c.button(DesktopButton::Execute).enabled);
            QVERIFY(c.button(DesktopButton::ChangeActive).enabled);
            // Find needs an open result, so it is off until the document runs and on after it.
            QVERIFY(!c.button(DesktopButton::Find).enabled);
            QVERIFY(c.RunActiveDocument());
            QVERIFY(c.button(DesktopButton::Find).enabled);
            QVERIFY(c.button(DesktopButton::ExportDBF).enabled);
            // Joined rows: not modifiable, so nothing to delete from.
            QVERIFY(!c.button(DesktopButton::DeleteAll).enabled);
            // The joined statement gives five rows on the shop.
            QCOMPARE(c.query()->recordCount(), 5);
            // Two columns are visible, so two fields are counted.
            QCOMPARE(c.recordViewFieldCaption(), QStringLiteral("2 Field(s)"));
            // Asked with a width of 120, the second column reports 120, and that width is also
            // written back into the document's column as DisplayWidth.
            const std::vector<DesktopGridColumn> columns = c.gridColumns(120);
            QCOMPARE(columns.size(), size_t(2));
            QCOMPARE(columns[0].title, QStringLiteral("LAST_NAME"));
            QCOMPARE(columns[1].title, QStringLiteral("Amount"));
            QCOMPARE(columns[1].width, 120);
            QCOMPARE(c.activeDoc()->Columns(1)->DisplayWidth, 120);
            // The ui is detached before the callback returns, so the closing steps run without the
            // script.
            c.setUi(nullptr);
        };
        launcher.setWindows(windows);
        // Loads the blob, shows the window through the callback and returns true.
        QVERIFY(launcher.OpenDesktop(blob));
        QVERIFY(shown);
        QVERIFY(script.errors.isEmpty());
        // After the window closes, the launcher gives the active document's statement line for
        // line, including its empty slots.
        QCOMPARE(launcher.SQL(), expected);
        // No column has a union level, so the union flag stays off.
        QVERIFY(!launcher.unionFlag());
    }

    void openDesktopNeedsDatabase()
    {
        // A launcher with neither a database nor an alias.
        TTolmarDesktop launcher;
        bool shown = false;
        QueryWindows windows;
        windows.desktop = [&](DesktopController &) { shown = true; };
        launcher.setWindows(windows);
        try {
            // Throws before the window callback runs.
            launcher.OpenDesktop();
            // Reached only when OpenDesktop returned without throwing.
            QFAIL("opened without a database");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Database must be defined"));
        }
        // The refusal comes before the window is shown.
        QVERIFY(!shown);
        // An alias makes the private database the documents run on, and
        // giving a database drops it.
        launcher.setSession(m_session.get());
        // Setting an alias creates the private database in the context, named _TOLMAR_DB and
        // carrying the alias.
        launcher.setAliasName(QStringLiteral("SHOP"));
        QVERIFY(launcher.context().Database);
        QCOMPARE(launcher.context().Database->databaseName(), QStringLiteral("_TOLMAR_DB"));
        QCOMPARE(launcher.context().Database->aliasName(), QStringLiteral("SHOP"));
        // Giving a database clears the alias, and the context points at the database given, no
        // longer at the private one.
        launcher.setDatabase(m_database.get());
        QVERIFY(launcher.aliasName().isEmpty());
        QCOMPARE(launcher.context().Database, m_database.get());
    }

    // Builds 96 rows: 16 buttons, times three result kinds, times an empty or a filled window.
    void buttonsFollowWindows_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("enabled");
        using B = DesktopButton;
        // What a button asks of the result besides its window (a live
        // result: the one that can change and has a memo field).
        enum Rule { Always, Open, Modifiable };
        // clang-format off
        const struct { B button; const char *entry; Rule rule; } buttons[] = {
            {B::EditQBE, "designer", Always},
            {B::Open, "storeOpen", Always},
            {B::Save, "storeSave", Always},
            {B::Print, "reportPreview", Open},
            {B::ReportEdit, "reportDesigner", Open},
            {B::Group, "sortAndGrouping", Always}, // a printed column
            {B::PrintSetup, "printerSetup", Open},
            {B::Update, "massUpdate", Modifiable},
            {B::Decision, "decisionSupport", Open},
            {B::ExecSQL, "sqlScript", Always},
            {B::ExportToASCII, "textFile", Open},
            {B::ImportFromAscii, "textFile", Always},
            {B::ChangeActive, "activeDocument", Always}, // two documents
            {B::Find, "findDialog", Open},
            {B::MemoSearch, "memoSearchDialog", Modifiable},
            {B::ExportDBF, "exportFileDialog", Open},
        };
        // clang-format on
        for (const auto &b : buttons) {
            // "none" leaves the document unrun. "live" runs one ORDERS table that has the NOTES
            // memo. "joined" runs two related tables, which gives a result that is open but not
            // modifiable.
            for (const char *result : {"none", "live", "joined"}) {
                const bool open = qstrcmp(result, "none") != 0;
                const bool live = qstrcmp(result, "live") == 0;
                // Always holds in every case, Open needs any run, and a live result meets every
                // rule. For example, Update on "joined" is neither Always nor Open, and the result
                // is not live, so it is expected off even with its window filled.
                const bool rule = b.rule == Always || (b.rule == Open && open) || live;
                for (bool filled : {false, true}) {
                    // Rows are named "<button> filled|empty <result>"; a button is expected on
                    // only when its window is filled and its rule holds.
                    QTest::addRow("%s %s %s",
                                  qPrintable(DesktopController::buttonDef(b.button).name),
                                  filled ? "filled" : "empty", result)
                        << int(b.button) << QString::fromLatin1(b.entry) << filled
                        << QString::fromLatin1(result) << (filled && rule);
                }
            }
        }
    }
    // A button is on exactly when its window is there and its rule allows;
    // without the window it says so in its hint, and a click does nothing.
    // A click on one that is on opens the window once.
    void buttonsFollowWindows()
    {
        // One row of buttonsFollowWindows_data.
        QFETCH(int, button);
        QFETCH(QString, entry);
        QFETCH(bool, filled);
        QFETCH(QString, result);
        QFETCH(bool, enabled);
        const auto which = DesktopButton(button);
        int opened = 0;
        QueryWindows windows;
        if (filled) {
            // Generic lambdas fit any entry's parameter list: one for windows that return bool,
            // none for windows that return nothing. Both count every opening.
            const auto one = [&opened](auto &&...) {
                ++opened;
                return true;
            };
            const auto none = [&opened](auto &&...) { ++opened; };
            // Only the entry named by the row is filled; every other window stays empty.
            if (entry == u"designer")
                windows.designer = none;
            else if (entry == u"storeOpen")
                windows.storeOpen = one;
            else if (entry == u"storeSave")
                windows.storeSave = one;
            else if (entry == u"reportPreview")
                windows.reportPreview = none;
            else if (entry == u"reportDesigner")
                windows.reportDesigner = one;
            else if (entry == u"sortAndGrouping")
                windows.sortAndGrouping = one;
            else if (entry == u"printerSetup")
                windows.printerSetup = one;
            else if (entry == u"massUpdate")
                windows.massUpdate = one;
            else if (entry == u"decisionSupport")
                windows.decisionSupport = none;
            else if (entry == u"sqlScript")
                windows.sqlScript = none;
            else if (entry == u"textFile")
                windows.textFile = none;
            else if (entry == u"activeDocument")
                windows.activeDocument = one;
            else if (entry == u"findDialog")
                windows.findDialog = one;
            else if (entry == u"memoSearchDialog")
                windows.memoSearchDialog = one;
            else if (entry == u"exportFileDialog")
                windows.exportFileDialog = [&opened](const ExportDialogSettings &) {
                    // Counts as opened, and the empty path stands for a cancelled dialog, so the
                    // export writes nothing.
                    ++opened;
                    return QString(); // cancelled
                };
            // The store's other half: Open and Save come as a pair.
            if (entry == u"storeOpen")
                windows.storeSave = one;
            // Both halves of the store are filled and both count in opened, yet a click is
            // expected to call only the one it needs, so opened still ends at one.
            if (entry == u"storeSave")
                windows.storeOpen = one;
        }
        TTolmarDesktop launcher;
        launcher.setDatabase(m_database.get());
        // A store alias and table give Open and Save somewhere to work; the closing test shows
        // Save is off without them.
        launcher.setDocumentAlias(QStringLiteral("STORE"));
        launcher.setDocumentTable(QStringLiteral("DOCS"));
        launcher.setWindows(windows);
        // Built directly, not through Desk, so the launcher has only this row's window and none of
        // the script's.
        DesktopController c(launcher);
        DesktopScript script;
        c.setUi(&script);
        if (result == u"live") {
            // The NOTES memo is what lets the Modifiable rule of MemoSearch pass.
            oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO", "AMOUNT", "NOTES"});
        } else {
            // "none" and "joined" both use the two-table join; "none" simply never runs it.
            TTolmarDoc &doc = *c.activeDoc();
            doc.AddTable("CUSTOMER");
            doc.AddTable("ORDERS")->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
            placeColumn(doc, "CUSTOMER", "LAST NAME");
            placeColumn(doc, "ORDERS", "AMOUNT");
        }
        // A second document, to change to.
        c.docs().NewDoc();
        // Only "none" leaves the result closed.
        if (result != u"none")
            QVERIFY(c.RunActiveDocument());
        // State is read after the second document exists, which ChangeActive's Always rule depends
        // on.
        const DesktopButtonState state = c.button(which);
        QCOMPARE(state.enabled, enabled);
        // The hint mentions a missing window exactly when the entry is empty, and still begins
        // with the button's own hint.
        QCOMPARE(state.hint.contains(QStringLiteral("no window")), !filled);
        QVERIFY(state.hint.startsWith(DesktopController::buttonDef(which).hint));
        // Buttons with a controller method of their own are clicked through it; the rest go
        // through openWindow.
        if (which == DesktopButton::EditQBE)
            c.EditQBE();
        else if (which == DesktopButton::Open)
            c.Open();
        else if (which == DesktopButton::Save)
            c.Save();
        else if (which == DesktopButton::ChangeActive)
            c.ChangeActiveDocument();
        else if (which == DesktopButton::Find)
            c.Find();
        else if (which == DesktopButton::MemoSearch)
            c.MemoSearch();
        else if (which == DesktopButton::ExportDBF)
            c.Export();
        else
            c.openWindow(which);
        // A click on a button that is on opens its window exactly once, and a click on one that is
        // off opens nothing.
        QCOMPARE(opened, enabled ? 1 : 0);
        // Whichever way the click goes, nothing is shown as an error, so a click on a disabled
        // button stays silent.
        QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(u'\n')));
    }

    // Print preview hands the active document's report to the host's event,
    // with the document's recorded design changes replayed, and releases it
    // when the event returns; BeforePrint, when set, replaces all of it; a
    // closed result is refused.
    void printPreviewGoesToTheHostsEvents()
    {
        // A desktop on the shared shop, answering through its script.
        Desk d(m_database.get());
        TTolmarDoc &doc = *d.c.activeDoc();
        oneTable(doc, "ORDERS", {"ORDER_NO", "AMOUNT"});
        doc.Props.Caption = QStringLiteral("Orders");
        // The workspace's document id is handed to the report event.
        d.c.docs().SetDocID(42);
        QStringList seen;
        // Inside the event, the report is the document's generated one, the data set is the
        // controller's query, and the sender is the launcher.
        d.launcher.OnCreateReport = [&](QObject *sender, int docID, Report &report, DataSet &data) {
            QCOMPARE(sender, &d.launcher);
            QCOMPARE(docID, 42);
            QCOMPARE(&data, static_cast<DataSet *>(d.c.query()));
            QCOMPARE(doc.GeneratedReport(), &report);
            // Title labels are looked up by H_ plus the field name.
            auto *title = qobject_cast<TOvQRLabel *>(report.findComponent("H_AMOUNT"));
            // Records the report title and the AMOUNT title, so the replayed edit can be checked
            // below.
            seen << report.title << (title ? title->caption() : QStringLiteral("no H_AMOUNT"));
            // A column without a caption is titled by its name.
            auto *untitled = qobject_cast<TOvQRLabel *>(report.findComponent("H_ORDER_NO"));
            seen << (untitled ? untitled->caption() : QStringLiteral("no H_ORDER_NO"));
        };
        // Before a run there is no result: the button is off, PrintReport fails with one error,
        // and the event is not called.
        QVERIFY(d.c.button(DesktopButton::Print).enabled == false);
        QVERIFY(!d.c.PrintReport());
        QCOMPARE(d.script.errors, QStringList{"Query must be active"});
        QVERIFY(seen.isEmpty());

        QVERIFY(d.c.RunActiveDocument());
        QVERIFY(d.c.button(DesktopButton::Print).enabled);
        // The caption edit as the report designer records it.
        doc.RememberChangeRoles();
        auto *edit = static_cast<TWLabel *>(doc.AddChange(ElementKind::Label));
        {
            TTolmarReportFactory factory;
            Report *r = factory.CreateReport(doc);
            // Takes the label's present properties from the generated control, so the recorded
            // change is aimed at H_AMOUNT.
            edit->GetFromControl(r->findComponent(QStringLiteral("H_AMOUNT")));
            edit->Caption = QStringLiteral("Amount due");
            // Releases the report built here, so the document holds no generated report when
            // preview builds its own.
            factory.ReleaseReport(doc);
        }
        // The report reads every row; the grid's row stays.
        d.c.query()->setRecordNumber(3);
        QVERIFY(d.c.openWindow(DesktopButton::Print));
        // Worked result: the title "Orders", the replayed caption "Amount due", and "ORDER_NO" for
        // the column that has no caption.
        QCOMPARE(seen, (QStringList{"Orders", "Amount due", "ORDER_NO"}));
        QCOMPARE(d.c.query()->recordNumber(), 3);
        // The report is released once the event returns.
        QVERIFY(!doc.GeneratedReport());

        // A report without room is refused, and nothing stays built.
        doc.Props.LMargin = 105;
        doc.Props.RMargin = 105;
        QVERIFY(!d.c.PrintReport());
        // Two errors: the earlier "Query must be active" and the margin one.
        QCOMPARE(d.script.errors.size(), 2);
        QVERIFY2(d.script.errors.last().contains(QStringLiteral("margin"), Qt::CaseInsensitive),
                 qPrintable(d.script.errors.last()));
        QVERIFY(!doc.GeneratedReport());
        QCOMPARE(seen.size(), 3);

        int before = 0;
        // While BeforePrint is set it is called instead of OnCreateReport; seen staying at three
        // entries proves the latter was skipped.
        d.launcher.BeforePrint = [&](QObject *, TTolmarDoc &printed, DataSet &data) {
            QCOMPARE(&printed, &doc);
            QCOMPARE(&data, static_cast<DataSet *>(d.c.query()));
            ++before;
        };
        QVERIFY(d.c.PrintReport());
        QCOMPARE(before, 1);
        QCOMPARE(seen.size(), 3);
        // BeforePrint alone is enough for the button.
        d.launcher.OnCreateReport = nullptr;
        QVERIFY(d.c.button(DesktopButton::Print).enabled);
        // With a single document there is no print menu and no composite report.
        QVERIFY(!d.c.printMenuShown());
        QVERIFY(!d.c.compositeAvailable());
    }

    // Report editor: the designer gets the active document's report as the
    // factory made it (its recorded changes replayed only by the designer,
    // after its snapshot), the desktop's preview and Save; what it records
    // makes the document unsaved, nothing recorded leaves it as it was; the
    // report is released on every way out.
    void reportEditorHandsTheDesignerTheGeneratedReport()
    {
        // The report editor test, on the shared shop.
        Desk d(m_database.get());
        TTolmarDoc &doc = *d.c.activeDoc();
        oneTable(doc, "ORDERS", {"ORDER_NO", "AMOUNT"});
        // Captured by reference in the window, so each phase below changes what the designer does
        // without replacing the window.
        std::function<bool(const ReportEditing &)> designer;
        QueryWindows windows = d.script.windows();
        // The report designer window hands the current designer to editReport, which builds the
        // report and releases it again.
        windows.reportDesigner = [&designer](DesktopController &c) {
            return c.editReport(designer);
        };
        d.launcher.setWindows(windows);
        int previews = 0;
        // The preview event prepares the report for real and counts the previews the designer asks
        // for.
        d.launcher.OnCreateReport = [&](QObject *, int, Report &report, DataSet &data) {
            QCOMPARE(doc.GeneratedReport(), &report);
            QCOMPARE(&data, static_cast<DataSet *>(d.c.query()));
            ReportRunner(&report).prepare();
            ++previews;
        };
        // A closed result: the button is off and editReport refuses with the same message that
        // Print gives.
        QVERIFY(!d.c.button(DesktopButton::ReportEdit).enabled);
        QVERIFY(!d.c.editReport([](const ReportEditing &) { return true; }));
        QCOMPARE(d.script.errors, QStringList{"Query must be active"});
        QVERIFY(d.c.RunActiveDocument());
        QVERIFY(d.c.button(DesktopButton::ReportEdit).enabled);

        // The designer moves H_AMOUNT and says OK.
        QString generated;
        bool handed = false;
        // The first designer moves a label and confirms.
        designer = [&](const ReportEditing &editing) {
            // No document store here: no Save.
            handed = &editing.doc == &doc && doc.GeneratedReport() == &editing.report &&
                     !editing.save && editing.preview;
            // Dumped before the designer controller opens, so this is the report exactly as the
            // factory built it.
            generated = dumpReport(editing.report);
            // Opening replays the recorded changes, preview goes through OnCreateReport, and then
            // H_AMOUNT is selected and moved by 4.
            ReportDesignerController c(editing.doc, editing.report,
                                       {editing.save, editing.preview});
            c.open();
            c.preview();
            // When the label cannot be found the designer reports failure, and the change checks
            // below fail.
            if (!c.selectName(QStringLiteral("H_AMOUNT")))
                return false;
            c.nudge(4, 0);
            return c.accept();
        };
        // Marked saved first, so the move can be seen to clear the flag.
        doc.Saved = true;
        d.c.query()->setRecordNumber(2);
        // The designer accepted with a new change, so the window reports true.
        QVERIFY(d.c.openWindow(DesktopButton::ReportEdit));
        QVERIFY(handed);
        QCOMPARE(previews, 1);
        QCOMPARE(d.c.query()->recordNumber(), 2);
        // Released, unsaved, and holding exactly one recorded change, which names the moved label.
        QVERIFY(!doc.GeneratedReport());
        QVERIFY(!doc.Saved);
        QCOMPARE(doc.ChangeCount(), 1);
        QCOMPARE(doc.Changes(0)->Name, QStringLiteral("H_AMOUNT"));

        // Opened again: the designer gets the report as generated (the move
        // not replayed yet), replays it, and OK without an edit records the
        // same list: the document stays saved.
        QString replayedSnapshot;
        // The second designer opens (replaying the move) and confirms with no edit.
        designer = [&](const ReportEditing &editing) {
            replayedSnapshot = dumpReport(editing.report);
            ReportDesignerController c(editing.doc, editing.report);
            c.open();
            return c.accept();
        };
        doc.Saved = true;
        // openWindow returns false for this round; the recorded list is the same as before, so the
        // document stays saved.
        QVERIFY(!d.c.openWindow(DesktopButton::ReportEdit));
        // Matching the first snapshot shows the report handed over still lacked the move, which is
        // replayed only in the designer's open.
        QCOMPARE(replayedSnapshot, generated);
        QVERIFY(doc.Saved);
        QCOMPARE(doc.ChangeCount(), 1);
        QVERIFY(!doc.GeneratedReport());

        // A failing designer: shown, the report released, the document as
        // it was.
        designer = [](const ReportEditing &) -> bool { throw Error(QStringLiteral("broken")); };
        QVERIFY(!d.c.openWindow(DesktopButton::ReportEdit));
        QCOMPARE(d.script.errors.last(), QStringLiteral("broken"));
        QVERIFY(!doc.GeneratedReport());
        QVERIFY(doc.Saved);
    }

    // The composite report: every document marked for it, in workspace
    // order, a closed one run first; all released after the event, and
    // also when one of them cannot be built (then the event is not called).
    void compositeReportBuildsEveryMarkedDocument()
    {
        // Three documents: orders and cities are marked for the composite report, customers is
        // not.
        Desk d(m_database.get());
        TTolmarDoc &orders = *d.c.activeDoc();
        oneTable(orders, "ORDERS", {"ORDER_NO", "AMOUNT"});
        orders.Props.Caption = QStringLiteral("Orders");
        TTolmarDoc &cities = *d.c.docs().NewDoc();
        oneTable(cities, "CITIES", {"CITY"});
        cities.Props.Caption = QStringLiteral("Cities");
        TTolmarDoc &customers = *d.c.docs().NewDoc();
        oneTable(customers, "CUSTOMER", {"LAST NAME"});
        customers.Props.Caption = QStringLiteral("Customers");
        customers.Props.InCompReport = false;
        // Only orders is run; cities stays closed until the composite report needs it.
        d.c.docs().SetActive(&orders);
        QVERIFY(d.c.RunActiveDocument());
        // With several documents the print menu is shown.
        QVERIFY(d.c.printMenuShown());

        QStringList titles;
        // Reports arrive in workspace order, each one its document's generated report while the
        // event runs.
        d.launcher.OnCreateCompositeReport = [&](QObject *, int, const QList<Report *> &reports) {
            for (Report *r : reports)
                titles << r->title;
            // QList::value gives nullptr when the index is out of range, so a short list fails the
            // comparison without a crash.
            QCOMPARE(orders.GeneratedReport(), reports.value(0));
            QCOMPARE(cities.GeneratedReport(), reports.value(1));
        };
        QVERIFY(d.c.compositeAvailable());
        // Cities is closed before, opened by the composite run after; customers, not being marked,
        // is never run.
        QVERIFY(!cities.ResultQuery()->isActive());
        QVERIFY(d.c.PrintComposite());
        QCOMPARE(titles, (QStringList{"Orders", "Cities"}));
        QVERIFY(cities.ResultQuery()->isActive());
        QVERIFY(!customers.ResultQuery()->isActive());
        // Every report is released once the event returns.
        QVERIFY(!orders.GeneratedReport() && !cities.GeneratedReport());
        QVERIFY(d.script.errors.isEmpty());

        // The second one has no room: the first is released again.
        cities.Props.LMargin = 105;
        cities.Props.RMargin = 105;
        QVERIFY(!d.c.PrintComposite());
        QCOMPARE(titles.size(), 2);
        QCOMPARE(d.script.errors.size(), 1);
        QVERIFY(!orders.GeneratedReport() && !cities.GeneratedReport());

        // Nothing marked: said so.
        orders.Props.InCompReport = false;
        cities.Props.InCompReport = false;
        QVERIFY(!d.c.PrintComposite());
        QVERIFY2(
            d.script.errors.last().contains(QStringLiteral("Report is part of composite report")),
            qPrintable(d.script.errors.last()));
        QCOMPARE(titles.size(), 2);
    }

    // Five cases. The decode pairs are value;text separated by commas, and the lookup reads NAME
    // from the table by CUST_NO.
    void decodedAndLookedUpCells_data()
    {
        QTest::addColumn<bool>("decode");
        QTest::addColumn<QString>("pairs");
        QTest::addColumn<bool>("lookup");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<QStringList>("shown"); // orders 10 to 14 (customers 1 1 2 3 2)
        QTest::addColumn<int>("errors");
        QTest::newRow("decoded") << true << "1;One,2;Two" << false << ""
                                 << "" << QStringList{"One", "One", "Two", "???", "Two"} << 0;
        QTest::newRow("decoded with a default")
            << true << "1;One,2;Two" << false << ""
            << "other" << QStringList{"One", "One", "Two", "other", "Two"} << 0;
        QTest::newRow("looked up")
            << false << "" << true << "CUSTOMER"
            << "" << QStringList{"Alder", "Alder", "Birch", "Cedar", "Birch"} << 0;
        // With both on, decoding is used: customer 1 decodes to "One", and customers 2 and 3 fall
        // to the default "-" rather than being looked up.
        QTest::newRow("decoding wins") << true << "1;One" << true << "CUSTOMER"
                                       << "-" << QStringList{"One", "One", "-", "-", "-"} << 0;
        // A table that cannot be opened leaves the raw numbers and adds a single error.
        QTest::newRow("lookup table missing") << false << "" << true << "NOWHERE"
                                              << "" << QStringList{"1", "1", "2", "3", "2"} << 1;
    }
    // The texts decoded and looked-up cells show; a lookup table that
    // cannot open leaves the values and is told once, naming the column.
    void decodedAndLookedUpCells()
    {
        // One row of decodedAndLookedUpCells_data.
        QFETCH(bool, decode);
        QFETCH(QString, pairs);
        QFETCH(bool, lookup);
        QFETCH(QString, table);
        QFETCH(QString, defaultText);
        QFETCH(QStringList, shown);
        QFETCH(int, errors);
        Desk desk(m_database.get());
        // Binds references to the Desk's three public members.
        auto &[launcher, c, script] = desk;
        TTolmarDoc &doc = *c.activeDoc();
        oneTable(doc, "ORDERS", {"ORDER_NO", "CUST_NO"});
        // CUST_NO, the second field placed by oneTable.
        TTolmarColumn *customer = doc.Columns(1);
        customer->Caption = QStringLiteral("Customer");
        TLookupProps &l = customer->Lookup;
        l.DoDecode = decode;
        l.SetDecodeValues(pairs);
        l.DoLookup = lookup;
        l.LookupTable = table;
        // The key and the shown field in the lookup table.
        l.LookKey = QStringLiteral("CUST_NO");
        l.LookRep = QStringLiteral("NAME");
        l.SetDefaultVal(defaultText);
        QVERIFY(c.RunActiveDocument());
        const std::vector<DesktopGridColumn> columns = c.gridColumns(100);
        // The column gets a popup in every case, even when its lookup table is missing.
        QVERIFY(columns[1].popup);
        Query &q = *c.query();
        Field *field = q.fieldByName(u"CUST_NO");
        QStringList texts;
        // The rows are read twice and only the second pass is kept, so the error count below
        // proves a missing table is reported once, not once per row or per pass.
        for (int round = 0; round < 2; ++round) {
            texts.clear();
            for (q.first(); !q.eof(); q.next())
                texts << c.cellText(field, field->value()).trimmed();
        }
        QCOMPARE(texts, shown);
        QCOMPARE(script.errors.size(), errors);
        if (errors) {
            QVERIFY2(script.errors[0].contains(u"Customer") &&
                         script.errors[0].contains(u"NOWHERE"),
                     qPrintable(script.errors[0]));
            // Asking for the popup of a column whose table failed gives None and adds no second
            // error.
            QCOMPARE(c.lookupPopup(columns[1]).kind, LookupPopupDescription::Kind::None);
            QCOMPARE(script.errors.size(), 1);
        } else {
            // Decoding decides the popup kind whenever it is on, as it decides the texts.
            QCOMPARE(c.lookupPopup(columns[1]).kind,
                     decode ? LookupPopupDescription::Kind::DecodeList
                            : LookupPopupDescription::Kind::TableLookup);
        }
        // The other column shows its values as they are.
        QCOMPARE(c.cellText(q.fieldByName(u"ORDER_NO"), 12), QStringLiteral("12"));
    }

    // A stored workspace whose program no longer compiles: the load warning
    // is told once, naming the column, through the program's window; the
    // workspace's landscape page stays landscape when it is saved again.
    void loadWarningAndOrientation()
    {
        // A workspace saved from a context of its own, which carries an orientation value.
        QByteArray blob;
        {
            TTransferClass context;
            int landscape = 1;
            context.Database = m_database.get();
            // The context reads the orientation through this pointer; 1 is what this test calls
            // landscape.
            context.PrinterOrientation = &landscape;
            TTolmarDocs docs(&context);
            TTolmarDoc *doc = docs.NewDoc();
            oneTable(*doc, "ORDERS", {"AMOUNT"});
            // A calculated column whose expression refuses to compile; the column is still saved
            // with the document.
            TTolmarColumn *bad = doc->AddColumn();
            bad->ColumnId = QStringLiteral("BAD");
            bad->SetKind(TTolmarColumn::LocalCalculated);
            TTolmarCalculator *calc = bad->Calculator();
            calc->SetVars({QStringLiteral("RESULT"), QStringLiteral("GHOST")});
            calc->SetFields({QStringLiteral("GHOST")});
            // The expression must throw Error, which makes the stored program fail again when the
            // workspace is loaded.
            QVERIFY_THROWS_EXCEPTION(Error, calc->SetExpression(QStringLiteral("RESULT = GHOST;")));
            QBuffer buffer(&blob);
            buffer.open(QIODevice::WriteOnly);
            docs.SaveToStream(buffer, QString());
        }
        TTolmarDesktop launcher;
        launcher.setDatabase(m_database.get());
        QStringList warnings;
        QByteArray again;
        QueryWindows windows;
        // Load warnings go to the program's window, not to an error box.
        windows.loadWarning = [&](const QString &warning) { warnings << warning; };
        // By the time the window shows, the warning has been given once; the documents are then
        // saved again into a second blob.
        windows.desktop = [&](DesktopController &c) {
            QCOMPARE(warnings.size(), 1);
            QBuffer buffer(&again);
            buffer.open(QIODevice::WriteOnly);
            c.docs().SaveToStream(buffer, QString());
        };
        launcher.setWindows(windows);
        // Its return value is not used; the warnings and the orientation are what this test
        // checks.
        launcher.OpenDesktop(blob);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(QStringLiteral("An error in program for column \"BAD\"")),
                 qPrintable(warnings[0]));
        // The loaded orientation is reported by the launcher.
        QCOMPARE(launcher.printerOrientation(), 1);
        // A fresh context that starts at 0 reads the second blob, and must come out at 1, so the
        // orientation was written again.
        TTransferClass reader;
        int orientation = 0;
        reader.Database = m_database.get();
        reader.PrinterOrientation = &orientation;
        TTolmarDocs loaded(&reader);
        QBuffer buffer(&again);
        buffer.open(QIODevice::ReadOnly);
        loaded.LoadFromStream(buffer);
        QCOMPARE(orientation, 1);
    }

    // Buttons whose windows need nothing but the result: the grid's own.
    void ownButtonsNeedNoWindow()
    {
        // A desktop on the shared shop, with printing turned off below.
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        // Turning document printing off hides the Print button rather than only disabling it.
        launcher.setAllowPrintDoc(false);
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO", "AMOUNT"});
        QVERIFY(c.RunActiveDocument());
        QVERIFY(!c.button(DesktopButton::Print).visible);
        // A single-table result can be modified, so Delete all is on without any window.
        QVERIFY(c.button(DesktopButton::DeleteAll).enabled);
        // The script does supply the memo search window; the button is off because none of these
        // fields is a memo.
        QVERIFY(!c.button(DesktopButton::MemoSearch).enabled);
        // The button definition's hint is fixed text, the same whatever windows are present.
        QCOMPARE(DesktopController::buttonDef(DesktopButton::ExportDBF).hint,
                 QStringLiteral("Export data to Paradox or DBase table"));
        // Switching to the record view leaves the swap button pressed.
        c.toggleRecordView();
        QVERIFY(c.button(DesktopButton::RecGridSwap).down);
    }

    // Change of active document asks the designer's question; the grid
    // follows the document chosen.
    void changeActiveDocument()
    {
        // Tests changing the active document with the designer's chooser.
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO"});
        // With one document there is nothing to change to, so the button is off.
        QVERIFY(!c.button(DesktopButton::ChangeActive).enabled);
        TTolmarDoc *second = c.docs().NewDoc();
        second->Props.Caption = QStringLiteral("Cities");
        oneTable(*second, "CITIES", {"CITY", "COUNTRY"});
        QVERIFY(c.button(DesktopButton::ChangeActive).enabled);
        QVERIFY(c.RunActiveDocument());
        int rebound = 0;
        // Counts how often the grid is rebound to a new result.
        QObject::connect(&c, &DesktopController::gridRebound, this, [&rebound] { ++rebound; });
        // Queues the answer the designer's chooser will receive, through the script's
        // activeDocument window.
        script.designer.activeChoices.push_back({{0, 1}, 1});
        c.ChangeActiveDocument();
        QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(u'\n')));
        // The chosen document becomes active, the grid is rebound, and the caption follows it.
        QCOMPARE(c.activeDoc(), second);
        QVERIFY(rebound > 0);
        QCOMPARE(c.caption(), QStringLiteral("Tolmar Desktop -  [Cities]"));
        // The new active document has not been run; running it gives its two fields.
        QVERIFY(!c.queryOpen());
        QVERIFY(c.RunActiveDocument());
        QCOMPARE(c.query()->fieldCount(), 2);
    }

    // Four cases: the answer to the close question, whether the save works, whether the window
    // closes, and how many saves are tried.
    void closing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("saves");
        // Cancel keeps the window open and saves nothing; No closes without saving.
        QTest::newRow("Cancel") << int(DesktopUi::Answer::Cancel) << true << false << 0;
        QTest::newRow("No") << int(DesktopUi::Answer::No) << true << true << 0;
        // Yes saves once and closes only when the save succeeds.
        QTest::newRow("Yes, saved") << int(DesktopUi::Answer::Yes) << true << true << 1;
        QTest::newRow("Yes, save failed") << int(DesktopUi::Answer::Yes) << false << false << 1;
    }
    // Closing with unsaved work asks; the window stays open unless the
    // answer lets it go and a save that was asked for succeeded.
    void closing()
    {
        // One row of closing_data.
        QFETCH(int, answer);
        QFETCH(bool, saveWorks);
        QFETCH(bool, closes);
        QFETCH(int, saves);
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        // Without a store alias and table, Save is off.
        QVERIFY(!c.button(DesktopButton::Save).enabled);
        int saved = 0;
        QueryWindows windows = script.windows();
        // Open is filled alongside Save, since the two come as a pair; Save throws DatabaseError
        // when the row says it fails.
        windows.storeOpen = [](DesktopController &) { return true; };
        windows.storeSave = [&](DesktopController &) -> bool {
            ++saved;
            if (!saveWorks)
                throw DatabaseError(QStringLiteral("The store is full"));
            return true;
        };
        launcher.setWindows(windows);
        // Without the store's alias and table nothing is asked.
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO"});
        // Unsaved work on the only document.
        c.activeDoc()->Saved = false;
        // No store configured: closing is allowed without a question.
        QVERIFY(c.canClose());
        QVERIFY(script.questions.isEmpty());
        launcher.setDocumentAlias(QStringLiteral("STORE"));
        launcher.setDocumentTable(QStringLiteral("DOCS"));
        // With the alias and table set, Save turns on.
        QVERIFY(c.button(DesktopButton::Save).enabled);
        // The row's answer waits in the script's queue.
        script.answers.push_back(DesktopUi::Answer(answer));
        QCOMPARE(c.canClose(), closes);
        // The question is asked exactly once over both canClose calls, and only for the second.
        QCOMPARE(script.questions, QStringList{QStringLiteral("Current work is not saved. Save?")});
        QCOMPARE(saved, saves);
        // The store window itself only returns true, so the documents count as saved only when the
        // controller marks them after a successful save.
        QCOMPARE(c.docs().AllSaved(), saves == 1 && saveWorks);
        // A failed save shows its own message.
        if (saves == 1 && !saveWorks)
            QCOMPARE(script.errors, QStringList{QStringLiteral("The store is full")});
    }

    // A statement that cannot be built: the generator's message, no result.
    void unbuildableStatementLeavesGridEmpty()
    {
        // Tests a statement that cannot be built.
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO"});
        // Hiding the only column makes the statement impossible to build.
        c.activeDoc()->Columns(0)->Visible = false;
        QString refusal;
        try {
            // Gets the generator's own message, to compare with what the run shows.
            c.activeDoc()->BuildSQL();
        } catch (const Error &e) {
            refusal = e.message();
        }
        QVERIFY(!refusal.isEmpty());
        // The run fails with that message exactly once, leaves no open result and no grid columns.
        QVERIFY(!c.RunActiveDocument());
        QCOMPARE(script.errors, QStringList{refusal});
        QVERIFY(!c.queryOpen());
        QVERIFY(c.gridColumns(100).empty());
    }

    // Worked numbers for the mixed values 10.5, null, 0 and 20. Sum 30.5, min 0, max 20, and the
    // average over the three non-nulls is 30.5/3 = 10.16667. Leaving out zeros gives (10.5+20)/2 =
    // 15.25. The count is 4 with the null included.
    void totalsText_data()
    {
        QTest::addColumn<bool>("scan");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("text");
        // Letters: S sum, M min, X max, A average, C count, N null, Z zero. Each of the five
        // totals has a slot ending in CR LF that stays empty when off, and values carry five
        // decimals.
        const QVariantList mixed{10.5, QVariant(), 0.0, 20.0};
        // Each case twice: by the database's aggregate statement, and by a
        // scan of the rows (a filtered result).
        for (const bool scan : {false, true}) {
            // Names the row after the case and the path, streams the scan flag first and returns
            // the row, so the case's other columns follow.
            auto row = [scan](const char *name) -> QTestData * {
                QTestData &data = QTest::newRow(
                    qPrintable(QString::fromLatin1(name) + (scan ? " (scan)" : " (statement)")));
                data << scan;
                return &data;
            };
            *row("all switches")
                << mixed << "SMXAC"
                << "Sum=\t30.50000\r\nMin=\t0.00000\r\nMax=\t20.00000\r\nAvg=\t10.16667\r\n"
                   "Count=\t4\r\n";
            *row("Sum and Cnt only") << mixed << "SC"
                                     << "Sum=\t30.50000\r\n\r\n\r\n\r\nCount=\t4\r\n";
            *row("nulls only") << QVariantList{QVariant(), QVariant()} << "SMXAC"
                               << "Sum=\t0.00000\r\nMin=\t\r\nMax=\t\r\nAvg=\t\r\nCount=\t2\r\n";
            *row("negatives") << QVariantList{-3.0, -1.5, -0.25} << "SMXA"
                              << "Sum=\t-4.75000\r\nMin=\t-3.00000\r\nMax=\t-0.25000\r\n"
                                 "Avg=\t-1.58333\r\n";
            // Null leaves the null out of the count, Zero the zero out of
            // count and average.
            *row("null and zero") << mixed << "ACNZ"
                                  << "\r\n\r\n\r\nAvg=\t15.25000\r\nCount=\t2\r\n";
            *row("null only") << mixed << "ACN"
                              << "\r\n\r\n\r\nAvg=\t10.16667\r\nCount=\t3\r\n";
            *row("zero only") << mixed << "ACZ"
                              << "\r\n\r\n\r\nAvg=\t15.25000\r\nCount=\t3\r\n";
            *row("no switches") << mixed << ""
                                << "No totals chosen: double-click the column title to choose them";
        }
    }
    // Right click on an amount: the totals its column asks for, over every
    // row of the result.
    void totalsText()
    {
        // One row of totalsText_data.
        QFETCH(bool, scan);
        QFETCH(QVariantList, values);
        QFETCH(QString, switches);
        QFETCH(QString, text);
        // A file of its own per row, holding an AMOUNTS table built from the row's values.
        TestDatabase file(Backend::Sqlite);
        std::unique_ptr<Database> db = connect(file);
        QList<QVariantList> rows;
        // Row i gets ID i+1, the value, and the text "x" for the string column.
        for (int i = 0; i < values.size(); ++i)
            rows << QVariantList{i + 1, values[i], QStringLiteral("x")};
        test::makeShopTable(*db, "AMOUNTS",
                            {FieldDef("ID", FieldType::Integer, 0, true),
                             FieldDef("AMOUNT", FieldType::Float),
                             FieldDef("NAME", FieldType::String, 10)},
                            "ID", rows);
        Desk desk(db.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "AMOUNTS", {"ID", "AMOUNT", "NAME"});
        TLookupProps &l = c.activeDoc()->Columns(1)->Lookup;
        // Maps each letter of the row's switches to the column's flag.
        l.Sum = switches.contains(u'S');
        l.Min = switches.contains(u'M');
        l.Max = switches.contains(u'X');
        l.Avg = switches.contains(u'A');
        l.Cnt = switches.contains(u'C');
        l.Null = switches.contains(u'N');
        l.Zero = switches.contains(u'Z');
        QVERIFY(c.RunActiveDocument());
        // The filter keeps every row, but a filtered result makes totals come from a scan of the
        // rows rather than from the database.
        if (scan) {
            c.query()->setFilterText(QStringLiteral("ID > 0"));
            c.query()->setFiltered(true);
        }
        // The cursor goes to the last record, and the check below shows it is still there after
        // the totals, for example record 4 of 4 rows.
        c.query()->last();
        Field *amount = c.query()->fieldByName(u"AMOUNT");
        QCOMPARE(c.showTotals(amount), text);
        // Only the scan reads the rows, behind the progress window; without
        // a switch nothing is read.
        const bool computed = !switches.isEmpty();
        // The progress window opens only for a scan that has something to compute.
        QCOMPARE(script.progressCaptions.size(), scan && computed ? 1 : 0);
        // Every progress start was matched by an end.
        QCOMPARE(script.openProgress, 0);
        // The same text is also handed on as the totals hint.
        QCOMPARE(script.hint, text);
        // Computed once per result, and the cursor stayed where it was.
        QCOMPARE(c.activeDoc()->TotalsDone, computed);
        QCOMPARE(c.query()->recordNumber(), qint64(values.size()));
        // A string column has no totals at all.
        QVERIFY(c.showTotals(c.query()->fieldByName(u"NAME")).isEmpty());
    }

    // Double click on a numeric title: the switches are edited, the
    // document is no longer saved and the totals are computed anew.
    void localCalculationEditsSwitches()
    {
        // Tests editing the totals switches by double click on a title.
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO", "AMOUNT", "DATE"});
        c.activeDoc()->Columns(1)->Caption = QStringLiteral("Amount");
        QVERIFY(c.RunActiveDocument());
        // Marked saved first, so the edit can be seen to clear the flag.
        c.activeDoc()->Saved = true;
        // Before the edit there are no switches, and the text holds neither the sum 580 nor the
        // count 5.
        QVERIFY(!c.showTotals(c.query()->fieldByName(u"AMOUNT")).contains(u'5'));
        // An answer with sum and count on, as the totals checked below show.
        script.totalsAnswer = TotalsSwitches{true, false, false, false, true};
        QVERIFY(c.localCalculation(c.query()->fieldByName(u"AMOUNT")));
        // The dialog's caption is the field name, a colon, then the column caption.
        QCOMPARE(script.totalsCaption, QStringLiteral("AMOUNT:Amount"));
        // Editing the switches unsaves the document and drops the computed totals, so the next
        // request computes them again.
        QVERIFY(!c.activeDoc()->Saved);
        QVERIFY(!c.activeDoc()->TotalsDone);
        // Sum 580 over 5 rows; the min, max and average slots stay empty.
        QCOMPARE(c.showTotals(c.query()->fieldByName(u"AMOUNT")),
                 QStringLiteral("Sum=\t580.00000\r\n\r\n\r\n\r\nCount=\t5\r\n"));
        // Not for a date.
        QVERIFY(!c.localCalculation(c.query()->fieldByName(u"DATE")));
    }

    // Deleting all rows of a modifiable result, in one transaction.
    void deleteAllOnSqlite()
    {
        // Deletes rows, so it needs a shop file of its own.
        std::unique_ptr<Database> db;
        auto shop = freshShop(db);
        Desk desk(db.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO", "AMOUNT"});
        QVERIFY(c.RunActiveDocument());
        // "No" leaves every row.
        QVERIFY(!c.DeleteAll());
        QCOMPARE(script.questions,
                 QStringList{QStringLiteral("You choose to delete all rows. Are you sure?")});
        QCOMPARE(countRows(*db, "ORDERS"), 5);
        // Cancel in the progress window after two rows puts them back, and
        // the grid stands on the row it stood on.
        QVERIFY(c.query()->locate(QStringLiteral("ORDER_NO"), 12));
        script.answers.push_back(DesktopUi::Answer::Yes);
        // progressStep returns false at the third step, after two rows have gone.
        script.cancelAfter = 2;
        // Cancelling rolls back: five rows in the table and in the result, the grid back on 12, no
        // open transaction and controls enabled again.
        QVERIFY(!c.DeleteAll());
        QCOMPARE(countRows(*db, "ORDERS"), 5);
        QCOMPARE(c.query()->recordCount(), 5);
        QCOMPARE(c.query()->fieldByName(u"ORDER_NO")->asInteger(), 12);
        QVERIFY(!db->inTransaction());
        QVERIFY(!c.query()->controlsDisabled());
        QVERIFY(script.errors.isEmpty());
        // No cancel from now on, and a clean caption list.
        script.cancelAfter = -1;
        script.progressCaptions.clear();
        script.answers.push_back(DesktopUi::Answer::Yes);
        // Deletes every row behind one progress window captioned "Deleting...", which is closed
        // again, in a transaction that is finished afterwards.
        QVERIFY(c.DeleteAll());
        QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(u'\n')));
        QCOMPARE(script.progressCaptions, QStringList{QStringLiteral("Deleting...")});
        QCOMPARE(script.openProgress, 0);
        QVERIFY(!db->inTransaction());
        QCOMPARE(countRows(*db, "ORDERS"), 0);
    }

    void deleteAllOnParadoxFolder()
    {
        // A folder database of local table files, with the shop's folder naming.
        QTemporaryDir dir;
        std::unique_ptr<Database> db = folder(dir.path());
        test::makeShop(*db, test::ShopNames::folder(), true);
        Desk desk(db.get());
        auto &[launcher, c, script] = desk;
        // Table names in a folder carry their extension, so "CUSTOMER.DB" and "CUSTOMER.DBF" are
        // different tables.
        oneTable(*c.activeDoc(), "CUSTOMER.DB", {"CUST_NO", "NAME"});
        QVERIFY(c.RunActiveDocument());
        QVERIFY(c.button(DesktopButton::DeleteAll).enabled);
        script.answers.push_back(DesktopUi::Answer::Yes);
        // The delete's error text is shown when it fails.
        QVERIFY2(c.DeleteAll(), qPrintable(script.errors.join(u'\n')));
        QVERIFY(!db->inTransaction());
        QCOMPARE(tableRows(*db, "CUSTOMER.DB"), QStringList());
        // The other tables of the folder are untouched.
        QCOMPARE(tableRows(*db, "CUSTOMER.DBF").size(), 1);
    }

    // A row the server refuses to delete half-way: every row stays and the
    // server's message is shown.
    void deleteAllOnPostgresRollsBack()
    {
        // Needs a running server; without one the test is marked unmet and reports the reason.
        TestDatabase server(Backend::Postgres);
        DORVANE_REQUIRE(server.unavailable().isEmpty(), server.unavailable());
        std::unique_ptr<Database> db = connect(server);
        test::makeShop(*db, test::ShopNames::server(), false);
        Query ddl;
        ddl.setDatabase(db.get());
        // A trigger that raises on order 12 makes the delete fail part-way, after some rows may
        // already have gone.
        ddl.setSqlText(QStringLiteral(
            "CREATE FUNCTION keep_twelve() RETURNS trigger AS $$ BEGIN "
            "IF OLD.\"ORDER_NO\" = 12 THEN RAISE EXCEPTION 'order 12 must stay'; END IF; "
            "RETURN OLD; END $$ LANGUAGE plpgsql"));
        ddl.execSql();
        ddl.setSqlText(QStringLiteral("CREATE TRIGGER keep_twelve BEFORE DELETE ON \"ORDERS\" "
                                      "FOR EACH ROW EXECUTE FUNCTION keep_twelve()"));
        ddl.execSql();

        Desk desk(db.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO", "AMOUNT"});
        QVERIFY(c.RunActiveDocument());
        QVERIFY(c.button(DesktopButton::DeleteAll).enabled);
        script.answers.push_back(DesktopUi::Answer::Yes);
        // Refused: one error carrying the server's message, five rows left in the table and in the
        // result, no open transaction and no progress window left open.
        QVERIFY(!c.DeleteAll());
        QCOMPARE(script.errors.size(), 1);
        QVERIFY2(script.errors[0].contains(QStringLiteral("order 12 must stay")),
                 qPrintable(script.errors[0]));
        QVERIFY(!db->inTransaction());
        QCOMPARE(countRows(*db, "\"ORDERS\""), 5);
        QCOMPARE(c.query()->recordCount(), 5);
        QCOMPARE(script.openProgress, 0);

        // Once the server lets them go, every row goes.
        ddl.setSqlText(QStringLiteral("DROP TRIGGER keep_twelve ON \"ORDERS\""));
        ddl.execSql();
        script.answers.push_back(DesktopUi::Answer::Yes);
        QVERIFY2(c.DeleteAll(), qPrintable(script.errors.join(u'\n')));
        QCOMPARE(countRows(*db, "\"ORDERS\""), 0);
    }

    // ReadOnly locks more than the grid.
    void readOnlyDisablesChanges()
    {
        // Builds the desktop by hand, like Desk, but with read-only set on the launcher.
        std::unique_ptr<Database> db;
        auto shop = freshShop(db);
        TTolmarDesktop launcher;
        launcher.setDatabase(db.get());
        launcher.setReadOnly(true);
        DesktopController c(launcher);
        DesktopScript script;
        c.setUi(&script);
        launcher.setWindows(script.windows());
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO", "NOTES"});
        c.activeDoc()->Columns(0)->Style.AsCheckBox = true;
        QVERIFY(c.RunActiveDocument());
        // The result itself could be modified; Delete all is off only because of read-only.
        QVERIFY(c.query()->canModify());
        QVERIFY(!c.button(DesktopButton::DeleteAll).enabled);
        QVERIFY(c.gridSettings().readOnly);
        for (const DesktopGridColumn &column : c.gridColumns(80))
            QVERIFY(column.readOnly);
        // Yes is queued, yet Delete all refuses before asking anything.
        script.answers.push_back(DesktopUi::Answer::Yes);
        QVERIFY(!c.DeleteAll());
        QVERIFY(script.questions.isEmpty());
        // A click on a check-box column is refused and does not start an edit.
        QVERIFY(!c.CheckBoxClick(c.query()->fieldByName(u"ORDER_NO")));
        bool edited = false;
        // The editor is never called, the query stays browsing and every row remains.
        script.edit = [&](Field &) { return edited = true; };
        QVERIFY(!c.SpecialEdit(c.query()->fieldByName(u"NOTES")));
        QVERIFY(!edited);
        QCOMPARE(c.query()->state(), DataSetState::Browse);
        QCOMPARE(countRows(*db, "ORDERS"), 5);
    }

    // A special edit whose post fails shows the error and cancels the row.
    void specialEditPostFailureIsShown()
    {
        // A shop of its own, because the edit writes a row.
        std::unique_ptr<Database> db;
        auto shop = freshShop(db);
        Query ddl;
        ddl.setDatabase(db.get());
        // The trigger aborts any update of NOTES, so the post after the edit fails.
        ddl.setSqlText(QStringLiteral("CREATE TRIGGER no_notes BEFORE UPDATE OF NOTES ON ORDERS "
                                      "BEGIN SELECT RAISE(ABORT, 'notes are locked'); END"));
        ddl.execSql();
        Desk desk(db.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO", "NOTES"});
        QVERIFY(c.RunActiveDocument());
        // The editor puts the row into edit and sets the text; posting it is left to the
        // controller.
        script.edit = [](Field &field) {
            field.dataSet()->edit();
            field.setAsString(QStringLiteral("new text"));
            return true;
        };
        // The failed post gives one error with the trigger's message, and the row is cancelled
        // back to browsing.
        QVERIFY(!c.SpecialEdit(c.query()->fieldByName(u"NOTES")));
        QCOMPARE(script.errors.size(), 1);
        QVERIFY2(script.errors[0].contains(QStringLiteral("notes are locked")),
                 qPrintable(script.errors[0]));
        QCOMPARE(c.query()->state(), DataSetState::Browse);
        // Without the trigger the edit is posted.
        ddl.setSqlText(QStringLiteral("DROP TRIGGER no_notes"));
        ddl.execSql();
        // The same editor, once the trigger is dropped: the text is posted and can be read back by
        // a separate query.
        QVERIFY(c.SpecialEdit(c.query()->fieldByName(u"NOTES")));
        Query check;
        check.setDatabase(db.get());
        check.setSqlText(QStringLiteral("SELECT COUNT(*) FROM ORDERS WHERE NOTES = 'new text'"));
        check.open();
        QCOMPARE(check.field(0)->asInteger(), 1);
    }

    // A check-box column: a click puts the row into edit, then switches
    // between the style's two texts.
    void checkBoxClick()
    {
        // Posts no rows but edits them, so it uses its own shop.
        std::unique_ptr<Database> db;
        auto shop = freshShop(db);
        Desk desk(db.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "CUSTOMER", {"CUST_NO", "CITY"});
        TColStyle &style = c.activeDoc()->Columns(1)->Style;
        style.AsCheckBox = true;
        style.FalseValue = QStringLiteral("Brno");
        style.TrueValue = QStringLiteral("Praha");
        QVERIFY(c.RunActiveDocument());
        const std::vector<DesktopGridColumn> columns = c.gridColumns(80);
        // The grid column is drawn as a check box, checked when it shows the true text.
        QVERIFY(columns[1].checkBox);
        QCOMPARE(columns[1].checkedText, QStringLiteral("Praha"));
        Field *city = c.query()->fieldByName(u"CITY");
        // Every click below is on customer 1's row.
        QVERIFY(c.query()->locate("CUST_NO", 1));
        // The first click puts the row into edit and leaves the false text; each further click
        // flips the text, and the row stays in edit.
        QVERIFY(c.CheckBoxClick(city));
        QCOMPARE(c.query()->state(), DataSetState::Edit);
        QCOMPARE(city->asString(), QStringLiteral("Brno"));
        QVERIFY(c.CheckBoxClick(city));
        QCOMPARE(city->asString(), QStringLiteral("Praha"));
        QVERIFY(c.CheckBoxClick(city));
        QCOMPARE(city->asString(), QStringLiteral("Brno"));
    }

    // Find on a grouped document: a GROUP BY field's condition goes to
    // WHERE, an aggregate's to HAVING, names quoted as the database needs.
    void findOnGroupedDocument()
    {
        // Tests find on a grouped document.
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        TTolmarDoc &doc = *c.activeDoc();
        doc.AddTable("CUSTOMER");
        doc.AddTable("ORDERS")->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
        // The grouping codes make the name a group-by field and the amount an aggregate, which the
        // find rows call AGGR_AMOUNT.
        placeColumn(doc, "CUSTOMER", "LAST NAME")->SetGrouping(1);
        placeColumn(doc, "ORDERS", "AMOUNT")->SetGrouping(6);
        QVERIFY(c.RunActiveDocument());
        // The grouped statement gives three rows.
        QCOMPARE(c.query()->recordCount(), 3);
        // The statement as opened, kept line by line to build the expected one.
        const QStringList opened = doc.OpenedSQL.split(u'\n');

        int calls = 0;
        // The first call must ask for the rows to be rebuilt and offer two, starting with
        // LAST_NAME; later calls must not rebuild.
        script.find = [&](const std::vector<DesktopFindRow> &rows, bool rebuild) {
            ++calls;
            if (calls == 1) {
                // QVERIFY returns from the function it is in, so it is wrapped in a lambda
                // returning void, leaving this bool function free to return.
                [&] {
                    QVERIFY(rebuild);
                    QCOMPARE(rows.size(), size_t(2));
                    QCOMPARE(rows[0].fieldName, QStringLiteral("LAST_NAME"));
                }();
            } else {
                [&] { QVERIFY(!rebuild); }();
            }
            // As the dialog gives them: a text value in capitals when it
            // ignores case.
            c.addFindCondition(false, QStringLiteral("'NOVAK'"), QStringLiteral("<>"),
                               QStringLiteral("LAST_NAME"), false);
            c.addFindCondition(false, QStringLiteral("100"), QStringLiteral(">"),
                               QStringLiteral("AGGR_AMOUNT"), false);
            return true;
        };
        // Find applies both conditions and reopens the result.
        QVERIFY(c.Find());
        QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(u'\n')));
        // The alias is mapped back to the quoted source column inside UPPER for WHERE, and the
        // aggregate name to SUM(ORDERS.AMOUNT) for HAVING.
        QCOMPARE(c.whereAddition(), QStringLiteral("UPPER(CUSTOMER.\"LAST NAME\") <> 'NOVAK'"));
        QCOMPARE(c.havingAddition(), QStringLiteral("SUM(ORDERS.AMOUNT) > 100"));
        // The WHERE line gets " And (...)" appended, and the empty fifth line becomes HAVING.
        QStringList expected = opened;
        expected[2] = opened[2] + QStringLiteral(" And (UPPER(CUSTOMER.\"LAST NAME\") <> 'NOVAK')");
        expected[4] = QStringLiteral("HAVING SUM(ORDERS.AMOUNT) > 100");
        QCOMPARE(c.query()->sql(), expected);
        // Smith 230; Dvorak 40 is left out by HAVING, Novak by WHERE.
        QCOMPARE(test::shopRows(*c.query()), QStringList{QStringLiteral("Smith|230")});

        // A condition the server rejects: the document's statement opens
        // again and the server's message is shown.
        script.find = [&](const std::vector<DesktopFindRow> &, bool) {
            // A raw condition naming a column that does not exist; the server rejects the
            // statement.
            c.addFindCondition(true, QStringLiteral("NO_SUCH_COLUMN > 1"), QString(), QString(),
                               false);
            return true;
        };
        // The failed find shows the server's message and reopens the document's own statement on
        // the same database, back at three rows.
        QVERIFY(!c.Find());
        QCOMPARE(script.errors.size(), 1);
        QVERIFY2(script.errors[0].contains(QStringLiteral("NO_SUCH_COLUMN")),
                 qPrintable(script.errors[0]));
        QVERIFY(c.queryOpen());
        QCOMPARE(c.query()->sqlText(), doc.OpenedSQL);
        QCOMPARE(c.query()->database(), m_database.get());
        QCOMPARE(c.query()->recordCount(), 3);
    }

    // Find is off for a document with union levels.
    void findDisabledWithUnion()
    {
        // Tests that a union level turns find off.
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        TTolmarDoc &doc = *c.activeDoc();
        oneTable(doc, "CUSTOMER", {"NAME"});
        doc.AddTable("CITIES");
        // The CITIES column gets union level 1, so the statement has union levels.
        placeColumn(doc, "CITIES", "CITY")->SetUnionLevel(1);
        // The union runs, and its errors are shown when it does not.
        QVERIFY2(c.RunActiveDocument(), qPrintable(script.errors.join(u'\n')));
        // Even with an open result, Find is off for a union.
        QVERIFY(!c.button(DesktopButton::Find).enabled);
    }

    // Memo search keeps the rows whose memo holds the text, told apart by
    // their identity: rows equal in every other field are not taken along.
    void memoSearch()
    {
        // A file of its own with an identity column that the document does not show.
        TestDatabase file(Backend::Sqlite);
        std::unique_ptr<Database> db = connect(file);
        // The document shows KIND and TEXT only: three rows alike in KIND.
        test::makeShopTable(
            *db, "NOTES",
            {FieldDef("ID", FieldType::Integer, 0, true), FieldDef("KIND", FieldType::Integer),
             FieldDef("TEXT", FieldType::Memo)},
            "ID", {{1, 1, "a Needle here"}, {2, 1, "hay"}, {3, 1, "needle again"}, {4, 2, "hay"}});
        Desk desk(db.get());
        auto &[launcher, c, script] = desk;
        // Only KIND and TEXT are shown, so rows 1 to 3 look alike apart from their memo.
        oneTable(*c.activeDoc(), "NOTES", {"KIND", "TEXT"});
        c.activeDoc()->Columns(1)->Caption = QStringLiteral("Memo");
        QVERIFY(c.RunActiveDocument());
        QVERIFY(c.button(DesktopButton::MemoSearch).enabled);
        // The text to look for and the memo column's label.
        script.memoAnswer = MemoSearchRequest{QStringLiteral("NEEDLE"), QStringLiteral("Memo")};
        QVERIFY(c.MemoSearch());
        // The dialog is offered the memo column's caption.
        QCOMPARE(script.memoLabels, QStringList{QStringLiteral("Memo")});
        QCOMPARE(script.progressCaptions, QStringList{QStringLiteral("Searching...")});
        // Case is ignored: rows 1 and 3 match, and row 2, equal to them in KIND, is not taken
        // along.
        QCOMPARE(c.memoMatchCount(), 2);
        QCOMPARE(test::shopRows(*c.query()), (QStringList{QStringLiteral("1|a Needle here"),
                                                          QStringLiteral("1|needle again")}));
        // A new run repeats the search.
        QVERIFY(c.RunActiveDocument());
        QCOMPARE(c.query()->recordCount(), 2);

        // Found nowhere: every row stays.
        script.memoAnswer = MemoSearchRequest{QStringLiteral("straw"), QStringLiteral("Memo")};
        QVERIFY(c.MemoSearch());
        QCOMPARE(c.memoMatchCount(), 0);
        QCOMPARE(c.query()->recordCount(), 4);
        // An empty text switches the search off.
        script.memoAnswer = MemoSearchRequest{QString(), QStringLiteral("Memo")};
        QVERIFY(c.MemoSearch());
        QCOMPARE(c.query()->recordCount(), 4);
    }

    void exportTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Paradox") << "orders.db";
        QTest::newRow("dBASE") << "orders.dbf";
    }
    // Export writes the result's rows into a new table of the format the
    // extension names; the folder holds nothing else afterwards.
    void exportTable()
    {
        // One row of exportTable_data.
        QFETCH(QString, name);
        QTemporaryDir out;
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO", "AMOUNT", "DATE", "NOTES"});
        QVERIFY(c.RunActiveDocument());
        // The rows as the desktop shows them, taken before the export.
        const QStringList expected = test::shopRows(*c.query());
        // The export dialog returns this path.
        script.exportPath = out.filePath(name);
        QVERIFY2(c.Export(), qPrintable(script.errors.join(u'\n')));
        // The dialog settings are the same for both formats, with DB as the default suffix.
        QCOMPARE(script.exportDialog.title, QStringLiteral("Export of data"));
        QCOMPARE(script.exportDialog.defaultSuffix, QStringLiteral("DB"));
        QCOMPARE(script.openProgress, 0);
        // Read back through the folder driver, so both formats are checked the same way.
        std::unique_ptr<Database> written = folder(out.path());
        QCOMPARE(tableRows(*written, name), expected);
        // Only files with the export's base name may remain in the folder.
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        for (const QString &file : files)
            QVERIFY2(file.startsWith(QStringLiteral("orders."), Qt::CaseInsensitive),
                     qPrintable(file));
        // The .dbf file is also read by the independent dbfread reader.
        if (name.endsWith(QLatin1String(".dbf"))) {
            DORVANE_REQUIRE(hasDbfread(), QStringLiteral("python3-dbfread is not installed"));
            QCOMPARE(dbfreadRows(out.filePath(name)), expected);
        }

        // Replacing asks first; "No" keeps the table.
        const QByteArray before = [&] {
            QFile f(out.filePath(name));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // The filter leaves orders 13 and 14 of 10 to 14.
        c.query()->setFilterText(QStringLiteral("ORDER_NO > 12"));
        c.query()->setFiltered(true);
        // The replace question is declined, because the queue is empty; the export returns false
        // and the file is left byte for byte.
        QVERIFY(!c.Export());
        QCOMPARE(script.questions.size(), 1);
        QFile same(out.filePath(name));
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), before);
        same.close();
        // Yes replaces the table, which now holds the two filtered rows.
        script.answers.push_back(DesktopUi::Answer::Yes);
        QVERIFY2(c.Export(), qPrintable(script.errors.join(u'\n')));
        written = folder(out.path());
        QCOMPARE(tableRows(*written, name).size(), 2);
    }

    // Names too long for dBASE are cut and made unique, and the changes
    // are told.
    void exportListsChangedNames()
    {
        // Tests that long field names are shortened for .dbf files.
        QTemporaryDir out;
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "CUSTOMER", {"CUST_NO", "LAST NAME"});
        // A second LAST NAME column gives two fields whose names collide once shortened.
        placeColumn(*c.activeDoc(), "CUSTOMER", "LAST NAME");
        QVERIFY(c.RunActiveDocument());
        // Exports straight to the path, with no dialog.
        QVERIFY2(c.exportTo(out.filePath("names.dbf")), qPrintable(script.errors.join(u'\n')));
        // One message lists the renamed fields.
        QCOMPARE(script.informations.size(), 1);
        std::unique_ptr<Database> written = folder(out.path());
        const FieldDefs defs = written->connection()->tableFieldDefs("names.dbf");
        // Three fields, the two copies told apart, and each name at most 10 characters.
        QCOMPARE(defs.size(), 3);
        QVERIFY(defs[1].name != defs[2].name);
        for (const FieldDef &def : defs)
            QVERIFY2(def.name.size() <= 10, qPrintable(def.name));
    }

    // Paths that cannot be written, each with the file name the error should contain.
    void failedExportLeavesNoFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("named");
        QTest::newRow("no such folder") << "missing/out.dbf"
                                        << "out.dbf";
        QTest::newRow("folder is a file") << "plain.txt/out.db"
                                          << "out.db";
        QTest::newRow("other format") << "out.csv"
                                      << "out.csv";
    }
    // Tests that a failed export leaves no file behind.
    void failedExportLeavesNoFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, named);
        QTemporaryDir out;
        // An ordinary file that one row then uses as if it were a folder.
        QFile plain(out.filePath("plain.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        Desk desk(m_database.get());
        auto &[launcher, c, script] = desk;
        oneTable(*c.activeDoc(), "ORDERS", {"ORDER_NO"});
        QVERIFY(c.RunActiveDocument());
        // Each path fails with one error naming the file.
        QVERIFY(!c.exportTo(out.filePath(path)));
        QCOMPARE(script.errors.size(), 1);
        QVERIFY2(script.errors[0].contains(named), qPrintable(script.errors[0]));
        // Directories are listed too, so neither a partial file nor a created folder is left; only
        // plain.txt remains.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("plain.txt")});
    }

    // dorvane-cli run --export writes the same table as the desktop.
    void cliExportMatchesDesktop()
    {
        // The command line program sits in bin beside the test's directory.
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(program), qPrintable(program));
        TTolmarDesktop launcher;
        launcher.setDatabase(m_database.get());
        QTemporaryDir out;
        // A workspace file of one ORDERS document, used by both the command line and the desktop.
        const QString workspace = out.filePath("orders.tws");
        {
            TTolmarDocs docs(&launcher.context());
            TTolmarDoc *doc = docs.NewDoc();
            oneTable(*doc, "ORDERS", {"ORDER_NO", "CUST_NO", "AMOUNT", "DATE", "NOTES"});
            docs.SetActive(doc);
            QFile f(workspace);
            QVERIFY(f.open(QIODevice::WriteOnly));
            docs.SaveToStream(f, QString());
        }
        QFile wf(workspace);
        QVERIFY(wf.open(QIODevice::ReadOnly));
        // The same bytes loaded by the desktop in each pass.
        const QByteArray blob = wf.readAll();
        // Each format is written in a folder of its own, so the two never mix.
        for (const QString &suffix : {QStringLiteral("dbf"), QStringLiteral("db")}) {
            QDir(out.path()).mkdir(suffix);
            const QString cliFile = out.filePath(suffix + "/cli." + suffix);
            // Runs the workspace against the shop file and exports its active document.
            const test::CliRun r =
                test::runProgram(program, {QStringLiteral("run"), workspace, m_shop->filePath(),
                                           QStringLiteral("--export"), cliFile});
            QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
            // The command line reports the number of rows it wrote.
            QVERIFY2(r.out.contains(QStringLiteral("5 rows")), qPrintable(r.out));

            // A fresh controller on the same launcher for each pass, with its own script's
            // windows.
            DesktopController c(launcher);
            DesktopScript script;
            c.setUi(&script);
            launcher.setWindows(script.windows());
            // Loads the same workspace, to run and export it the way a user would.
            c.loadWorkspace(blob);
            QVERIFY(c.RunActiveDocument());
            const QString deskFile = out.filePath(suffix + "/desk." + suffix);
            QVERIFY2(c.exportTo(deskFile), qPrintable(script.errors.join(u'\n')));
            std::unique_ptr<Database> written = folder(out.filePath(suffix));
            // Both tables must read back alike, with five rows.
            QCOMPARE(tableRows(*written, "cli." + suffix), tableRows(*written, "desk." + suffix));
            QCOMPARE(tableRows(*written, "cli." + suffix).size(), 5);
            // For .dbf the two files must also be identical byte for byte.
            if (suffix == QLatin1String("dbf")) {
                QFile a(cliFile), b(deskFile);
                QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
                QCOMPARE(a.readAll(), b.readAll());
            }

            // Onto a table that is there (in any letter case): refused
            // without --replace, as copy does, and replaced with it.
            const QStringList files = QDir(out.filePath(suffix)).entryList(QDir::Files);
            // The same export aimed at an upper-case name, which matches the existing file only
            // when letter case is ignored.
            const QStringList runArgs{QStringLiteral("run"), workspace, m_shop->filePath(),
                                      QStringLiteral("--export"),
                                      out.filePath(suffix + "/CLI." + suffix.toUpper())};
            const test::CliRun refused = test::runProgram(program, runArgs);
            // Refused with exit code 1 and a message naming the existing table; the folder keeps
            // the same files.
            QCOMPARE(refused.code, 1);
            QVERIFY2(refused.err.contains(QStringLiteral("table cli.%1 exists already; give "
                                                         "--replace to replace it")
                                              .arg(suffix)),
                     qPrintable(refused.err));
            QCOMPARE(QDir(out.filePath(suffix)).entryList(QDir::Files), files);
            // With --replace it succeeds, keeps the same file list without adding an upper-case
            // copy, and the table still holds five rows.
            const test::CliRun replaced =
                test::runProgram(program, runArgs + QStringList{QStringLiteral("--replace")});
            QVERIFY2(replaced.code == 0, qPrintable(replaced.err));
            QCOMPARE(QDir(out.filePath(suffix)).entryList(QDir::Files), files);
            written = folder(out.filePath(suffix));
            QCOMPARE(tableRows(*written, "cli." + suffix).size(), 5);
        }
    }
};

// Creates the application and runs each private slot as a test, initTestCase first, feeding each
// _data slot's rows to its test.
QTEST_MAIN(TestDesktopController)
#include "tst_desktopcontroller.moc"
