#pragma once

#include "common/errors.h"
#include "engine/drivers/standard/tableformat.h"
#include "engine/sqlite/sqlitestatement.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace dorvane {

class DirectoryConnection;
class RecordSource;

namespace sqlover {

class OverTable;

// A statement refused before it ran: it changed nothing, and a transaction
// in progress goes on.
class StatementRefused : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// SQL over the tables of a directory: one private in-memory SQLite
// connection on which every table file a statement names becomes a
// virtual table, under the name the statement uses (the file name, or the
// base name when only one file has it), in any letter case.  Tables are
// registered when a statement first names them, so files that appear later
// are found too.
class SqlOverDatabase
{
public:
    // Resolves a table name to a file of the folder; nullopt when there is
    // none or the base name is ambiguous.
    struct TableFile
    {
        QString path;
        TableFormat *format = nullptr;
    };
    using Resolver = std::function<std::optional<TableFile>(const QString &name)>;

    SqlOverDatabase(DirectoryContext context, Resolver resolver);
    ~SqlOverDatabase();
    SqlOverDatabase(const SqlOverDatabase &) = delete;
    SqlOverDatabase &operator=(const SqlOverDatabase &) = delete;

    sqlite3 *handle() const { return m_db; }

    // The extensions of the folder's table files ("DB", "DBF"): a table
    // written unquoted with one reads to SQLite as a schema and a table,
    // and its error then says how to write it.
    void setTableExtensions(QStringList extensions) { m_extensions = std::move(extensions); }

    // Prepares one statement (the first of sql; tail receives where the
    // next begins), registering the tables it names.  Throws DatabaseError
    // with SQLite's message.
    SqliteStatement prepare(const QString &sql, QString *tail = nullptr);
    // Runs every statement of sql; the rows the last one changed.
    qint64 execute(const QString &sql, const QVariantList &binds);

    // The connection goes away: tables not registered yet can no longer be
    // found.
    void detach() { m_resolver = nullptr; }
    // Closes the files of a table (before it is deleted, packed or
    // reindexed); they are opened again when a statement needs them.
    // With forget, the names registered for it are dropped too.
    void releaseFile(const QString &path, bool forget);

    // Closes every table (after a rollback put their files back).
    void releaseAll() { m_tables.clear(); }

    // Writes.  beforeWrite tells the hook (the folder's transaction) which
    // table is about to change; afterWrite puts what the tables written
    // since have buffered into their files.
    using WriteHook = std::function<void(const QString &path)>;
    void setWriteHook(WriteHook hook) { m_writeHook = std::move(hook); }
    void beforeWrite(const QString &path);
    void afterWrite();
    // Every open table's buffered changes into its files.
    void flushAll();
    // The warnings of the tables opened since the last call, each once
    // (see RecordSource::warnings).
    QStringList takeWarnings();

    // Statements that write.  SQLite begins its transaction on each table
    // Before a statement that writes reads anything, the begin hook takes
    // the folder's journal (waiting for another writer's transaction to
    // end), and the write locks of the tables it writes are taken and held
    // to its end, so that no other writer changes them between what the
    // statement reads and what it writes.  After
    // each statement the end hook hears whether SQLite's transaction is
    // over (BEGIN and SAVEPOINT keep it going) and whether it was rolled
    // back.
    using BeginHook = std::function<void()>;
    using EndHook = std::function<void(bool transactionOver, bool rolledBack)>;
    void setTransactionHooks(BeginHook begin, EndHook end)
    {
        m_beginHook = std::move(begin);
        m_endHook = std::move(end);
    }
    // For the virtual table module, at SQLite's begin on a table and at
    // its rollback.
    void beginTableWrite(const QString &path);
    void tableRolledBack() { m_rolledBack = true; }
    void releaseWriteLocks();
    // After the files were put back under the open tables: they are closed
    // without writing, their write locks let go; the next statement opens
    // the files as they now are.
    void discardTables();
    // SQLite's own transaction (BEGIN, SAVEPOINT) is open; ends it by
    // rolling it back.
    bool sqlTransactionOpen() const;
    void rollbackSqlTransaction();

    // For the virtual table module: the open table of a file (opened on
    // first use and kept until released).
    std::shared_ptr<OverTable> table(const QString &path);
    [[noreturn]] void throwError() const;

private:
    bool registerTable(const QString &name);
    QString withNameHint(const QString &message, const QString &name) const;
    // What the statement prepared last does (from SQLite's authorizer).
    struct Compiled
    {
        QSet<QString> writes; // table names, in lower case
        QString transaction;  // BEGIN, COMMIT, ROLLBACK
        QString savepoint;    // BEGIN, RELEASE, ROLLBACK (TO)
        QString refused;      // why the statement may not run here
    };
    // Names registered while SQLite's transaction was open go with its
    // rollback; they are registered again when a statement names them.
    void forgetRolledBackTables();
    // Our own statements (registering and dropping tables) pass the
    // authorizer's refusals.
    bool m_internal = false;
    Compiled m_compiled;

    sqlite3 *m_db = nullptr;
    DirectoryContext m_context;
    Resolver m_resolver;
    QHash<QString, QString> m_registered;                // registered name -> file path
    QHash<QString, std::shared_ptr<OverTable>> m_tables; // by path
    WriteHook m_writeHook;
    QSet<QString> m_written;                           // paths written since the last afterWrite
    QHash<QString, std::shared_ptr<OverTable>> m_held; // write-locked, by path
    BeginHook m_beginHook;
    EndHook m_endHook;
    bool m_rolledBack = false;       // SQLite rolled a transaction back
    bool m_transactionWrote = false; // SQLite's transaction wrote a table
    QStringList m_extensions;
    QStringList m_warnings;   // not taken yet
    QSet<QString> m_reported; // taken: not given again

    void noteWarnings(const QStringList &warnings);
};

} // namespace sqlover
} // namespace dorvane
