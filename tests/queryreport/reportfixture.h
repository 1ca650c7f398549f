#pragma once

// The documents the report tests print: a small sales table made through
// the engine (so that a SQLite file, the test PostgreSQL server and a
// folder of dBASE tables hold the same rows), query documents over it, and
// running them.

#include "engine/database.h"
#include "engine/field.h"
#include "engine/fielddef.h"
#include "engine/indexdef.h"
#include "engine/query.h"
#include "engine/table.h"
#include "querydoc/docfixture.h"
#include "querydoc/docrun.h"
#include "querydoc/printgroup.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmartable.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QVariantList>

namespace dorvane::test {

// SALES: ID, REGION, CITY, ITEM, QTY, PRICE, STATUS (N new, S shipped).
inline void makeSales(Database &database, const QString &name, bool key = true)
{
    Table t;
    t.setDatabase(&database);
    t.setTableName(name);
    t.setFieldDefs({FieldDef("ID", FieldType::Integer, 0, true),
                    FieldDef("REGION", FieldType::String, 10),
                    FieldDef("CITY", FieldType::String, 12),
                    FieldDef("ITEM", FieldType::String, 20), FieldDef("QTY", FieldType::Integer),
                    FieldDef("PRICE", FieldType::Float), FieldDef("STATUS", FieldType::String, 1)});
    if (key) {
        IndexDef k;
        k.fields = QStringLiteral("ID");
        k.primary = true;
        k.unique = true;
        t.setIndexDefs({k});
    }
    t.createTable();
    t.open();
    const QList<QVariantList> rows = {
        {1, "North", "Brno", "Mask", 2, 40.0, "N"},   {2, "North", "Brno", "Fins", 1, 64.0, "S"},
        {3, "North", "Praha", "Light", 3, 89.0, "S"}, {4, "South", "Wien", "Gloves", 5, 20.0, "N"},
        {5, "South", "Wien", "Belt", 2, 24.5, "S"},   {6, "South", "Graz", "Compass", 1, 54.0, "N"},
        {7, "South", "Graz", "Knife", 4, 15.5, "S"},
    };
    for (const QVariantList &row : rows)
        t.appendRecord(row);
    t.close();
}

// A new SQLite file holding the sales table as SALES; the parameters that
// connect to it.
inline QStringList makeSalesFile(const QString &file)
{
    // An empty file is an empty SQLite database.
    QFile empty(file);
    if (!empty.open(QIODevice::WriteOnly))
        return {};
    empty.close();
    const QStringList params{QStringLiteral("DATABASE NAME=") + file};
    DocFixture f(QStringLiteral("SQLITE"), params);
    makeSales(f.database, QStringLiteral("SALES"));
    return params;
}

// A visible data column of the table in a print group, captioned by its
// field, at the next print position.
inline TTolmarColumn *printed(TTolmarDoc &doc, const QString &table, const QString &field,
                              int group)
{
    TTolmarColumn *c = doc.AddColumn();
    c->SetSourceField(table, field);
    c->Caption = field.left(1) + field.mid(1).toLower();
    c->Visible = true;
    c->PrintGroup = group;
    int pos = 0;
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        if (doc.Columns(i) != c && doc.Columns(i)->PrintGroup == group)
            pos = std::max(pos, doc.Columns(i)->GroupPos + 1);
    }
    c->GroupPos = pos;
    return c;
}

// The sales by region: REGION in the first print group, the sales of each
// region numbered in the second, QTY summed and PRICE summed and averaged
// per region, STATUS decoded, the regions' footers restarting the
// numbering.
inline void salesByRegion(TTolmarDoc &doc, const QString &table)
{
    doc.AddTable(table);
    doc.Props.Caption = QStringLiteral("Sales by region");
    doc.PrintGroups(0)->SetReset(1);
    TPrintGroup *detail = doc.AddPrintGroup();
    detail->Counter = true;
    detail->SetReset(1);
    printed(doc, table, QStringLiteral("REGION"), 0)->SetSortMode(1);
    printed(doc, table, QStringLiteral("ID"), 1)->SetSortMode(1);
    printed(doc, table, QStringLiteral("CITY"), 1);
    printed(doc, table, QStringLiteral("ITEM"), 1);
    TTolmarColumn *qty = printed(doc, table, QStringLiteral("QTY"), 1);
    qty->Lookup.Sum = true;
    TTolmarColumn *price = printed(doc, table, QStringLiteral("PRICE"), 1);
    price->Lookup.Sum = true;
    price->Lookup.Avg = true;
    price->Style.DataStyle.DisplayFormat = QStringLiteral("0.00");
    price->Style.TotalStyle.DisplayFormat = QStringLiteral("0.00");
    TTolmarColumn *status = printed(doc, table, QStringLiteral("STATUS"), 1);
    status->Lookup.DoDecode = true;
    status->Lookup.SetDecodeValues(QStringLiteral("N;New,S;Shipped"));
}

// The same with a chart of the prices per region, by item.
inline void salesChart(TTolmarDoc &doc, const QString &table)
{
    salesByRegion(doc, table);
    doc.Props.XAxisField = QStringLiteral("ITEM");
    doc.FindColumn(QStringLiteral("PRICE"))->Style.FieldInGraph = true;
    doc.FindColumn(QStringLiteral("PRICE"))->Style.SetGraphType(3);
    doc.PrintGroups(0)->ShowGraph = true;
    doc.PrintGroups(0)->GraphReset = true;
    doc.PrintGroups(0)->GraphHeight = 20;
}

inline void run(TTolmarDoc &doc)
{
    DocRunEvents events;
    doc.Run(events);
}

// The bytes of a workspace as the document store keeps them.
inline QByteArray workspaceBytes(TTolmarDocs &docs)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    docs.SaveToStream(b, QString());
    return b.data();
}

} // namespace dorvane::test
