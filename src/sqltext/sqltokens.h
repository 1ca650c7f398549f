#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace dorvane {

// A lexical token of an SQL statement.  Quoted text, quoted identifiers
// ("..", `..`, [..]), PostgreSQL dollar quotes and comments are single
// tokens (comments are dropped), so that what looks like a parameter or a
// keyword inside them is left alone.
struct SqlToken
{
    enum Kind {
        Word,       // a bare identifier or keyword
        QuotedName, // text is the name without its quotation marks
        String,     // a quoted literal
        Number,
        Param,      // :NAME, text is NAME
        Positional, // ?
        Symbol,     // punctuation and operators ("::" is one symbol)
        // A parameter of the parameter prompt: a colon, optional blanks and
        // a double-quoted descriptor "prompt;TYPE;NAME"; text is what the
        // quotes enclose (a descriptor left open runs to the end).
        Descriptor,
        Comment, // only with SqlTokenize::KeepComments
    };
    Kind kind = Symbol;
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
    int depth = 0; // parentheses open before the token
    // A string, quoted name or comment that the text ends before it closes.
    bool unterminated = false;

    bool isWord(const char *upperWord) const
    {
        return kind == Word && text.compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *symbol) const
    {
        return kind == Symbol && text == QLatin1String(symbol);
    }
};

// Boundaries keeps comments and gives text to words only: for finding where
// statements end, which reads the rest from the SQL itself.  Its words'
// text is not copied but refers to the text tokenized, which must outlive
// the tokens.
enum class SqlTokenize { DropComments, KeepComments, Boundaries };

// The tokens of an SQL text, in order.  Blanks are never part of a token, so
// what lies between two tokens is blanks (and, unless kept, comments).
// With maxTokens, only that many from the start, for what the first words
// of a statement tell.
QList<SqlToken> tokenizeSql(QStringView sql, SqlTokenize comments = SqlTokenize::DropComments,
                            qsizetype maxTokens = -1);
// The same into tokens, which keeps its room: for text tokenized block
// after block.
void tokenizeSql(QStringView sql, SqlTokenize comments, QList<SqlToken> &tokens,
                 qsizetype maxTokens = -1);

// The statement without trailing semicolons and blanks.
QString trimSqlStatement(const QString &sql);

// The statements of a script, in order, each without its semicolon; a
// semicolon inside quotes, a comment or the BEGIN ... END body of a
// trigger does not end a statement, and pieces holding only blanks and
// comments are left out.
QStringList splitSqlStatements(const QString &sql);

// The first word of a statement past blanks, comments and opening
// parentheses, as a view into sql; empty when something else comes first.
QStringView sqlLeadingWord(QStringView sql);
// Whether that word is one of words (upper case), compared without regard
// to case.
bool sqlLeadsWith(QStringView sql, std::initializer_list<const char *> words);

// Whether the statement returns rows that a SELECT can wrap (SELECT, WITH,
// VALUES), so that it can be counted and paged on the server.
bool isRowQuery(const QString &sql);

// Whether the statement answers with rows (SELECT, WITH, VALUES, PRAGMA,
// SHOW, EXPLAIN, DESCRIBE) rather than being run for its effect.
bool answersWithRows(const QString &sql);

// Whether the statement writes rows (INSERT, UPDATE, DELETE, MERGE...), so
// that the driver's count of changed rows means something.
bool isChangeStatement(const QString &sql);

} // namespace dorvane
