/*
 * Maps each field type to its stored code, to the name users see and to the QVariant type its
 * values hold, and sorts types into groups (integer, numeric, text, binary, blob, scalar) used
 * across the engine.
 */
#include "engine/fieldtype.h"

#include "engine/currency.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace dorvane {

FieldType fieldTypeFromCode(int code)
{
    // Any code outside 0-22 reads as Unknown, so the cast below never makes an undeclared enum
    // value.
    if (code < 0 || code >= kFieldTypeCount)
        return FieldType::Unknown;
    return static_cast<FieldType>(code);
}

// Field lists name a type per field, thousands at a time: the names are
// made once and shared.
QString fieldTypeName(FieldType type)
{
    static const QString names[kFieldTypeCount] = {
        "Unknown",  "String",     "SmallInt", "Integer",     "Word",  "Boolean",
        "Float",    "Currency",   "BCD",      "Date",        "Time",  "DateTime",
        "Bytes",    "VarBytes",   "AutoInc",  "Blob",        "Memo",  "Graphic",
        "Fmt memo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor"};
    // Round-tripping through fieldTypeFromCode turns an out-of-range enum value into Unknown, so
    // the array index always stays within 0-22.
    return names[fieldTypeCode(fieldTypeFromCode(fieldTypeCode(type)))];
}

bool isIntegerType(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word ||
           type == FieldType::AutoInc;
}

bool isNumericType(FieldType type)
{
    return isIntegerType(type) || type == FieldType::Float || type == FieldType::Currency ||
           type == FieldType::BCD;
}

bool isDateTimeType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

bool isMemoType(FieldType type)
{
    return type == FieldType::Memo || type == FieldType::FmtMemo;
}

bool isBlobType(FieldType type)
{
    const int code = fieldTypeCode(type);
    // Relies on Blob through TypedBinary having the contiguous codes 15-21; renumbering them would
    // change this test.
    return code >= fieldTypeCode(FieldType::Blob) && code <= fieldTypeCode(FieldType::TypedBinary);
}

bool isTextType(FieldType type)
{
    return type == FieldType::String || isMemoType(type);
}

bool isBinaryType(FieldType type)
{
    // Memos are blobs but hold text, so they are left out here.
    return type == FieldType::Bytes || type == FieldType::VarBytes ||
           (isBlobType(type) && !isMemoType(type));
}

bool isScalarType(FieldType type)
{
    // Memos are excluded as blob types even though their values are text.
    return type != FieldType::Unknown && type != FieldType::Cursor && type != FieldType::Bytes &&
           type != FieldType::VarBytes && !isBlobType(type);
}

QMetaType valueMetaType(FieldType type)
{
    // Text is checked first, so memos map to QString even though they are blob types. Word and
    // AutoInc map to int like the other integer types.
    if (isTextType(type))
        return QMetaType::fromType<QString>();
    if (isIntegerType(type))
        return QMetaType::fromType<int>();
    if (isBinaryType(type))
        return QMetaType::fromType<QByteArray>();
    switch (type) {
    case FieldType::Boolean:
        return QMetaType::fromType<bool>();
    case FieldType::Float:
    case FieldType::BCD:
        return QMetaType::fromType<double>();
    case FieldType::Currency:
        return QMetaType::fromType<Currency>();
    case FieldType::Date:
        return QMetaType::fromType<QDate>();
    case FieldType::Time:
        return QMetaType::fromType<QTime>();
    case FieldType::DateTime:
        return QMetaType::fromType<QDateTime>();
    default:
        // Unknown and Cursor hold no value type.
        return QMetaType();
    }
}

} // namespace dorvane
