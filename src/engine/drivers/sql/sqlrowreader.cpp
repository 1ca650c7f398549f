#include "engine/drivers/sql/sqlrowreader.h"

#include "engine/drivers/sql/sqlitedirect.h"
#include "engine/sqlvalues.h"

#include <algorithm>

namespace dorvane {

void SqlQtCursor::read(int column, FieldType type, bool padded, QVariant &slot) const
{
    readSqlValue(m_query.value(column), type, padded, slot);
}

template <typename Cursor>
SqlPage SqlRowLayout::read(Cursor &cursor, qint64 start, qint64 limit, bool reversed) const
{
    SqlPage page;
    page.width = int(fields.size());
    const size_t width = size_t(page.width);
    QVariantList firstKey;
    // Overwritten in place row by row; holds the last row's key at the end.
    QVariantList lastKey(keyColumns.size());
    if (limit > 0) {
        page.values.reserve(size_t(limit) * width);
        page.ids.reserve(size_t(limit));
    }
    while ((limit < 0 || page.rows < limit) && cursor.next()) {
        page.values.resize(page.values.size() + width);
        QVariant *row = page.values.data() + page.values.size() - width;
        for (size_t i = 0; i < width; ++i)
            cursor.read(int(i), fields[qsizetype(i)].type, fields[qsizetype(i)].padded, row[i]);
        if (idColumns.size() == 1) {
            page.ids.push_back(cursor.raw(idColumns.front()));
        } else if (idColumns.isEmpty()) {
            page.ids.emplace_back();
        } else {
            QVariantList id;
            id.reserve(idColumns.size());
            for (int c : idColumns)
                id.append(cursor.raw(c));
            page.ids.emplace_back(std::move(id));
        }
        for (qsizetype k = 0; k < keyColumns.size(); ++k)
            lastKey[k] = cursor.raw(keyColumns[k]);
        if (page.rows == 0)
            firstKey = lastKey;
        ++page.rows;
    }
    if (page.rows == 0)
        lastKey.clear();
    if (reversed) {
        for (int a = 0, b = page.rows - 1; a < b; ++a, --b) {
            std::swap_ranges(page.values.begin() + a * width, page.values.begin() + (a + 1) * width,
                             page.values.begin() + b * width);
            std::swap(page.ids[size_t(a)], page.ids[size_t(b)]);
        }
        std::swap(firstKey, lastKey);
    }
    page.start = reversed ? start - page.rows + 1 : start;
    page.firstKey = std::move(firstKey);
    page.lastKey = std::move(lastKey);
    if (idColumns.isEmpty()) {
        for (int i = 0; i < page.rows; ++i)
            page.ids[size_t(i)] = page.start + i;
    }
    return page;
}

template <typename Cursor>
void SqlRowLayout::readRecord(const Cursor &cursor, qint64 position, Record &out) const
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        cursor.read(int(i), fields[i].type, fields[i].padded, out[int(i)]);
    if (idColumns.isEmpty()) {
        out.rowId = position;
    } else if (idColumns.size() == 1) {
        out.rowId = cursor.raw(idColumns.front());
    } else {
        QVariantList id;
        id.reserve(idColumns.size());
        for (int c : idColumns)
            id.append(cursor.raw(c));
        out.rowId = std::move(id);
    }
}

template SqlPage SqlRowLayout::read<SqlQtCursor>(SqlQtCursor &, qint64, qint64, bool) const;
template SqlPage SqlRowLayout::read<SqliteDirect::Cursor>(SqliteDirect::Cursor &, qint64, qint64,
                                                          bool) const;
template void SqlRowLayout::readRecord<SqliteDirect::Cursor>(const SqliteDirect::Cursor &, qint64,
                                                             Record &) const;

} // namespace dorvane
