#pragma once

// The shop the SQL generation tests run documents on: customers, their
// orders and the cities they live in, made through the engine so that a
// SQLite file, the test PostgreSQL server, a Firebird file and a folder of
// Paradox and dBASE tables all hold the same rows in their own types.  The
// names include a blank (LAST NAME) and a reserved word (DATE), which only
// run when quoted.

#include "engine/database.h"
#include "engine/field.h"
#include "engine/fielddef.h"
#include "engine/indexdef.h"
#include "engine/query.h"
#include "engine/table.h"

#include <QDate>
#include <QStringList>

namespace dorvane::test {

// The table names as a document places them on one database.
struct ShopNames
{
    QString customer;
    QString orders;
    QString cities;

    static ShopNames server() { return {"CUSTOMER", "ORDERS", "CITIES"}; }
    // Paradox customers and cities, dBASE orders.
    static ShopNames folder() { return {"CUSTOMER.DB", "ORDERS.DBF", "CITIES.DB"}; }
};

inline IndexDef shopKey(const QString &fields)
{
    IndexDef key;
    key.fields = fields;
    key.primary = true;
    key.unique = true;
    return key;
}

inline void makeShopTable(Database &database, const QString &name, const FieldDefs &fields,
                          const QString &key, const QList<QVariantList> &rows)
{
    Table t;
    t.setDatabase(&database);
    t.setTableName(name);
    t.setFieldDefs(fields);
    if (!key.isEmpty())
        t.setIndexDefs({shopKey(key)});
    t.createTable();
    t.open();
    for (const QVariantList &row : rows)
        t.appendRecord(row);
    t.close();
}

// On a folder a second customer file shares the base name CUSTOMER, so
// that SQL there must name CUSTOMER.DB by its file name.
inline void makeShop(Database &database, const ShopNames &names, bool folder)
{
    makeShopTable(database, names.customer,
                  {FieldDef("CUST_NO", FieldType::Integer, 0, true),
                   FieldDef("NAME", FieldType::String, 20), FieldDef("CITY", FieldType::String, 20),
                   FieldDef("LAST NAME", FieldType::String, 20)},
                  "CUST_NO",
                  {{1, "Alder", "Brno", "Smith"},
                   {2, "Birch", "Praha", "Novak"},
                   {3, "Cedar", "Brno", "Dvorak"}});
    makeShopTable(database, names.orders,
                  {FieldDef("ORDER_NO", FieldType::Integer, 0, true),
                   FieldDef("CUST_NO", FieldType::Integer), FieldDef("AMOUNT", FieldType::Float),
                   FieldDef("DATE", FieldType::Date), FieldDef("NOTES", FieldType::Memo)},
                  folder ? QString() : QStringLiteral("ORDER_NO"),
                  {{10, 1, 150.0, QDate(2024, 1, 3), QVariant()},
                   {11, 1, 80.0, QDate(2024, 1, 8), "call first"},
                   {12, 2, 250.0, QDate(2024, 2, 1), QVariant()},
                   {13, 3, 40.0, QDate(2024, 2, 11), QVariant()},
                   {14, 2, 60.0, QDate(2024, 3, 5), QVariant()}});
    makeShopTable(
        database, names.cities,
        {FieldDef("CITY", FieldType::String, 20, true), FieldDef("COUNTRY", FieldType::String, 20)},
        "CITY", {{"Brno", "CZ"}, {"Praha", "CZ"}});
    if (folder)
        makeShopTable(
            database, QStringLiteral("CUSTOMER.DBF"),
            {FieldDef("CUST_NO", FieldType::Integer), FieldDef("NAME", FieldType::String, 20)},
            QString(), {{9, "Other"}});
}

// A value as the tests compare it on every database: numbers without
// trailing zeros, dates in ISO form, text without the padding of fixed
// width fields.
inline QString shopCell(const Field &field)
{
    if (field.isNull())
        return QStringLiteral("null");
    if (isNumericType(field.dataType()))
        return QString::number(field.asFloat(), 'g', 12);
    if (field.dataType() == FieldType::Date || field.dataType() == FieldType::DateTime)
        return field.asDate().toString(Qt::ISODate);
    return field.asString().trimmed();
}

// Every row of an open data set, its values joined by "|".
inline QStringList shopRows(DataSet &data)
{
    QStringList rows;
    for (data.first(); !data.eof(); data.next()) {
        QStringList cells;
        for (int i = 0; i < data.fieldCount(); ++i)
            cells << shopCell(*data.field(i));
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace dorvane::test
