/*
 * Converts values and column types between the engine's fields and SQLite. declaredType writes a
 * field's type as a column type name, and fieldDefOfDeclared reads such a name (or any SQLite type
 * name) back into a field definition; fieldDefOfStorage covers result columns with no declared
 * type. The resultValue and resultNumber functions hand engine values to SQLite as function or
 * column results. fieldValueOf goes the other way: it turns a SQLite value into a field's value,
 * or nullopt when the value cannot be stored in that field exactly.
 */
#include "engine/drivers/standard/sqlover/sqlovervalues.h"

#include "engine/currency.h"
#include "engine/record.h"
#include "engine/sqlvalues.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace dorvane::sqlover {

// The names written here are the ones fieldDefOfDeclared matches exactly, so a column declared
// from a field reads back as the same field type (WORD INTEGER gives Word, not Integer).
QString declaredType(const FieldDef &field, bool wholeNumbers)
{
    // With wholeNumbers a Float column is declared NUMBER rather than DOUBLE; it still reads back
    // as Float, and resultNumber then hands its whole values to SQLite as integers.
    if (wholeNumbers && field.type == FieldType::Float)
        return QStringLiteral("NUMBER");
    switch (field.type) {
    case FieldType::String:
        // qMax keeps a zero or negative size from producing VARCHAR(0); the same holds for BINARY
        // and VARBINARY below.
        return QStringLiteral("VARCHAR(%1)").arg(qMax(1, field.size));
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Word:
        return QStringLiteral("WORD INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("AUTOINC INTEGER");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Float:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("MONEY");
    case FieldType::BCD:
        // Precision comes first and size second, the order fieldDefOfDeclared reads them back: a
        // BCD of precision 10 and size 2 becomes DECIMAL(10,2).
        return QStringLiteral("DECIMAL(%1,%2)").arg(qMax(1, field.precision)).arg(field.size);
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Bytes:
        return QStringLiteral("BINARY(%1)").arg(qMax(1, field.size));
    case FieldType::VarBytes:
        return QStringLiteral("VARBINARY(%1)").arg(qMax(1, field.size));
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::FmtMemo:
        return QStringLiteral("FMTMEMO TEXT");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    case FieldType::Graphic:
        return QStringLiteral("GRAPHIC BLOB");
    case FieldType::ParadoxOle:
        return QStringLiteral("PARADOXOLE BLOB");
    case FieldType::DBaseOle:
        return QStringLiteral("DBASEOLE BLOB");
    case FieldType::TypedBinary:
        return QStringLiteral("TYPEDBINARY BLOB");
    case FieldType::Unknown:
    case FieldType::Cursor:
        break;
    }
    // Unknown and Cursor fields, and any type this switch does not list, are declared as BLOB.
    return QStringLiteral("BLOB");
}

FieldDef fieldDefOfDeclared(const QString &name, const QString &declared)
{
    // The match ignores case and surrounding spaces: " varchar(40) " becomes VARCHAR(40), base
    // VARCHAR, n 40, giving a String of size 40.
    const QString d = declared.trimmed().toUpper();
    const qsizetype open = d.indexOf(u'(');
    const QString base = (open < 0 ? d : d.left(open)).trimmed();
    int n = 0;
    int scale = 0;
    if (open >= 0) {
        // Only the text up to the first ')' is split on commas. A missing or non-numeric part
        // reads as 0, so DECIMAL(10,2) gives n 10 and scale 2, and DECIMAL gives 0 and 0.
        const QStringList parts = d.mid(open + 1).section(u')', 0, 0).split(u',');
        n = parts.value(0).trimmed().toInt();
        scale = parts.value(1).trimmed().toInt();
    }
    static const struct
    {
        const char *name;
        FieldType type;
    } kNames[] = {
        {"SMALLINT", FieldType::SmallInt},
        {"INTEGER", FieldType::Integer},
        {"INT", FieldType::Integer},
        {"WORD INTEGER", FieldType::Word},
        {"AUTOINC INTEGER", FieldType::AutoInc},
        {"BOOLEAN", FieldType::Boolean},
        {"DOUBLE", FieldType::Float},
        {"REAL", FieldType::Float},
        {"NUMBER", FieldType::Float},
        {"NUM", FieldType::Float}, // numeric affinity, as CREATE TABLE AS names it
        {"FLOAT", FieldType::Float},
        {"MONEY", FieldType::Currency},
        {"DATE", FieldType::Date},
        {"TIME", FieldType::Time},
        {"DATETIME", FieldType::DateTime},
        {"TIMESTAMP", FieldType::DateTime},
        {"TEXT", FieldType::Memo},
        {"FMTMEMO TEXT", FieldType::FmtMemo},
        {"BLOB", FieldType::Blob},
        {"GRAPHIC BLOB", FieldType::Graphic},
        {"PARADOXOLE BLOB", FieldType::ParadoxOle},
        {"DBASEOLE BLOB", FieldType::DBaseOle},
        {"TYPEDBINARY BLOB", FieldType::TypedBinary},
    };
    // Exact names are tried before the substring rules below; otherwise SMALLINT or WORD INTEGER
    // would fall to the INT rule and become 64-bit BCD.
    for (const auto &k : kNames) {
        if (base == QLatin1String(k.name))
            return FieldDef(name, k.type);
    }
    if (base == u"VARCHAR" || base == u"CHAR")
        return FieldDef(name, FieldType::String, n > 0 ? n : 255);
    if (base == u"DECIMAL" || base == u"NUMERIC")
        return FieldDef(name, FieldType::BCD, scale, false, n > 0 ? n : 19);
    if (base == u"BINARY")
        return FieldDef(name, FieldType::Bytes, qMax(1, n));
    if (base == u"VARBINARY")
        return FieldDef(name, FieldType::VarBytes, qMax(1, n));
    // A column with no declared type (an expression of a view, for instance) reads as a String of
    // 255.
    if (base.isEmpty())
        return FieldDef(name, FieldType::String, 255);
    // A type of a table made with CREATE TABLE on this connection: by the
    // affinity SQLite gives it.
    if (base.contains(u"INT"))
        return FieldDef(name, FieldType::BCD, 0, false, 19);
    if (base.contains(u"CHAR") || base.contains(u"CLOB") || base.contains(u"TEXT"))
        return FieldDef(name, FieldType::String, 255);
    if (base.contains(u"REAL") || base.contains(u"FLOA") || base.contains(u"DOUB"))
        return FieldDef(name, FieldType::Float);
    // Any other name, with or without BLOB-like affinity, falls back to a String of 255.
    return FieldDef(name, FieldType::String, 255);
}

FieldDef fieldDefOfStorage(const QString &name, int storage)
{
    // The storage class here comes from the first row; with no row the caller passes SQLITE_NULL,
    // which lands in the String default.
    switch (storage) {
    case SQLITE_INTEGER:
        // COUNT(*), SUM of integers: 64-bit, as the SQL driver shows them.
        return FieldDef(name, FieldType::BCD, 0, false, 19);
    case SQLITE_FLOAT:
        return FieldDef(name, FieldType::Float);
    case SQLITE_BLOB:
        return FieldDef(name, FieldType::Blob);
    default:
        return FieldDef(name, FieldType::String, 255);
    }
}

int isoDate(int year, int month, int day, char *buf)
{
    // Years outside 0–9999 are written by QDate instead and cut to at most 10 characters. This
    // branch writes no terminating zero.
    if (year < 0 || year > 9999) {
        const QByteArray s = QDate(year, month, day).toString(u"yyyy-MM-dd").toLatin1();
        memcpy(buf, s.constData(), size_t(qMin<qsizetype>(s.size(), 10)));
        return int(qMin<qsizetype>(s.size(), 10));
    }
    // Years 0–9999 fill exactly ten characters and a terminating zero, so buf needs room for 11.
    isoDateDigits(year, month, day, buf);
    buf[10] = 0;
    return 10;
}

namespace {

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before utf8 goes out of scope at return.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

void resultValue(sqlite3_context *ctx, const QVariant &value)
{
    // Both an invalid QVariant and a typed null become SQL NULL.
    if (!value.isValid() || value.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_result_int(ctx, value.toInt());
        return;
    // An unsigned int can exceed the range of sqlite3_result_int, so it goes out as 64-bit like
    // LongLong.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        sqlite3_result_int64(ctx, value.toLongLong());
        return;
    case QMetaType::Bool:
        sqlite3_result_int(ctx, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(ctx, value.toDouble());
        return;
    case QMetaType::QString:
        resultText(ctx, value.toString());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    // Dates and times go out as the same text fieldValueOf accepts back, so a value written and
    // read again compares equal.
    case QMetaType::QDate:
        resultText(ctx, sqliteDateText(value.toDate()));
        return;
    case QMetaType::QTime:
        resultText(ctx, sqliteTimeText(value.toTime()));
        return;
    case QMetaType::QDateTime:
        resultText(ctx, sqliteDateTimeText(value.toDateTime()));
        return;
    default:
        break;
    }
    // Currency is no built-in meta type, so it cannot be a case label; it is checked after the
    // switch and handed over as a double.
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        sqlite3_result_double(ctx, value.value<Currency>().toDouble());
        return;
    }
    // Any other type goes out as its string form.
    resultText(ctx, value.toString());
}

void resultNumber(sqlite3_context *ctx, double value, bool wholeNumbers)
{
    // Values below 9.0e15 in magnitude are under 2^53, so the cast to int64 is exact: 3.0 goes out
    // as integer 3, while 3.5 or 1e16 stay doubles.
    if (wholeNumbers && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        sqlite3_result_int64(ctx, sqlite3_int64(value));
    else
        sqlite3_result_double(ctx, value);
}

void resultValue(sqlite3_context *ctx, const QVariant &value, bool wholeNumbers)
{
    // Only a Double goes through resultNumber; Float and Currency keep their double form even with
    // wholeNumbers.
    if (wholeNumbers && value.metaType().id() == QMetaType::Double)
        resultNumber(ctx, value.toDouble(), true);
    else
        resultValue(ctx, value);
}

namespace {

QString valueText(sqlite3_value *value)
{
    // sqlite3_value_text is called before sqlite3_value_bytes so the byte count is the length of
    // the UTF-8 text just produced.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

// The number a value is compared as against a column of numeric affinity.
std::optional<double> numericValue(sqlite3_value *value, qint64 *exact)
{
    // sqlite3_value_numeric_type turns text that looks like a number into one, so '42' counts as
    // 42, while 'abc' and blobs give nullopt.
    switch (sqlite3_value_numeric_type(value)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(value);
        if (exact)
            *exact = v;
        return double(v);
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(value);
        if (exact) {
            // When exact is asked for, a double must be finite, whole and no more than 9.0e18 in
            // magnitude (inside the int64 range): 2.0 gives 2, while 2.5 gives nullopt.
            if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e18)
                return std::nullopt;
            *exact = qint64(d);
        }
        return d;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// A non-null value is refused, not converted, when it would not fit the field unchanged; NULL fits
// every type and becomes an invalid QVariant.
std::optional<QVariant> fieldValueOf(sqlite3_value *value, FieldType type)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        if (sqlite3_value_type(value) == SQLITE_BLOB)
            return std::nullopt;
        return QVariant(valueText(value));
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc: {
        qint64 v = 0;
        // Whole numbers outside the 32-bit int range are refused: 3000000000 gives nullopt, as
        // does 2.5, while 2.0 gives int 2.
        if (!numericValue(value, &v) || v < std::numeric_limits<int>::min() ||
            v > std::numeric_limits<int>::max())
            return std::nullopt;
        return QVariant(int(v));
    }
    case FieldType::Boolean: {
        qint64 v = 0;
        // Only 0 and 1 count as booleans; 2 or 0.5 give nullopt.
        if (!numericValue(value, &v) || (v != 0 && v != 1))
            return std::nullopt;
        return QVariant(v == 1);
    }
    case FieldType::BCD:
        // Whole numbers of 64 bits stay exact.
        if (sqlite3_value_numeric_type(value) == SQLITE_INTEGER)
            return QVariant(qlonglong(sqlite3_value_int64(value)));
        [[fallthrough]];
    case FieldType::Float: {
        const auto d = numericValue(value, nullptr);
        if (!d || !std::isfinite(*d))
            return std::nullopt;
        return QVariant(*d);
    }
    case FieldType::Currency: {
        const auto d = numericValue(value, nullptr);
        // Amounts above 9.0e14 in magnitude are refused before being converted to Currency.
        if (!d || !std::isfinite(*d) || std::fabs(*d) > 9.0e14)
            return std::nullopt;
        const Currency c = Currency::fromDouble(*d);
        // A value between two ten-thousandths equals no stored amount.
        if (c.toDouble() != *d)
            return std::nullopt;
        return QVariant::fromValue(c);
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        if (sqlite3_value_type(value) != SQLITE_TEXT)
            return std::nullopt;
        const QString text = valueText(value);
        // Only text that a stored value is written as stands for one.
        if (type == FieldType::Date) {
            // A date like 2024-1-5 may parse, but its canonical text differs, so the round-trip
            // check refuses it.
            const QDate d = QDate::fromString(text, Qt::ISODate);
            if (d.isValid() && sqliteDateText(d) == text)
                return QVariant(d);
        } else if (type == FieldType::Time) {
            const QTime t = QTime::fromString(text, Qt::ISODateWithMs);
            if (t.isValid() && sqliteTimeText(t) == text)
                return QVariant(t);
        } else {
            QString iso = text;
            // A space between date and time, as SQLite writes it, is turned into the ISO 'T' only
            // for parsing; the comparison still uses the original text.
            if (iso.size() > 10 && iso[10] == u' ')
                iso[10] = u'T';
            const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
            if (dt.isValid() && sqliteDateTimeText(dt) == text)
                return QVariant(dt);
        }
        return std::nullopt;
    }
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
    case FieldType::TypedBinary:
        // Binary fields take only blobs; text, even if readable as bytes, gives nullopt.
        if (sqlite3_value_type(value) != SQLITE_BLOB)
            return std::nullopt;
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)),
                                   sqlite3_value_bytes(value)));
    case FieldType::Unknown:
    case FieldType::Cursor:
        break;
    }
    // Unknown and Cursor fields hold no value, so every non-null value for them is refused.
    return std::nullopt;
}

} // namespace dorvane::sqlover
