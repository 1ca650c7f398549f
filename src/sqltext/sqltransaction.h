#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace dorvane {

// What a statement does to a transaction, read from its words alone:
// BEGIN and START TRANSACTION begin one, COMMIT and END end it, ROLLBACK
// undoes it (ROLLBACK TO only back to a savepoint), SAVEPOINT and RELEASE
// name savepoints (a SAVEPOINT outside a transaction begins one).
struct SqlTransactionStep
{
    enum Kind { None, Begin, Commit, Rollback, Savepoint, Release, RollbackTo };
    Kind kind = None;
    QString savepoint; // upper case
};
SqlTransactionStep sqlTransactionStep(const QString &sql);

// The rows a script of statements changed for good: what ran outside a
// transaction, and what a transaction changed once it is committed.  Rows
// changed inside a transaction wait for its end; a rollback drops them, a
// rollback to a savepoint drops those changed since the savepoint.
class SqlScriptCounter
{
public:
    // Called after each statement that ran, with the rows it changed.
    void ran(const QString &sql, qint64 changed);
    // The same for a statement whose step is known.
    void ran(const SqlTransactionStep &step, qint64 changed);
    qint64 committed() const { return m_committed; }
    bool transactionOpen() const { return m_open; }

private:
    qint64 m_committed = 0;
    qint64 m_pending = 0;
    bool m_open = false;
    bool m_bySavepoint = false;                 // the transaction began with a SAVEPOINT
    QList<QPair<QString, qint64>> m_savepoints; // name, rows pending when it was set
};

} // namespace dorvane
