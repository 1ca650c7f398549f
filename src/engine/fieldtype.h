#pragma once

#include <QMetaType>
#include <QString>

namespace dorvane {

// The field-type codes 0-22 that tables, queries, stored documents and the
// windows share.  The numbers are stored in documents and layouts; never
// renumber them.
enum class FieldType : int {
    Unknown = 0,
    String = 1,
    SmallInt = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    BCD = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    Graphic = 17,
    FmtMemo = 18,
    ParadoxOle = 19,
    DBaseOle = 20,
    TypedBinary = 21,
    Cursor = 22,
};

constexpr int kFieldTypeCount = 23;

// A stored code outside 0-22 reads as Unknown.
FieldType fieldTypeFromCode(int code);
inline int fieldTypeCode(FieldType type)
{
    return static_cast<int>(type);
}

// "String", "SmallInt", ... "Fmt memo", "Cursor": the names users see.
QString fieldTypeName(FieldType type);

// SmallInt, Integer, Word, AutoInc.
bool isIntegerType(FieldType type);
// The integer types and Float, Currency, BCD.
bool isNumericType(FieldType type);
// Date, Time, DateTime.
bool isDateTimeType(FieldType type);
// Memo and formatted memo: blobs that hold text.
bool isMemoType(FieldType type);
// The large-object types 15-21 (blob, memo, graphic, formatted memo, the two
// OLE types, typed binary).
bool isBlobType(FieldType type);
// String and the memo types: values are QString.
bool isTextType(FieldType type);
// Bytes, VarBytes and the non-memo large objects: values are QByteArray.
bool isBinaryType(FieldType type);
// A value printed as text and compared in SQL: any type but Unknown, the
// bytes types, the large objects and Cursor.
bool isScalarType(FieldType type);

// The QVariant type a field of this type holds: QString, int, bool, double,
// Currency, QDate, QTime, QDateTime or QByteArray (Unknown and Cursor: none).
QMetaType valueMetaType(FieldType type);

} // namespace dorvane
