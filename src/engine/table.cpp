/*
 * Gives one database table the data set's interface, with index order, key search, key ranges, and
 * creating, emptying and deleting the table. Most setters call checkInactive, so they take effect
 * at the next openSource. openSource passes the name, index, exclusive and read-only flags and the
 * fields to read to connection().openTable. Once the table is open, changing the index, range or
 * contents goes through changeSourceRows with the TableSource. Keys given by callers are first
 * converted to the types of the current index's fields.
 */
#include "engine/table.h"

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/valueconvert.h"

namespace dorvane {

Table::Table(QObject *parent) : DataSet(parent) {}

QString Table::contentKey() const
{
    // Two Table objects on the same table name in the same database get equal keys.
    return databaseKey() + QStringLiteral("|table|") + m_tableName;
}

Table::~Table() = default;

void Table::setTableName(const QString &name)
{
    checkInactive();
    m_tableName = name;
}

void Table::setExclusive(bool exclusive)
{
    checkInactive();
    m_exclusive = exclusive;
}

void Table::setReadOnly(bool readOnly)
{
    checkInactive();
    m_readOnly = readOnly;
}

void Table::setFieldsToRead(const QStringList &fields)
{
    checkInactive();
    m_fieldsToRead = fields;
}

Connection &Table::connection()
{
    return databaseConnection(QStringLiteral("Table ") + m_tableName);
}

TableSource *Table::tableSource() const
{
    return static_cast<TableSource *>(source());
}

FieldDefs Table::loadFieldDefs()
{
    // Definitions set with setFieldDefs for createTable come first; the connection is asked only
    // when none were set.
    if (!m_fieldDefs.isEmpty())
        return m_fieldDefs;
    return connection().tableFieldDefs(m_tableName);
}

IndexDefs Table::indexDefs()
{
    if (isActive())
        return tableSource()->indexDefs();
    // While closed, any definitions that were set win. For a table the database lacks, the
    // (possibly empty) set list is returned without asking for indexes.
    if (!m_indexDefs.isEmpty() || !connection().tableExists(m_tableName))
        return m_indexDefs;
    return connection().tableIndexDefs(m_tableName);
}

std::unique_ptr<RecordSource> Table::openSource()
{
    if (m_tableName.isEmpty())
        throw DatabaseError(QStringLiteral("No table name given"));
    std::unique_ptr<TableSource> src =
        connection().openTable({m_tableName, m_indexName, m_exclusive, m_readOnly, m_fieldsToRead});
    // A freshly opened source carries no range, so the flag starts false even if range ends are
    // still stored.
    m_rangeApplied = false;
    return src;
}

void Table::sourceClosed()
{
    m_rangeApplied = false;
}

void Table::setIndexName(const QString &name)
{
    if (!isActive()) {
        // Only stored here; it takes effect at the next openSource.
        m_indexName = name;
        return;
    }
    changeSourceRows(
        [&] {
            tableSource()->setIndexName(name);
            m_indexName = name;
            // A range is expressed in the fields of the old index, so changing the index drops it.
            m_rangeApplied = false;
        },
        true);
}

QStringList Table::indexFieldNames() const
{
    return isActive() ? tableSource()->indexFieldNames() : QStringList();
}

QVariantList Table::convertKey(const QVariantList &key) const
{
    // Key values convert one by one to the type of the index field at the same place, so a shorter
    // key covers only the leading fields. With an index on (Name, Date), {"Ann"} converts only
    // Name, and a three-value key throws.
    const QStringList names = tableSource()->indexFieldNames();
    if (names.isEmpty())
        throw DatabaseError(QStringLiteral("No index is active"));
    if (key.size() > names.size())
        throw DatabaseError(QStringLiteral("Too many key values"));
    QVariantList converted;
    for (qsizetype i = 0; i < key.size(); ++i)
        converted.append(toFieldValue(key[i], fieldByName(names[i])->dataType(), formatSettings()));
    return converted;
}

bool Table::findKey(const QVariantList &key)
{
    checkActive();
    if (!checkBrowseMode())
        return false;
    const QVariantList k = convertKey(key);
    const qint64 position = tableSource()->findKey(k, false);
    if (position < 0)
        return false;
    // Kept so that a key the filter hides can put the cursor back where it was.
    const Bookmark before = bookmark();
    if (!gotoSourcePosition(position))
        return false;
    // Under a filter the first visible record at or after the key may have
    // another key.
    std::vector<Field *> fields;
    const QStringList names = tableSource()->indexFieldNames();
    for (qsizetype i = 0; i < k.size(); ++i)
        fields.push_back(fieldByName(names[i]));
    const IndexDefs defs = tableSource()->indexDefs();
    const int current = findIndexDef(defs, m_indexName);
    LocateOptions options;
    // When the current index name has no definition in defs (findIndexDef below zero), the
    // comparison is case-sensitive.
    options.caseInsensitive = current >= 0 && defs[current].caseInsensitive;
    if (currentMatches(fields, k, options))
        return true;
    if (!before.isNull())
        gotoBookmark(before);
    return false;
}

void Table::findNearest(const QVariantList &key)
{
    checkActive();
    if (!checkBrowseMode())
        return;
    const qint64 position = tableSource()->findKey(convertKey(key), true);
    // Without a position, or when the source cannot move there, the cursor goes to the last
    // record.
    if (position < 0 || !gotoSourcePosition(position))
        last();
}

void Table::applyRange()
{
    changeSourceRows(
        [&] {
            // Both stored ends are converted on each call, so this throws when no index is active.
            // The stored ends survive cancelRange and can be applied again.
            tableSource()->setRange(convertKey(m_rangeStart), convertKey(m_rangeEnd));
            m_rangeApplied = true;
        },
        false);
}

void Table::setRange(const QVariantList &start, const QVariantList &end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    applyRange();
}

void Table::cancelRange()
{
    // Closed tables have no applied range to cancel.
    if (!isActive())
        return;
    changeSourceRows(
        [&] {
            tableSource()->cancelRange();
            m_rangeApplied = false;
        },
        true);
}

void Table::createTable()
{
    checkInactive();
    // Only definitions set with setFieldDefs count here, never those read from the database.
    FieldDefs fields = m_fieldDefs;
    if (fields.isEmpty())
        throw DatabaseError(QStringLiteral("No field definitions for table %1").arg(m_tableName));
    connection().createTable(m_tableName, fields, m_indexDefs);
}

void Table::emptyTable()
{
    if (isActive()) {
        changeSourceRows([&] { tableSource()->emptyTable(); }, false);
        return;
    }
    // A closed table is opened just for this, exclusive and writable, on its primary order. The
    // source is dropped on return.
    std::unique_ptr<TableSource> src =
        connection().openTable({m_tableName, QString(), true, false});
    src->emptyTable();
}

void Table::deleteTable()
{
    checkInactive();
    connection().deleteTable(m_tableName);
}

bool Table::exists()
{
    return connection().tableExists(m_tableName);
}

} // namespace dorvane
