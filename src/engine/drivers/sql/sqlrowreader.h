#pragma once

#include "engine/fielddef.h"
#include "engine/record.h"
#include "engine/sqlpagecache.h"

#include <QList>
#include <QSqlQuery>

namespace dorvane {

// A Qt SQL result as the row layout reads it.
class SqlQtCursor
{
public:
    explicit SqlQtCursor(QSqlQuery &query) : m_query(query) {}
    bool next() { return m_query.next(); }
    QVariant raw(int column) const { return m_query.value(column); }
    void read(int column, FieldType type, bool padded, QVariant &slot) const;

private:
    QSqlQuery &m_query;
};

// How the columns of a result become a page: which result columns are the
// fields (converted to their types), which are the order key and which the
// row id.
struct SqlRowLayout
{
    struct Field
    {
        FieldType type = FieldType::Unknown;
        bool padded = false;
    };
    QList<Field> fields;   // result columns 0 .. fields.size() - 1
    QList<int> keyColumns; // result columns of the order key
    // Result columns of the row id: one column gives its value as the id,
    // several a list of values; none, the position.
    QList<int> idColumns;

    // Reads up to limit rows (all when limit < 0) from the cursor's current
    // place into a page starting at start; reversed rows (read in the
    // reversed order) are turned around.  Cursor is SqlQtCursor or
    // SqliteDirect::Cursor.
    template <typename Cursor>
    SqlPage read(Cursor &cursor, qint64 start, qint64 limit, bool reversed = false) const;

    SqlPage read(QSqlQuery &query, qint64 start, qint64 limit, bool reversed = false) const
    {
        SqlQtCursor cursor(query);
        return read(cursor, start, limit, reversed);
    }

    // The fields and the row id of the cursor's current row into out; the
    // id of a layout without id columns is the row's position.
    template <typename Cursor>
    void readRecord(const Cursor &cursor, qint64 position, Record &out) const;
};

} // namespace dorvane
