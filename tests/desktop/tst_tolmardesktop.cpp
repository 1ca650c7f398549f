// The launcher of the query desktop: the context the designer window gets,
// the statement the host reads back when the window closes, and what
// happens when that statement cannot be built.
#include "common/errors.h"
#include "desktop/tolmardesktop.h"
#include "dialogs/dialogtesting.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"
#include "querydoc/shopfixture.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "sqldriver/sqltestdatabase.h"

#include <QtTest>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;

namespace {

// A visible data column on a placed table's field, as the designer adds it.
TTolmarColumn *placeColumn(TTolmarDoc &doc, const QString &table, const QString &field)
{
    TTolmarColumn *column = doc.AddColumn();
    column->SetSourceField(table, field);
    column->Visible = true;
    return column;
}

} // namespace

// The launcher's designer window, the other windows as they were.
void setDesigner(TTolmarDesktop &launcher,
                 std::function<void(TTolmarDocs &docs, TTolmarDesktop &launcher)> window)
{
    QueryWindows windows = launcher.windows();
    windows.designer = std::move(window);
    launcher.setWindows(windows);
}

class TestTolmarDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_shop;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_database;

private slots:
    void initTestCase()
    {
        m_shop = std::make_unique<TestDatabase>(Backend::Sqlite);
        QVERIFY2(m_shop->unavailable().isEmpty(), qPrintable(m_shop->unavailable()));
        m_session = std::make_unique<Session>(AliasCatalog());
        registerBuiltinDrivers(m_session->drivers());
        m_database = std::make_unique<Database>(m_session.get());
        m_database->setDriverName(m_shop->driverName());
        m_database->setParams(m_shop->params().params);
        m_database->setLoginPrompt(false);
        QVERIFY(m_database->connect());
        test::makeShop(*m_database, test::ShopNames::server(), false);
    }

    // The designer window gets a workspace of one empty, active document on
    // the launcher's context; what the user builds there comes back as SQL.
    void statementOfTheActiveDocument()
    {
        TTolmarDesktop launcher;
        launcher.setDatabase(m_database.get());
        launcher.setTableNames({"CUSTOMER", "ORDERS;TRUE"});
        launcher.setStartQuotationMark(QStringLiteral("["));
        launcher.setEndQuotationMark(QStringLiteral("]"));
        QStringList built;
        bool shown = false;
        setDesigner(launcher, [&](TTolmarDocs &docs, TTolmarDesktop &from) {
            shown = true;
            QCOMPARE(&from, &launcher);
            QCOMPARE(docs.Context, &launcher.context());
            QCOMPARE(docs.Count(), 1);
            TTolmarDoc &doc = *docs.ActiveDoc();
            QCOMPARE(doc.ColumnCount(), 0);
            QCOMPARE(docs.Context->Database, m_database.get());
            // Only the tables the host offers.
            QCOMPARE(doc.TableList(), (QStringList{"CUSTOMER", "ORDERS"}));

            doc.AddTable("CUSTOMER");
            TTolmarTable *orders = doc.AddTable("ORDERS");
            orders->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
            placeColumn(doc, "CUSTOMER", "LAST NAME");
            placeColumn(doc, "ORDERS", "AMOUNT");
            built = doc.BuildSQL();
        });
        QVERIFY(launcher.canOpen());
        QVERIFY(launcher.OpenDesktop());
        QVERIFY(shown);
        QCOMPARE(launcher.SQL(), built);
        QVERIFY(!launcher.unionFlag());
        // The host's quotation marks reach the statement, and it runs.
        QVERIFY2(launcher.SQL().join(u' ').contains(QStringLiteral("[LAST NAME]")),
                 qPrintable(launcher.SQL().join(u'\n')));
        Query run;
        run.setDatabase(m_database.get());
        run.setSql(launcher.SQL());
        run.open();
        QCOMPARE(run.recordCount(), 5);
    }

    // Closing on a document without columns leaves no statement, and
    // nothing is said.
    void emptyDocumentGivesNoStatement()
    {
        TTolmarDesktop launcher;
        launcher.setDatabase(m_database.get());
        setDesigner(launcher, [](TTolmarDocs &docs, TTolmarDesktop &) {
            docs.ActiveDoc()->AddTable("CUSTOMER");
        });
        QVERIFY(launcher.OpenDesktop());
        QVERIFY(launcher.SQL().isEmpty());
    }

    // A statement that cannot be built: its reason is shown, SQL is empty
    // (also when an earlier opening left one) and the launcher says so.
    void unbuildableStatementIsShown()
    {
        TTolmarDesktop launcher;
        launcher.setDatabase(m_database.get());
        setDesigner(launcher, [](TTolmarDocs &docs, TTolmarDesktop &) {
            docs.ActiveDoc()->AddTable("CUSTOMER");
            placeColumn(*docs.ActiveDoc(), "CUSTOMER", "NAME");
        });
        QVERIFY(launcher.OpenDesktop());
        QVERIFY(!launcher.SQL().isEmpty());

        QString refusal;
        setDesigner(launcher, [&](TTolmarDocs &docs, TTolmarDesktop &) {
            TTolmarDoc &doc = *docs.ActiveDoc();
            doc.AddTable("CUSTOMER");
            placeColumn(doc, "CUSTOMER", "NAME")->Visible = false;
            try {
                doc.BuildSQL();
            } catch (const Error &e) {
                refusal = e.message();
            }
        });
        QString shown;
        dialogtesting::takeError(&shown);
        QVERIFY(!launcher.OpenDesktop());
        QVERIFY(!refusal.isEmpty());
        QCOMPARE(shown, refusal);
        QVERIFY(launcher.SQL().isEmpty());
    }

    // The designer window's own error ends the opening; the statement is
    // taken all the same.
    void designerErrorKeepsStatement()
    {
        TTolmarDesktop launcher;
        launcher.setDatabase(m_database.get());
        QStringList built;
        setDesigner(launcher, [&](TTolmarDocs &docs, TTolmarDesktop &) {
            TTolmarDoc &doc = *docs.ActiveDoc();
            doc.AddTable("ORDERS");
            placeColumn(doc, "ORDERS", "ORDER_NO");
            built = doc.BuildSQL();
            throw Error(QStringLiteral("The workspace could not be saved"));
        });
        QVERIFY_THROWS_EXCEPTION(Error, launcher.OpenDesktop());
        QCOMPARE(launcher.SQL(), built);
    }

    void refusedWithoutDatabaseOrDesigner()
    {
        TTolmarDesktop launcher;
        bool shown = false;
        setDesigner(launcher, [&](TTolmarDocs &, TTolmarDesktop &) { shown = true; });
        try {
            launcher.OpenDesktop();
            QFAIL("opened without a database");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Database must be defined"));
        }
        // A database that goes is forgotten by the launcher and its context.
        {
            Database gone(m_session.get());
            launcher.setDatabase(&gone);
            QCOMPARE(launcher.context().Database, &gone);
        }
        QCOMPARE(launcher.database(), nullptr);
        QCOMPARE(launcher.context().Database, nullptr);
        QVERIFY_THROWS_EXCEPTION(Error, launcher.OpenDesktop());
        QVERIFY(!shown);

        setDesigner(launcher, nullptr);
        QVERIFY(!launcher.canOpen());
        launcher.setDatabase(m_database.get());
        QVERIFY_THROWS_EXCEPTION(Error, launcher.OpenDesktop());
    }
};

QTEST_MAIN(TestTolmarDesktop)
#include "tst_tolmardesktop.moc"
