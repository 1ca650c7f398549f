#include "engine/drivers/sql/sqlfilter.h"

#include "engine/drivers/sql/sqldialect.h"
#include "engine/filter/filtermatch.h"
#include "engine/record.h"

#include <algorithm>
#include <limits>

namespace dorvane {

namespace {

using Kind = FilterNode::Kind;
using ValueKind = FilterNode::ValueKind;

// The escape character of LIKE patterns.  Not the backslash, which MySQL
// string literals would take for an escape of their own.
constexpr QChar kEscape = u'!';

// Thrown where a filter has no faithful SQL form; sqlFilterCondition turns
// it into nullopt.
struct Inexpressible
{};

bool isCaseFunction(const FilterNode &n)
{
    return n.kind == Kind::Upper || n.kind == Kind::Lower;
}

// The field an operand reads, under any case functions; null for a value.
const FilterNode *fieldOf(const FilterNode &n)
{
    const FilterNode *p = &n;
    while (isCaseFunction(*p))
        p = p->left.get();
    return p->kind == Kind::Field ? p : nullptr;
}

// A value operand as text, its case functions applied as the engine
// applies them.
QString valueText(const FilterNode &n)
{
    if (n.kind == Kind::Upper)
        return valueText(*n.left).toUpper();
    if (n.kind == Kind::Lower)
        return valueText(*n.left).toLower();
    return n.value.toString();
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QString opText(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return QStringLiteral(" = ");
    case FilterOp::NotEqual:
        return QStringLiteral(" <> ");
    case FilterOp::Less:
        return QStringLiteral(" < ");
    case FilterOp::Greater:
        return QStringLiteral(" > ");
    case FilterOp::LessEqual:
        return QStringLiteral(" <= ");
    case FilterOp::GreaterEqual:
        return QStringLiteral(" >= ");
    case FilterOp::Like:
    case FilterOp::NotLike:
        break;
    }
    throw Inexpressible();
}

// One character of a pattern: a wildcard (% any run, _ one character) or
// a character that stands for itself.
struct PatternChar
{
    QChar c;
    bool wildcard = false;
};
using Pattern = QList<PatternChar>;

Pattern likePattern(const QString &text)
{
    Pattern p;
    for (QChar c : text)
        p.append({c, c == u'%' || c == u'_'});
    return p;
}

Pattern prefixPattern(const QString &text)
{
    Pattern p;
    for (QChar c : text)
        p.append({c, false});
    p.append({u'%', true});
    return p;
}

// The pattern for LIKE ... ESCAPE '!'.
QString likeText(const Pattern &pattern)
{
    QString out;
    for (const PatternChar &p : pattern) {
        if (!p.wildcard && (p.c == u'%' || p.c == u'_' || p.c == kEscape))
            out += kEscape;
        out += p.c;
    }
    return out;
}

// The pattern for SQLite's GLOB, which matches case and all: * for %, ?
// for _, and the characters GLOB reads as wildcards in brackets.
QString globText(const Pattern &pattern)
{
    QString out;
    for (const PatternChar &p : pattern) {
        if (p.wildcard)
            out += p.c == u'%' ? u'*' : u'?';
        else if (p.c == u'*' || p.c == u'?' || p.c == u'[')
            out += u'[' + QString(p.c) + u']';
        else
            out += p.c;
    }
    return out;
}

class Writer
{
public:
    Writer(const FilterOptions &options, const SqlColumns &columns, const SqlDialect &dialect)
        : m_options(options), m_columns(columns), m_dialect(dialect)
    {}

    QVariantList binds;

    QString condition(const FilterNode &n, bool negated)
    {
        switch (n.kind) {
        case Kind::And:
        case Kind::Or: {
            // NOT (a AND b) is NOT a OR NOT b, and the other way round.
            const bool both = (n.kind == Kind::And) != negated;
            const QString left = condition(*n.left, negated);
            const QString right = condition(*n.right, negated);
            return u'(' + left + (both ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + right +
                   u')';
        }
        case Kind::Not:
            return condition(*n.left, !negated);
        case Kind::Truth: {
            const SqlColumn &c = column(*n.left);
            binds.append(true);
            if (negated)
                return u'(' + c.quotedName + QStringLiteral(" IS NULL OR ") + c.selectText() +
                       QStringLiteral(" <> ?)");
            return u'(' + c.selectText() + QStringLiteral(" = ?)");
        }
        case Kind::Compare:
            return compare(n, negated);
        default:
            throw Inexpressible();
        }
    }

private:
    const SqlColumn &column(const FilterNode &field) const
    {
        if (field.kind != Kind::Field || field.slot < 0 || field.slot >= m_columns.size())
            throw Inexpressible(); // a calculated field
        return m_columns[field.slot];
    }

    static QString constant(bool value)
    {
        return value ? QStringLiteral("(1 = 1)") : QStringLiteral("(1 = 0)");
    }

    QString compare(const FilterNode &n, bool negated)
    {
        const FilterNode &left = *n.left;
        const FilterNode &right = *n.right;
        if (left.kind == Kind::Null || right.kind == Kind::Null) {
            const FilterNode &other = left.kind == Kind::Null ? right : left;
            const bool wantNull = (n.op == FilterOp::Equal) != negated;
            if (const FilterNode *f = fieldOf(other))
                return u'(' + column(*f).quotedName +
                       (wantNull ? QStringLiteral(" IS NULL)") : QStringLiteral(" IS NOT NULL)"));
            return constant((other.kind == Kind::Null) == wantNull);
        }
        const FilterNode *leftField = fieldOf(left);
        const FilterNode *rightField = fieldOf(right);
        if (!leftField && !rightField)
            return constant(matchFilterNode(n, Record(), m_options) != negated);

        const QString test = n.valueKind == ValueKind::Text ? textCompare(n) : valueCompare(n);
        if (!negated)
            return u'(' + test + u')';
        QString nulls;
        for (const FilterNode *f : {leftField, rightField}) {
            if (f)
                nulls += column(*f).quotedName + QStringLiteral(" IS NULL OR ");
        }
        return u'(' + nulls + QStringLiteral("NOT (") + test + QStringLiteral("))");
    }

    QString valueCompare(const FilterNode &n)
    {
        const FilterNode &left = *n.left;
        const FilterNode &right = *n.right;
        if (n.valueKind == ValueKind::Bytes || left.kind != Kind::Field)
            throw Inexpressible();
        const SqlColumn &lc = column(left);
        if (right.kind == Kind::Field) {
            // Dates and date-times are stored too differently (SQLite's
            // text, for one) to compare with each other on every server.
            const SqlColumn &rc = column(right);
            if (n.valueKind == ValueKind::DateTime && lc.def.type != rc.def.type)
                throw Inexpressible();
            return lc.selectText() + opText(n.op) + rc.selectText();
        }
        if (right.kind != Kind::Literal)
            throw Inexpressible();
        QString placeholder = QStringLiteral("?");
        QVariant value = right.value;
        switch (n.valueKind) {
        case ValueKind::Integer: {
            // Integer columns hold 32 bits; a server would refuse a wider
            // value of the column's type.
            const qint64 v = value.toLongLong();
            if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                throw Inexpressible();
            break;
        }
        case ValueKind::Float:
            placeholder = m_dialect.floatParameter();
            value = value.toDouble();
            break;
        default:
            break;
        }
        binds.append(value);
        return lc.selectText() + opText(n.op) + placeholder;
    }

    // A text operand: a column under its case functions (and in small
    // letters when case does not count), or a bound value.
    QString textSide(const FilterNode &n, bool ordering, bool trimmed = false)
    {
        const bool ignoreCase = m_options.caseInsensitive;
        if (!fieldOf(n)) {
            QString value = valueText(n);
            if (ignoreCase)
                value = value.toLower();
            return boundText(value);
        }
        QString sql = columnText(n, trimmed);
        if (ignoreCase)
            sql = QStringLiteral("LOWER(") + sql + u')';
        return m_dialect.exactText(sql, ordering);
    }

    QString columnText(const FilterNode &n, bool trimmed)
    {
        if (n.kind == Kind::Upper)
            return QStringLiteral("UPPER(") + columnText(*n.left, trimmed) + u')';
        if (n.kind == Kind::Lower)
            return QStringLiteral("LOWER(") + columnText(*n.left, trimmed) + u')';
        const SqlColumn &c = column(n);
        // Fixed-length text comes padded with blanks, which are no part of
        // the value and would take a place of _ in a pattern.
        if (trimmed && c.padded)
            return QStringLiteral("TRIM(TRAILING FROM ") + c.selectText() + u')';
        return c.selectText();
    }

    QString boundText(const QString &value)
    {
        if (m_caseMapped && m_dialect.asciiCaseMapping() && !isAscii(value))
            throw Inexpressible();
        const QString placeholder = m_dialect.textParameter(value.size());
        if (placeholder.isEmpty())
            throw Inexpressible();
        binds.append(value);
        return placeholder;
    }

    QString textCompare(const FilterNode &n)
    {
        const FilterNode &left = *n.left;
        const FilterNode &right = *n.right;
        const bool ignoreCase = m_options.caseInsensitive;
        m_caseMapped = ignoreCase || isCaseFunction(left) || isCaseFunction(right);
        // Where the server changes the case of ASCII letters only, two
        // columns cannot be compared as the engine would.
        if (m_caseMapped && m_dialect.asciiCaseMapping() && fieldOf(left) && fieldOf(right))
            throw Inexpressible();

        const bool like = n.op == FilterOp::Like || n.op == FilterOp::NotLike;
        const bool prefix = n.partial && !m_options.noPartialCompare;
        if (like || prefix) {
            if (!fieldOf(left))
                throw Inexpressible();
            QString text = right.value.toString();
            if (ignoreCase)
                text = text.toLower();
            const Pattern pattern = like ? likePattern(text) : prefixPattern(text);
            const bool positive = n.op == FilterOp::Like || n.op == FilterOp::Equal;
            QString test;
            if (m_dialect.likeIgnoresCase() && !ignoreCase) {
                test = columnText(left, true) + QStringLiteral(" GLOB ") +
                       boundText(globText(pattern));
            } else {
                test = textSide(left, false, true) + QStringLiteral(" LIKE ") +
                       boundText(likeText(pattern)) + QStringLiteral(" ESCAPE '") + kEscape + u'\'';
            }
            return positive ? test : QStringLiteral("NOT (") + test + u')';
        }

        const bool ordering = n.op != FilterOp::Equal && n.op != FilterOp::NotEqual;
        const QString leftSql = textSide(left, ordering);
        QString rightSql;
        if (n.partial) {
            // The star taken literally: the whole text as written.
            rightSql = boundText(ignoreCase ? right.name.toLower() : right.name);
        } else {
            rightSql = textSide(right, ordering);
        }
        return leftSql + opText(n.op) + rightSql;
    }

    const FilterOptions &m_options;
    const SqlColumns &m_columns;
    const SqlDialect &m_dialect;
    bool m_caseMapped = false; // the text comparison being written changes case
};

} // namespace

std::optional<SqlCondition> sqlFilterCondition(const FilterNode &root, const FilterOptions &options,
                                               const SqlColumns &columns, const SqlDialect &dialect)
{
    Writer writer(options, columns, dialect);
    try {
        SqlCondition condition;
        condition.sql = writer.condition(root, false);
        condition.binds = writer.binds;
        return condition;
    } catch (const Inexpressible &) {
        return std::nullopt;
    }
}

} // namespace dorvane
