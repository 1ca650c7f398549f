/*
 * Turns a QVariant into SQL literal text for one database kind. sqlLiteral tests for null first,
 * then switches on the variant's type to the helpers above it, and the date and time helpers
 * switch again on the kind to pick each server's literal syntax. SqlLiteralStyle carries the kind
 * and whether backslashes are doubled, and forDriver sets the latter from the Qt driver name.
 * Values with no faithful literal throw ConvertError rather than produce text the server would
 * misread.
 */
#include "sqltext/sqlliteral.h"

#include "common/displayformat.h"
#include "common/errors.h"
#include "sqltext/sqlkind.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace dorvane {

namespace {

QString quoted(const QString &text, bool backslashEscapes)
{
    QString body = text;
    if (backslashEscapes)
        body.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

QString integerLiteral(const QVariant &value)
{
    // Unsigned types are read as unsigned, so a value above the signed 64-bit range keeps its
    // digits.
    if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong)
        return QString::number(value.toULongLong());
    return QString::number(value.toLongLong());
}

QString doubleLiteral(double value)
{
    if (!std::isfinite(value))
        throw ConvertError(QStringLiteral("Cannot write %1 into SQL").arg(QString::number(value)));
    // QString::number ignores the locale, so the point is always a dot. The ".0" keeps an integral
    // value typed as a float: 5 gives "5" and then "5.0", while 0.25 and 1e+20 already carry a
    // point or an exponent and are left alone.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString booleanLiteral(bool value, int kind)
{
    // Kinds not listed, dkOther and dkStandard among them, get the words TRUE and FALSE.
    switch (kind) {
    case dkSybase:
    case dkOracle:
    case dkMsSql:
        return value ? QStringLiteral("1") : QStringLiteral("0");
    case dkInformix:
        return value ? QStringLiteral("'t'") : QStringLiteral("'f'");
    case dkFoxPro:
        return value ? QStringLiteral(".T.") : QStringLiteral(".F.");
    default:
        return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
}

void checkYear(const QDate &date)
{
    // Years outside 1..9999 do not fit the four-digit year the formats below write, so they throw.
    if (date.year() < 1 || date.year() > 9999)
        throw ConvertError(
            QStringLiteral("Cannot write the date %1 into SQL").arg(date.toString(Qt::ISODate)));
}

QString timeText(const QTime &time, bool withMilliseconds = true)
{
    // Milliseconds are added only when asked for and nonzero: 13:05:09.250 stays 13:05:09.250, and
    // 13:05:09.000 becomes 13:05:09.
    return time.toString(withMilliseconds && time.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz")
                                                              : QStringLiteral("HH:mm:ss"));
}

// The forms below are read the same whatever the server's language, DATEFORMAT
// or NLS settings are: ISO text for SQLite, PostgreSQL, MySQL and Firebird;
// ANSI typed literals for Oracle; the separator-less form for the Sybase
// family; DATETIME literals for Informix, whose plain date strings follow
// DBDATE; and #...# for Access.
QString dateLiteral(const QDate &date, int kind)
{
    checkYear(date);
    const QString iso = date.toString(Qt::ISODate);
    switch (kind) {
    case dkMsAccess:
        return QLatin1Char('#') + iso + QLatin1Char('#');
    case dkSybase:
    case dkMsSql:
        return QLatin1Char('\'') + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
    case dkOracle:
        return QStringLiteral("DATE '%1'").arg(iso);
    case dkInformix:
        return QStringLiteral("DATETIME (%1) YEAR TO DAY").arg(iso);
    default:
        return QLatin1Char('\'') + iso + QLatin1Char('\'');
    }
}

QString timeLiteral(const QTime &time, int kind)
{
    switch (kind) {
    case dkMsAccess:
        // Access and Informix time literals always drop the milliseconds; the other kinds keep
        // them when they are nonzero.
        return QLatin1Char('#') + timeText(time, false) + QLatin1Char('#');
    case dkInformix:
        return QStringLiteral("DATETIME (%1) HOUR TO SECOND").arg(timeText(time, false));
    default:
        return QLatin1Char('\'') + timeText(time) + QLatin1Char('\'');
    }
}

QString dateTimeLiteral(const QDateTime &value, int kind)
{
    const QDate date = value.date();
    const QTime time = value.time();
    checkYear(date);
    switch (kind) {
    case dkMsAccess:
        return QLatin1Char('#') + date.toString(Qt::ISODate) + QLatin1Char(' ') +
               timeText(time, false) + QLatin1Char('#');
    case dkSybase:
    case dkMsSql:
        return QLatin1Char('\'') + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' ') +
               timeText(time) + QLatin1Char('\'');
    case dkOracle:
        return QStringLiteral("TIMESTAMP '%1 %2'").arg(date.toString(Qt::ISODate), timeText(time));
    case dkInformix:
        // The qualifier follows timeText's choice: nonzero milliseconds end the text in .zzz,
        // which needs FRACTION(3), and otherwise it ends at seconds, which SECOND matches.
        return QStringLiteral("DATETIME (%1 %2) YEAR TO %3")
            .arg(date.toString(Qt::ISODate), timeText(time),
                 time.msec() != 0 ? QStringLiteral("FRACTION(3)") : QStringLiteral("SECOND"));
    default:
        return QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char(' ') + timeText(time) +
               QLatin1Char('\'');
    }
}

} // namespace

SqlLiteralStyle SqlLiteralStyle::forDriver(int databaseKind, const QString &qtDriverName)
{
    SqlLiteralStyle style;
    style.databaseKind = databaseKind;
    // The comparison ignores case, so "qmysql" also turns on backslash doubling; any other driver
    // name leaves it off.
    style.backslashEscapes =
        qtDriverName.compare(QLatin1String("QMYSQL"), Qt::CaseInsensitive) == 0 ||
        qtDriverName.compare(QLatin1String("QMARIADB"), Qt::CaseInsensitive) == 0;
    return style;
}

QString sqlLiteral(const QVariant &value, int databaseKind)
{
    // Without a driver name, backslashEscapes stays off, so backslashes pass through unchanged.
    SqlLiteralStyle style;
    style.databaseKind = databaseKind;
    return sqlLiteral(value, style);
}

QString sqlLiteral(const QVariant &value, const SqlLiteralStyle &style)
{
    const int kind = style.databaseKind;
    // This runs before the type switch, so a variant holding no type gives NULL instead of
    // reaching the throwing default.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return quoted(value.toString(), style.backslashEscapes);
    case QMetaType::QChar:
        return quoted(QString(value.toChar()), style.backslashEscapes);
    case QMetaType::Bool:
        return booleanLiteral(value.toBool(), kind);
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return integerLiteral(value);
    case QMetaType::Float:
    case QMetaType::Double:
        return doubleLiteral(value.toDouble());
    case QMetaType::QDate:
        // An invalid QDate gives NULL, as do the invalid times and date-times below, so checkYear
        // only ever sees valid dates.
        return value.toDate().isValid() ? dateLiteral(value.toDate(), kind)
                                        : QStringLiteral("NULL");
    case QMetaType::QTime:
        return value.toTime().isValid() ? timeLiteral(value.toTime(), kind)
                                        : QStringLiteral("NULL");
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? dateTimeLiteral(value.toDateTime(), kind)
                                            : QStringLiteral("NULL");
    default:
        // Types without a case, such as byte arrays or lists, throw with their type name.
        throw ConvertError(QStringLiteral("Cannot write a value of type %1 into SQL")
                               .arg(QString::fromLatin1(value.typeName())));
    }
}

} // namespace dorvane
