/*
 * Recognises and edits SQL statements laid out in levels of six lines (SELECT, FROM, WHERE, GROUP
 * BY, HAVING, ORDER BY), with a UNION or UNION ALL line between levels. generatedLevels checks
 * that layout and counts the levels, and generatedClauseAt and generatedLineOf map between line
 * indexes and clauses with a stride of seven lines. selectedColumns splits the first SELECT line
 * into items with names and expressions, and searchTarget decides whether a column's condition
 * belongs in WHERE or HAVING. linesWithSearch then writes conditions into those lines through
 * clauseWithCondition, after conditionClause has checked each index, while clauseWithList appends
 * to GROUP BY and ORDER BY lines.
 */
#include "sqltext/generatedsql.h"

#include "common/errors.h"
#include "sqltext/sqltokens.h"

#include <QRegularExpression>
#include <algorithm>

namespace dorvane {

namespace {

constexpr int kLinesPerLevel = 6;

const QRegularExpression &clausePattern(SqlClause clause)
{
    // The array is indexed by the clause's value, so its order must follow SqlClause from Select
    // to OrderBy. Leading spaces and any case are accepted, and \b stops a word such as "SELECTED"
    // from matching.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("^\\s*SELECT\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^\\s*FROM\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^\\s*WHERE\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^\\s*GROUP\\s+BY\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^\\s*HAVING\\b"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^\\s*ORDER\\s+BY\\b"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    return patterns[int(clause)];
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// SELECT and FROM are never empty; the other four lines are empty when
// their clause is.
bool fitsClause(const QString &line, SqlClause clause)
{
    if (isBlank(line))
        return clause != SqlClause::Select && clause != SqlClause::From;
    return clausePattern(clause).match(line).hasMatch();
}

bool isUnionLine(const QString &line)
{
    // The whole line must be these keywords: "UNION ALL" matches, "UNION SELECT x" does not.
    static const QRegularExpression pattern(QStringLiteral("^\\s*UNION(\\s+ALL)?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(line).hasMatch();
}

QString keyword(SqlClause clause)
{
    // Any clause other than Where gives HAVING; the callers pass only these two.
    return clause == SqlClause::Where ? QStringLiteral("WHERE") : QStringLiteral("HAVING");
}

// An alias may follow what can end an expression: a name, a literal, a
// closing bracket.
bool endsExpression(const SqlToken &token)
{
    switch (token.kind) {
    case SqlToken::Word:
    case SqlToken::QuotedName:
    case SqlToken::String:
    case SqlToken::Number:
        return true;
    case SqlToken::Symbol:
        return token.text == u")";
    default:
        return false;
    }
}

// tokens[0 .. last] call an aggregate function somewhere.
bool callsAggregate(const QList<SqlToken> &tokens, qsizetype last)
{
    static const char *const functions[] = {"SUM", "AVG", "COUNT", "MIN", "MAX"};
    // tokens[i + 1] is read, so the loop stops before last, and a name at last with no bracket
    // after it is not a call. "SUM ( qty )" counts; a column named COUNT does not.
    for (qsizetype i = 0; i < last; ++i) {
        if (tokens[i + 1].isSymbol("(") &&
            std::any_of(std::begin(functions), std::end(functions),
                        [&](const char *f) { return tokens[i].isWord(f); }))
            return true;
    }
    return false;
}

SelectedColumn selectedColumn(const QString &line, const QList<SqlToken> &item)
{
    // Slices the original line between token offsets, so the text keeps its own spacing and case.
    const auto text = [&](qsizetype first, qsizetype last) {
        const qsizetype end = item[last].start + item[last].length;
        return line.mid(item[first].start, end - item[first].start);
    };
    const qsizetype last = item.size() - 1;
    const SqlToken &tail = item[last];
    const bool named = tail.kind == SqlToken::Word || tail.kind == SqlToken::QuotedName;
    SelectedColumn column;
    qsizetype expressionEnd = last;
    // A trailing name after something that can end an expression is an alias: "qty * 2 AS total"
    // and "qty * 2 total" both give the name "total" and the expression "qty * 2".
    if (named && last > 0 && endsExpression(item[last - 1])) {
        column.name = tail.text;
        expressionEnd = last - 1;
        if (expressionEnd > 0 && item[expressionEnd].isWord("AS"))
            --expressionEnd;
    } else {
        // Without an alias, a trailing name is the column's name, and an item ending otherwise,
        // such as "COUNT(*)", is named by its whole text.
        column.name = named ? tail.text : text(0, last);
    }
    column.expression = text(0, expressionEnd);
    // Only the expression is searched for aggregates, not the alias.
    column.aggregate = callsAggregate(item, expressionEnd);
    return column;
}

bool hasTopLevelOr(const QString &expression)
{
    for (const SqlToken &token : tokenizeSql(expression)) {
        // Only an OR outside brackets counts: "a = 1 OR b = 2" has one, "(a = 1 OR b = 2)" does
        // not.
        if (token.depth == 0 && token.isWord("OR"))
            return true;
    }
    return false;
}

} // namespace

int generatedLevels(const QStringList &lines)
{
    qsizetype used = lines.size();
    // Trailing blank lines only mark where the statement ends, and each level still needs all six
    // of its lines; a level with blank HAVING and ORDER BY lines must keep them in the list.
    while (used > 0 && isBlank(lines.at(used - 1)))
        --used;
    int levels = 0;
    qsizetype at = 0;
    while (true) {
        // Too few lines left for a whole level, including an empty list, means the layout is not
        // generated.
        if (at + kLinesPerLevel > lines.size())
            return 0;
        for (int c = 0; c < kLinesPerLevel; ++c) {
            if (!fitsClause(lines.at(at + c), SqlClause(c)))
                return 0;
        }
        ++levels;
        at += kLinesPerLevel;
        // After a level, either only blank lines remain or a UNION line must follow; 13 lines give
        // two levels (6 + 1 + 6).
        if (at >= used)
            return levels;
        if (!isUnionLine(lines.at(at)))
            return 0;
        ++at;
    }
}

std::optional<SqlClause> generatedClauseAt(const QStringList &lines, int index)
{
    const int levels = generatedLevels(lines);
    if (levels == 0 || index < 0)
        return std::nullopt;
    // Each level takes six lines plus its UNION line: index 9 is level 1, offset 2, the WHERE
    // line; index 6 has offset 6, the UNION line, and so has no clause.
    const int stride = kLinesPerLevel + 1;
    const int level = index / stride;
    const int offset = index % stride;
    if (level >= levels || offset == kLinesPerLevel)
        return std::nullopt;
    return SqlClause(offset);
}

QString andCondition(const QString &base, const QString &condition, const QString &andWord)
{
    if (condition.trimmed().isEmpty())
        return base;
    if (base.trimmed().isEmpty())
        return condition;
    // AND binds tighter than OR in SQL, so without brackets "a = 1 OR b = 2 AND c = 3" would apply
    // the condition only to the second test; the brackets apply it to both.
    if (hasTopLevelOr(base))
        return u'(' + base.trimmed() + u')' + andWord + condition;
    return base + andWord + condition;
}

QString clauseWithCondition(SqlClause clause, const QString &baseLine, const QString &condition)
{
    if (clause != SqlClause::Where && clause != SqlClause::Having)
        throw ConvertError(QStringLiteral("A condition goes only into a WHERE or HAVING line"));
    // A blank base line passes this check, since a blank line fits WHERE and HAVING.
    if (!fitsClause(baseLine, clause))
        throw ConvertError(
            QStringLiteral("\"%1\" is not a %2 line").arg(baseLine.trimmed(), keyword(clause)));
    if (condition.trimmed().isEmpty())
        return baseLine;
    const QRegularExpressionMatch head = clausePattern(clause).match(baseLine);
    // The text after the keyword; a blank base line has no match and so no expression.
    const QString expression = head.hasMatch() ? baseLine.mid(head.capturedEnd()) : QString();
    if (expression.trimmed().isEmpty())
        return keyword(clause) + u' ' + condition;
    if (hasTopLevelOr(expression))
        return keyword(clause) + QStringLiteral(" (") + expression.trimmed() +
               QStringLiteral(") And ") + condition;
    // "WHERE a = 1" with "x > 0" gives "WHERE a = 1 And x > 0", keeping the base line as written.
    return baseLine + QStringLiteral(" And ") + condition;
}

std::optional<int> generatedLineOf(const QStringList &lines, int level, SqlClause clause)
{
    // A layout that generatedLevels rejects counts 0 levels, so every level fails here; otherwise
    // level 1's HAVING line is 1 * 7 + 4 = 11.
    if (level < 0 || level >= generatedLevels(lines))
        return std::nullopt;
    // Each level's lines, then a UNION line before the next one.
    return level * (kLinesPerLevel + 1) + int(clause);
}

QString clauseWithList(SqlClause clause, const QString &baseLine, const QString &list)
{
    if (clause != SqlClause::GroupBy && clause != SqlClause::OrderBy)
        throw ConvertError(
            QStringLiteral("A field list goes only into a GROUP BY or ORDER BY line"));
    const QString word =
        clause == SqlClause::GroupBy ? QStringLiteral("GROUP BY") : QStringLiteral("ORDER BY");
    if (!fitsClause(baseLine, clause))
        throw ConvertError(QStringLiteral("\"%1\" is not a %2 line").arg(baseLine.trimmed(), word));
    const bool noBase = isBlank(baseLine);
    if (list.trimmed().isEmpty())
        return noBase ? QString() : baseLine;
    if (noBase)
        return word + u' ' + list;
    // A base line that is the key word alone takes the list without a comma.
    const QRegularExpressionMatch head = clausePattern(clause).match(baseLine);
    // A base line that is not blank has already matched the pattern in fitsClause, so head holds a
    // match here.
    if (baseLine.mid(head.capturedEnd()).trimmed().isEmpty())
        return word + u' ' + list;
    // "ORDER BY a" with "b DESC" gives "ORDER BY a, b DESC".
    return baseLine + QStringLiteral(", ") + list;
}

SqlClause conditionClause(const QStringList &lines, int lineIndex)
{
    if (!isGeneratedLayout(lines))
        throw DatabaseError(
            QStringLiteral("Find works on statements the query designer generated; this query's "
                           "statement is not in their layout, so no condition can be added to it"));
    const std::optional<SqlClause> clause = generatedClauseAt(lines, lineIndex);
    // UNION lines, indexes outside the levels and other clauses all raise here; the message counts
    // lines from 1.
    if (!clause || (*clause != SqlClause::Where && *clause != SqlClause::Having))
        throw DatabaseError(QStringLiteral("Line %1 of the query's statement is not a WHERE or "
                                           "HAVING line")
                                .arg(lineIndex + 1));
    return *clause;
}

QList<SelectedColumn> selectedColumns(const QStringList &lines)
{
    QList<SelectedColumn> columns;
    if (!isGeneratedLayout(lines))
        return columns;
    // Only the first level's SELECT line is read; columns of later UNION levels are not listed.
    const QString &select = lines.at(0);
    const QList<SqlToken> tokens = tokenizeSql(select);
    qsizetype at = 0;
    if (at < tokens.size() && tokens[at].isWord("SELECT"))
        ++at;
    // A DISTINCT or ALL right after SELECT is not part of the first item.
    if (at < tokens.size() && (tokens[at].isWord("DISTINCT") || tokens[at].isWord("ALL")))
        ++at;
    while (at < tokens.size()) {
        qsizetype end = at;
        // Commas inside brackets, as in "COALESCE(a, b)", do not split items.
        while (end < tokens.size() && !(tokens[end].depth == 0 && tokens[end].isSymbol(",")))
            ++end;
        // Empty items, from ",," or a trailing comma, are skipped.
        if (end > at)
            columns.append(selectedColumn(select, tokens.mid(at, end - at)));
        at = end + 1;
    }
    return columns;
}

SearchTarget searchTarget(const QList<SelectedColumn> &columns, const QString &columnName,
                          const QString &writtenName)
{
    for (const SelectedColumn &column : columns) {
        // Names are compared without regard to case, and the first matching item wins.
        if (column.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return {column.aggregate ? SqlClause::Having : SqlClause::Where, column.expression};
    }
    // A name that is not in the SELECT list is searched in WHERE as written.
    return {SqlClause::Where, writtenName};
}

QStringList linesWithSearch(const QStringList &lines, int whereIndex, const SearchClauses &base,
                            const SearchClauses &conditions)
{
    QStringList changed = lines;
    const auto put = [&](SqlClause clause, int index, const QString &baseLine,
                         const QString &condition) {
        // Nothing is checked or written when there is no condition and the line already equals its
        // base; lines.value gives an empty string for an index out of range.
        if (condition.trimmed().isEmpty() && lines.value(index) == baseLine)
            return;
        // conditionClause also checks the layout and raises when the index is not a WHERE or
        // HAVING line.
        if (conditionClause(lines, index) != clause)
            throw DatabaseError(QStringLiteral("Line %1 of the query's statement is not a %2 line")
                                    .arg(index + 1)
                                    .arg(keyword(clause)));
        // The line is rebuilt from baseLine, not from the current line, so an earlier search's
        // condition is replaced rather than added to.
        changed[index] = clauseWithCondition(clause, baseLine, condition);
    };
    put(SqlClause::Where, whereIndex, base.where, conditions.where);
    // HAVING is two lines after WHERE in each level. If either put raises, nothing is returned, so
    // no half-changed copy gets out.
    put(SqlClause::Having, whereIndex + 2, base.having, conditions.having);
    return changed;
}

} // namespace dorvane
