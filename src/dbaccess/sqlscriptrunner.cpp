/*
 * Runs an SQL script statement by statement against one Database. runScript splits the text by the
 * database's dialect and passes each piece to run. run checks progress and the stop flag,
 * classifies the text with sqlTransactionStep and hands it to runTransactionStep. That method
 * sends BEGIN, COMMIT and ROLLBACK to the Database's transaction calls and everything else to
 * execute, which opens a Query for statements answering with rows or calls the connection
 * directly. m_counter records rows per step, and m_openingSavepoint ties a transaction begun by a
 * SAVEPOINT to its RELEASE.
 */
#include "dbaccess/sqlscriptrunner.h"

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/query.h"
#include "sqltext/sqltokens.h"

namespace dorvane {

SqlScriptRunner::SqlScriptRunner(Database &database) : m_db(database) {}

void SqlScriptRunner::fail(int line, const QString &message)
{
    // Every failure counts; with stop-on-error it also stops all later run calls.
    ++m_failed;
    if (m_stopOnError)
        m_stopped = true;
    if (m_errors)
        m_errors(line, message);
}

void SqlScriptRunner::execute(const SqlTransactionStep &step, const QString &sql)
{
    if (answersWithRows(sql)) {
        Query query;
        query.setDatabase(&m_db);
        query.setParamCheck(false);
        query.setSqlText(sql);
        query.open();
        if (m_rows)
            m_rows(query);
        // A statement answering with rows is recorded as changing none.
        m_counter.ran(step, 0);
        return;
    }
    // Straight to the connection: a statement without rows needs nothing
    // of a data set, and a script's statements come by the thousand.
    if (!m_db.connection())
        throw DatabaseError(QStringLiteral("The database is not connected."));
    m_counter.ran(step, m_db.connection()->execute(sql, {}, SqlPlaceholders::AsWritten));
}

void SqlScriptRunner::runTransactionStep(const SqlTransactionStep &step, const QString &sql)
{
    switch (step.kind) {
    case SqlTransactionStep::Begin:
        m_db.startTransaction();
        // A plain BEGIN forgets any opening savepoint, so no later RELEASE commits it.
        m_openingSavepoint.clear();
        break;
    case SqlTransactionStep::Commit:
        if (!m_db.inTransaction())
            throw DatabaseError(QStringLiteral("No transaction is in progress."));
        try {
            m_db.commit();
        } catch (const Error &e) {
            // The server ended the transaction one way or the other; what
            // the driver still holds of it goes.
            try {
                m_db.rollback();
            } catch (const Error &) {
            }
            // The ROLLBACK is recorded even when the rollback call itself failed.
            m_counter.ran(QStringLiteral("ROLLBACK"), 0);
            QString text = e.message();
            if (!text.endsWith(u'.'))
                text += u'.';
            throw DatabaseError(text + QStringLiteral(" The transaction was rolled back."));
        }
        break;
    case SqlTransactionStep::Rollback:
        if (!m_db.inTransaction())
            throw DatabaseError(QStringLiteral("No transaction is in progress."));
        m_db.rollback();
        break;
    case SqlTransactionStep::Savepoint:
        // A SAVEPOINT outside a transaction starts one and remembers its name.
        if (!m_db.inTransaction()) {
            m_db.startTransaction();
            m_openingSavepoint = step.savepoint;
        }
        execute(step, sql);
        return;
    case SqlTransactionStep::Release:
        execute(step, sql);
        // SAVEPOINT A, statements, RELEASE A commits; releasing a savepoint made inside an
        // existing transaction does not.
        if (!m_openingSavepoint.isEmpty() && step.savepoint == m_openingSavepoint) {
            m_openingSavepoint.clear();
            m_db.commit();
        }
        return;
    case SqlTransactionStep::RollbackTo:
    case SqlTransactionStep::None:
        execute(step, sql);
        return;
    }
    // Only BEGIN, COMMIT and ROLLBACK reach here, recorded with 0 rows; the other cases returned
    // after execute recorded them.
    m_counter.ran(step, 0);
}

bool SqlScriptRunner::run(const SqlScriptStatement &statement)
{
    if (m_stopped)
        return false;
    // Progress gets the count before this statement, so its first call sees 0.
    if (m_progress && !m_progress(m_statements)) {
        m_cancelled = true;
        m_stopped = true;
        return false;
    }
    ++m_statements;
    // A piece the splitter marked as faulty counts as failed without running.
    if (!statement.error.isEmpty()) {
        fail(statement.line, statement.error);
        return false;
    }
    try {
        runTransactionStep(sqlTransactionStep(statement.text), statement.text);
    } catch (const Error &e) {
        fail(statement.line, e.message());
        return false;
    }
    return true;
}

void SqlScriptRunner::finish(int line)
{
    if (!m_db.inTransaction())
        return;
    QString message = QStringLiteral("The script left a transaction open; it was rolled back.");
    try {
        m_db.rollback();
    } catch (const Error &e) {
        message += u' ' + e.message();
    }
    m_counter.ran(QStringLiteral("ROLLBACK"), 0);
    m_openingSavepoint.clear();
    ++m_failed;
    if (m_errors)
        m_errors(line, message);
}

SqlScriptDialect SqlScriptRunner::dialect() const
{
    const QString driver = m_db.driverName().toUpper();
    // INTRBASE, or any driver name containing FIREBIRD, splits as Firebird.
    return driver == u"INTRBASE" || driver.contains(u"FIREBIRD") ? SqlScriptDialect::Firebird
                                                                 : SqlScriptDialect::Standard;
}

bool SqlScriptRunner::runScript(QStringView text)
{
    const int failedBefore = m_failed;
    for (const SqlScriptStatement &statement : splitStatements(text, dialect())) {
        run(statement);
        if (m_stopped)
            break;
    }
    // "a\nb" and "a\nb\n" both give 2 lines; an empty text gives 1.
    const int lines = int(text.count(u'\n')) + (text.endsWith(u'\n') ? 0 : 1);
    finish(qMax(lines, 1));
    // Failures from earlier calls on this runner do not count against this script.
    return m_failed == failedBefore && !m_cancelled;
}

} // namespace dorvane
