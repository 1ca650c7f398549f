#pragma once

// The rows the table benchmarks write: an integer, text of varying length
// (names of 8 to 39 characters, so that text columns are not all of one
// width), a number with two decimals, a small integer, a date and a
// logical field.

#include "engine/fielddef.h"
#include "engine/record.h"

#include <QDate>
#include <QString>

namespace dorvane::benchrows {

inline const FieldDefs kFields = {
    FieldDef("ID", FieldType::Integer),
    FieldDef("NAME", FieldType::String, 40),
    FieldDef("AMOUNT", FieldType::Float, 12, false, 2),
    FieldDef("QTY", FieldType::SmallInt),
    FieldDef("DAY", FieldType::Date),
    FieldDef("PAID", FieldType::Boolean),
};

inline Record row(int i)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");
    Record r(int(kFields.size()));
    r[0] = i + 1;
    r[1] = QStringLiteral("Client %1 ").arg(i % 9973) + letters.left((i * 7) % 28);
    r[2] = double((qint64(i) * 7919) % 1000000) / 100.0 - 2500.0;
    r[3] = i % 500;
    r[4] = QDate(1990, 1, 1).addDays(i % 12000);
    r[5] = i % 3 == 0;
    return r;
}

} // namespace dorvane::benchrows
