/*
 * Builds the dBASE demo tables CUSTOMER, PARTS and ORDERS in a folder through the STANDARD driver.
 * Each table is created with its fields and indexes, then opened by name and filled from the
 * constant arrays below. ORDERS picks its customers and parts from those arrays by index, so its
 * CUSTNO and PARTNO values always name rows of the other two tables. One TableOpenOptions value is
 * reused, and only its table name changes between tables.
 */
#include "demo/dbfdemo.h"

#include "demo/demofolder.h"
#include "engine/recordsource.h"

#include <QDate>

namespace dorvane {

namespace {

// One CUSTOMER row, its members in the order of the table's first five fields; SINCE is computed
// at insertion, not kept here. The strings are UTF-8 and are converted with QString::fromUtf8 when
// inserted.
struct Customer
{
    int number;
    const char *name;
    const char *city;
    const char *country;
    const char *phone;
};

// Names and places are made up; the cities give sorting and ranges
// something to work with, diacritics included.
constexpr Customer kCustomers[] = {
    {1001, "Alder & Sons", "Brno", "Czech Republic", "+420 541 000 101"},
    {1002, "Bellwether Trading", "Praha", "Czech Republic", "+420 222 000 102"},
    {1003, "Cedar Point Supply", "Bratislava", "Slovakia", "+421 2 0000 103"},
    {1004, "Dunmore Outfitters", "Wien", "Austria", "+43 1 0000 104"},
    {1005, "Elm Street Marine", "Gdańsk", "Poland", "+48 58 000 105"},
    {1006, "Fairway Divers", "Kraków", "Poland", "+48 12 000 106"},
    {1007, "Glenrock Sports", "Győr", "Hungary", "+36 96 000 107"},
    {1008, "Harbour Lights", "Ljubljana", "Slovenia", "+386 1 000 108"},
    {1009, "Ironwood Aquatics", "Žilina", "Slovakia", "+421 41 000 109"},
    {1010, "Juniper Bay Shop", "Ostrava", "Czech Republic", "+420 596 000 110"},
    {1011, "Kestrel Expeditions", "Plzeň", "Czech Republic", "+420 377 000 111"},
    {1012, "Larchmont Scuba", "Debrecen", "Hungary", "+36 52 000 112"},
};

// One PARTS row in field order. Its price fills the two-decimal PRICE field and is also multiplied
// by the quantity for the AMOUNT field of ORDERS.
struct Part
{
    int number;
    const char *description;
    double price;
    int onHand;
};

// Ten parts, numbered 900 to 990 in steps of ten. ORDERS picks among them by array index, not by
// part number.
constexpr Part kParts[] = {
    {900, "Dive computer", 349.00, 12},  {910, "Wet suit, 5 mm", 189.50, 30},
    {920, "Regulator set", 415.00, 8},   {930, "Mask and snorkel", 39.90, 75},
    {940, "Fins, open heel", 64.00, 40}, {950, "Buoyancy jacket", 279.00, 15},
    {960, "Dive light", 89.00, 22},      {970, "Weight belt", 24.50, 60},
    {980, "Compass", 54.00, 18},         {990, "Gloves", 19.90, 90},
};

// Copies the values, in order, into a record of the same size. Nothing maps them by name, so
// callers must list them in the table's field order.
Record row(std::initializer_list<QVariant> values)
{
    Record r(int(values.size()));
    int i = 0;
    for (const QVariant &v : values)
        r[i++] = v;
    return r;
}

// Sets only the name, the field list and uniqueness; every other IndexDef member keeps its
// default.
IndexDef index(const QString &name, const QString &fields, bool unique)
{
    IndexDef d;
    d.name = name;
    d.fields = fields;
    d.unique = unique;
    return d;
}

} // namespace

void createDbaseDemo(const QString &directory)
{
    // The connection is declared first, so it outlives every table handle opened below, including
    // the ORDERS handle that stays open to the end of the function.
    const std::unique_ptr<Connection> db =
        connectDemoDatabase(QStringLiteral("STANDARD"), {QStringLiteral("PATH=") + directory,
                                                         QStringLiteral("DEFAULT DRIVER=DBASE")});
    TableOpenOptions open;

    db->createTable(
        QStringLiteral("CUSTOMER"),
        {FieldDef("CUSTNO", FieldType::Integer), FieldDef("COMPANY", FieldType::String, 30),
         FieldDef("CITY", FieldType::String, 20), FieldDef("COUNTRY", FieldType::String, 20),
         FieldDef("PHONE", FieldType::String, 18), FieldDef("SINCE", FieldType::Date)},
        {index(QStringLiteral("CUSTNO"), QStringLiteral("CUSTNO"), true),
         index(QStringLiteral("COMPANY"), QStringLiteral("COMPANY"), false)});
    open.tableName = QStringLiteral("CUSTOMER");
    {
        // The enclosing block releases this handle before the next table is created.
        auto table = db->openTable(open);
        int i = 0;
        for (const Customer &c : kCustomers) {
            // SINCE advances 97 days per customer from 1988-01-15. The first customer gets
            // 1988-01-15 and the second 1988-04-21.
            table->insertRow(row({c.number, QString::fromUtf8(c.name), QString::fromUtf8(c.city),
                                  QString::fromUtf8(c.country), QString::fromUtf8(c.phone),
                                  QDate(1988, 1, 15).addDays(97 * i++)}));
        }
    }

    // PRICE is a float of width 10 with two decimals. PARTNO is the table's only index and is
    // unique.
    db->createTable(
        QStringLiteral("PARTS"),
        {FieldDef("PARTNO", FieldType::Integer), FieldDef("DESCRIPT", FieldType::String, 30),
         FieldDef("PRICE", FieldType::Float, 10, false, 2), FieldDef("ONHAND", FieldType::Integer)},
        {index(QStringLiteral("PARTNO"), QStringLiteral("PARTNO"), true)});
    open.tableName = QStringLiteral("PARTS");
    {
        auto table = db->openTable(open);
        for (const Part &p : kParts)
            table->insertRow(row({p.number, QString::fromUtf8(p.description), p.price, p.onHand}));
    }

    // CUSTNO is indexed without uniqueness because several orders share a customer. NOTES is a
    // memo field.
    db->createTable(QStringLiteral("ORDERS"),
                    {FieldDef("ORDERNO", FieldType::Integer),
                     FieldDef("CUSTNO", FieldType::Integer), FieldDef("PARTNO", FieldType::Integer),
                     FieldDef("QTY", FieldType::Integer), FieldDef("SALEDATE", FieldType::Date),
                     FieldDef("AMOUNT", FieldType::Float, 12, false, 2),
                     FieldDef("PAID", FieldType::Boolean), FieldDef("NOTES", FieldType::Memo)},
                    {index(QStringLiteral("ORDERNO"), QStringLiteral("ORDERNO"), true),
                     index(QStringLiteral("CUSTNO"), QStringLiteral("CUSTNO"), false)});
    open.tableName = QStringLiteral("ORDERS");
    // Not scoped: this handle stays open until the function returns.
    auto table = db->openTable(open);
    const int customers = int(std::size(kCustomers));
    const int parts = int(std::size(kParts));
    // Forty orders. Stride 7 is coprime with the 12 customers, so n = 0 to 11 visit each customer
    // once (n=1 gives index 7, n=2 gives index 2). Stride 3 over the 10 parts likewise covers all
    // of them every ten orders.
    for (int n = 0; n < 40; ++n) {
        const Customer &c = kCustomers[(n * 7) % customers];
        const Part &p = kParts[(n * 3) % parts];
        // Quantity cycles from 1 to 5.
        const int qty = 1 + n % 5;
        // Notes cycle in fours: none, a shipping line naming the city, a two-line note joined by
        // CRLF that gives the phone, and a fixed discount line.
        const QString notes =
            n % 4 == 0   ? QString()
            : n % 4 == 1 ? QStringLiteral("Ship to the shop in %1.").arg(QString::fromUtf8(c.city))
            : n % 4 == 2 ? QStringLiteral("Customer asked for a call before delivery.\r\n"
                                          "Phone: %1")
                               .arg(QString::fromUtf8(c.phone))
                         : QStringLiteral("Discount agreed by phone.");
        // Order numbers run from 5000 to 5039 and sale dates step 5 days from 2024-01-03. AMOUNT
        // is price times quantity: for n=1 that is part 930 at 39.90 × 2 = 79.80. PAID is false
        // for every third order. An empty note is written as a null QVariant, not as an empty
        // string.
        table->insertRow(
            row({5000 + n, c.number, p.number, qty, QDate(2024, 1, 3).addDays(n * 5), p.price * qty,
                 n % 3 != 0, notes.isEmpty() ? QVariant() : QVariant(notes)}));
    }
}

} // namespace dorvane
