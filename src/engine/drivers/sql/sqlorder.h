#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace dorvane {

struct SqlOrderColumn
{
    QString expr; // a quoted column (or the hidden row id)
    bool descending = false;
    bool nullable = true;
};

enum class SqlBound { Before, AtOrBefore, Equal, AtOrAfter, After };

// A row order of the server and conditions relative to a position in it:
// the keys of key-range paging, the start and end of index ranges, and the
// count of rows before a key.  Comparisons run on the server, so they
// follow its collation exactly as ORDER BY does; NULLs are placed where
// the server sorts them.
class SqlOrder
{
public:
    SqlOrder() = default;
    SqlOrder(QList<SqlOrderColumn> columns, bool nullsSortLow);

    bool isEmpty() const { return m_columns.isEmpty(); }
    int size() const { return int(m_columns.size()); }
    const SqlOrderColumn &column(int i) const { return m_columns[i]; }

    // " ORDER BY a, b DESC", every direction flipped when reversed; empty
    // for no columns.
    QString orderBy(bool reversed = false) const;

    // The rows whose first values.size() order columns stand as bound says
    // relative to values (a key prefix).  The text has ? placeholders whose
    // values are appended to binds in order.
    QString condition(SqlBound bound, const QVariantList &values, QVariantList &binds) const;

private:
    bool nullsFirst(const SqlOrderColumn &c) const { return !c.descending == m_nullsSortLow; }
    QString comes(const SqlOrderColumn &c, const QVariant &v, bool after,
                  QVariantList &binds) const;
    QString equals(const SqlOrderColumn &c, const QVariant &v, QVariantList &binds) const;

    QList<SqlOrderColumn> m_columns;
    bool m_nullsSortLow = true;
};

} // namespace dorvane
