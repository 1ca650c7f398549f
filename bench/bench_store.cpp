// The document store, headless.  Save new of a workspace of about 1 MB into
// a Paradox folder and into a SQLite file, against one INSERT of the same
// bytes into a SQLite file through Qt's own driver (target: within 3x).
// Listing 10,000 documents with the rights of a plain user, against one
// data-set loop reading the same rows' other fields (target: within 2x).
// Best of a few runs, all in the same run of the program.
#include "benchstore.h"
#include "dbaccess/userstore.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/rowwriter.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/documentstore.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace dorvane;

namespace {

// Each timing below is the shortest of five repetitions in this one process; the best-time
// variables start at -1 to mean that no run has finished yet.
constexpr int kRuns = 5;
// Used only for the printed heading; the count actually shown to the user comes from the store's
// own result.
constexpr int kListed = benchstore::kDocuments;

// A real workspace stream of at least 1 MB: documents until it is.
QByteArray workspaceOfOneMegabyte()
{
    TTransferClass context;
    TTolmarDocs docs(&context);
    QByteArray bytes;
    // Each round adds 200 more documents and then saves the whole collection again, not just the
    // new 200. The loop stops at the first full stream that reaches 1,048,576 bytes, so the result
    // is somewhat larger than 1 MB.
    for (int round = 0; bytes.size() < 1024 * 1024; ++round) {
        for (int i = 0; i < 200; ++i)
            docs.NewDoc()->Props.Caption = QStringLiteral("Document %1 of round %2 %3")
                                               .arg(i)
                                               .arg(round)
                                               .arg(QString(60, u'x'));
        // A fresh buffer each round means that bytes holds only the latest complete stream, never
        // the streams of earlier rounds joined together.
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        docs.SaveToStream(b, QStringLiteral("DEMO"));
        bytes = b.data();
    }
    return bytes;
}

// Connects the engine's STANDARD driver to a folder that must already exist. The caller owns the
// returned Database, and session must outlive it. The login prompt is switched off so that
// connect() never waits for input.
std::unique_ptr<Database> folderDatabase(Session &session, const QString &path)
{
    auto db = std::make_unique<Database>(&session);
    db->setLoginPrompt(false);
    db->setDriverName(QStringLiteral("STANDARD"));
    db->setParams({QStringLiteral("PATH=") + path});
    db->connect();
    return db;
}

// An empty SQLite file, as another program would make it.
bool makeSqliteFile(const QString &file, const QString &connection, QString &error)
{
    // Registers a Qt connection under the given name; later calls fetch it by that name. Opening
    // it is what creates the empty file on disk.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(file);
    const bool ok = db.open();
    if (!ok)
        error = db.lastError().text();
    return ok;
}

// Opens an existing SQLite file through the engine's own SQLITE driver rather than through Qt's.
std::unique_ptr<Database> sqliteDatabase(Session &session, const QString &file)
{
    auto db = std::make_unique<Database>(&session);
    db->setLoginPrompt(false);
    db->setDriverName(QStringLiteral("SQLITE"));
    db->setParams({QStringLiteral("DATABASE NAME=") + file});
    db->connect();
    return db;
}

// Creates the table once, then times only saveNew: table creation and store set-up fall outside
// the timer. Each run adds one more document captioned "Workspace N", so later runs write into a
// table that already holds the earlier ones.
qint64 bestSaveNew(Database &db, const QString &table, const QByteArray &bytes)
{
    DocumentStore::createTable(db, table);
    DocumentStoreOptions options;
    options.taskGroup = kTaskGroupTolmar;
    DocumentStore store(db, table, options);
    qint64 best = -1;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        store.saveNew(bytes, QStringLiteral("Workspace %1").arg(run), QStringLiteral("bench"));
        const qint64 ns = t.nsecsElapsed();
        // The first run sets best; every later run keeps the smaller of the two times.
        best = best < 0 ? ns : std::min(best, ns);
    }
    return best;
}

// One INSERT of the blob and the other fields of a document, in its own
// transaction, through Qt's SQLite driver.
qint64 bestNativeInsert(const QString &connection, const QByteArray &bytes)
{
    // Reuses the "native" connection that makeSqliteFile left open; main closes only the "store"
    // and "list" connections.
    QSqlDatabase db = QSqlDatabase::database(connection);
    QSqlQuery q(db);
    // The table is created outside the timer, and its result is not checked. Its columns match the
    // fields of a stored document, with the blob in Container.
    q.exec(QStringLiteral("CREATE TABLE DOCS (DocID INTEGER PRIMARY KEY, ParentID INTEGER, "
                          "ShortDescription VARCHAR(80), Description VARCHAR(255), TaskGroup "
                          "INTEGER, Container BLOB, CDate TIMESTAMP, UserID INTEGER)"));
    qint64 best = -1;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        // Each run has its own transaction, so the cost of the commit falls inside the
        // measurement, just as a single saveNew has to commit its own write.
        db.transaction();
        // The statement is prepared inside the timer on every run. The fixed literals fill
        // ParentID, Description, TaskGroup and UserID. DocID is bound to run + 1 (1 to 5), so the
        // primary keys never collide.
        q.prepare(QStringLiteral("INSERT INTO DOCS VALUES (?, -1, ?, 'bench', 15, ?, ?, -1)"));
        q.addBindValue(run + 1);
        q.addBindValue(QStringLiteral("Workspace %1").arg(run));
        q.addBindValue(bytes);
        q.addBindValue(QDateTime::currentDateTime());
        // A failed insert is reported, but its time still takes part in the minimum.
        if (!q.exec())
            std::printf("native insert failed: %s\n", qPrintable(q.lastError().text()));
        db.commit();
        const qint64 ns = t.nsecsElapsed();
        best = best < 0 ? ns : std::min(best, ns);
    }
    return best;
}

// store and loop stay at -1 until the first run, and each keeps its own minimum. listed is the
// document count from the last run.
struct ListingTimes
{
    qint64 store = -1;
    qint64 loop = -1;
    qsizetype listed = 0;
};

ListingTimes bestListing(Database &db, const QString &table)
{
    benchstore::fillDocuments(db, table);
    QList<UserRecord> users;
    // Users 1 to 20: ids 1 and 2 get priority id - 1 (0 and 1), and every other id gets
    // kPriorityUser. So id 1 -> 0, id 2 -> 1, id 3 -> kPriorityUser.
    for (int id = 1; id <= 20; ++id)
        users.append({id, QStringLiteral("User%1").arg(id), id <= 2 ? id - 1 : kPriorityUser});
    ListingTimes best;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        // The store is built inside the timer on every run, so its set-up and the rights filtering
        // both count toward the listing time.
        DocumentStoreOptions options;
        options.taskGroup = kTaskGroupTolmar;
        DocumentStore store(db, table, options);
        // The listing is seen as user 7 with plain priority, so documents() applies the rights
        // filter and may return fewer than kListed rows.
        UserSession me;
        me.loggedIn = true;
        me.userId = 7;
        me.priority = kPriorityUser;
        store.setUser(me);
        store.setUsers(users);
        const QList<StoredDocument> docs = store.documents(StoreWindow::Open);
        const qint64 storeNs = t.nsecsElapsed();
        best.listed = docs.size();

        // The reference: the same rows' other fields in one data-set loop.
        t.restart();
        // The reference reads the same rows without Container, in DocID order, and turns every
        // field into a string.
        Query q;
        q.setDatabase(&db);
        // The table name is quoted in the database's SQL style, so the Paradox name with its ".DB"
        // suffix is passed as one name.
        const SqlStyle style = db.sqlStyle();
        q.setSqlText(QStringLiteral("SELECT DocID, ParentID, ShortDescription, Description, "
                                    "TaskGroup, CDate, UserID FROM %1 ORDER BY DocID")
                         .arg(style.quoteName(table)));
        q.open();
        // Summing the string lengths puts every value read to use; a sum of zero means that the
        // loop saw no rows, and this is reported.
        qint64 sum = 0;
        for (q.first(); !q.eof(); q.next()) {
            for (int i = 0; i < q.fieldCount(); ++i)
                sum += q.field(i)->asString().size();
        }
        const qint64 loopNs = t.nsecsElapsed();
        if (sum == 0)
            std::printf("the reference loop read nothing\n");
        // The two minima are tracked on their own, so the best store time and the best loop time
        // can come from different runs.
        best.store = best.store < 0 ? storeNs : std::min(best.store, storeNs);
        best.loop = best.loop < 0 ? loopNs : std::min(best.loop, loopNs);
    }
    return best;
}

// Nanoseconds to milliseconds: 2,500,000 ns gives 2.5 ms.
double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The temporary directory, and every file made in it, is removed when main returns.
    QTemporaryDir dir;
    Session session;
    // Registers the built-in drivers so that the "STANDARD" and "SQLITE" driver names resolve.
    registerBuiltinDrivers(session.drivers());
    const QByteArray bytes = workspaceOfOneMegabyte();

    QString error;
    const QString nativeFile = dir.filePath(QStringLiteral("native.sqlite"));
    const QString storeFile = dir.filePath(QStringLiteral("store.sqlite"));
    const QString listFile = dir.filePath(QStringLiteral("list.sqlite"));
    // Stops at the first file that fails, and reports that file's error.
    if (!makeSqliteFile(nativeFile, QStringLiteral("native"), error) ||
        !makeSqliteFile(storeFile, QStringLiteral("store"), error) ||
        !makeSqliteFile(listFile, QStringLiteral("list"), error)) {
        std::printf("bench_store: cannot make SQLite files: %s\n", qPrintable(error));
        return 1;
    }
    // Only the "native" Qt connection stays open, for bestNativeInsert; the other two files are
    // left to the engine's own driver.
    QSqlDatabase::database(QStringLiteral("store")).close();
    QSqlDatabase::database(QStringLiteral("list")).close();

    const qint64 native = bestNativeInsert(QStringLiteral("native"), bytes);
    // The Paradox folder must exist before folderDatabase connects to it.
    QDir(dir.path()).mkdir(QStringLiteral("paradox"));
    std::unique_ptr<Database> folder =
        folderDatabase(session, dir.filePath(QStringLiteral("paradox")));
    // Paradox table names carry the ".DB" file suffix; the SQLite table takes the bare name.
    const qint64 paradox = bestSaveNew(*folder, QStringLiteral("TOLMARDEF.DB"), bytes);
    std::unique_ptr<Database> sqlite = sqliteDatabase(session, storeFile);
    const qint64 sqliteSave = bestSaveNew(*sqlite, QStringLiteral("TOLMARDEF"), bytes);

    std::printf("bench_store: Save new of a workspace of %lld KB, best of %d\n",
                static_cast<long long>(bytes.size() / 1024), kRuns);
    std::printf("  native SQLite INSERT:   %8.2f ms\n", ms(native));
    std::printf("  Save new, Paradox:      %8.2f ms  ratio %.2f (target <= 3)\n", ms(paradox),
                double(paradox) / double(native));
    std::printf("  Save new, SQLite:       %8.2f ms  ratio %.2f (target <= 3)\n", ms(sqliteSave),
                double(sqliteSave) / double(native));

    QDir(dir.path()).mkdir(QStringLiteral("listing"));
    std::unique_ptr<Database> listFolder =
        folderDatabase(session, dir.filePath(QStringLiteral("listing")));
    std::unique_ptr<Database> listSqlite = sqliteDatabase(session, listFile);
    // Each listing runs against its own SQLite file and Paradox folder, apart from the tables
    // written by the Save new runs.
    for (auto [name, db, table] :
         {std::tuple{"SQLite", listSqlite.get(), QStringLiteral("TOLMARDEF")},
          std::tuple{"Paradox", listFolder.get(), QStringLiteral("TOLMARDEF.DB")}}) {
        const ListingTimes t = bestListing(*db, table);
        std::printf("  listing %d documents, %s: %lld shown to a plain user\n", kListed, name,
                    static_cast<long long>(t.listed));
        std::printf("    data-set loop:        %8.2f ms\n", ms(t.loop));
        std::printf("    store with rights:    %8.2f ms  ratio %.2f (target <= 2)\n", ms(t.store),
                    double(t.store) / double(t.loop));
    }
    // Always returns 0; the targets are only printed, never enforced.
    return 0;
}
