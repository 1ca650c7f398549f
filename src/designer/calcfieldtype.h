#pragma once

#include "engine/fieldtype.h"

#include <QString>
#include <QStringList>

namespace dorvane {

class TTolmarColumn;

// The data-type items of a calculated column, as the "Calculated field data
// type" dialog offers them (the designer's new calculated column, the type of
// a local calculated column, and the field properties' calculation page):
// the kind (new columns only), a line, the data type and the string length.
namespace calcfieldtype {

inline const QString kKindName = QStringLiteral("CalcType");
inline const QString kKindCaption = QStringLiteral("Field type");
inline const QString kTypeName = QStringLiteral("DataType");
inline const QString kTypeCaption = QStringLiteral("Field data type (Local calculated)");
inline const QString kSizeName = QStringLiteral("DataSize");
inline const QString kSizeCaption = QStringLiteral("String length");
inline constexpr int kSizeMin = 1;
inline constexpr int kSizeMax = 255;
// The string length always starts here, whatever a column holds.
inline constexpr int kDefaultSize = 10;
inline const QString kTitle = QStringLiteral("Calculated field data type");

// "Local Calculated;SQL Calculated": the kind is the index + 1.
QStringList kindChoices();
// "Floating number;Integer;date;string;logical".
QStringList typeChoices();
// The choice of a type: Float 0, Integer 1, Date 2, String 3, Boolean 4;
// -1 (none selected) for any other.
int typeIndex(FieldType type);
// The type of a choice; Float for an index outside the list.
FieldType typeOfIndex(int index);
// The window caption when the type of an existing column is edited.
QString editCaption(const TTolmarColumn &column);

// A calculated column's cell styles after its type is set: right for
// numbers and dates, centred for booleans, left otherwise; display format
// "0" for the integer types and BCD, ",#0.00" for float and currency; edit
// format "#" for numbers.
void applyTypeStyles(TTolmarColumn &column);

} // namespace calcfieldtype

} // namespace dorvane
