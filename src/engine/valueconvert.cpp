#include "engine/valueconvert.h"

#include "common/errors.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <limits>

namespace dorvane {

namespace {

const QDate kDayZero(1899, 12, 30);

ConvertError badCast(const QVariant &value, const QString &target)
{
    return ConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QString::fromLatin1(value.metaType().name()), target));
}

bool isText(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<QString>();
}

int typeId(const QVariant &v)
{
    return v.metaType().id();
}

bool isIntegral(const QVariant &v)
{
    switch (typeId(v)) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return typeId(v) == QMetaType::Double || typeId(v) == QMetaType::Float;
}

std::optional<QDateTime> parseDateTimeText(const QString &text, FieldType type,
                                           const FormatSettings &fs)
{
    const QString trimmed = text.trimmed();
    QList<QString> masks;
    if (type == FieldType::Time) {
        masks = {fs.longTimeFormat, fs.shortTimeFormat};
    } else if (type == FieldType::Date) {
        masks = {fs.shortDateFormat};
    } else {
        masks = {fs.shortDateFormat + u' ' + fs.longTimeFormat,
                 fs.shortDateFormat + u' ' + fs.shortTimeFormat, fs.shortDateFormat};
    }
    for (const QString &mask : masks) {
        if (auto dt = parseDateTime(mask, trimmed, fs))
            return dt;
    }
    // ISO text is accepted everywhere: it is what scripts and SQL servers
    // write, and it cannot be mistaken for a local form.
    if (type == FieldType::Time) {
        QTime t = QTime::fromString(trimmed, Qt::ISODateWithMs);
        if (t.isValid())
            return QDateTime(kDayZero, t);
        return std::nullopt;
    }
    QDateTime dt = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    QDate d = QDate::fromString(trimmed, Qt::ISODate);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    return std::nullopt;
}

QString dateTimeKindName(FieldType type)
{
    switch (type) {
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    default:
        return QStringLiteral("date and time");
    }
}

qint64 checkedRange(qint64 v, qint64 low, qint64 high)
{
    if (v < low || v > high)
        throw ConvertError(
            QStringLiteral("%1 is out of range (%2 to %3)").arg(v).arg(low).arg(high));
    return v;
}

template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

double dateTimeToDays(const QDateTime &value)
{
    const double days = double(kDayZero.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction still counts forward from midnight, as
    // the old float dates do: -1.25 is 1899-12-29 06:00.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime daysToDateTime(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        throw ConvertError(QStringLiteral("%1 is not a valid date and time").arg(days));
    const double whole = std::trunc(days);
    qint64 msecs = qint64(std::llround(std::fabs(days - whole) * 86400000.0));
    qint64 dayCount = qint64(whole);
    if (msecs >= 86400000) {
        msecs -= 86400000;
        dayCount += days < 0 ? -1 : 1;
    }
    return QDateTime(kDayZero.addDays(dayCount), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

qint64 valueToInteger(const QVariant &value, const FormatSettings &fs)
{
    // The two kinds table values come in, read without a conversion.
    if (value.metaType() == QMetaType::fromType<int>())
        return *static_cast<const int *>(value.constData());
    if (value.metaType() == QMetaType::fromType<qlonglong>())
        return *static_cast<const qlonglong *>(value.constData());
    if (isIntegral(value))
        return value.toLongLong();
    if (isFloating(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            throw ConvertError(QStringLiteral("%1 is not a valid integer value").arg(d));
        return std::llround(d);
    }
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        const qint64 raw = value.value<Currency>().raw();
        return (raw >= 0 ? raw + Currency::kScale / 2 : raw - Currency::kScale / 2) /
               Currency::kScale;
    }
    if (typeId(value) == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isText(value)) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (ok)
            return v;
        throw ConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
    }
    throw badCast(value, QStringLiteral("Integer"));
}

double valueToFloat(const QVariant &value, const FormatSettings &fs)
{
    if (isIntegral(value) || isFloating(value))
        return value.toDouble();
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toDouble();
    if (typeId(value) == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (typeId(value) == QMetaType::QDateTime)
        return dateTimeToDays(value.toDateTime());
    if (typeId(value) == QMetaType::QDate)
        return dateTimeToDays(QDateTime(value.toDate(), QTime(0, 0)));
    if (typeId(value) == QMetaType::QTime)
        return value.toTime().msecsSinceStartOfDay() / 86400000.0;
    if (isText(value)) {
        if (auto d = parseFloat(value.toString(), fs))
            return *d;
        throw ConvertError(
            QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
    }
    throw badCast(value, QStringLiteral("Float"));
}

Currency valueToCurrency(const QVariant &value, const FormatSettings &fs)
{
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>();
    if (isIntegral(value)) {
        const qint64 v = value.toLongLong();
        if (v > std::numeric_limits<qint64>::max() / Currency::kScale ||
            v < std::numeric_limits<qint64>::min() / Currency::kScale)
            throw ConvertError(QStringLiteral("Currency value out of range"));
        return Currency::fromInteger(v);
    }
    if (isText(value)) {
        if (auto c = Currency::fromString(value.toString(), fs.decimalSeparator))
            return *c;
        if (auto d = parseFloat(value.toString(), fs))
            return Currency::fromDouble(*d);
        throw ConvertError(
            QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
    }
    return Currency::fromDouble(valueToFloat(value, fs));
}

QDateTime valueToDateTime(const QVariant &value, const FormatSettings &fs)
{
    switch (typeId(value)) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(kDayZero, value.toTime());
    default:
        break;
    }
    if (isText(value)) {
        if (auto dt = parseDateTimeText(value.toString(), FieldType::DateTime, fs))
            return *dt;
        throw ConvertError(
            QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
    }
    if (isIntegral(value) || isFloating(value))
        return daysToDateTime(value.toDouble());
    throw badCast(value, QStringLiteral("DateTime"));
}

bool valueToBool(const QVariant &value)
{
    if (typeId(value) == QMetaType::Bool)
        return value.toBool();
    if (isIntegral(value) || isFloating(value))
        return value.toDouble() != 0.0;
    if (isText(value)) {
        const QString t = value.toString().trimmed().toUpper();
        if (t == u"TRUE" || t == u"T" || t == u"YES" || t == u"Y" || t == u"1")
            return true;
        if (t == u"FALSE" || t == u"F" || t == u"NO" || t == u"N" || t == u"0")
            return false;
        throw ConvertError(
            QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
    }
    throw badCast(value, QStringLiteral("Boolean"));
}

QByteArray valueToBytes(const QVariant &value)
{
    if (typeId(value) == QMetaType::QByteArray)
        return value.toByteArray();
    if (isText(value))
        return value.toString().toUtf8();
    throw badCast(value, QStringLiteral("Bytes"));
}

QString valueToText(const QVariant &value, FieldType type, const FormatSettings &fs)
{
    if (!value.isValid())
        return QString();
    switch (typeId(value)) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return formatFloat(QString(), value.toDouble(), fs);
    case QMetaType::QDate:
        return formatDateTime(fs.shortDateFormat, value.toDate(), fs);
    case QMetaType::QTime:
        return formatDateTime(fs.longTimeFormat, value.toTime(), fs);
    case QMetaType::QDateTime:
        if (type == FieldType::Date)
            return formatDateTime(fs.shortDateFormat, value.toDateTime(), fs);
        if (type == FieldType::Time)
            return formatDateTime(fs.longTimeFormat, value.toDateTime(), fs);
        return formatDateTime(QString(), value.toDateTime(), fs);
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toString(fs.decimalSeparator);
    if (isIntegral(value))
        return value.toString();
    return value.toString();
}

bool isFieldValueAlready(const QVariant &value, FieldType type)
{
    // SmallInt and Word share int with Integer and still need their range checked.
    return value.metaType() == valueMetaType(type) && type != FieldType::SmallInt &&
           type != FieldType::Word && !value.isNull();
}

QVariant toFieldValue(const QVariant &value, FieldType type, const FormatSettings &fs)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (isFieldValueAlready(value, type))
        return value;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return valueToText(value, type, fs);
    case FieldType::SmallInt:
        return int(checkedRange(valueToInteger(value, fs), -32768, 32767));
    case FieldType::Word:
        return int(checkedRange(valueToInteger(value, fs), 0, 65535));
    case FieldType::Integer:
    case FieldType::AutoInc:
        return int(checkedRange(valueToInteger(value, fs), std::numeric_limits<qint32>::min(),
                                std::numeric_limits<qint32>::max()));
    case FieldType::Boolean:
        return valueToBool(value);
    case FieldType::Float:
        return valueToFloat(value, fs);
    case FieldType::BCD:
        // Whole numbers stay exact, to 64 bits.
        if (isIntegral(value))
            return QVariant(qlonglong(value.toLongLong()));
        if (isText(value)) {
            bool ok = false;
            const qlonglong whole = value.toString().trimmed().toLongLong(&ok);
            if (ok)
                return QVariant(whole);
        }
        return valueToFloat(value, fs);
    case FieldType::Currency:
        return QVariant::fromValue(valueToCurrency(value, fs));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        QDateTime dt;
        if (isText(value)) {
            auto parsed = parseDateTimeText(value.toString(), type, fs);
            if (!parsed)
                throw ConvertError(QStringLiteral("'%1' is not a valid %2")
                                       .arg(value.toString(), dateTimeKindName(type)));
            dt = *parsed;
        } else {
            dt = valueToDateTime(value, fs);
        }
        if (type == FieldType::Date)
            return dt.date();
        if (type == FieldType::Time)
            return dt.time();
        return dt;
    }
    case FieldType::Unknown:
    case FieldType::Cursor:
        return value;
    default:
        return valueToBytes(value);
    }
}

int compareValues(const QVariant &a, const QVariant &b, FieldType type, Qt::CaseSensitivity cs)
{
    if (type == FieldType::BCD &&
        (typeId(a) == QMetaType::LongLong || typeId(b) == QMetaType::LongLong)) {
        // A whole number of 64 bits and a double compare exactly as long
        // doubles, whose mantissa holds either.
        const FormatSettings fs = FormatSettings::standard();
        const QVariant ca = toFieldValue(a, type, fs);
        const QVariant cb = toFieldValue(b, type, fs);
        if (typeId(ca) == QMetaType::LongLong && typeId(cb) == QMetaType::LongLong)
            return threeWay(ca.toLongLong(), cb.toLongLong());
        auto wide = [](const QVariant &v) {
            return typeId(v) == QMetaType::LongLong ? static_cast<long double>(v.toLongLong())
                                                    : static_cast<long double>(v.toDouble());
        };
        return threeWay(wide(ca), wide(cb));
    }
    if (a.metaType() != b.metaType() || a.metaType() != valueMetaType(type)) {
        // Mixed values only come from callers that skipped conversion; order
        // them as the field would after converting both.
        const FormatSettings fs = FormatSettings::standard();
        const QVariant ca = toFieldValue(a, type, fs);
        const QVariant cb = toFieldValue(b, type, fs);
        if (ca.metaType() != cb.metaType())
            return threeWay(ca.toString(), cb.toString());
        if (ca.metaType() != valueMetaType(type))
            return threeWay(ca.toString(), cb.toString());
        return compareValues(ca, cb, type, cs);
    }
    if (isTextType(type)) {
        return QStringView(*static_cast<const QString *>(a.constData()))
            .compare(*static_cast<const QString *>(b.constData()), cs);
    }
    if (isIntegerType(type))
        return threeWay(*static_cast<const int *>(a.constData()),
                        *static_cast<const int *>(b.constData()));
    if (isBinaryType(type))
        return threeWay(*static_cast<const QByteArray *>(a.constData()),
                        *static_cast<const QByteArray *>(b.constData()));
    switch (type) {
    case FieldType::Boolean:
        return threeWay(*static_cast<const bool *>(a.constData()),
                        *static_cast<const bool *>(b.constData()));
    case FieldType::Float:
    case FieldType::BCD:
        return threeWay(*static_cast<const double *>(a.constData()),
                        *static_cast<const double *>(b.constData()));
    case FieldType::Currency:
        return threeWay(*static_cast<const Currency *>(a.constData()),
                        *static_cast<const Currency *>(b.constData()));
    case FieldType::Date:
        return threeWay(*static_cast<const QDate *>(a.constData()),
                        *static_cast<const QDate *>(b.constData()));
    case FieldType::Time:
        return threeWay(*static_cast<const QTime *>(a.constData()),
                        *static_cast<const QTime *>(b.constData()));
    case FieldType::DateTime:
        return threeWay(*static_cast<const QDateTime *>(a.constData()),
                        *static_cast<const QDateTime *>(b.constData()));
    default:
        return threeWay(a.toString(), b.toString());
    }
}

} // namespace dorvane
