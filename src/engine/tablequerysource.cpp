#include "engine/tablequerysource.h"

#include "engine/connection.h"
#include "sqltext/sqlselectshape.h"

#include <QSet>

namespace dorvane {

namespace {

// The rows of a table with its fields picked and renamed.  columns[i] is
// the table's field slot of result field i.
class TableSelectSource : public RecordSource
{
public:
    TableSelectSource(std::unique_ptr<TableSource> table, std::vector<int> columns, FieldDefs defs,
                      bool identity)
        : m_table(std::move(table)), m_columns(std::move(columns)), m_defs(std::move(defs)),
          m_identity(identity), m_row(int(m_table->fieldDefs().size()))
    {}

    FieldDefs fieldDefs() const override { return m_defs; }
    qint64 rowCount() override { return m_table->rowCount(); }

    bool readRow(qint64 position, Record &out) override
    {
        if (m_identity)
            return m_table->readRow(position, out);
        if (!m_table->readRow(position, m_row))
            return false;
        for (size_t i = 0; i < m_columns.size(); ++i)
            out[int(i)] = m_row.at(m_columns[i]);
        out.rowId = m_row.rowId;
        return true;
    }
    qint64 positionOf(const RowId &id) override { return m_table->positionOf(id); }

    bool canReadFields() const override { return m_table->canReadFields(); }
    bool openRow(qint64 position) override { return m_table->openRow(position); }
    void readField(int slot, QVariant &out) override
    {
        m_table->readField(m_columns[size_t(slot)], out);
    }

    // A result of some of the fields writes whole rows of the table: the
    // fields it lacks keep what is stored (read again just before), and a
    // new row leaves them to the table.
    bool canModify() const override { return m_table->canModify(); }
    QStringList warnings() const override { return m_table->warnings(); }
    bool hasRowLocks() const override { return m_table->hasRowLocks(); }
    bool lockRow(const RowId &id) override { return m_table->lockRow(id); }
    void unlockRow(const RowId &id) override { m_table->unlockRow(id); }
    RowId insertRow(const Record &values) override
    {
        if (m_identity)
            return m_table->insertRow(values);
        Record row(int(m_table->fieldDefs().size()));
        for (size_t i = 0; i < m_columns.size() && int(i) < values.size(); ++i)
            if (!values.isNull(int(i)))
                row[m_columns[i]] = values.at(int(i));
        return m_table->insertRow(row);
    }
    DatabaseErrorKind checkValue(int slot, const QVariant &value) const override
    {
        return m_table->checkValue(m_columns[size_t(slot)], value);
    }
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override
    {
        if (m_identity)
            return m_table->updateRow(id, oldValues, newValues);
        // Only the fields that change differ between the two: the table
        // checks and writes those, as a whole result would have it.
        Record was = storedRow(id);
        Record now = was;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int slot = int(i);
            if (slot >= newValues.size())
                continue;
            const QVariant old = slot < oldValues.size() ? oldValues.at(slot) : QVariant();
            const QVariant &value = newValues.at(slot);
            if (value.isValid() == old.isValid() && (!value.isValid() || value == old))
                continue;
            was[m_columns[i]] = old;
            now[m_columns[i]] = value;
        }
        return m_table->updateRow(id, was, now);
    }
    void deleteRow(const RowId &id, const Record &oldValues) override
    {
        if (m_identity)
            return m_table->deleteRow(id, oldValues);
        m_table->deleteRow(id, storedRow(id));
    }

    std::optional<std::vector<qint64>> findRows(const std::vector<int> &fieldNos,
                                                const QVariantList &values,
                                                const LocateOptions &options) override
    {
        std::vector<int> tableFields;
        tableFields.reserve(fieldNos.size());
        for (int f : fieldNos) {
            if (f < 0 || size_t(f) >= m_columns.size())
                return std::nullopt;
            tableFields.push_back(m_columns[size_t(f)]);
        }
        return m_table->findRows(tableFields, values, options);
    }
    // A bound filter names result tableFields; the table can take it only where
    // they are its own.
    bool setFilter(const FilterExpression *filter, const FilterOptions &options) override
    {
        return m_identity && m_table->setFilter(filter, options);
    }
    void refresh() override { m_table->refresh(); }
    void flush() override { m_table->flush(); }
    void beginWriteBatch() override { m_table->beginWriteBatch(); }
    bool endWriteBatch() override { return m_table->endWriteBatch(); }

private:
    // The whole row of the table as stored now.
    Record storedRow(const RowId &id)
    {
        Record row(int(m_table->fieldDefs().size()));
        const qint64 position = m_table->positionOf(id);
        if (position < 0 || !m_table->readRow(position, row))
            throw DatabaseError(QStringLiteral("Record changed by another user."));
        return row;
    }

    std::unique_ptr<TableSource> m_table;
    std::vector<int> m_columns;
    FieldDefs m_defs;
    bool m_identity;
    Record m_row;
};

bool namesTable(const SqlSelectShape::Table &table, const QString &qualifier)
{
    if (qualifier.isEmpty())
        return true;
    if (!table.alias.isEmpty())
        return table.alias.compare(qualifier, Qt::CaseInsensitive) == 0;
    return table.name.compare(qualifier, Qt::CaseInsensitive) == 0;
}

// The columns a whole-table select reads of its table.
struct TableSelect
{
    std::vector<int> columns; // the table's field slot of each result field
    FieldDefs fields;         // the result's fields
    bool wholeRows = false;   // every field of the table, in its order
};

// A whole-table select and the table to read for it.
struct WholeTable
{
    SqlSelectShape shape;
    QString table;            // as the connection opens it
    QStringList fields;       // the columns it names; empty when it takes all
    bool writtenNames = true; // see Connection::namesColumnsAsWritten
};

std::optional<WholeTable> wholeTableOf(Connection &connection, const QString &sql,
                                       const QString &known)
{
    WholeTable whole{analyzeSelect(sql), QString()};
    if (!whole.shape.wholeTable)
        return std::nullopt;
    // A name of one part: "main.T" or a schema is left to the statement.
    const SqlSelectShape::Table &from = whole.shape.tables.front();
    if (from.parts != 1)
        return std::nullopt;
    whole.table = known.isEmpty() ? connection.tableReadForSelect(from.name) : known;
    whole.writtenNames = connection.namesColumnsAsWritten();
    if (whole.table.isEmpty())
        return std::nullopt;
    for (const SqlSelectShape::Item &item : whole.shape.items) {
        if (item.star) {
            whole.fields.clear();
            break;
        }
        whole.fields.append(item.column);
    }
    return whole;
}

std::optional<TableSelect> selectColumns(const WholeTable &whole, const FieldDefs &tableDefs)
{
    const SqlSelectShape::Table &from = whole.shape.tables.front();
    TableSelect select;
    // Two result fields of one name are left to the statement, which has
    // its own way of telling them apart.
    QSet<QString> names;
    auto add = [&](int slot, const QString &name) {
        const QString key = name.toUpper();
        if (name.isEmpty() || names.contains(key))
            return false;
        names.insert(key);
        FieldDef def = tableDefs[slot];
        def.name = name;
        select.columns.push_back(slot);
        select.fields.append(def);
        return true;
    };
    for (const SqlSelectShape::Item &item : whole.shape.items) {
        if (!namesTable(from, item.qualifier))
            return std::nullopt;
        if (item.star) {
            for (int slot = 0; slot < tableDefs.size(); ++slot)
                if (!add(slot, tableDefs[slot].name))
                    return std::nullopt;
            continue;
        }
        // Named as the statement would name it.
        const int slot = indexOfFieldDef(tableDefs, item.column);
        if (slot < 0)
            return std::nullopt;
        const QString name = !item.alias.isEmpty() ? item.alias
                             : whole.writtenNames  ? item.column
                                                   : tableDefs[slot].name;
        if (!add(slot, name))
            return std::nullopt;
    }
    select.wholeRows = select.columns.size() == size_t(tableDefs.size());
    for (size_t i = 0; select.wholeRows && i < select.columns.size(); ++i)
        select.wholeRows = select.columns[i] == int(i);
    return select;
}

} // namespace

std::optional<TableSelectFields> tableSelectFields(Connection &connection, const QString &sql)
{
    const std::optional<WholeTable> whole = wholeTableOf(connection, sql, QString());
    if (!whole)
        return std::nullopt;
    try {
        std::optional<TableSelect> select =
            selectColumns(*whole, connection.tableFieldDefs(whole->table));
        if (!select)
            return std::nullopt;
        return TableSelectFields{whole->table, std::move(select->fields)};
    } catch (const DatabaseError &) {
        return std::nullopt;
    }
}

std::unique_ptr<RecordSource> openTableSelect(Connection &connection, const QString &sql, bool live,
                                              const QString &table)
{
    const std::optional<WholeTable> whole = wholeTableOf(connection, sql, table);
    if (!whole)
        return nullptr;
    // A table that cannot be written opens read-only, as a statement's
    // result would.
    std::unique_ptr<TableSource> source;
    for (bool readOnly : {!live, true}) {
        try {
            source =
                connection.openTable({whole->table, QString(), false, readOnly, whole->fields});
            break;
        } catch (const DatabaseError &) {
            if (readOnly)
                return nullptr;
        }
    }
    std::optional<TableSelect> select = selectColumns(*whole, source->fieldDefs());
    if (!select)
        return nullptr;
    return std::make_unique<TableSelectSource>(std::move(source), std::move(select->columns),
                                               std::move(select->fields), select->wholeRows);
}

} // namespace dorvane
