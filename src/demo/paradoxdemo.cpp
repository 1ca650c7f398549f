/*
 * Writes three Paradox demo tables through the STANDARD driver, with PARADOX as the default
 * driver. Each table is created with a primary key and then filled by fillDemoTable from rows
 * built here, matched to fields by position. EMPLOYEE rows carry a generated BMP image in a
 * graphic field. ITEMS rows come arithmetically from an order counter and an item counter.
 */
#include "demo/paradoxdemo.h"

#include "demo/demofolder.h"
#include "engine/currency.h"
#include "engine/recordsource.h"

#include <QBuffer>
#include <QColor>
#include <QDate>
#include <QImage>

namespace dorvane {

namespace {

// A primary, unique index on fields, separated by semicolons for a compound key as ITEMS uses. The
// name is left empty.
IndexDef keyOn(const QString &fields)
{
    IndexDef index;
    index.fields = fields;
    index.primary = true;
    index.unique = true;
    return index;
}

// A small portrait-like picture: a head and shoulders on a coloured ground.
QByteArray photo(int seed)
{
    // The image is 48×64 pixels. The background hue steps 47 degrees per seed, so seeds 0 to 5
    // give hues 0, 47, 94, 141, 188 and 235.
    QImage image(48, 64, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 60, 230));
    const QColor skin(230, 190, 160);
    const QColor cloth = QColor::fromHsv((seed * 97) % 360, 160, 140);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Offsets from (24,24), the centre of the head.
            const int dx = x - 24;
            const int dy = y - 24;
            // The head is an ellipse with dy weighted 1.5 times, reaching about 11 pixels sideways
            // and 9 up and down. Below y = 44, the shoulders widen: |dx| < 16 at y = 45 and < 28
            // at y = 63.
            if (dx * dx + dy * dy * 3 / 2 < 140)
                image.setPixelColor(x, y, skin);
            else if (y > 44 && dx * dx < (y - 36) * 30)
                image.setPixelColor(x, y, cloth);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded as BMP into memory, and these bytes go into the Photo field.
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

void writeParadoxDemoTables(const QString &directory)
{
    const std::unique_ptr<Connection> db =
        connectDemoDatabase(QStringLiteral("STANDARD"), {QStringLiteral("PATH=") + directory,
                                                         QStringLiteral("DEFAULT DRIVER=PARADOX")});

    const QString vendors = QStringLiteral("VENDORS.DB");
    db->createTable(vendors,
                    {{"VendorNo", FieldType::Integer},
                     {"VendorName", FieldType::String, 30},
                     {"City", FieldType::String, 20},
                     {"Country", FieldType::String, 15},
                     {"Phone", FieldType::String, 15},
                     {"Preferred", FieldType::Boolean}},
                    {keyOn(QStringLiteral("VendorNo"))});
    // Values follow the VENDORS field order, because fillDemoTable fills fields by position.
    fillDemoTable(*db, vendors,
                  {{1010, "Brindle Supply Co.", "Olomouc", "Czechia", "585-224-310", true},
                   {1020, "Northwick Tools", "Leeds", "England", "0113-496-0188", false},
                   {1030, "Kestrel Marine", "Gdańsk", "Poland", "58-341-22-90", true},
                   {1040, "Altamira Parts", "Valencia", "Spain", "963-12-44-07", false},
                   {1050, "Osterholm & Söhne", "Linz", "Austria", "0732-77-41-2", true},
                   {1060, "Pellworth Outfitters", "Cork", "Ireland", "021-455-0713", false}});

    const QString employees = QStringLiteral("EMPLOYEE.DB");
    db->createTable(employees,
                    {{"EmpNo", FieldType::Integer},
                     {"LastName", FieldType::String, 20},
                     {"FirstName", FieldType::String, 15},
                     {"HireDate", FieldType::Date},
                     {"Salary", FieldType::Currency},
                     {"Photo", FieldType::Graphic, 0}},
                    {keyOn(QStringLiteral("EmpNo"))});
    // last and first pair up by index, so both lists must have the same length.
    const QStringList last = {"Novotná", "Hartley", "Brennan", "Okafor", "Lindqvist", "Moreau"};
    const QStringList first = {"Jana", "Owen", "Siobhan", "Chidi", "Astrid", "Lucien"};
    std::vector<QVariantList> staff;
    // EmpNo runs 100, 105, and so on. Hire dates run 2012-01-03, 2013-03-04, up to 2017-11-08.
    // Salary is 32000 plus 2750 per row, stored through Currency::fromInteger.
    for (int i = 0; i < last.size(); ++i)
        staff.push_back({100 + i * 5, last[i], first[i], QDate(2012 + i, 1 + i * 2, 3 + i),
                         QVariant::fromValue(Currency::fromInteger(32000 + i * 2750)), photo(i)});
    fillDemoTable(*db, employees, staff);

    const QString items = QStringLiteral("ITEMS.DB");
    // The key is compound, on OrderNo and ItemNo, so item numbers restart at 1 for each order.
    db->createTable(items,
                    {{"OrderNo", FieldType::Integer},
                     {"ItemNo", FieldType::Integer},
                     {"PartNo", FieldType::Integer},
                     {"Qty", FieldType::SmallInt},
                     {"Discount", FieldType::Float}},
                    {keyOn(QStringLiteral("OrderNo;ItemNo"))});
    std::vector<QVariantList> lines;
    // Orders 5001 to 5012 get 1 to 4 items each (1 + order % 4), 30 lines in all. PartNo falls in
    // 2000 to 2089, Qty in 1 to 9, and Discount is 0, 5 or 10 by order % 3.
    for (int order = 0; order < 12; ++order)
        for (int item = 1; item <= 1 + order % 4; ++item)
            lines.push_back({5001 + order, item, 2000 + (order * 13 + item * 7) % 90,
                             1 + (order + item) % 9, (order % 3) * 5.0});
    fillDemoTable(*db, items, lines);
}

} // namespace dorvane
