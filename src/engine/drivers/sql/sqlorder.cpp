#include "engine/drivers/sql/sqlorder.h"

namespace dorvane {

namespace {
const QString kTrue = QStringLiteral("1=1");
const QString kFalse = QStringLiteral("1=0");
} // namespace

SqlOrder::SqlOrder(QList<SqlOrderColumn> columns, bool nullsSortLow)
    : m_columns(std::move(columns)), m_nullsSortLow(nullsSortLow)
{}

QString SqlOrder::orderBy(bool reversed) const
{
    if (m_columns.isEmpty())
        return QString();
    QString text = QStringLiteral(" ORDER BY ");
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i)
            text += QStringLiteral(", ");
        text += m_columns[i].expr;
        if (m_columns[i].descending != reversed)
            text += QStringLiteral(" DESC");
    }
    return text;
}

// Whether a row's column comes strictly after (or before) v in this order.
QString SqlOrder::comes(const SqlOrderColumn &c, const QVariant &v, bool after,
                        QVariantList &binds) const
{
    const bool first = nullsFirst(c);
    if (v.isNull()) {
        // Only NULLs sort with NULL: after it come the values when NULLs
        // sort first, before it when they sort last.
        return after == first ? c.expr + QStringLiteral(" IS NOT NULL") : kFalse;
    }
    const bool greater = after != c.descending;
    binds.append(v);
    const QString cmp = c.expr + (greater ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
    // NULLs of a nullable column lie beyond every value on one side.
    if (c.nullable && after != first)
        return u'(' + cmp + QStringLiteral(" OR ") + c.expr + QStringLiteral(" IS NULL)");
    return cmp;
}

QString SqlOrder::equals(const SqlOrderColumn &c, const QVariant &v, QVariantList &binds) const
{
    if (v.isNull())
        return c.expr + QStringLiteral(" IS NULL");
    binds.append(v);
    return c.expr + QStringLiteral(" = ?");
}

QString SqlOrder::condition(SqlBound bound, const QVariantList &values, QVariantList &binds) const
{
    const int n = int(qMin(values.size(), m_columns.size()));
    if (n == 0)
        return bound == SqlBound::Before || bound == SqlBound::After ? kFalse : kTrue;
    if (bound == SqlBound::Equal) {
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts.append(equals(m_columns[i], values[i], binds));
        return parts.join(QStringLiteral(" AND "));
    }
    const bool after = bound == SqlBound::After || bound == SqlBound::AtOrAfter;
    const bool inclusive = bound == SqlBound::AtOrAfter || bound == SqlBound::AtOrBefore;

    QString text;
    // A plain bound on the first column lets the server seek in an index;
    // it holds for every row of the answer unless NULLs of that column lie
    // on the far side.
    const SqlOrderColumn &lead = m_columns[0];
    const bool nullsBeyond = lead.nullable && (after != nullsFirst(lead));
    if (n > 1 && !values[0].isNull() && !nullsBeyond) {
        binds.append(values[0]);
        const bool greater = after != lead.descending;
        text = lead.expr + (greater ? QStringLiteral(" >= ? AND ") : QStringLiteral(" <= ? AND "));
    }
    // Lexicographic: c0 beyond, or c0 equal and c1 beyond, ... (and, when
    // inclusive, all equal).
    QStringList terms;
    for (int i = 0; i < n; ++i) {
        QStringList conj;
        for (int j = 0; j < i; ++j)
            conj.append(equals(m_columns[j], values[j], binds));
        conj.append(comes(m_columns[i], values[i], after, binds));
        terms.append(conj.join(QStringLiteral(" AND ")));
    }
    if (inclusive) {
        QStringList conj;
        for (int j = 0; j < n; ++j)
            conj.append(equals(m_columns[j], values[j], binds));
        terms.append(conj.join(QStringLiteral(" AND ")));
    }
    if (terms.size() == 1)
        return text + terms.front();
    return text + QStringLiteral("((") + terms.join(QStringLiteral(") OR (")) +
           QStringLiteral("))");
}

} // namespace dorvane
