#include "engine/drivers/sql/sqlrowwriter.h"

#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"

#include <QSqlQuery>
#include <algorithm>

namespace dorvane {

namespace {
DatabaseError recordNotFound()
{
    return DatabaseError(QStringLiteral("Record not found"));
}
// No row holds the key and the values read any more: another user changed
// or deleted it since.
DatabaseError changedByAnother()
{
    return DatabaseError(QStringLiteral("Record changed by another user."));
}
} // namespace

SqlRowWriter::SqlRowWriter(std::shared_ptr<SqlLink> link, SqlTableRef table, SqlColumns columns,
                           QList<int> fieldColumns, QList<int> keyColumns)
    : m_link(std::move(link)), m_table(std::move(table)), m_columns(std::move(columns)),
      m_fieldColumns(std::move(fieldColumns)), m_keyColumns(std::move(keyColumns))
{}

int SqlRowWriter::slotOfColumn(int column) const
{
    return int(m_fieldColumns.indexOf(column));
}

QString SqlRowWriter::keyList() const
{
    QStringList names;
    for (int c : m_keyColumns)
        names.append(m_columns[c].quotedName);
    return names.join(QStringLiteral(", "));
}

QString SqlRowWriter::keyCondition(const RowId &id, QVariantList &binds) const
{
    const QVariantList values = m_keyColumns.size() == 1 ? QVariantList{id} : id.toList();
    if (values.size() != m_keyColumns.size())
        throw recordNotFound();
    QString condition;
    for (int i = 0; i < m_keyColumns.size(); ++i) {
        if (i > 0)
            condition += u" AND ";
        condition += m_columns[m_keyColumns[i]].quotedName;
        if (values[i].isNull()) {
            condition += u" IS NULL";
        } else {
            condition += u" = ?";
            binds.append(values[i]);
        }
    }
    return condition;
}

// The key of a row from the values written, as they were bound: what the
// server stores and returns for them.
RowId SqlRowWriter::keyFromValues(const Record &values) const
{
    QVariantList key;
    for (int c : m_keyColumns) {
        const int slot = slotOfColumn(c);
        if (slot < 0 || values.isNull(slot))
            return RowId();
        key.append(m_link->dialect().toBindValue(values.at(slot)));
    }
    return rowIdOf(key);
}

RowId SqlRowWriter::rowIdOf(const QVariantList &key) const
{
    return key.size() == 1 ? key.front() : RowId(key);
}

RowId SqlRowWriter::insertRow(const Record &values) const
{
    SqlDialect &dialect = m_link->dialect();
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (int slot = 0; slot < m_fieldColumns.size(); ++slot) {
        const int c = m_fieldColumns[slot];
        // A null leaves the column to the server: its default, its next
        // number, or NULL.
        if (c < 0 || slot >= values.size() || values.isNull(slot))
            continue;
        names.append(m_columns[c].quotedName);
        marks.append(m_columns[c].placeholder());
        binds.append(values.at(slot));
    }
    QString sql = dialect.insertInto(m_table.sql, names, marks);
    const bool returning = dialect.supportsReturning();
    if (returning)
        sql += QStringLiteral(" RETURNING ") + keyList();
    return m_link->atomically([&] {
        QSqlQuery q = m_link->run(sql, binds);
        if (returning) {
            if (!q.next())
                throw DatabaseError(QStringLiteral("The server did not return the new record"));
            QVariantList key;
            for (int i = 0; i < m_keyColumns.size(); ++i)
                key.append(q.value(i));
            return rowIdOf(key);
        }
        RowId key = keyFromValues(values);
        if (key.isValid())
            return key;
        // The server numbered the row itself.
        const QVariant last = q.lastInsertId();
        if (m_keyColumns.size() == 1 && last.isValid())
            return RowId(last);
        throw DatabaseError(QStringLiteral("The server did not return the new record"));
    });
}

RowId SqlRowWriter::updateRow(const RowId &id, const Record &oldValues,
                              const Record &newValues) const
{
    // The text is made anew for every row (the columns that change and
    // the nulls among what was read decide it), in one buffer: a mass
    // update writes row after row.
    QString sets;
    QVariantList binds;
    // The row must still hold what was read of the columns that change:
    // another user's change in between is refused, not overwritten.
    QString unchanged;
    QVariantList unchangedBinds;
    bool keyChanged = false;
    for (int slot = 0; slot < m_fieldColumns.size(); ++slot) {
        const int c = m_fieldColumns[slot];
        if (c < 0 || slot >= newValues.size())
            continue;
        const QVariant &now = newValues.at(slot);
        const QVariant was = slot < oldValues.size() ? oldValues.at(slot) : QVariant();
        if (now.isValid() == was.isValid() && (!now.isValid() || now == was))
            continue;
        const SqlColumn &column = m_columns[c];
        if (!sets.isEmpty())
            sets += u", ";
        sets += column.quotedName;
        sets += u" = ";
        sets += column.placeholder();
        binds.append(now);
        keyChanged = keyChanged || m_keyColumns.contains(c);
        // Binaries are not compared (some servers cannot), nor values read
        // through an expression of their own or not read; texts of any
        // length are.
        const FieldType type = column.def.type;
        if (slot < oldValues.size() && !m_keyColumns.contains(c) && !column.unread &&
            (isMemoType(type) || !isBlobType(type)) && column.selectExpr.isEmpty()) {
            unchanged += u" AND ";
            unchanged += column.quotedName;
            if (!was.isValid()) {
                unchanged += u" IS NULL";
            } else {
                unchanged += u" = ";
                unchanged += column.placeholder();
                unchangedBinds.append(was);
            }
        }
    }
    if (sets.isEmpty())
        return id;
    QString sql;
    sql.reserve(m_table.sql.size() + sets.size() + unchanged.size() + 64);
    sql += u"UPDATE ";
    sql += m_table.sql;
    sql += u" SET ";
    sql += sets;
    sql += u" WHERE ";
    sql += keyCondition(id, binds);
    sql += unchanged;
    binds += unchangedBinds;
    // A row that keeps its key keeps its id; one whose key changed is
    // found again by the key as the server stored it.  Asking for the key
    // every time would cost: SQLite gathers what RETURNING gives in a
    // table of its own first.
    const bool returning = keyChanged && m_link->dialect().supportsReturning();
    if (returning)
        sql += QStringLiteral(" RETURNING ") + keyList();
    return m_link->atomically([&] {
        QVariantList key;
        const qint64 changed = m_link->execute(sql, binds, returning ? &key : nullptr);
        if (returning) {
            // Firebird answers an UPDATE that found no row with a row of
            // NULLs; a key is never all NULL.
            if (key.size() != m_keyColumns.size() ||
                std::all_of(key.begin(), key.end(), [](const QVariant &v) { return v.isNull(); }))
                throw changedByAnother();
            return rowIdOf(key);
        }
        if (changed == 0)
            throw changedByAnother();
        return keyChanged ? keyFromValues(newValues) : id;
    });
}

void SqlRowWriter::deleteRow(const RowId &id) const
{
    QVariantList binds;
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE ").arg(m_table.sql) + keyCondition(id, binds);
    m_link->atomically([&] {
        if (m_link->execute(sql, binds) == 0)
            throw recordNotFound();
    });
}

void SqlRowWriter::deleteAll() const
{
    m_link->atomically([&] { m_link->execute(QStringLiteral("DELETE FROM ") + m_table.sql); });
}

} // namespace dorvane
