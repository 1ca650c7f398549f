// The desktop's Open and Save through the document store the program
// registers, on a real SQLite store and the real store windows: offered
// only with a store, a workspace saved and opened again, and a stored
// document that is no workspace refused with the workspace kept.
#include "commander/desktopstore.h"
#include "desktop/desktopcontroller.h"
#include "desktop/desktopscript.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "querydoc/documentstore.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/ui/iodialog.h"
#include "sqldriver/sqltestdatabase.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;
using dorvane::test::DesktopScript;

// The desktop's Open and Save through the document store's windows.
QueryWindows storeWindows()
{
    QueryWindows windows;
    windows.storeOpen = openFromDocumentStore;
    windows.storeSave = saveToDocumentStore;
    return windows;
}

class TestDesktopStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<sqltest::TestDatabase> m_file;
    Session m_session;
    std::unique_ptr<Database> m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The user's settings (a users table among them) stay out of it.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        m_file = std::make_unique<sqltest::TestDatabase>(sqltest::Backend::Sqlite);
        QVERIFY2(m_file->unavailable().isEmpty(), qPrintable(m_file->unavailable()));
        registerBuiltinDrivers(m_session.drivers());
        m_db = std::make_unique<Database>(&m_session);
        m_db->setLoginPrompt(false);
        m_db->setDriverName(m_file->driverName());
        m_db->setParams(m_file->params().params);
        m_db->connect();
        DocumentStore::createTable(*m_db, QStringLiteral("TOLMARDEF"));
    }

    void cleanup() { TIODialog::defaultRunWindow() = nullptr; }

    // Open and Save are offered once the launcher names the store's alias
    // and table, not before.
    void offeredOnlyWithStore()
    {
        TTolmarDesktop launcher;
        launcher.setWindows(storeWindows());
        launcher.setDatabase(m_db.get());
        DesktopController c(launcher);
        QVERIFY(!c.button(DesktopButton::Open).enabled);
        QVERIFY(!c.button(DesktopButton::Save).enabled);
        launcher.setDocumentAlias(m_file->filePath());
        QVERIFY(!c.button(DesktopButton::Save).enabled);
        launcher.setDocumentTable(QStringLiteral("TOLMARDEF"));
        QVERIFY(c.button(DesktopButton::Open).enabled);
        QVERIFY(c.button(DesktopButton::Save).enabled);
    }

    // A workspace saved through the save window opens again through the
    // open window; a stored document that is no workspace is refused with
    // the store's text and the work on screen stays.
    void saveOpenAndFailedOpen()
    {
        TTolmarDesktop launcher;
        launcher.setWindows(storeWindows());
        launcher.setDatabase(m_db.get());
        launcher.setDocumentAlias(m_file->filePath());
        launcher.setDocumentTable(QStringLiteral("TOLMARDEF"));
        DesktopController c(launcher);
        DesktopScript script;
        c.setUi(&script);
        c.activeDoc()->Props.Caption = QStringLiteral("Orders");
        c.docs().NewDoc()->Props.Caption = QStringLiteral("Cities");
        c.activeDoc()->Saved = false;

        int wanted = -1;
        TIODialog::defaultRunWindow() = [&](TIOForm &form) {
            if (auto *save = dynamic_cast<TIOSaveForm *>(&form)) {
                save->shortDescription()->setText(QStringLiteral("Desk work"));
                form.button(QStringLiteral("SaveNewBtn"))->click();
            } else {
                [&] { QVERIFY(form.selectDocument(wanted)); }();
                form.button(QStringLiteral("OpenBtn"))->click();
            }
            return form.result();
        };
        QVERIFY(c.Save());
        QVERIFY(c.docs().AllSaved());
        const int stored = c.docs().DocID();
        QVERIFY(stored > 0);
        QCOMPARE(c.lastStoredName, QStringLiteral("Desk work"));
        QCOMPARE(c.caption(), QStringLiteral("Tolmar Desktop - Desk work [Orders]"));

        // A template kept in the same table is no workspace.
        DocumentStoreOptions options;
        options.taskGroup = kTaskGroupTolmar;
        DocumentStore store(*m_db, QStringLiteral("TOLMARDEF"), options);
        const int bad = store.saveNew("[Layout]\nName=x\n", QStringLiteral("template"), QString());
        c.docs().Clear();
        c.docs().SetActive(c.docs().NewDoc());
        TTolmarDoc *current = c.activeDoc();
        current->Props.Caption = QStringLiteral("Current");
        current->Saved = true;
        wanted = bad;
        QVERIFY(!c.Open());
        QCOMPARE(script.errors, QStringList{QString::fromLatin1(storetext::kUnknownFormat)});
        QCOMPARE(c.docs().Count(), 1);
        QCOMPARE(c.activeDoc(), current);
        QCOMPARE(current->Props.Caption, QStringLiteral("Current"));

        wanted = stored;
        QVERIFY(c.Open());
        QCOMPARE(script.errors.size(), 1);
        QCOMPARE(c.docs().Count(), 2);
        QCOMPARE(c.activeDoc()->Props.Caption, QStringLiteral("Orders"));
        QCOMPARE(c.docs().Items(1)->Props.Caption, QStringLiteral("Cities"));
        QCOMPARE(c.docs().DocID(), stored);
        QCOMPARE(c.lastStoredName, QStringLiteral("Desk work"));
    }
};

QTEST_MAIN(TestDesktopStore)
#include "tst_desktopstore.moc"
