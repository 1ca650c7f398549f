/*
 * Turns values as SQL drivers return them into the form a field of each FieldType holds, and
 * writes dates and times as the ISO text SQLite stores. readSqlValue switches on the field type
 * and uses helpers that take native Qt types first and fall back to parsing text; a value that
 * does not convert becomes null rather than an error. The text writers build a date from its
 * digits and fall back to QDate's formatter for years outside 0 to 9999.
 */
#include "engine/sqlvalues.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/record.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>

namespace dorvane {

namespace {

bool isText(const QVariant &v)
{
    // Only QString counts; byte arrays are tested separately where they matter.
    return v.metaType().id() == QMetaType::QString;
}

// nullopt when the value has no exact 64-bit integer form.
std::optional<qint64> toInt64(const QVariant &raw)
{
    bool ok = false;
    switch (raw.metaType().id()) {
    case QMetaType::Int:
        return raw.toInt();
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
        return raw.toLongLong();
    case QMetaType::ULongLong:
        if (raw.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return raw.toLongLong();
    case QMetaType::Bool:
        return raw.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = raw.toDouble();
        // Only finite whole doubles of magnitude at most 9.0e18, below the qint64 limit, are cast:
        // 3.0 gives 3, 3.5 gives nullopt.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return qint64(d);
    }
    default: {
        const QString s = raw.toString().trimmed();
        // Integer parsing comes first so large values keep digits a double would lose; the double
        // parse then takes texts such as "42.0" or "1e3" (1000).
        const qint64 v = s.toLongLong(&ok);
        if (ok)
            return v;
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9.0e18)
            return qint64(d);
        return std::nullopt;
    }
    }
}

std::optional<bool> toBool(const QVariant &raw)
{
    if (raw.metaType().id() == QMetaType::Bool)
        return raw.toBool();
    if (isText(raw) || raw.metaType().id() == QMetaType::QByteArray) {
        // A one-bit field as MySQL's client hands it over: one byte, 0 or 1.
        if (const QString bit = raw.toString();
            bit.size() == 1 && (bit[0] == QChar(0) || bit[0] == QChar(1)))
            return bit[0] == QChar(1);
        // Words compare trimmed and lowercased, so "Yes " is true and "maybe" is nullopt.
        const QString s = raw.toString().trimmed().toLower();
        if (s == u"t" || s == u"true" || s == u"y" || s == u"yes" || s == u"1")
            return true;
        if (s == u"f" || s == u"false" || s == u"n" || s == u"no" || s == u"0")
            return false;
        return std::nullopt;
    }
    bool ok = false;
    // Any other type that reads as a number is true when nonzero, so 2 is true.
    const double d = raw.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d != 0;
}

// ISO text with at most millisecond fractions; servers write up to
// microseconds, which QDateTime does not hold.
QString trimFraction(QString s)
{
    // The dot is searched after the last colon: "12:30:45.123456" has six fraction digits, three
    // are removed, giving "12:30:45.123" (truncated, not rounded).
    const qsizetype dot = s.indexOf(u'.', s.lastIndexOf(u':') + 1);
    if (dot < 0)
        return s;
    qsizetype end = dot + 1;
    while (end < s.size() && s[end].isDigit())
        ++end;
    if (end - dot - 1 > 3)
        s.remove(dot + 4, end - dot - 4);
    return s;
}

QDateTime parseDateTime(const QVariant &raw)
{
    switch (raw.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = raw.toDateTime();
        // Values in another time spec are converted to local time.
        return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    }
    case QMetaType::QDate:
        return raw.toDate().startOfDay();
    default:
        break;
    }
    QString s = trimFraction(raw.toString().trimmed());
    // A space between date and time becomes the T that ISO parsing expects.
    if (s.size() > 10 && s[10] == u' ')
        s[10] = u'T';
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // Text that is no full date-time is retried as a date alone, read from its first ten
        // characters, at the start of that day.
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
}

QTime parseTime(const QVariant &raw)
{
    switch (raw.metaType().id()) {
    case QMetaType::QTime:
        return raw.toTime();
    case QMetaType::QDateTime:
        return raw.toDateTime().time();
    default:
        break;
    }
    QString s = raw.toString().trimmed();
    // A "yyyy-MM-dd hh:mm:ss" text loses its date part so only the time is parsed.
    if (s.size() > 10 && (s[10] == u' ' || s[10] == u'T') && s[4] == u'-')
        s = s.mid(11);
    return QTime::fromString(trimFraction(s), Qt::ISODateWithMs);
}

QDate parseDate(const QVariant &raw)
{
    switch (raw.metaType().id()) {
    case QMetaType::QDate:
        return raw.toDate();
    case QMetaType::QDateTime:
        return raw.toDateTime().date();
    default:
        // Only the first ten characters are read, so a date-time text gives its date.
        return QDate::fromString(raw.toString().trimmed().left(10), Qt::ISODate);
    }
}

} // namespace

void readSqlValue(const QVariant &raw, FieldType type, bool padded, QVariant &slot)
{
    // A null of any type gives a null field, whatever the field type.
    if (raw.isNull()) {
        assignNull(slot);
        return;
    }
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo: {
        // Byte arrays are read as UTF-8.
        QString text = raw.metaType().id() == QMetaType::QByteArray
                           ? QString::fromUtf8(raw.toByteArray())
                           : raw.toString();
        if (padded) {
            qsizetype end = text.size();
            // Only trailing spaces are dropped; tabs and other blanks stay.
            while (end > 0 && text[end - 1] == u' ')
                --end;
            text.truncate(end);
        }
        slot = std::move(text);
        return;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc: {
        if (raw.metaType().id() == QMetaType::Int) {
            assignValue(slot, raw.toInt());
            return;
        }
        const auto v = toInt64(raw);
        // Values outside the int range become null rather than wrap: 3000000000 gives null.
        if (v && *v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max())
            assignValue(slot, int(*v));
        else
            assignNull(slot);
        return;
    }
    case FieldType::Boolean: {
        const auto b = toBool(raw);
        if (b)
            assignValue(slot, *b);
        else
            assignNull(slot);
        return;
    }
    case FieldType::BCD:
        // Whole numbers of 64 bits stay exact (see toFieldValue).
        if (const int id = raw.metaType().id();
            id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt ||
            (id == QMetaType::ULongLong &&
             raw.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))) {
            assignValue(slot, qlonglong(raw.toLongLong()));
            return;
        }
        [[fallthrough]];
    case FieldType::Float: {
        bool ok = false;
        const double d = raw.toDouble(&ok);
        if (ok)
            assignValue(slot, d);
        else
            assignNull(slot);
        return;
    }
    case FieldType::Currency: {
        std::optional<Currency> c;
        try {
            // Text is parsed, integers other than doubles go in whole, and anything else goes
            // through double; a ConvertError leaves the field null.
            if (isText(raw))
                c = Currency::fromString(raw.toString().trimmed());
            else if (const auto i = toInt64(raw); i && raw.metaType().id() != QMetaType::Double)
                c = Currency::fromInteger(*i);
            else
                c = Currency::fromDouble(raw.toDouble());
        } catch (const ConvertError &) {
            c.reset();
        }
        if (c)
            assignValue(slot, *c);
        else
            assignNull(slot);
        return;
    }
    case FieldType::Date: {
        const QDate d = parseDate(raw);
        if (d.isValid())
            assignValue(slot, d);
        else
            assignNull(slot);
        return;
    }
    case FieldType::Time: {
        const QTime t = parseTime(raw);
        if (t.isValid())
            assignValue(slot, t);
        else
            assignNull(slot);
        return;
    }
    case FieldType::DateTime: {
        const QDateTime dt = parseDateTime(raw);
        if (dt.isValid())
            assignValue(slot, dt);
        else
            assignNull(slot);
        return;
    }
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
    case FieldType::TypedBinary:
        // Values that are not byte arrays are stored as the UTF-8 of their text.
        if (raw.metaType().id() == QMetaType::QByteArray)
            slot = raw;
        else
            slot = raw.toString().toUtf8();
        return;
    case FieldType::Unknown:
    case FieldType::Cursor:
        assignNull(slot);
        return;
    }
    // A type value outside the cases above gives null.
    assignNull(slot);
}

// Writes exactly ten characters with no terminator; the year must be 0 to 9999, as year 987 gives
// "0987".
void isoDateDigits(int year, int month, int day, char *out)
{
    out[0] = char('0' + year / 1000);
    out[1] = char('0' + year / 100 % 10);
    out[2] = char('0' + year / 10 % 10);
    out[3] = char('0' + year % 10);
    out[4] = '-';
    out[5] = char('0' + month / 10);
    out[6] = char('0' + month % 10);
    out[7] = '-';
    out[8] = char('0' + day / 10);
    out[9] = char('0' + day % 10);
}

bool isoDateAscii(const QDate &date, char *out)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // Years outside 0 to 9999 do not fit four digits and are refused, like invalid dates.
    if (!date.isValid() || y < 0 || y > 9999)
        return false;
    isoDateDigits(y, m, d, out);
    return true;
}

QString sqliteDateText(const QDate &date)
{
    char text[kIsoDateLength];
    if (!isoDateAscii(date, text))
        return date.toString(u"yyyy-MM-dd");
    return QString::fromLatin1(text, kIsoDateLength);
}

QString sqliteTimeText(const QTime &time)
{
    // Milliseconds appear only when nonzero: half a second past noon gives "12:00:00.500", a whole
    // second "12:00:00".
    return time.toString(time.msec() ? u"HH:mm:ss.zzz" : u"HH:mm:ss");
}

QString sqliteDateTimeText(const QDateTime &dateTime)
{
    return sqliteDateText(dateTime.date()) + u' ' + sqliteTimeText(dateTime.time());
}

} // namespace dorvane
