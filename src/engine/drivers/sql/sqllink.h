#pragma once

#include "common/errors.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QSqlError;

namespace dorvane {

class SqlDialect;
class SqliteDirect;

// The kind of a server's error from its own code: an SQLSTATE
// (PostgreSQL, ODBC), MySQL's error number, Firebird's SQLCODE or SQLite's
// extended result code.
DatabaseErrorKind sqlErrorKind(const QString &code);

// Something that keeps a statement running between calls (a result read
// in sequence) and closes it on request: servers refuse to end a
// transaction or change a table under a running statement.
class SqlCursorHolder
{
public:
    virtual void releaseCursor() = 0;

protected:
    ~SqlCursorHolder() = default;
};

// One open Qt SQL connection and its dialect, shared by the engine's
// connection object and every table and query opened through it, so that
// whichever is destroyed last closes it.  The Qt connection is registered
// under a name made from this object's address and removed again when it
// goes.
class SqlLink
{
public:
    // connectionName is a Qt connection that is open already.
    SqlLink(QString connectionName, std::unique_ptr<SqlDialect> dialect);
    // Rows of a SQLite connection read without Qt SQL; null elsewhere.
    SqliteDirect *sqlite() const { return m_sqlite.get(); }
    ~SqlLink();
    SqlLink(const SqlLink &) = delete;
    SqlLink &operator=(const SqlLink &) = delete;

    QSqlDatabase database() const { return m_db; }
    SqlDialect &dialect() const { return *m_dialect; }

    // Runs a statement with values bound to its ? placeholders (converted
    // for the server by the dialect), as a forward-only result.  Throws
    // DatabaseError with the server's message.
    QSqlQuery run(const QString &sql, const QVariantList &values = {});
    // The first column of the first row; null when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Runs a statement that changes rows (or a savepoint): the rows it
    // changed by the driver's count, or -1 when it has none.  The values of
    // the first row it answers with (RETURNING) go to returned.  On SQLite
    // the statement is prepared once for every run of the same text, so a
    // write repeated row after row is not parsed anew each time.
    qint64 execute(const QString &sql, const QVariantList &values = {},
                   QVariantList *returned = nullptr);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Runs write so that a failure changes nothing: inside a transaction
    // under a savepoint (a failed statement would otherwise spoil the whole
    // transaction on some servers), else in a transaction of its own.
    template <typename Write> auto atomically(Write &&write) -> decltype(write())
    {
        Scope scope(*this);
        if constexpr (std::is_void_v<decltype(write())>) {
            write();
            scope.done();
        } else {
            auto result = write();
            scope.done();
            return result;
        }
    }

    void addCursorHolder(SqlCursorHolder *holder);
    void removeCursorHolder(SqlCursorHolder *holder);
    void releaseCursors();

    static DatabaseError error(const QSqlError &error);

    // A write a row writer left to the server (RowWriter::writeRowsAhead):
    // whatever uses the connection next (a grid repainted meanwhile, the
    // commit) first lets it end through finish, which must not throw; the
    // writer keeps the outcome for its settle().
    void setPendingWrite(std::function<void()> finish) { m_pendingWrite = std::move(finish); }
    void finishPendingWrite();

    // What atomically() holds around a write, for a write that ends in a
    // later call: done() keeps it, and going without done() undoes it.
    class Scope
    {
    public:
        explicit Scope(SqlLink &link);
        ~Scope();
        void done();

    private:
        SqlLink &m_link;
        bool m_ownTransaction = false;
        bool m_savepoint = false;
        bool m_done = false;
    };

private:
    QString m_name;
    QSqlDatabase m_db;
    std::unique_ptr<SqlDialect> m_dialect;
    std::unique_ptr<SqliteDirect> m_sqlite;
    bool m_inTransaction = false;
    std::vector<SqlCursorHolder *> m_holders;
    // A statement that failed inside a transaction.  Some servers refuse
    // every command, even freeing a statement, until the transaction (or
    // savepoint) is rolled back, so it is freed after that.
    std::optional<QSqlQuery> m_failed;
    std::function<void()> m_pendingWrite;
};

} // namespace dorvane
