#pragma once

#include "sqltext/sqlscript.h"
#include "sqltext/sqltransaction.h"

#include <QString>
#include <functional>

namespace dorvane {

class Database;
class DataSet;

// Runs the statements of an SQL script on a database, one by one, as
// written: no :NAME or ? of theirs is taken for the program's parameter
// (see SqlPlaceholders::AsWritten).  BEGIN (START TRANSACTION), COMMIT (END) and ROLLBACK go
// through the database's own transaction calls, so that the engine, a folder's journal and the
// driver agree on what is open; SAVEPOINT, RELEASE and ROLLBACK TO go to the server (a SAVEPOINT
// outside a transaction begins one, and releasing that savepoint commits it).  Outside a
// transaction each statement commits alone.  A COMMIT the server answers with a rollback counts as
// failed.
class SqlScriptRunner
{
public:
    // A statement that answers with rows, open on its first record.
    using RowsHandler = std::function<void(DataSet &rows)>;
    // A piece that failed: its first line and why.
    using ErrorHandler = std::function<void(int line, const QString &message)>;
    // Called before each statement with how many ran; false cancels.
    using Progress = std::function<bool(int done)>;

    explicit SqlScriptRunner(Database &database);

    void setStopOnError(bool stop) { m_stopOnError = stop; }
    void setRowsHandler(RowsHandler handler) { m_rows = std::move(handler); }
    void setErrorHandler(ErrorHandler handler) { m_errors = std::move(handler); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Runs one piece of a script; false when it failed or could not run.
    // Nothing runs once stopped().
    bool run(const SqlScriptStatement &statement);
    // How the database's scripts split (Firebird's bodies after AS).
    SqlScriptDialect dialect() const;
    // Runs a whole script and finishes it; true when every piece ran.
    bool runScript(QStringView text);
    // The end of the script: a transaction it leaves open is rolled back,
    // and reported as an error at line (the script's last line).
    void finish(int line);

    // Stopped at a failure (when stopping on errors) or cancelled.
    bool stopped() const { return m_stopped; }
    bool cancelled() const { return m_cancelled; }
    int statements() const { return m_statements; }
    int failed() const { return m_failed; }
    // Rows changed for good: outside transactions and in committed ones.
    qint64 rowsChanged() const { return m_counter.committed(); }

private:
    void fail(int line, const QString &message);
    void execute(const SqlTransactionStep &step, const QString &sql);
    void runTransactionStep(const SqlTransactionStep &step, const QString &sql);

    Database &m_db;
    bool m_stopOnError = true;
    RowsHandler m_rows;
    ErrorHandler m_errors;
    Progress m_progress;
    SqlScriptCounter m_counter;
    QString m_openingSavepoint; // the SAVEPOINT that began the transaction
    bool m_stopped = false;
    bool m_cancelled = false;
    int m_statements = 0;
    int m_failed = 0;
};

} // namespace dorvane
