/*
 * Recognises statements in the designer's fixed line layout and adds a search condition to their
 * WHERE or HAVING line. generatedLevels walks the lines one union level at a time, testing each of
 * six lines against its clause pattern and requiring a UNION line between levels.
 * generatedClauseAt maps a line index onto that layout. clauseWithCondition and andCondition join
 * a condition with AND and bracket an expression that has an OR at token depth 0.
 * openWithCondition computes the new line before it touches the query, then swaps the line in and
 * reopens, putting the base line back when the open throws.
 */
#include "querydoc/generatedsql.h"

#include "common/errors.h"
#include "engine/query.h"
#include "sqltext/sqltokens.h"

#include <QRegularExpression>

namespace dorvane {

namespace {

// Six lines per level, one per SqlClause value; a UNION line between levels makes the stride
// seven.
constexpr int kLinesPerLevel = 6;

const QRegularExpression &clausePattern(SqlClause clause)
{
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
    // The array follows SqlClause's declaration order, so the enum value indexes it; a new clause
    // needs a pattern here in the same place.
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
    // A blank line stands for an empty clause, which only the four optional clauses may be.
    if (isBlank(line))
        return clause != SqlClause::Select && clause != SqlClause::From;
    return clausePattern(clause).match(line).hasMatch();
}

bool isUnionLine(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*UNION(\\s+ALL)?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(line).hasMatch();
}

QString keyword(SqlClause clause)
{
    return clause == SqlClause::Where ? QStringLiteral("WHERE") : QStringLiteral("HAVING");
}

bool hasTopLevelOr(const QString &expression)
{
    for (const SqlToken &token : tokenizeSql(expression)) {
        // Only OR words at depth 0 count; an OR at any other depth leaves the expression
        // unbracketed.
        if (token.depth == 0 && token.isWord("OR"))
            return true;
    }
    return false;
}

} // namespace

int generatedLevels(const QStringList &lines)
{
    // used drops trailing blanks, but the six-line check below still reads up to lines.size(), so
    // trailing blank lines can serve as the last level's empty optional clauses.
    qsizetype used = lines.size();
    while (used > 0 && isBlank(lines.at(used - 1)))
        --used;
    int levels = 0;
    qsizetype at = 0;
    while (true) {
        // Example: 13 lines of six clause lines, "UNION ALL" and six more give 2; 13 lines whose
        // seventh is not a UNION line give 0.
        if (at + kLinesPerLevel > lines.size())
            return 0;
        for (int c = 0; c < kLinesPerLevel; ++c) {
            if (!fitsClause(lines.at(at + c), SqlClause(c)))
                return 0;
        }
        ++levels;
        at += kLinesPerLevel;
        // Whatever follows the last complete level is blank, so the layout ends here.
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
    // Example: index 9 gives level 1, offset 2, the WHERE line; index 6 gives offset 6, the UNION
    // line, so nothing.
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
    // Example: base "a = 1 OR b = 2" and condition "c = 3" give "(a = 1 OR b = 2) AND c = 3".
    if (hasTopLevelOr(base))
        return u'(' + base.trimmed() + u')' + andWord + condition;
    return base + andWord + condition;
}

QString clauseWithCondition(SqlClause clause, const QString &baseLine, const QString &condition)
{
    if (clause != SqlClause::Where && clause != SqlClause::Having)
        throw ConvertError(QStringLiteral("A condition goes only into a WHERE or HAVING line"));
    if (!fitsClause(baseLine, clause))
        throw ConvertError(
            QStringLiteral("\"%1\" is not a %2 line").arg(baseLine.trimmed(), keyword(clause)));
    if (condition.trimmed().isEmpty())
        return baseLine;
    const QRegularExpressionMatch head = clausePattern(clause).match(baseLine);
    // The expression is the text after the key word; a blank base line does not match, so it
    // yields an empty expression.
    const QString expression = head.hasMatch() ? baseLine.mid(head.capturedEnd()) : QString();
    if (expression.trimmed().isEmpty())
        return keyword(clause) + u' ' + condition;
    if (hasTopLevelOr(expression))
        return keyword(clause) + QStringLiteral(" (") + expression.trimmed() +
               QStringLiteral(") And ") + condition;
    // The base line is kept as written, leading spaces included; only the bracketed case rebuilds
    // the key word.
    return baseLine + QStringLiteral(" And ") + condition;
}

SqlClause conditionClause(const QStringList &lines, int lineIndex)
{
    if (!isGeneratedLayout(lines))
        throw DatabaseError(
            QStringLiteral("Find works on statements the query designer generated; this query's "
                           "statement is not in their layout, so no condition can be added to it"));
    const std::optional<SqlClause> clause = generatedClauseAt(lines, lineIndex);
    if (!clause || (*clause != SqlClause::Where && *clause != SqlClause::Having))
        throw DatabaseError(QStringLiteral("Line %1 of the query's statement is not a WHERE or "
                                           "HAVING line")
                                .arg(lineIndex + 1));
    return *clause;
}

void openWithCondition(Query &query, int lineIndex, const QString &baseLine,
                       const QString &condition)
{
    QStringList lines = query.sql();
    // Checked before the query closes, so that a refusal changes nothing.
    const QString changed =
        clauseWithCondition(conditionClause(lines, lineIndex), baseLine, condition);
    // Filtering is switched off and the query closed before the statement is replaced.
    query.setFiltered(false);
    query.close();
    lines[lineIndex] = changed;
    query.setSql(lines);
    try {
        query.open();
    } catch (const Error &) {
        // Only the changed line is restored; every other line in lines is unchanged from the
        // query's statement.
        lines[lineIndex] = baseLine;
        query.setSql(lines);
        query.open();
        throw;
    }
}

} // namespace dorvane
