#include "sqltext/sqlscript.h"

#include "sqltext/sqltokens.h"

namespace dorvane {

namespace {

// The statement words after which a body of statements may follow.
bool isRoutineWord(const SqlToken &t)
{
    return t.isWord("TRIGGER") || t.isWord("PROCEDURE") || t.isWord("FUNCTION") ||
           t.isWord("PACKAGE") || t.isWord("BLOCK");
}

// The words whose END closes them in a body without a BEGIN of their own.
bool isLoopWord(const SqlToken &t)
{
    return t.isWord("IF") || t.isWord("LOOP") || t.isWord("WHILE") || t.isWord("REPEAT") ||
           t.isWord("FOR");
}

// COPY ... FROM STDIN: tokens from first up to end.
bool isCopyFromInput(const QList<SqlToken> &tokens, qsizetype first, qsizetype end)
{
    if (!tokens[first].isWord("COPY"))
        return false;
    for (qsizetype i = first + 1; i + 1 < end; ++i) {
        if (tokens[i].isWord("FROM") && tokens[i + 1].isWord("STDIN"))
            return true;
    }
    return false;
}

QString unterminatedMessage(const SqlToken &t)
{
    switch (t.kind) {
    case SqlToken::Comment:
        return QStringLiteral("Unterminated comment.");
    case SqlToken::QuotedName:
        return QStringLiteral("Unterminated quoted name.");
    default:
        return QStringLiteral("Unterminated string.");
    }
}

} // namespace

QList<SqlScriptStatement> SqlScriptSplitter::add(QStringView text)
{
    m_pending.append(text);
    if (m_pending.size() < m_splitAt)
        return {};
    QList<SqlScriptStatement> out = split(false);
    constexpr qsizetype kLong = 64 * 1024;
    m_splitAt = m_pending.size() > kLong ? 2 * m_pending.size() : 0;
    return out;
}

QList<SqlScriptStatement> SqlScriptSplitter::finish()
{
    return split(true);
}

QList<SqlScriptStatement> SqlScriptSplitter::split(bool atEnd)
{
    QList<SqlScriptStatement> out;
    for (;;) {
        if (!m_copy.text.isEmpty() && !skipCopyData(atEnd, out))
            return out;
        out.append(splitText(atEnd));
        if (m_copy.text.isEmpty())
            return out;
    }
}

bool SqlScriptSplitter::skipCopyData(bool atEnd, QList<SqlScriptStatement> &out)
{
    // The rows follow line by line up to a line of "\."; they are let go
    // as they come, so that a table's worth of them is never held.
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = m_pending.indexOf(u'\n', at);
        if (end < 0 && !atEnd) {
            m_pending.remove(0, at);
            return false;
        }
        const QStringView row =
            QStringView(m_pending).mid(at, (end < 0 ? m_pending.size() : end) - at);
        at = end < 0 ? m_pending.size() : end + 1;
        if (end >= 0)
            ++m_line;
        if (row.trimmed() == u"\\." || end < 0) {
            m_pending.remove(0, at);
            out.append(m_copy);
            m_copy = SqlScriptStatement();
            return true;
        }
    }
}

QList<SqlScriptStatement> SqlScriptSplitter::splitText(bool atEnd)
{
    QList<SqlScriptStatement> out;
    const QString &s = m_pending;
    const qsizetype n = s.size();
    tokenizeSql(s, SqlTokenize::Boundaries, m_tokens);
    const QList<SqlToken> &tokens = m_tokens;

    // Line numbers, counted forward as the tokens go.
    qsizetype counted = 0;
    int line = m_line;
    auto lineAt = [&](qsizetype pos) {
        for (; counted < pos; ++counted) {
            if (s[counted] == u'\n')
                ++line;
        }
        return line;
    };

    qsizetype consumed = 0;    // everything before it is dealt with
    qsizetype first = -1;      // the statement's first token
    qsizetype lastEnd = 0;     // the end of its last token so far
    bool creates = false;      // CREATE, ALTER...: the statement may make a routine
    bool routine = false;      // a statement whose body holds statements
    bool awaitingBody = false; // Firebird: AS seen, BEGIN not yet
    int blocks = 0;            // BEGIN and CASE open in the body
    bool stopped = false;      // waiting for more text
    bool semicolon = m_terminator == u";";

    for (qsizetype i = 0; i < tokens.size() && !stopped; ++i) {
        const SqlToken &t = tokens[i];
        if (t.start < consumed)
            continue;
        if (t.unterminated) {
            if (!atEnd) {
                stopped = true;
                break;
            }
            out.append({QString(), lineAt(t.start), unterminatedMessage(t)});
            first = -1;
            consumed = n;
            break;
        }
        if (t.kind == SqlToken::Comment) {
            // Comments between statements are let go as soon as they end,
            // so that a long run of them is never held; a line comment at
            // the end of the text may go on in the next block.
            if (first < 0) {
                const qsizetype end = t.start + t.length;
                if (end == n && !atEnd) {
                    stopped = true;
                    break;
                }
                consumed = end;
            }
            continue;
        }

        const bool terminator =
            (t.kind == SqlToken::Symbol || t.kind == SqlToken::Word) &&
            (semicolon ? s[t.start] == u';'
                       : QStringView(s).mid(t.start).startsWith(m_terminator, Qt::CaseInsensitive));
        const bool inBody = semicolon && (blocks > 0 || awaitingBody);
        if (terminator && !(inBody && first >= 0)) {
            const qsizetype terminatorEnd = qMin(n, t.start + m_terminator.size());
            if (first >= 0) {
                const SqlToken &head = tokens[first];
                const QString statement = s.mid(head.start, lastEnd - head.start);
                if (head.isWord("SET") && first + 1 < i && tokens[first + 1].isWord("TERM")) {
                    const qsizetype after = tokens[first + 1].start + tokens[first + 1].length;
                    const QString next = s.mid(after, lastEnd - after).trimmed();
                    if (next.isEmpty() || next.contains(u' '))
                        out.append({statement, lineAt(head.start),
                                    QStringLiteral("SET TERM needs one terminator.")});
                    else
                        m_terminator = next;
                    semicolon = m_terminator == u";";
                } else if (isCopyFromInput(tokens, first, i)) {
                    // psql's rows follow on the next line: nothing to run
                    // here, and no SQL to split either.
                    m_copy = {statement, lineAt(head.start),
                              QStringLiteral("COPY FROM STDIN takes its rows from the psql "
                                             "shell; not run (dump with --inserts).")};
                    const qsizetype lineEnd = s.indexOf(u'\n', terminatorEnd);
                    consumed = lineEnd < 0 ? n : lineEnd + 1;
                    first = -1;
                    break;
                } else {
                    out.append({statement, lineAt(head.start), QString()});
                }
            }
            first = -1;
            consumed = terminatorEnd;
            continue;
        }

        if (first < 0) {
            // A command of the sqlite3 or psql shell takes its line.
            qsizetype lineStart = t.start;
            while (lineStart > 0 && s[lineStart - 1] != u'\n' && s[lineStart - 1].isSpace())
                --lineStart;
            const QChar mark = s[t.start];
            const bool shellCommand = t.kind == SqlToken::Symbol &&
                                      (mark == u'.' || mark == u'\\') &&
                                      (lineStart == 0 || s[lineStart - 1] == u'\n');
            if (shellCommand) {
                const qsizetype lineEnd = s.indexOf(u'\n', t.start);
                if (lineEnd < 0 && !atEnd) {
                    stopped = true;
                    break;
                }
                const QString command =
                    s.mid(t.start, (lineEnd < 0 ? n : lineEnd) - t.start).trimmed();
                consumed = lineEnd < 0 ? n : lineEnd + 1;
                // pg_dump's guard around a dump keeps psql from running
                // other backslash commands; none runs here anyway.
                const QString name = command.section(u' ', 0, 0);
                if (name == u"\\restrict" || name == u"\\unrestrict")
                    continue;
                out.append({command, lineAt(t.start),
                            QStringLiteral("%1 is a command of the %2 shell, not SQL; not run.")
                                .arg(name, mark == u'.' ? QStringLiteral("sqlite3")
                                                        : QStringLiteral("psql"))});
                continue;
            }
            first = i;
            creates = t.isWord("CREATE") || t.isWord("ALTER") || t.isWord("RECREATE") ||
                      t.isWord("EXECUTE");
            routine = false;
            awaitingBody = false;
            blocks = 0;
        }

        if (!routine && creates && i - first < 8 && t.depth == 0 && isRoutineWord(t)) {
            routine = true;
        } else if (routine) {
            const SqlToken *next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
            const SqlToken *previous = i > first ? &tokens[i - 1] : nullptr;
            if (t.isWord("BEGIN")) {
                ++blocks;
                awaitingBody = false;
            } else if (t.isWord("CASE")) {
                if (!(previous && previous->isWord("END")))
                    ++blocks;
            } else if (t.isWord("END") && blocks > 0) {
                if (!(next && isLoopWord(*next)))
                    --blocks;
            } else if (m_dialect == SqlScriptDialect::Firebird && blocks == 0 && t.isWord("AS") &&
                       t.depth == 0 && next && next->kind == SqlToken::Word) {
                awaitingBody = true;
            }
        }
        lastEnd = t.start + t.length;
    }

    const bool copying = !m_copy.text.isEmpty();
    if (!stopped && !copying && first < 0)
        consumed = n; // blanks at most
    if (atEnd && !stopped && !copying) {
        if (first >= 0) {
            const SqlToken &head = tokens[first];
            out.append({s.mid(head.start, lastEnd - head.start), lineAt(head.start), QString()});
        }
        consumed = n;
    }
    lineAt(consumed);
    m_line = line;
    // The words refer to the text held, which is about to move.
    m_tokens.clear();
    m_pending.remove(0, consumed);
    return out;
}

QList<SqlScriptStatement> splitStatements(QStringView text, SqlScriptDialect dialect)
{
    SqlScriptSplitter splitter(dialect);
    QList<SqlScriptStatement> out = splitter.add(text);
    out.append(splitter.finish());
    return out;
}

} // namespace dorvane
