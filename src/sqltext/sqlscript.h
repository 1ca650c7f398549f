#pragma once

#include "sqltext/sqltokens.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace dorvane {

// Which server's habits a script follows, where they change how it splits:
// Firebird writes routine bodies after AS without BEGIN first.
enum class SqlScriptDialect { Standard, Firebird };

// One piece of a script: a statement as written (without its terminator),
// or text that cannot run, with why.  line counts from 1.
struct SqlScriptStatement
{
    QString text;
    int line = 0;
    QString error; // empty for a statement to run

    bool operator==(const SqlScriptStatement &) const = default;
};

// Splits a script into statements as it arrives, block by block, holding
// only the statement not yet ended.  ";" ends a statement outside strings,
// quoted names, comments and dollar quotes; the bodies of triggers,
// procedures, functions and blocks (BEGIN ... END, BEGIN ATOMIC) stay
// whole; SET TERM changes the terminator.  Command lines of the sqlite3 and
// psql shells (".tables", "\connect"), psql's COPY ... FROM STDIN with the
// rows after it, and text left open at the end come out as errors naming
// their line.
class SqlScriptSplitter
{
public:
    explicit SqlScriptSplitter(SqlScriptDialect dialect = SqlScriptDialect::Standard)
        : m_dialect(dialect)
    {}

    // The pieces that text completes.
    QList<SqlScriptStatement> add(QStringView text);
    // The pieces left at the end of the script.
    QList<SqlScriptStatement> finish();
    // Characters held for the statement not yet ended.
    qsizetype pendingSize() const { return m_pending.size(); }

private:
    QList<SqlScriptStatement> split(bool atEnd);
    // Statements up to the end of the text, or to a COPY ... FROM STDIN.
    QList<SqlScriptStatement> splitText(bool atEnd);
    // Lets go of the rows after a COPY ... FROM STDIN; false when more
    // text is needed to see their end.
    bool skipCopyData(bool atEnd, QList<SqlScriptStatement> &out);

    SqlScriptDialect m_dialect;
    QString m_pending;
    int m_line = 1; // of m_pending's first character
    // A long statement is looked at again only once what is held has
    // doubled, so that reading it stays linear in its length.
    qsizetype m_splitAt = 0;
    QString m_terminator = QStringLiteral(";");
    SqlScriptStatement m_copy; // a COPY FROM STDIN whose rows are being skipped
    // The tokens of the text held, kept from one block to the next with
    // their room: a block's worth is large.
    QList<SqlToken> m_tokens;
};

// The pieces of a whole script.
QList<SqlScriptStatement> splitStatements(QStringView text,
                                          SqlScriptDialect dialect = SqlScriptDialect::Standard);

} // namespace dorvane
