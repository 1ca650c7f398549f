#pragma once

#include "engine/dataset.h"

namespace dorvane {

class Connection;

// A data set over one table of a database: index orders, keys, ranges, and
// the table's creation and emptying.
class Table : public DataSet
{
    Q_OBJECT
public:
    explicit Table(QObject *parent = nullptr);
    ~Table() override;

    // Needs the table closed.
    const QString &tableName() const { return m_tableName; }
    void setTableName(const QString &name);
    QString contentKey() const override;
    bool isExclusive() const { return m_exclusive; }
    void setExclusive(bool exclusive);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // The fields its users read; empty for all (see TableOpenOptions).
    // The others may read as null.  Needs the table closed.
    const QStringList &fieldsToRead() const { return m_fieldsToRead; }
    void setFieldsToRead(const QStringList &fields);

    // The index the rows are ordered by; empty for the primary index.  An
    // open table changes order and stays on the current record.
    const QString &indexName() const { return m_indexName; }
    void setIndexName(const QString &name);
    // The table's indexes (read from the database while closed, unless
    // definitions were set for createTable).
    IndexDefs indexDefs();
    void setIndexDefs(const IndexDefs &defs) { m_indexDefs = defs; }
    // Definitions for createTable.
    void setFieldDefs(const FieldDefs &defs) { m_fieldDefs = defs; }
    // The fields of the current index; empty in natural order.
    QStringList indexFieldNames() const;

    // Moves to the first record whose leading index fields equal key; false
    // (not moving) when there is none.
    bool findKey(const QVariantList &key);
    // Moves to the first record at or after key, or the last record.
    void findNearest(const QVariantList &key);

    // Index ranges: the rows whose leading index fields lie between start
    // and end (both included; an empty list leaves that end open).
    void setRangeStart(const QVariantList &start) { m_rangeStart = start; }
    void setRangeEnd(const QVariantList &end) { m_rangeEnd = end; }
    void applyRange();
    void setRange(const QVariantList &start, const QVariantList &end);
    void cancelRange();
    bool hasRange() const { return m_rangeApplied; }

    // Creates the table from the field and index definitions set, replacing
    // a table of the same name.  Needs the table closed.
    void createTable();
    // Deletes every record.
    void emptyTable();
    // Removes the table from the database.  Needs the table closed.
    void deleteTable();
    bool exists();

protected:
    FieldDefs loadFieldDefs() override;
    std::unique_ptr<RecordSource> openSource() override;
    void sourceClosed() override;
    // The connection the table lives in (the database's, connected on
    // demand).
    virtual Connection &connection();

private:
    TableSource *tableSource() const;
    QVariantList convertKey(const QVariantList &key) const;

    QString m_tableName;
    QString m_indexName;
    bool m_exclusive = false;
    bool m_readOnly = false;
    QStringList m_fieldsToRead;
    FieldDefs m_fieldDefs;
    IndexDefs m_indexDefs;
    QVariantList m_rangeStart;
    QVariantList m_rangeEnd;
    bool m_rangeApplied = false;
};

} // namespace dorvane
