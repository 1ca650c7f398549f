#pragma once

#include <QList>
#include <QString>

namespace dorvane {

// What a SELECT statement reads, as far as its text shows without the
// catalog: the columns of its select list that are plain column
// references, the tables of its FROM clause, and whether each result row
// is one row of one table (so that edits can go back by key).
struct SqlSelectShape
{
    struct Table
    {
        QString name;    // as written, quotation marks removed; "schema.name" when qualified
        QString written; // the text of the reference itself
        QString alias;   // empty when none
        int parts = 1;   // names in the reference: 2 for schema.name
    };
    struct Item
    {
        bool star = false;  // * or qualifier.*
        bool plain = false; // a column reference, possibly renamed
        QString qualifier;  // the table name or alias before the column or star
        QString column;
        QString alias; // the name given with [AS] alias, empty when none
        // The function of an item that is one call, NAME(...) [[AS] alias],
        // in capitals ("SUM", "COUNT"); empty for anything else.
        QString function;
        qsizetype start = 0; // position of the item in the text
        qsizetype length = 0;
    };

    bool parsed = false;       // a SELECT whose select list and FROM were understood
    bool oneRowPerRow = false; // one table, and nothing that merges, drops or adds rows
    // oneRowPerRow, with nothing after the table: every row of it, in no
    // set order, each item a column or a star.
    bool wholeTable = false;
    QList<Table> tables;
    QList<Item> items;
    qsizetype fromOffset = -1; // where FROM starts

    // The table an item refers to: by alias or name, or the only table.
    const Table *tableOf(const Item &item) const;
};

SqlSelectShape analyzeSelect(const QString &sql);

// sql with columns (", t.a AS x, ...", starting with its comma) added at
// the end of its select list, and a bare * qualified with qualifier so that
// it still means the table's own columns only.
QString withSelectColumns(const QString &sql, const SqlSelectShape &shape, const QString &columns,
                          const QString &qualifier);

} // namespace dorvane
