/*
 * Reads what a SQL statement does to a transaction from its first few words, and counts the rows a
 * script has changed for good. sqlTransactionStep tokenizes the statement's first six tokens and
 * picks a step kind, plus an upper-cased savepoint name for SAVEPOINT, RELEASE and ROLLBACK TO.
 * SqlScriptCounter::ran takes either the statement text or a ready step and moves row counts
 * between the pending and committed totals. Savepoints form a stack of names, each with the
 * pending count at the time it was set, so RELEASE and ROLLBACK TO trim that stack.
 */
#include "sqltext/sqltransaction.h"

#include "sqltext/sqltokens.h"

namespace dorvane {

SqlTransactionStep sqlTransactionStep(const QString &sql)
{
    SqlTransactionStep step;
    // Most statements are none of these: their first word tells.
    if (!sqlLeadsWith(sql, {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"}))
        return step;
    // ROLLBACK TRANSACTION TO SAVEPOINT name: the longest that matters.
    const QList<SqlToken> tokens = tokenizeSql(sql, SqlTokenize::DropComments, 6);
    const SqlToken &first = tokens.front();
    // Skips the keywords that may sit before a savepoint name and returns the first word or quoted
    // name in upper case, or an empty string when none is left; "RELEASE SAVEPOINT sp1" gives
    // "SP1".
    auto nameAfter = [&tokens](qsizetype at) {
        for (qsizetype i = at; i < tokens.size(); ++i) {
            const SqlToken &t = tokens[i];
            if (t.isWord("SAVEPOINT") || t.isWord("TRANSACTION") || t.isWord("WORK") ||
                t.isWord("TO"))
                continue;
            if (t.kind == SqlToken::Word || t.kind == SqlToken::QuotedName)
                return t.text.toUpper();
        }
        return QString();
    };
    // START counts only when TRANSACTION follows; any other START statement stays None.
    if (first.isWord("BEGIN") ||
        (first.isWord("START") && tokens.size() > 1 && tokens[1].isWord("TRANSACTION"))) {
        step.kind = SqlTransactionStep::Begin;
    } else if (first.isWord("COMMIT") || first.isWord("END")) {
        step.kind = SqlTransactionStep::Commit;
    } else if (first.isWord("ROLLBACK")) {
        step.kind = SqlTransactionStep::Rollback;
        // TO may come anywhere after ROLLBACK: in "ROLLBACK TRANSACTION TO SAVEPOINT a", TO is
        // token 2 and nameAfter(3) skips SAVEPOINT to give "A".
        for (qsizetype i = 1; i < tokens.size(); ++i) {
            if (tokens[i].isWord("TO")) {
                step.kind = SqlTransactionStep::RollbackTo;
                step.savepoint = nameAfter(i + 1);
                break;
            }
        }
    } else if (first.isWord("SAVEPOINT")) {
        step.kind = SqlTransactionStep::Savepoint;
        step.savepoint = nameAfter(1);
    } else if (first.isWord("RELEASE")) {
        step.kind = SqlTransactionStep::Release;
        step.savepoint = nameAfter(1);
    }
    return step;
}

void SqlScriptCounter::ran(const QString &sql, qint64 changed)
{
    ran(sqlTransactionStep(sql), changed);
}

void SqlScriptCounter::ran(const SqlTransactionStep &step, qint64 changed)
{
    auto savepointAt = [this](const QString &name) {
        // Searched from the top, so a name used twice finds its newest savepoint.
        for (qsizetype i = m_savepoints.size() - 1; i >= 0; --i) {
            if (m_savepoints[i].first == name)
                return i;
        }
        return qsizetype(-1);
    };
    auto end = [this](bool keep) {
        if (keep)
            m_committed += m_pending;
        m_pending = 0;
        m_open = false;
        m_bySavepoint = false;
        m_savepoints.clear();
    };
    switch (step.kind) {
    case SqlTransactionStep::Begin:
        m_open = true;
        break;
    case SqlTransactionStep::Commit:
        end(true);
        break;
    case SqlTransactionStep::Rollback:
        end(false);
        break;
    case SqlTransactionStep::Savepoint:
        // A SAVEPOINT outside a transaction opens one, and releasing that first savepoint later
        // ends it.
        if (!m_open) {
            m_open = true;
            m_bySavepoint = true;
        }
        m_savepoints.append({step.savepoint, m_pending});
        break;
    case SqlTransactionStep::Release: {
        const qsizetype at = savepointAt(step.savepoint);
        // Releasing the outermost savepoint of a transaction begun by SAVEPOINT commits it;
        // releasing a later one drops it and every newer one. Releasing the outermost savepoint of
        // a BEGIN transaction, or releasing an unknown name, leaves the stack as it was.
        if (at == 0 && m_bySavepoint)
            end(true);
        else if (at > 0)
            m_savepoints.resize(at);
        break;
    }
    case SqlTransactionStep::RollbackTo: {
        const qsizetype at = savepointAt(step.savepoint);
        if (at >= 0) {
            // The savepoint itself stays on the stack. For example, savepoint A is set at pending
            // 5, three more rows run, and ROLLBACK TO A sets pending back to 5.
            m_pending = m_savepoints[at].second;
            m_savepoints.resize(at + 1);
        }
        break;
    }
    case SqlTransactionStep::None:
        // Row counts are taken only from statements that are not transaction steps.
        if (m_open)
            m_pending += changed;
        else
            m_committed += changed;
        break;
    }
}

} // namespace dorvane
