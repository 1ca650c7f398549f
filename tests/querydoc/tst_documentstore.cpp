// The document store on real databases: who sees, opens, replaces and
// deletes which document, new DocIDs, saving and opening the same bytes on
// every kind of database, changes that fail or are killed halfway, two
// processes saving at once, and loading a stored workspace.
#include "dbaccess/userstore.h"
#include "engine/connection.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/documentstore.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/requirement.h"
#include "transfer/ascii/asciitemplates.h"

#include <QBuffer>
#include <QDir>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvane;
using sqltest::Backend;
using sqltest::TestDatabase;

namespace {

// Picks the backend a StoreDb sets up: Paradox and DBase are tables in a temporary folder reached
// through the STANDARD driver, the other three come from a sqltest TestDatabase.
enum class Kind { Sqlite, Postgres, Firebird, Paradox, DBase };

// Users of the tests' users table: two owners, two administrators, two
// plain users.
enum : int { kBoss = 1, kAda = 2, kUwe = 3, kOla = 4, kOona = 5, kAbe = 6 };

// One database of a kind with its session; a folder for Paradox and dBASE.
struct StoreDb
{
    // Kept so a test can see which backend it runs on; the constructor uses only its parameter.
    Kind kind;
    // Made for every kind, but only Paradox and dBASE put their tables in it; it is removed when
    // the StoreDb is destroyed.
    QTemporaryDir dir;
    // Declared before db so it is built first and destroyed last; db is constructed with a pointer
    // to it and uses its registered drivers.
    Session session;
    // Null for the folder kinds, which is why only SQLite tests call SQLTEST_REQUIRE(*s.server).
    std::unique_ptr<TestDatabase> server;
    std::unique_ptr<Database> db;
    // Empty when the backend could be set up; otherwise it holds the reason, db stays unconnected,
    // and tests skip through DORVANE_REQUIRE or SQLTEST_REQUIRE.
    QString unavailable;
    // Store table name; the folder kinds carry the extension that selects the file format (.DB for
    // Paradox, .DBF for dBASE).
    QString table;

    // Connects at once, except when a server backend reports itself unavailable, in which case it
    // returns early and leaves db unconnected.
    explicit StoreDb(Kind k) : kind(k)
    {
        // Drivers must be registered in this session before the Database is created on it and
        // connects.
        registerBuiltinDrivers(session.drivers());
        db = std::make_unique<Database>(&session);
        // Turned off here and in another() so both connections are set up the same way and connect
        // from their parameters alone.
        db->setLoginPrompt(false);
        db->setDatabaseName(QStringLiteral("STORE"));
        table = k == Kind::Paradox ? QStringLiteral("TOLMARDEF.DB")
                : k == Kind::DBase ? QStringLiteral("TOLMARDEF.DBF")
                                   : QStringLiteral("TOLMARDEF");
        if (k == Kind::Paradox || k == Kind::DBase) {
            db->setDriverName(QStringLiteral("STANDARD"));
            // The PATH parameter points the folder driver at the temporary directory, so each
            // StoreDb starts with an empty folder.
            db->setParams({QStringLiteral("PATH=") + dir.path()});
        } else {
            server = std::make_unique<TestDatabase>(k == Kind::Sqlite     ? Backend::Sqlite
                                                    : k == Kind::Postgres ? Backend::Postgres
                                                                          : Backend::Firebird);
            // Checked before any driver name or parameter is taken from the server, since an
            // unavailable server has none to give.
            unavailable = server->unavailable();
            if (!unavailable.isEmpty())
                return;
            db->setDriverName(server->driverName());
            db->setParams(server->params().params);
        }
        // Both branches end here; the early return above is the only way to skip connecting.
        db->connect();
    }

    // A second connection to the same database, for another process.
    std::unique_ptr<Database> another(Session &s) const
    {
        // Builds a fresh connection on the caller's Session with the same driver and parameters.
        // The forked children use it so that each process connects on its own.
        auto other = std::make_unique<Database>(&s);
        other->setLoginPrompt(false);
        other->setDriverName(db->driverName());
        other->setParams(db->params());
        other->connect();
        return other;
    }
};

// Creates USERS and fills it with the six users; sessionOf names the same table, so loadUsers
// finds them. Priorities are 0 for Boss and Oona, 1 for Ada and Abe, and 2 for Uwe and Ola,
// matching the ranks the viewers use in rights_data.
void makeUsersTable(Database &db)
{
    UserStore::createTable(db, QStringLiteral("USERS"));
    Table t;
    t.setDatabase(&db);
    t.setTableName(QStringLiteral("USERS"));
    t.open();
    // ID, Name, Pass, Priority, AccessRights, TransferAR, TaskGroup, PassHash
    const QList<QVariantList> rows = {
        {kBoss, "Boss", "x", 0, -1, -1, 15, QVariant()},
        {kAda, "Ada", "x", 1, 0, 0, 15, QVariant()},
        {kUwe, "Uwe", "x", 2, 0, 0, 15, QVariant()},
        {kOla, "Ola", "x", 2, 0, 0, 15, QVariant()},
        {kOona, "Oona", "x", 0, -1, -1, 15, QVariant()},
        {kAbe, "Abe", "x", 1, 0, 0, 15, QVariant()},
    };
    // Each row's values follow the column order given in the comment above.
    for (const QVariantList &r : rows)
        t.appendRecord(r);
}

// Builds a session for the tolmar task group. Only a positive id counts as logged in, so an id of
// -1 gives the "nobody logged in" session.
UserSession sessionOf(Database &db, int id, int priority)
{
    UserSession s;
    s.usersDatabase = db.databaseName();
    s.usersTable = QStringLiteral("USERS");
    s.loggedIn = id > 0;
    s.userId = id;
    s.priority = priority;
    s.taskGroup = kTaskGroupTolmar;
    return s;
}

// Options for a workspace store in the tolmar task group. With share on, a plain user may open and
// replace another user's records, as the rights table shows: "0000" becomes "1100".
DocumentStoreOptions tolmarOptions(bool share = false)
{
    DocumentStoreOptions o;
    o.taskGroup = kTaskGroupTolmar;
    o.usersShareData = share;
    return o;
}

// A record written as another user would have saved it.
int saveAs(Database &db, const QString &table, int userId, const QString &title,
           const QByteArray &bytes = "blob", int parent = -1)
{
    // Uses a store of its own with default options, so the caller's store and its options play no
    // part in writing the record.
    DocumentStore store(db, table, tolmarOptions());
    // With -1 no user is set, so the record is saved without an owner and its UserID stays -1
    // (rights() expects exactly that for the owner -1).
    if (userId != -1) {
        store.setUser(sessionOf(db, userId, kPriorityOwner));
        // The store is given only this one user, at owner priority, instead of loading USERS; the
        // save then passes even for an id that USERS does not know, or when there is no users
        // table.
        store.setUsers({{userId, QStringLiteral("any"), kPriorityOwner}});
    }
    // Returns the DocID the store chose; -1 as parent files the record at the top.
    return store.saveNew(bytes, title, QString(), parent);
}

// Keeps the store's order, because tests compare whole ordered lists of DocIDs.
QList<int> idsOf(const QList<StoredDocument> &docs)
{
    QList<int> out;
    for (const StoredDocument &d : docs)
        out << d.docId;
    return out;
}

// Byte i is (i*131 + seed) & 0xff. With seed 3 the blob starts 3, 134, 9 (262+3=265, &0xff = 9),
// so blobs of the same size but different seeds differ, and a partly written blob fails a
// whole-blob comparison.
QByteArray bigBlob(int size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed) & 0xff);
    return b;
}

// Returns the message of an Error thrown by f, or an empty string when f returns normally.
// Exceptions of other types pass through. A QCOMPARE that fails inside f only returns from the
// lambda, but the failure is still recorded.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// A workspace of one document with one table, as the designer makes it.
struct Workspace
{
    // Declared before docs because docs is constructed with a pointer to it.
    TTransferClass context;
    TTolmarDocs docs{&context};
    explicit Workspace(Database *db)
    {
        // The context works on the test's own database connection.
        context.Database = db;
        context.KeepDatabase = true;
    }
    // Serialises the documents into memory; tests store these bytes as a workspace blob or feed
    // them back to loadStoredWorkspace.
    QByteArray stream()
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        docs.SaveToStream(b, QString());
        return b.data();
    }
};

} // namespace

// QTest::addColumn<Kind> and QFETCH(Kind, …) need Kind registered as a metatype.
Q_DECLARE_METATYPE(Kind)

class TestDocumentStore : public QObject
{
    Q_OBJECT

private slots:
    // viewer × record owner × UsersShareData → listed, openable, replaceable,
    // deletable, on one SQLite store.
    void rights_data()
    {
        // -1 with userSystem true is the "nobody logged in" viewer; -1 with userSystem false is a
        // store that is never given a user.
        QTest::addColumn<int>("viewerId");
        QTest::addColumn<int>("viewerPriority");
        QTest::addColumn<bool>("userSystem");
        QTest::addColumn<int>("recordOwner");
        QTest::addColumn<bool>("share");
        // Four digits, 1 for yes, in the order listed, openable, replaceable, deletable.
        QTest::addColumn<QString>("expected"); // listed openable replaceable deletable

        struct Viewer
        {
            const char *name;
            int id;
            int priority;
            bool userSystem;
        };
        // The last two viewers differ only in userSystem. rights() calls setUser and loadUsers
        // only when userSystem is true.
        const Viewer viewers[] = {{"owner", kBoss, 0, true},
                                  {"administrator", kAda, 1, true},
                                  {"user", kUwe, 2, true},
                                  {"nobody logged in", -1, 2, true},
                                  {"no user system", -1, 2, false}};
        // Record owners: self, user, administrator, owner, unknown, -1.
        // clang-format off
        const char *const expected[5][2][6] = {
            // self    user    admin   owner   unknown -1
            {{"1111", "1011", "1111", "1111", "1110", "1110"},  // owner
             {"1111", "1111", "1111", "1111", "1110", "1110"}},
            {{"1111", "1011", "1111", "1100", "1110", "1110"},  // administrator
             {"1111", "1111", "1111", "1100", "1110", "1110"}},
            {{"1111", "0000", "1100", "1100", "1100", "1100"},  // user
             {"1111", "1100", "1100", "1100", "1100", "1100"}},
            {{"0000", "0000", "0000", "0000", "0000", "0000"},  // nobody logged in
             {"0000", "0000", "0000", "0000", "0000", "0000"}},
            {{"1111", "1111", "1111", "1111", "1111", "1111"},  // no user system
             {"1111", "1111", "1111", "1111", "1111", "1111"}},
        };
        // clang-format on
        const char *ownerNames[] = {"self", "user", "administrator", "owner", "unknown", "-1"};
        // Each of 5 viewers × 2 share settings × 6 owners gives one row: 60 rows.
        for (int v = 0; v < 5; ++v) {
            const Viewer &viewer = viewers[v];
            const int self = viewer.id;
            // Each column takes a user of the named rank other than the viewer. For viewer Uwe the
            // "user" column is Ola; Ola would get Uwe. 99 is an id USERS does not have. For the -1
            // viewers, "self" is -1 and so equals the last column.
            const int owners[] = {self,
                                  viewer.id == kOla ? kUwe : kOla,
                                  viewer.id == kAbe ? kAda : kAbe,
                                  viewer.id == kOona ? kBoss : kOona,
                                  99,
                                  -1};
            for (int share = 0; share < 2; ++share) {
                for (int o = 0; o < 6; ++o) {
                    // Row names combine viewer, owner column and share, e.g. "user,
                    // administrator's, share 0".
                    QTest::addRow("%s, %s's, share %d", viewer.name, ownerNames[o], share)
                        << viewer.id << viewer.priority << viewer.userSystem << owners[o]
                        << bool(share) << QString::fromLatin1(expected[v][share][o]);
                }
            }
        }
    }
    void rights()
    {
        QFETCH(int, viewerId);
        QFETCH(int, viewerPriority);
        QFETCH(bool, userSystem);
        QFETCH(int, recordOwner);
        QFETCH(bool, share);
        QFETCH(QString, expected);

        // All rows share the database set up once in initTestCase. No row may change a document,
        // which the final checks confirm, so rows do not affect each other.
        StoreDb &s = *m_rights;
        // A new store per row, so each row's share option and user start fresh.
        DocumentStore store(*s.db, s.table, tolmarOptions(share));
        // Without this branch the store has no user system at all, which the last viewer tests.
        if (userSystem) {
            store.setUser(sessionOf(*s.db, viewerId, viewerPriority));
            store.loadUsers(s.session);
        }
        // QHash::value gives 0 for an owner without a saved document, which the QVERIFY catches.
        const int docId = m_rightsDocs.value(recordOwner);
        QVERIFY(docId > 0);
        const std::optional<StoredDocument> doc = store.document(docId);
        QVERIFY(doc);
        const DocumentRights r = store.rightsOf(*doc);
        // Joins the four rights into a string in the column order, e.g. listed and openable only
        // gives "1100".
        const QString got = QString::number(int(r.listed)) + QString::number(int(r.openable)) +
                            QString::number(int(r.replaceable)) + QString::number(int(r.deletable));
        QCOMPARE(got, expected);

        // The listing, Open and the refusals of the changes agree.
        QCOMPARE(idsOf(store.documents(StoreWindow::Open)).contains(docId), r.listed);
        QCOMPARE(idsOf(store.documents(StoreWindow::Save)).contains(docId), r.replaceable);
        // An allowed open must also return the stored bytes; the error is empty exactly when the
        // record is openable.
        const QString openError = errorOf([&] { QCOMPARE(store.open(docId), QByteArray("blob")); });
        QCOMPARE(openError.isEmpty(), r.openable);
        // canMove to the top must agree with deletable; it is not compared for the logged-out
        // viewer, whose move is checked below to raise kLogIn.
        if (!userSystem || viewerId > 0)
            QCOMPARE(store.canMove(docId, -1), r.deletable);
        // A refused delete or replace must throw; an allowed one is not tried, so the shared
        // record stays.
        if (!r.deletable)
            QVERIFY(!errorOf([&] { store.remove(docId); }).isEmpty());
        if (!r.replaceable)
            QVERIFY(!errorOf([&] { store.replace(docId, "new", "x", "y"); }).isEmpty());
        // A logged-out viewer gets the log-in message from every action, save and move included,
        // rather than a rights message.
        if (userSystem && viewerId < 0) {
            QCOMPARE(openError, QString::fromLatin1(storetext::kLogIn));
            QCOMPARE(errorOf([&] { store.saveNew("x", "x", "x"); }),
                     QString::fromLatin1(storetext::kLogIn));
            QCOMPARE(errorOf([&] { store.remove(docId); }), QString::fromLatin1(storetext::kLogIn));
            QCOMPARE(errorOf([&] { store.move(docId, -1); }),
                     QString::fromLatin1(storetext::kLogIn));
        }
        // Nothing above changed the document.
        const std::optional<StoredDocument> after = store.document(docId);
        QVERIFY(after);
        QCOMPARE(after->parentId, -1);
        QCOMPARE(after->userId, recordOwner);
    }

    // A users table that cannot be read refuses like nobody logged in.
    void unreadableUsersTable()
    {
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        DocumentStore::createTable(*s.db, s.table);
        // A record with no owner, which even a plain user could list ("1100" in the rights table).
        saveAs(*s.db, s.table, -1, QStringLiteral("Free"));
        DocumentStore store(*s.db, s.table, tolmarOptions());
        UserSession me = sessionOf(*s.db, kBoss, kPriorityOwner);
        // Points the session at a table that does not exist, so loadUsers cannot read any users.
        me.usersTable = QStringLiteral("NO_SUCH_USERS");
        store.setUser(me);
        store.loadUsers(s.session);
        // Not even the ownerless record is listed: the store acts as if nobody were logged in.
        QVERIFY(store.documents(StoreWindow::Open).isEmpty());
        QCOMPARE(errorOf([&] { store.checkOpenAllowed(); }),
                 QString::fromLatin1(storetext::kLogIn));
        QCOMPARE(errorOf([&] { store.saveNew("x", "Title", QString()); }),
                 QString::fromLatin1(storetext::kLogIn));
    }

    // New DocIDs, Replace keeping the title, Delete all as administrator,
    // children moving up, dangling parents, and what a save refuses.
    void savingAndDeleting()
    {
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        // The users table supplies the owner names and priority texts checked below.
        makeUsersTable(*s.db);
        DocumentStore::createTable(*s.db, s.table);
        DocumentStore store(*s.db, s.table, tolmarOptions());
        store.setUser(sessionOf(*s.db, kAda, kPriorityAdministrator));
        store.loadUsers(s.session);

        // An empty table starts at DocID 1.
        QCOMPARE(store.nextDocId(), 1);
        QCOMPARE(store.saveNew("first", QStringLiteral("Sales"), QStringLiteral("by month")), 1);
        // An empty short description keeps the stored title, while the description and blob are
        // replaced.
        store.replace(1, "second", QString(), QStringLiteral("by week"));
        std::optional<StoredDocument> doc = store.document(1);
        QCOMPARE(doc->shortDescription, QStringLiteral("Sales"));
        QCOMPARE(doc->description, QStringLiteral("by week"));
        QCOMPARE(doc->userId, int(kAda));
        // Owner and priority text come from Ada's row in USERS.
        QCOMPARE(doc->owner, QStringLiteral("Ada"));
        QCOMPARE(doc->priorityStr, QStringLiteral("Administrator"));
        QCOMPARE(doc->application, ApplicationName(kTaskGroupTolmar));
        QCOMPARE(store.open(1), QByteArray("second"));

        // Search: either description, any letter case, "*" for anything,
        // other characters as they are.
        store.saveNew("q", QStringLiteral("Stock [old]?"), QStringLiteral("SALES of 2023"));
        QCOMPARE(idsOf(store.search(StoreWindow::Open, QStringLiteral("sales"))),
                 (QList<int>{1, 2}));
        // "*" stands for any text, so "by*wEEk" matches "by week" of document 1 only.
        QCOMPARE(idsOf(store.search(StoreWindow::Open, QStringLiteral("by*wEEk"))), QList<int>{1});
        // Brackets and "?" are taken literally here: "[old]?" matches only the title "Stock
        // [old]?".
        QCOMPARE(idsOf(store.search(StoreWindow::Open, QStringLiteral("[old]?"))), QList<int>{2});
        // "[o]" is not a character class: no text contains those three characters.
        QVERIFY(store.search(StoreWindow::Open, QStringLiteral("[o]")).isEmpty());
        // After this the highest DocID is 1 again, which the save of 80 characters relies on to
        // get 2.
        store.remove(2);

        // Refused input leaves the table as it was.
        QCOMPARE(errorOf([&] { store.saveNew("x", QStringLiteral("  "), QString()); }),
                 QString::fromLatin1(storetext::kNoShortDescription));
        // One character over the limit is refused, and the message names the limit of 80.
        QVERIFY(errorOf([&] {
                    store.saveNew("x", QString(81, u'a'), QString());
                }).contains(QLatin1String("80")));
        QVERIFY(errorOf([&] {
                    store.replace(1, "x", QString(), QString(256, u'b'));
                }).contains(QLatin1String("255")));
        // Exactly 80 and 255 characters are accepted. The DocID is 2 because it is one above the
        // highest present DocID, 1.
        QCOMPARE(store.saveNew("x", QString(80, u'a'), QString(255, u'b')), 2);
        QCOMPARE(store.document(2)->shortDescription, QString(80, u'a'));
        // The refused replace above left document 1's blob as it was.
        QCOMPARE(store.open(1), QByteArray("second"));

        // A child of a deleted document moves to its parent in the same
        // transaction; a new document never takes an orphan's old parent.
        const int parent = store.saveNew("p", QStringLiteral("Parent"), QString());
        const int child = store.saveNew("c", QStringLiteral("Child"), QString(), parent);
        const int grandchild = store.saveNew("g", QStringLiteral("Grandchild"), QString(), child);
        // Removing 4 re-parents 5 to 3.
        store.remove(child);
        QCOMPARE(store.document(grandchild)->parentId, parent);
        QVERIFY(!store.document(child));

        // A dangling ParentID (another writer's; a save refuses one)
        // raises the next DocID.
        const int orphan = saveAs(*s.db, s.table, kUwe, QStringLiteral("Orphan"), "o");
        {
            // Written through a plain Table rather than the store, so no check stops the ParentID
            // of 40, which belongs to no document.
            Table t;
            t.setDatabase(s.db.get());
            t.setTableName(s.table);
            t.open();
            QVERIFY(t.locate(QStringLiteral("DocID"), orphan));
            t.edit();
            t.fieldByName(u"ParentID")->setAsInteger(40);
            t.post();
        }
        // The next DocID is one above the highest DocID or ParentID: 40 + 1 = 41 rather than 6 + 1
        // = 7. A new document 40 would otherwise become the orphan's parent.
        QCOMPARE(store.nextDocId(), 41);

        // Delete all as an administrator: everything but the owner's.
        const int owners = saveAs(*s.db, s.table, kBoss, QStringLiteral("Owner's"));
        // Everything listed to Ada, including the owner's record.
        const QList<int> view = idsOf(store.documents(StoreWindow::Open));
        QVERIFY(view.contains(owners));
        QList<int> progress;
        // Deletes what Ada may, then reports kUndeleted because the owner's record remains. The
        // progress callback runs once per listed DocID, each time with the list size as the total.
        QCOMPARE(errorOf([&] {
                     store.removeAll(view, [&](int done, int total) {
                         QCOMPARE(total, view.size());
                         progress << done;
                     });
                 }),
                 QString::fromLatin1(storetext::kUndeleted));
        QCOMPARE(progress.size(), view.size());
        QCOMPARE(idsOf(store.documents(StoreWindow::Open)), QList<int>{owners});

        // Without GrantSave nothing is deleted, moved or saved.
        DocumentStoreOptions noSave = tolmarOptions();
        noSave.grantSave = false;
        store.setOptions(noSave);
        // Saved through saveAs's own store, whose options still allow saving.
        const int mine = saveAs(*s.db, s.table, kAda, QStringLiteral("Mine"));
        // Even Ada's own record may not be deleted.
        QVERIFY(!store.canDelete(*store.document(mine)));
        QCOMPARE(errorOf([&] { store.remove(mine); }),
                 QString::fromLatin1(storetext::kNoSaveRight));
        // removeAll reports the missing save right, not kUndeleted.
        QCOMPARE(errorOf([&] { store.removeAll({mine}); }),
                 QString::fromLatin1(storetext::kNoSaveRight));
        // A move needs the same right as a delete, so it is refused too; the record is still
        // there.
        QVERIFY(!store.canMove(mine, owners));
        QVERIFY(store.document(mine));
    }

    // Task groups: with UseTaskGroup another group's documents are neither
    // listed nor opened; without it every group is.
    void taskGroups()
    {
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        DocumentStore::createTable(*s.db, s.table);
        DocumentStoreOptions other;
        // No user is set on this store, so its record has no owner.
        other.taskGroup = 3;
        // DocID 1, in task group 3.
        const int template_ = DocumentStore(*s.db, s.table, other).saveNew("t", "Tpl", QString());
        const int query = saveAs(*s.db, s.table, -1, QStringLiteral("Query"));
        DocumentStore store(*s.db, s.table, tolmarOptions());
        // Only the tolmar group's record is listed.
        QCOMPARE(idsOf(store.documents(StoreWindow::Open)), QList<int>{query});
        // A record of another group is refused as an unknown format rather than by rights.
        QCOMPARE(errorOf([&] { store.open(template_); }),
                 QString::fromLatin1(storetext::kUnknownFormat));
        DocumentStoreOptions all = tolmarOptions();
        // With the task group ignored, both records are listed in DocID order and the other
        // group's one opens.
        all.useTaskGroup = false;
        store.setOptions(all);
        QCOMPARE(idsOf(store.documents(StoreWindow::Open)), (QList<int>{template_, query}));
        QCOMPARE(store.open(template_), QByteArray("t"));
    }

    // Templates (the commander's task group) and workspaces share the
    // table: a store of one kind lists, opens, replaces, deletes, moves and
    // files under none of the other, with UseTaskGroup on or off.
    void kindsApart()
    {
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        DocumentStore::createTable(*s.db, s.table);
        DocumentStoreOptions templates;
        templates.taskGroup = kTaskGroupCommander;
        // DocIDs: layout 1, query 2, other 3.
        const int layout =
            DocumentStore(*s.db, s.table, templates).saveNew("t", "Orders layout", QString());
        const int query = saveAs(*s.db, s.table, -1, QStringLiteral("Query"));
        DocumentStoreOptions otherGroup;
        otherGroup.taskGroup = 3;
        const int other =
            DocumentStore(*s.db, s.table, otherGroup).saveNew("o", "Other application", QString());
        for (const bool useTaskGroup : {true, false}) {
            DocumentStoreOptions wo = tolmarOptions();
            wo.useTaskGroup = useTaskGroup;
            DocumentStoreOptions to = templates;
            to.useTaskGroup = useTaskGroup;
            DocumentStore w(*s.db, s.table, wo);
            DocumentStore t(*s.db, s.table, to);
            // The kind follows from the task group: commander gives Template, tolmar gives
            // Workspace.
            QCOMPARE(w.kind(), DocumentKind::Workspace);
            QCOMPARE(t.kind(), DocumentKind::Template);
            // With the task group ignored, the workspace store also lists group 3's record, but
            // never the template.
            QCOMPARE(idsOf(w.documents(StoreWindow::Open)),
                     useTaskGroup ? QList<int>{query} : (QList<int>{query, other}));
            // The template store lists only the layout, whether or not the task group is used.
            QCOMPARE(idsOf(t.documents(StoreWindow::Save)), QList<int>{layout});
            // Each store is tried on a document of the other kind: open, replace, delete, move and
            // filing a new document under it are all refused.
            for (const auto &[store, foreign] : {std::pair{&w, layout}, std::pair{&t, query}}) {
                QCOMPARE(errorOf([&] { store->open(foreign); }),
                         QString::fromLatin1(storetext::kUnknownFormat));
                QVERIFY(!errorOf([&] { store->replace(foreign, "x", "x", "x"); }).isEmpty());
                QVERIFY(!errorOf([&] { store->remove(foreign); }).isEmpty());
                QVERIFY(!store->canMove(foreign, -1));
                QVERIFY(
                    !errorOf([&] { store->saveNew("x", "Under", QString(), foreign); }).isEmpty());
            }
            // A workspace cannot be moved under a template either.
            QVERIFY(!w.canMove(query, layout));
        }
        // Delete all never takes a document of the other kind.
        DocumentStore w(*s.db, s.table, tolmarOptions());
        DocumentStore t(*s.db, s.table, templates);
        // The template store deletes the layout only and reports kUndeleted because the workspace
        // record remains; the workspace store then does the same the other way round.
        QCOMPARE(errorOf([&] {
                     t.removeAll({layout, query});
                 }),
                 QString::fromLatin1(storetext::kUndeleted));
        QVERIFY(!t.document(layout));
        QCOMPARE(w.open(query), QByteArray("blob"));
        const int again = t.saveNew("t", "Again", QString());
        QCOMPARE(errorOf([&] {
                     w.removeAll({again, query});
                 }),
                 QString::fromLatin1(storetext::kUndeleted));
        QVERIFY(!w.document(query));
        QCOMPARE(t.open(again), QByteArray("t"));
        // The same mapping of task group to kind as the stores' kind() above.
        QCOMPARE(documentKindOf(kTaskGroupCommander), DocumentKind::Template);
        QCOMPARE(documentKindOf(kTaskGroupTolmar), DocumentKind::Workspace);
    }

    // A new document goes under a document the save window lists, or at
    // the top: never under another user's document it hides, one of
    // another kind, or one that does not exist.  Nothing is written when
    // refused.
    void parentOfNewDocument_data()
    {
        QTest::addColumn<int>("viewer");
        QTest::addColumn<int>("priority");
        // "none" means DocID 99, which no record has; the other values name whose record the
        // parent is.
        QTest::addColumn<QString>("parentOwner"); // "self", "Ola", "Boss", "none"
        QTest::addColumn<bool>("allowed");
        QTest::newRow("user under his own") << int(kUwe) << 2 << "self" << true;
        QTest::newRow("user under another user's") << int(kUwe) << 2 << "Ola" << false;
        QTest::newRow("user under an owner's") << int(kUwe) << 2 << "Boss" << false;
        QTest::newRow("user under a missing DocID") << int(kUwe) << 2 << "none" << false;
        QTest::newRow("administrator under a user's") << int(kAda) << 1 << "Ola" << true;
        // An administrator may not file under an owner's record, although an owner's record is
        // listed to him.
        QTest::newRow("administrator under an owner's") << int(kAda) << 1 << "Boss" << false;
        QTest::newRow("owner under anybody's") << int(kBoss) << 0 << "Ola" << true;
        // Every refusal, hidden or missing, gives the same message naming the DocID.
        QTest::newRow("owner under a missing DocID") << int(kBoss) << 0 << "none" << false;
    }
    void parentOfNewDocument()
    {
        QFETCH(int, viewer);
        QFETCH(int, priority);
        QFETCH(QString, parentOwner);
        QFETCH(bool, allowed);
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        makeUsersTable(*s.db);
        DocumentStore::createTable(*s.db, s.table);
        // For "none" this falls through to Boss, but no parent record is saved.
        const int owner = parentOwner == u"self"  ? viewer
                          : parentOwner == u"Ola" ? int(kOla)
                                                  : int(kBoss);
        // 99 for "none"; otherwise DocID 1, the first save into the empty table.
        const int parent =
            parentOwner == u"none" ? 99 : saveAs(*s.db, s.table, owner, QStringLiteral("Parent"));
        DocumentStore store(*s.db, s.table, tolmarOptions());
        store.setUser(sessionOf(*s.db, viewer, priority));
        store.loadUsers(s.session);
        // Counted to show that a refused save writes no record.
        const int before = int(store.documents(StoreWindow::Open).size());
        const QString error = errorOf([&] { store.saveNew("n", "New", QString(), parent); });
        if (allowed) {
            QCOMPARE(error, QString());
            // The new record is last in the Save list, filed under the parent.
            QCOMPARE(store.documents(StoreWindow::Save).last().parentId, parent);
        } else {
            QCOMPARE(error, QStringLiteral("There is no document %1 to save under.").arg(parent));
            QCOMPARE(int(store.documents(StoreWindow::Open).size()), before);
            // A refused save takes no DocID: 1 for the empty table, or 2, the parent's DocID plus
            // one.
            QCOMPARE(store.nextDocId(), parentOwner == u"none" ? 1 : parent + 1);
        }
    }

    // Stores of earlier versions keep templates in the workspaces' task
    // group: they are sorted out by their blob, each blob read once, and
    // nothing else of their records changes.
    void templatesOfEarlierVersions()
    {
        // A Paradox folder, so no server is needed.
        StoreDb s(Kind::Paradox);
        makeUsersTable(*s.db);
        DocumentStore::createTable(*s.db, s.table);
        Workspace work(s.db.get());
        work.docs.NewDoc()->Props.Caption = QStringLiteral("Sales");
        TGlobalAsciiPty layout;
        layout.HeaderSpan = 2;
        // Layout bytes that AsciiTemplates::isLayout recognises.
        const QByteArray layoutBytes = AsciiTemplates::toBytes(layout);
        // As an earlier version filed them: all in task group 15.
        const int workspace = saveAs(*s.db, s.table, kUwe, QStringLiteral("Sales"), work.stream());
        // DocID 2, an ownerless layout filed under the workspace.
        const int old =
            saveAs(*s.db, s.table, -1, QStringLiteral("Orders"), layoutBytes, workspace);
        // DocID 3, only the first 9 bytes of a layout, which stays among the workspaces.
        const int damaged =
            saveAs(*s.db, s.table, kUwe, QStringLiteral("Cut"), layoutBytes.left(9));
        // Snapshot taken before sorting, to show later that only the task group changes.
        const StoredDocument oldBefore = *DocumentStore(*s.db, s.table).document(old);

        // The settings of a home of its own keep what was looked at.
        QTemporaryDir home;
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        // The store keeps in settings what it has already checked; a temporary config home starts
        // those settings empty and leaves the user's own settings alone.
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        const auto restore = qScopeGuard([config] { qputenv("XDG_CONFIG_HOME", config); });
        int read = 0;
        // Counts the blobs the store hands to the recognizer.
        DocumentStore::setTemplateRecognizer([&read](const QByteArray &bytes) {
            ++read;
            return AsciiTemplates::isLayout(bytes);
        });
        // Declared after restore, so at scope exit the recognizer is removed before the
        // environment is put back.
        const auto forget = qScopeGuard([] { DocumentStore::setTemplateRecognizer(nullptr); });
        DocumentStore store(*s.db, s.table, tolmarOptions());
        // Nobody logged in to the user system: nothing is read or changed.
        store.setUser(sessionOf(*s.db, -1, kPriorityUser));
        QCOMPARE(store.sortOutTemplates(), 0);
        QCOMPARE(read, 0);
        store.setUser(sessionOf(*s.db, kUwe, kPriorityUser));
        store.loadUsers(s.session);
        // One record recognised (old); each of the three blobs is read once.
        QCOMPARE(store.sortOutTemplates(), 1);
        QCOMPARE(read, 3);
        const StoredDocument oldAfter = *store.document(old);
        // Only the task group moves to the commander's; parent, owner, date and title stay.
        QCOMPARE(oldAfter.taskGroup, kTaskGroupCommander);
        QCOMPARE(oldAfter.parentId, oldBefore.parentId);
        QCOMPARE(oldAfter.userId, -1);
        QCOMPARE(oldAfter.cdate, oldBefore.cdate);
        QCOMPARE(oldAfter.shortDescription, QStringLiteral("Orders"));
        QCOMPARE(store.document(workspace)->taskGroup, kTaskGroupTolmar);
        QCOMPARE(store.document(damaged)->taskGroup, kTaskGroupTolmar);
        // The templates are no longer listed to workspace stores.
        QCOMPARE(idsOf(store.documents(StoreWindow::Open)), (QList<int>{workspace, damaged}));
        DocumentStoreOptions templates;
        templates.taskGroup = kTaskGroupCommander;
        DocumentStore t(*s.db, s.table, templates);
        // The template store opens the moved record with its bytes unchanged.
        QCOMPARE(t.open(old), layoutBytes);

        // Done once: only what an earlier version files later is read.
        QCOMPARE(store.sortOutTemplates(), 0);
        QCOMPARE(read, 3);
        const int later = saveAs(*s.db, s.table, -1, QStringLiteral("Later"), layoutBytes);
        // Only the later record is read: the count goes from 3 to 4.
        QCOMPARE(store.sortOutTemplates(), 1);
        QCOMPARE(read, 4);
        QCOMPARE(store.document(later)->taskGroup, kTaskGroupCommander);
    }

    // Tree moves: only documents the user may delete, never under one's
    // own descendant, only onto documents shown.
    void moves()
    {
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        makeUsersTable(*s.db);
        DocumentStore::createTable(*s.db, s.table);
        // DocIDs: top 1 and below 2 are Uwe's (below under top), Ola's is 3, Boss's is 4.
        const int top = saveAs(*s.db, s.table, kUwe, QStringLiteral("Top"));
        const int below = saveAs(*s.db, s.table, kUwe, QStringLiteral("Below"), "b", top);
        const int others = saveAs(*s.db, s.table, kOla, QStringLiteral("Ola's"));
        const int boss = saveAs(*s.db, s.table, kBoss, QStringLiteral("Boss's"));
        DocumentStore store(*s.db, s.table, tolmarOptions());
        store.setUser(sessionOf(*s.db, kUwe, kPriorityUser));
        store.loadUsers(s.session);
        // A document may not go under its own descendant or under itself.
        QVERIFY(!store.canMove(top, below));
        QVERIFY(!store.canMove(top, top));
        // Ola's record is not listed to Uwe, so it is no target.
        QVERIFY(!store.canMove(below, others)); // not shown to Uwe
        // Boss's record is listed to Uwe but not deletable by him, so he may not move it.
        QVERIFY(!store.canMove(boss, top));     // not Uwe's to move
        // A target only needs to be listed; Boss's record is.
        QVERIFY(store.canMove(below, boss));
        store.move(below, boss);
        QCOMPARE(store.document(below)->parentId, boss);
        // Moving a record one may not delete throws the delete-right message.
        QCOMPARE(errorOf([&] { store.move(boss, -1); }),
                 QString::fromLatin1(storetext::kNoDeleteRight));
        store.move(below, -1);
        QCOMPARE(store.document(below)->parentId, -1);
    }

    // A data set a window shows: only the listed rows, with the calculated
    // fields; deleting through it is refused.
    void attachedView()
    {
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        makeUsersTable(*s.db);
        DocumentStore::createTable(*s.db, s.table);
        saveAs(*s.db, s.table, kUwe, QStringLiteral("Uwe's"));
        saveAs(*s.db, s.table, kOla, QStringLiteral("Ola's"));
        saveAs(*s.db, s.table, kBoss, QStringLiteral("Boss's"));
        DocumentStore store(*s.db, s.table, tolmarOptions());
        store.setUser(sessionOf(*s.db, kUwe, kPriorityUser));
        store.loadUsers(s.session);
        Table view;
        view.setDatabase(s.db.get());
        view.setTableName(s.table);
        // Attached before open, so the data set shows only the Open window's rows and gains the
        // calculated Owner and PriorityStr fields.
        store.attachView(view, StoreWindow::Open);
        view.open();
        QStringList rows;
        // ShortDescription is trimmed; Owner and PriorityStr are compared as the view returns
        // them.
        for (view.first(); !view.eof(); view.next())
            rows << view.fieldByName(u"ShortDescription")->asString().trimmed() + u'|' +
                        view.fieldByName(u"Owner")->asString() + u'|' +
                        view.fieldByName(u"PriorityStr")->asString();
        // Ola's record is absent because Uwe may not see it.
        QCOMPARE(rows, (QStringList{"Uwe's|Uwe|User ", "Boss's|Boss|Owner"}));
        QCOMPARE(view.recordCount(), 2);
        // Uwe's record, the first listed.
        const StoredDocument first = store.documents(StoreWindow::Open).first();
        QCOMPARE(store.ownerText(first), QStringLiteral("Uwe"));
        QVERIFY(!store.dateText(first).isEmpty());
        // Without a user system the labels stay empty.
        DocumentStore free(*s.db, s.table, tolmarOptions());
        QCOMPARE(free.ownerText(first), QString());
        QCOMPARE(free.dateText(first), QString());
        StoredDocument longTitle = first;
        longTitle.shortDescription = QString(120, u't');
        // Tree labels are cut to 100 characters: 120 → 100.
        QCOMPARE(DocumentStore::treeText(longTitle), QString(100, u't'));
        view.first();
        // Deleting through the view throws and leaves both rows.
        QVERIFY_THROWS_EXCEPTION(Error, view.deleteRecord());
        QCOMPARE(view.recordCount(), 2);
    }

    // Save new and then Open give the same bytes on every kind of database,
    // an existing dBASE table included.
    void sameBytes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("sqlite") << Kind::Sqlite;
        QTest::newRow("postgres") << Kind::Postgres;
        QTest::newRow("firebird") << Kind::Firebird;
        QTest::newRow("paradox") << Kind::Paradox;
        QTest::newRow("dbase") << Kind::DBase;
    }
    void sameBytes()
    {
        QFETCH(Kind, kind);
        StoreDb s(kind);
        DORVANE_REQUIRE(s.unavailable.isEmpty(), s.unavailable);
        // The table is built here instead of by createTable, to test a table the store did not
        // make.
        if (kind == Kind::DBase) {
            // A dBASE table made elsewhere: no key, a shorter title field,
            // and a record already.
            Table t;
            t.setDatabase(s.db.get());
            t.setTableName(s.table);
            FieldDefs defs;
            for (const FieldDef &f : DocumentStore::tableFields())
                defs << s.db->connection()->storableFieldDef(s.table, f);
            // Marks the first field as not required.
            defs[0].required = false;
            // The third field becomes 40 characters long, the shorter title field this case needs.
            defs[2].size = 40;
            t.setFieldDefs(defs);
            t.createTable();
            t.open();
            // Values follow tableFields' order; the first, 7, is a DocID already present, which
            // the open of 7 below confirms.
            t.appendRecord({7, -1, "Old", "", 15, QByteArray("old bytes"), QDateTime(), -1});
        } else {
            DocumentStore::createTable(*s.db, s.table);
        }
        DocumentStore store(*s.db, s.table, tolmarOptions());
        // The fields must be accepted whether the store made the table or not.
        store.checkFields();
        QByteArray bytes = bigBlob(300000, 3);
        // A zero byte and a 0x1A byte inside the blob must survive the round trip.
        bytes[5] = '\0';
        bytes[6] = '\x1a';
        const QString title = QStringLiteral("Umsätze 2024");
        const int id = store.saveNew(bytes, title, QStringLiteral("Zürich"));
        // dBASE gets 8, one above the existing 7; the new tables start at 1.
        QCOMPARE(id, kind == Kind::DBase ? 8 : 1);
        QCOMPARE(store.open(id), bytes);
        QCOMPARE(store.document(id)->shortDescription, title);
        QCOMPARE(store.document(id)->description, QStringLiteral("Zürich"));
        const QByteArray other = bigBlob(1000, 9);
        // Empty title and description keep the stored ones, while the blob shrinks from 300000 to
        // 1000 bytes.
        store.replace(id, other, QString(), QString());
        QCOMPARE(store.open(id), other);
        QCOMPARE(store.document(id)->shortDescription, title);
        if (kind == Kind::DBase) {
            QCOMPARE(store.open(7), QByteArray("old bytes"));
            // Its short description keeps 40 characters: a longer one is
            // refused with that limit rather than cut.
            const QString error =
                errorOf([&] { store.replace(id, "x", QString(41, u'd'), QString()); });
            QVERIFY2(error.contains(QLatin1String("40")), qPrintable(error));
            QCOMPARE(store.open(id), other);
        }
    }

    // A table named without an extension in a folder is made as Paradox
    // (dBASE would keep 254 characters of a description); a dBASE name is
    // refused before any file is made.  The files are private from their
    // making: 0600, or 0660 in a folder its group shares (set-group-ID),
    // the blob file saving writes to included; the umask is as it was.
    void tablesInFolders()
    {
        // With umask 022 a file created with the default mode would be 0644, so the modes checked
        // below must come from the store itself; the old umask is restored at scope exit.
        const mode_t previous = ::umask(022);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        for (const bool shared : {false, true}) {
            StoreDb s(Kind::Paradox);
            // 02770 sets the set-group-ID bit and lets the group in, which switches the expected
            // file mode to 0660.
            if (shared)
                QCOMPARE(::chmod(QFile::encodeName(s.dir.path()).constData(), 02770), 0);
            // A name without extension becomes a Paradox table, and its file name is returned.
            QCOMPARE(DocumentStore::createTable(*s.db, QStringLiteral("DOCS")),
                     QStringLiteral("DOCS.DB"));
            // Creating the same table twice is refused.
            QCOMPARE(errorOf([&] { DocumentStore::createTable(*s.db, QStringLiteral("DOCS")); }),
                     QStringLiteral("The table DOCS exists already."));
            // Snapshot before the dBASE attempt, to show that the refusal creates no file.
            const QStringList made = QDir(s.dir.path()).entryList(QDir::Files);
            const QString refused =
                errorOf([&] { DocumentStore::createTable(*s.db, QStringLiteral("OLD.DBF")); });
            QVERIFY2(refused.contains(QLatin1String("field Description")), qPrintable(refused));
            QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files), made);
            // A 5000-byte blob is written to the DOCS.MB blob file, so its mode is checked too.
            DocumentStore(*s.db, QStringLiteral("DOCS")).saveNew(bigBlob(5000, 1), "Big", "");
            // Returns the umask in effect and sets it again; 022 means the store left it
            // unchanged.
            QCOMPARE(::umask(022), mode_t(022));
            const QStringList files = QDir(s.dir.path()).entryList(QDir::Files);
            QVERIFY2(files.contains(QStringLiteral("DOCS.MB")), qPrintable(files.join(u' ')));
            for (const QString &file : files) {
                // Lock files hold no data.
                if (file.endsWith(QLatin1String(".lck")))
                    continue;
                struct stat st;
                QCOMPARE(::stat(QFile::encodeName(s.dir.filePath(file)).constData(), &st), 0);
                QVERIFY2(int(st.st_mode & 0777) == (shared ? 0660 : 0600), qPrintable(file));
            }
        }
    }

    // A table lacking fields is refused, naming them.
    void missingFields()
    {
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        // A table with only two of the store's fields.
        s.db->connection()->createTable(QStringLiteral("DOCS"),
                                        {FieldDef("DocID", FieldType::Integer),
                                         FieldDef("ShortDescription", FieldType::String, 80)},
                                        {});
        DocumentStore store(*s.db, QStringLiteral("DOCS"));
        const QString error = errorOf([&] { store.checkFields(); });
        // The missing fields are named in this order.
        QVERIFY2(error.contains(QLatin1String("ParentID, Description, TaskGroup, Container, "
                                              "CDate, UserID")),
                 qPrintable(error));
    }

    // A trigger of the server failing a Replace: the old record and blob
    // stay.
    void failingReplaceOnServer()
    {
        StoreDb s(Kind::Postgres);
        DORVANE_REQUIRE(s.unavailable.isEmpty(), s.unavailable);
        DocumentStore::createTable(*s.db, s.table);
        DocumentStore store(*s.db, s.table, tolmarOptions());
        const QByteArray old = bigBlob(50000, 1);
        const int id = store.saveNew(old, QStringLiteral("Kept"), QStringLiteral("old"));
        // Server-side function and trigger that fail every update of the store table.
        s.db->connection()->execute(
            QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE "
                           "EXCEPTION 'no change today'; END $$ LANGUAGE plpgsql"),
            {});
        s.db->connection()->execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"%1\" FOR EACH ROW "
                           "EXECUTE FUNCTION refuse()")
                .arg(s.table),
            {});
        // The new blob is larger than the old one.
        const QString error = errorOf(
            [&] { store.replace(id, bigBlob(60000, 2), QStringLiteral("New"), QString()); });
        // The server's own message reaches the caller.
        QVERIFY2(error.contains(QLatin1String("no change today")), qPrintable(error));
        // No transaction is left open after the failure.
        QVERIFY(!s.db->inTransaction());
        QCOMPARE(store.open(id), old);
        QCOMPARE(store.document(id)->shortDescription, QStringLiteral("Kept"));
        QCOMPARE(store.document(id)->description, QStringLiteral("old"));
    }

    // A Replace and a Save new whose process ends after writing and before
    // the commit: the folder's journal puts the old state back.
    void endedBeforeCommitInFolder()
    {
        StoreDb s(Kind::Paradox);
        DocumentStore::createTable(*s.db, s.table);
        const QByteArray old = bigBlob(200000, 1);
        const int id = DocumentStore(*s.db, s.table, tolmarOptions())
                           .saveNew(old, QStringLiteral("Old"), QString());
        // Closed before forking; each child, and the check afterwards, connects anew through
        // another().
        s.db->disconnect();
        // Step 0 replaces the document, step 1 saves a new one.
        for (int step = 0; step < 2; ++step) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                Session session;
                registerBuiltinDrivers(session.drivers());
                std::unique_ptr<Database> db = s.another(session);
                DocumentStore store(*db, s.table, tolmarOptions());
                // Exiting with 0 from this hook shows the writes were done and the commit never
                // ran; _exit skips every destructor and cleanup.
                store.beforeCommit = [] { _exit(0); };
                try {
                    if (step == 0)
                        store.replace(id, bigBlob(300000, 2), QStringLiteral("New"), QString());
                    else
                        store.saveNew("new", QStringLiteral("New"), QString());
                } catch (...) {
                }
                // Reached only when the call returned or threw without calling the hook, which the
                // parent counts as a failure.
                _exit(3);
            }
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            // Exit status 0 means the process ended at the hook.
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        Session session;
        registerBuiltinDrivers(session.drivers());
        std::unique_ptr<Database> db = s.another(session);
        DocumentStore store(*db, s.table, tolmarOptions());
        // Only the original record is left, with its old bytes and title.
        QCOMPARE(idsOf(store.documents(StoreWindow::Open)), QList<int>{id});
        QCOMPARE(store.open(id), old);
        QCOMPARE(store.document(id)->shortDescription, QStringLiteral("Old"));
    }

    // Twenty processes killed while replacing in a Paradox folder, each at
    // another point: the document is always the old or the new version
    // whole, its title going with its blob.
    void killedDuringReplace()
    {
        StoreDb s(Kind::Paradox);
        DocumentStore::createTable(*s.db, s.table);
        // Two versions of different sizes, so a half-written blob cannot equal either.
        const QByteArray versions[2] = {bigBlob(400000, 1), bigBlob(250000, 2)};
        const int id = DocumentStore(*s.db, s.table, tolmarOptions())
                           .saveNew(versions[0], QStringLiteral("v0"), QString());
        s.db->disconnect();
        // Each round uses a fresh child, pipe and connection.
        for (int round = 0; round < 20; ++round) {
            int pipeFd[2];
            QVERIFY(pipe(pipeFd) == 0);
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The child only writes to the pipe.
                close(pipeFd[0]);
                Session session;
                registerBuiltinDrivers(session.drivers());
                std::unique_ptr<Database> db = s.another(session);
                DocumentStore store(*db, s.table, tolmarOptions());
                // Replaces forever, alternating versions; an even round starts with version 0, an
                // odd one with version 1.
                for (int n = 0;; ++n) {
                    const int v = (n + round) % 2;
                    // One byte before each Replace: the parent kills the
                    // process during a later one each round.
                    if (write(pipeFd[1], "r", 1) != 1)
                        _exit(4);
                    store.replace(id, versions[v], QStringLiteral("v%1").arg(v), QString());
                }
            }
            close(pipeFd[1]);
            char c = 0;
            // Reads round % 4 + 2 bytes, e.g. 3 in round 5, so the kill falls during or after a
            // different replace in different rounds.
            for (int n = 0; n <= round % 4 + 1; ++n)
                QCOMPARE(read(pipeFd[0], &c, 1), ssize_t(1));
            // SIGKILL allows no cleanup in the child.
            kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            close(pipeFd[0]);

            // A fresh connection, as another process would open the folder.
            Session session;
            registerBuiltinDrivers(session.drivers());
            std::unique_ptr<Database> db = s.another(session);
            DocumentStore store(*db, s.table, tolmarOptions());
            const QList<StoredDocument> docs = store.documents(StoreWindow::Open);
            QCOMPARE(docs.size(), 1);
            const QByteArray bytes = store.open(id);
            // Which version the title names decides which blob must be stored with it.
            const int v = docs.first().shortDescription == QLatin1String("v1") ? 1 : 0;
            QCOMPARE(docs.first().shortDescription, QStringLiteral("v%1").arg(v));
            QVERIFY2(bytes == versions[v], qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // Two processes saving new documents at once get different DocIDs.
    void concurrentSaves_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("postgres") << Kind::Postgres;
        QTest::newRow("paradox") << Kind::Paradox;
    }
    void concurrentSaves()
    {
        QFETCH(Kind, kind);
        StoreDb s(kind);
        DORVANE_REQUIRE(s.unavailable.isEmpty(), s.unavailable);
        DocumentStore::createTable(*s.db, s.table);
        s.db->disconnect();
        // Each of the two children saves twelve documents.
        constexpr int kEach = 12;
        int startPipe[2];
        QVERIFY(pipe(startPipe) == 0);
        pid_t children[2];
        for (int p = 0; p < 2; ++p) {
            children[p] = fork();
            QVERIFY(children[p] >= 0);
            if (children[p] == 0) {
                // Each child closes its copy of the write end, so the pipe reaches end of file
                // only when the parent closes its own.
                close(startPipe[1]);
                Session session;
                registerBuiltinDrivers(session.drivers());
                std::unique_ptr<Database> db = s.another(session);
                DocumentStore store(*db, s.table, tolmarOptions());
                char go = 0;
                // read returns 0 only at end of file, i.e. at the parent's go signal; any byte or
                // error ends the child with 5.
                if (read(startPipe[0], &go, 1) != 0)
                    _exit(5);
                try {
                    // Process 0 saves blobs of 'a' titled "p0 i", process 1 blobs of 'b' titled
                    // "p1 i".
                    for (int i = 0; i < kEach; ++i)
                        store.saveNew(QByteArray(100, char('a' + p)),
                                      QStringLiteral("p%1 %2").arg(p).arg(i), QString());
                } catch (const Error &e) {
                    // The store's message is printed to stderr and exit code 2 fails the test.
                    fprintf(stderr, "%s\n", qPrintable(e.message()));
                    _exit(2);
                }
                _exit(0);
            }
        }
        // Both start when the pipe closes.
        close(startPipe[0]);
        close(startPipe[1]);
        for (pid_t child : children) {
            int status = 0;
            QCOMPARE(waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        // Reconnected only after both children exited.
        s.db->connect();
        DocumentStore store(*s.db, s.table, tolmarOptions());
        const QList<StoredDocument> docs = store.documents(StoreWindow::Open);
        QCOMPARE(docs.size(), 2 * kEach);
        QSet<int> ids;
        for (const StoredDocument &d : docs) {
            ids.insert(d.docId);
            // Each blob belongs to the process its title names.
            QCOMPARE(store.open(d.docId),
                     QByteArray(100, d.shortDescription.startsWith(u"p0") ? 'a' : 'b'));
        }
        // 24 distinct DocIDs: no two saves received the same one.
        QCOMPARE(ids.size(), 2 * kEach);
    }

    // Loading a stored document: a workspace replaces the current one; a
    // template or an empty blob is refused and the current one stays.
    void loadingWorkspaces()
    {
        StoreDb s(Kind::Sqlite);
        SQLTEST_REQUIRE(*s.server);
        // A workspace of two documents, serialised as the stored blob.
        Workspace stored(s.db.get());
        stored.docs.NewDoc()->Props.Caption = QStringLiteral("Stored one");
        stored.docs.NewDoc()->Props.Caption = QStringLiteral("Stored two");
        const QByteArray blob = stored.stream();

        Workspace current(s.db.get());
        current.docs.NewDoc()->Props.Caption = QStringLiteral("Current");
        // Kept to show the active document survives a refused load.
        TTolmarDoc *active = current.docs.ActiveDoc();
        // Text in layout form, not a workspace stream.
        const QByteArray templateBlob =
            "[Layout]\nName=Orders\nColumns=3\nSeparator=;\n" + QByteArray(200, 'x');
        // A layout-like text, an empty blob, and the first half of a real workspace stream.
        for (const QByteArray &bad : {templateBlob, QByteArray(), blob.left(blob.size() / 2)}) {
            // 12 is the DocID the loaded workspace would carry.
            const QString error = errorOf([&] { loadStoredWorkspace(current.docs, bad, 12); });
            QCOMPARE(error, QString::fromLatin1(storetext::kUnknownFormat));
            QCOMPARE(current.docs.Count(), 1);
            QCOMPARE(current.docs.ActiveDoc(), active);
            QCOMPARE(current.docs.Items(0)->Props.Caption, QStringLiteral("Current"));
            // The current workspace keeps DocID -1 when a load is refused.
            QCOMPARE(current.docs.DocID(), -1);
        }
        // A whole stream replaces the workspace: both stored documents appear and the DocID
        // becomes 12.
        loadStoredWorkspace(current.docs, blob, 12);
        QCOMPARE(current.docs.Count(), 2);
        QCOMPARE(current.docs.Items(1)->Props.Caption, QStringLiteral("Stored two"));
        QCOMPARE(current.docs.DocID(), 12);
    }

    // The default store is made on first use under the user's data folder.
    void defaultLocation()
    {
        QTemporaryDir home;
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        // The default store lies under the data home, so a temporary one keeps the test away from
        // the user's real store.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const StoreLocation where = StoreLocation::configured();
        // Local settings may point the store elsewhere; the environment is restored before
        // skipping.
        if (!where.isDefault) {
            qputenv("XDG_DATA_HOME", saved);
            QSKIP("the settings point the store elsewhere");
        }
        // The default folder is Harnwick/store under the data home.
        QCOMPARE(where.alias, home.path() + QStringLiteral("/Harnwick/store"));
        Session session;
        registerBuiltinDrivers(session.drivers());
        {
            // Opened in its own scope, so the connection closes before the files are checked.
            std::unique_ptr<Database> db = openStoreDatabase(session, where);
            DocumentStore store(*db, where.table, tolmarOptions());
            // The store is created on first use, and its first document gets DocID 1.
            QCOMPARE(store.saveNew("abc", QStringLiteral("First"), QString()), 1);
        }
        QVERIFY(QFileInfo::exists(where.alias + QStringLiteral("/TOLMARDEF.DB")));
        // Its folder only its owner may enter.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(where.alias).constData(), &st), 0);
        // Only the owner may enter the folder: 0700.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // A second connection finds the same store and the same bytes.
        std::unique_ptr<Database> db = openStoreDatabase(session, where);
        QCOMPARE(DocumentStore(*db, where.table, tolmarOptions()).open(1), QByteArray("abc"));
        qputenv("XDG_DATA_HOME", saved);
    }

    void initTestCase()
    {
        // Shared by every row of rights(), made once here and released in cleanupTestCase.
        m_rights = std::make_unique<StoreDb>(Kind::Sqlite);
        // On an unavailable backend nothing is saved, so m_rightsDocs stays empty.
        if (!m_rights->unavailable.isEmpty())
            return;
        makeUsersTable(*m_rights->db);
        DocumentStore::createTable(*m_rights->db, m_rights->table);
        // One document per owner, saved in this order: the six users, 99 (unknown to USERS) and -1
        // (no owner).
        for (int owner :
             {int(kBoss), int(kAda), int(kUwe), int(kOla), int(kOona), int(kAbe), 99, -1}) {
            // Saved by that user (99: nobody the users table knows).
            DocumentStore store(*m_rights->db, m_rights->table, tolmarOptions());
            // For -1 no user is set, so the record is saved without an owner.
            if (owner != -1) {
                store.setUser(sessionOf(*m_rights->db, owner, kPriorityOwner));
                // The store gets only this user, so 99 can save although USERS lacks it.
                store.setUsers({{owner, QStringLiteral("x"), kPriorityOwner}});
            }
            // Records which DocID each owner received, for rights() to look up.
            m_rightsDocs.insert(
                owner, store.saveNew("blob", QStringLiteral("by %1").arg(owner), QString()));
        }
    }
    // Closes the shared database after the last test.
    void cleanupTestCase() { m_rights.reset(); }

private:
    // The database for rights(), with the users table and the eight documents saved by
    // initTestCase.
    std::unique_ptr<StoreDb> m_rights;
    // Keys are owner ids, -1 and 99 included.
    QHash<int, int> m_rightsDocs; // DocID by owner
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestDocumentStore)
#include "tst_documentstore.moc"
