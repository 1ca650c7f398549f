#include "sqltext/sqltokens.h"

#include <algorithm>

namespace dorvane {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// The end of a quoted run starting at i (the opening mark); a doubled
// closing mark stands for itself.  An unterminated run ends the text.
qsizetype quotedEnd(QStringView s, qsizetype i, QChar close)
{
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] != close)
            continue;
        if (j + 1 < s.size() && s[j + 1] == close && close != u']') {
            ++j;
            continue;
        }
        return j + 1;
    }
    return s.size();
}

// Whether the quoted run from i to end (as quotedEnd found it) is left open:
// it reaches the end of the text without its closing mark standing alone.
bool quotedOpen(QStringView s, qsizetype i, qsizetype end, QChar close)
{
    if (end < s.size())
        return false;
    if (end - i < 2 || s[end - 1] != close)
        return true;
    // The last mark closes the run only when the marks before it pair up.
    if (close == u']')
        return false;
    qsizetype marks = 0;
    for (qsizetype j = end - 1; j > i && s[j] == close; --j)
        ++marks;
    return marks % 2 == 0;
}

// Where the descriptor of a prompt parameter opens: the double quote after
// the colon at i and any blanks; 0 when no quote follows.
qsizetype descriptorQuote(QStringView s, qsizetype i)
{
    qsizetype j = i + 1;
    while (j < s.size() && s[j] == u' ')
        ++j;
    return j < s.size() && s[j] == u'"' ? j : 0;
}

QString unquote(QStringView body, QChar close)
{
    QString out = body.toString();
    out.replace(QString(2, close), QString(close));
    return out;
}

} // namespace

QList<SqlToken> tokenizeSql(QStringView s, SqlTokenize comments, qsizetype maxTokens)
{
    QList<SqlToken> tokens;
    tokenizeSql(s, comments, tokens, maxTokens);
    return tokens;
}

void tokenizeSql(QStringView s, SqlTokenize comments, QList<SqlToken> &tokens, qsizetype maxTokens)
{
    const bool keepComments = comments != SqlTokenize::DropComments;
    const bool boundaries = comments == SqlTokenize::Boundaries;
    // The text of a string, comment, number or symbol, which boundaries go
    // without.
    auto textOf = [&](qsizetype start, qsizetype end) {
        return boundaries ? QString() : s.mid(start, end - start).toString();
    };
    tokens.clear();
    // About a token for every six characters of SQL as people write it.
    const qsizetype expected = maxTokens >= 0 ? maxTokens : s.size() / 6;
    if (tokens.capacity() < expected)
        tokens.reserve(expected);
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto add = [&](SqlToken::Kind kind, qsizetype start, qsizetype end, QString text,
                   bool unterminated = false) {
        tokens.append(SqlToken{kind, start, end - start, std::move(text), depth, unterminated});
    };
    while (i < n && tokens.size() != maxTokens) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            qsizetype end = i;
            while (end < n && s[end] != u'\n' && s[end] != u'\r')
                ++end;
            if (keepComments)
                add(SqlToken::Comment, i, end, textOf(i, end));
            i = end;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(u"*/", i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            if (keepComments)
                add(SqlToken::Comment, i, end, textOf(i, end), close < 0);
            i = end;
        } else if (c == u'\'') {
            const qsizetype end = quotedEnd(s, i, u'\'');
            add(SqlToken::String, i, end, textOf(i, end), quotedOpen(s, i, end, u'\''));
            i = end;
        } else if (c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            const qsizetype end = quotedEnd(s, i, close);
            const qsizetype bodyEnd =
                (end <= n && end > i + 1 && s[end - 1] == close) ? end - 1 : end;
            add(SqlToken::QuotedName, i, end, unquote(s.mid(i + 1, bodyEnd - i - 1), close),
                quotedOpen(s, i, end, close));
            i = end;
        } else if (c == u'$' && i + 1 < n && (s[i + 1] == u'$' || isWordStart(s[i + 1]))) {
            // $tag$ ... $tag$ quoting; a $ not closing a tag is a symbol.
            qsizetype j = i + 1;
            while (j < n && s[j] != u'$' && isWordChar(s[j]))
                ++j;
            if (j < n && s[j] == u'$') {
                const QStringView tag = s.mid(i, j - i + 1);
                const qsizetype close = s.indexOf(tag, j + 1);
                const qsizetype end = close < 0 ? n : close + tag.size();
                add(SqlToken::String, i, end, textOf(i, end), close < 0);
                i = end;
            } else {
                add(SqlToken::Symbol, i, i + 1, QStringLiteral("$"));
                ++i;
            }
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            // Boundaries' words are the text's own characters, not copied.
            add(SqlToken::Word, i, j,
                boundaries ? QString::fromRawData(s.data() + i, j - i)
                           : s.mid(i, j - i).toString());
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i + 1;
            while (j < n &&
                   (s[j].isLetterOrNumber() || s[j] == u'.' ||
                    ((s[j] == u'+' || s[j] == u'-') && (s[j - 1] == u'e' || s[j - 1] == u'E'))))
                ++j;
            add(SqlToken::Number, i, j, textOf(i, j));
            i = j;
        } else if (c == u':' && i + 1 < n && s[i + 1] == u':') {
            add(SqlToken::Symbol, i, i + 2, QStringLiteral("::"));
            i += 2;
        } else if (c == u':' && descriptorQuote(s, i) > 0) {
            const qsizetype open = descriptorQuote(s, i);
            const qsizetype close = s.indexOf(u'"', open + 1);
            const qsizetype end = close < 0 ? n : close + 1;
            add(SqlToken::Descriptor, i, end,
                s.mid(open + 1, (close < 0 ? n : close) - open - 1).toString());
            i = end;
        } else if (c == u':' && i + 1 < n && isWordStart(s[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            add(SqlToken::Param, i, j, s.mid(i + 1, j - i - 1).toString());
            i = j;
        } else if (c == u'?') {
            add(SqlToken::Positional, i, i + 1, QStringLiteral("?"));
            ++i;
        } else {
            if (c == u')')
                depth = qMax(0, depth - 1);
            add(SqlToken::Symbol, i, i + 1, boundaries ? QString() : QString(c));
            if (c == u'(')
                ++depth;
            ++i;
        }
    }
}

namespace {

// Whether "--" occurs in the text: a search for its first character, which
// most statements do not hold at all.
bool holdsLineComment(QStringView sql)
{
    for (qsizetype at = sql.indexOf(u'-'); at >= 0 && at + 1 < sql.size();
         at = sql.indexOf(u'-', at + 1)) {
        if (sql[at + 1] == u'-')
            return true;
    }
    return false;
}

} // namespace

QString trimSqlStatement(const QString &sql)
{
    // Nothing to trim when the text ends in neither a blank, a semicolon
    // nor a block comment and holds no line comment.
    if (!sql.isEmpty() && !sql.back().isSpace() && sql.back() != u';' && sql.back() != u'/' &&
        !holdsLineComment(sql))
        return sql;
    const QList<SqlToken> tokens = tokenizeSql(sql);
    qsizetype end = 0;
    for (const SqlToken &t : tokens) {
        if (!t.isSymbol(";"))
            end = t.start + t.length;
    }
    // Everything after the last token that is not a semicolon is blanks,
    // comments or semicolons.
    return sql.left(end);
}

QStringList splitSqlStatements(const QString &sql)
{
    QStringList statements;
    const QList<SqlToken> tokens = tokenizeSql(sql);
    qsizetype first = -1; // the statement's first token
    bool trigger = false; // CREATE ... TRIGGER, whose body holds statements
    int blocks = 0;       // BEGIN and CASE open in a trigger's body
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        if (!t.isSymbol(";")) {
            if (first < 0) {
                first = i;
                trigger = false;
                blocks = 0;
            }
            if (tokens[first].isWord("CREATE") && t.isWord("TRIGGER"))
                trigger = true;
            else if (trigger && (t.isWord("BEGIN") || t.isWord("CASE")))
                ++blocks;
            else if (trigger && blocks > 0 && t.isWord("END"))
                --blocks;
            continue;
        }
        if (first < 0 || blocks > 0)
            continue;
        const qsizetype start = tokens[first].start;
        statements.append(sql.mid(start, tokens[i - 1].start + tokens[i - 1].length - start));
        first = -1;
    }
    if (first >= 0) {
        const qsizetype start = tokens[first].start;
        statements.append(sql.mid(start, tokens.last().start + tokens.last().length - start));
    }
    return statements;
}

QStringView sqlLeadingWord(QStringView sql)
{
    // Most statements begin with their word: read straight off the text,
    // since statements come by the thousand in a script.
    qsizetype i = 0;
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    if (i < sql.size() && isWordStart(sql[i])) {
        qsizetype j = i + 1;
        while (j < sql.size() && isWordChar(sql[j]))
            ++j;
        return sql.mid(i, j - i);
    }
    // Comments or parentheses first: the tokens tell, only as many read as
    // it takes.
    for (qsizetype read = 2;; read *= 4) {
        const QList<SqlToken> tokens = tokenizeSql(sql, SqlTokenize::DropComments, read);
        for (const SqlToken &t : tokens) {
            if (!t.isSymbol("("))
                return t.kind == SqlToken::Word ? sql.mid(t.start, t.length) : QStringView();
        }
        if (tokens.size() < read)
            return QStringView();
    }
}

bool sqlLeadsWith(QStringView sql, std::initializer_list<const char *> words)
{
    const QStringView word = sqlLeadingWord(sql);
    return std::any_of(words.begin(), words.end(), [word](const char *w) {
        const QLatin1String candidate(w);
        return word.size() == candidate.size() && word.compare(candidate, Qt::CaseInsensitive) == 0;
    });
}

bool isRowQuery(const QString &sql)
{
    return sqlLeadsWith(sql, {"SELECT", "WITH", "VALUES"});
}

bool answersWithRows(const QString &sql)
{
    return sqlLeadsWith(sql, {"SELECT", "WITH", "VALUES", "PRAGMA", "SHOW", "EXPLAIN", "DESCRIBE"});
}

bool isChangeStatement(const QString &sql)
{
    return sqlLeadsWith(sql, {"INSERT", "UPDATE", "DELETE", "MERGE", "REPLACE", "UPSERT"});
}

} // namespace dorvane
