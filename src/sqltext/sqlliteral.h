#pragma once

#include "sqltext/sqlkind.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace dorvane {

struct FormatSettings;

// How values are written into SQL text for one kind of database
// (DatabaseKind in dbaccess/databasekind.h: 0 other, i.e. SQLite, PostgreSQL,
// MySQL, plain ODBC; 1 a directory of Paradox/dBASE tables whose SQL runs on
// SQLite; 2 MS Access; 3 InterBase/Firebird; 4 Sybase; 5 Oracle; 6 Informix;
// 7 ASCII; 8 FoxPro; 11 MS SQL Server).
struct SqlLiteralStyle
{
    int databaseKind = 0;
    // MySQL and MariaDB read a backslash inside a string literal as an escape
    // unless the server runs with NO_BACKSLASH_ESCAPES; there a backslash is
    // doubled too, or a value ending in one would swallow the closing quote.
    bool backslashEscapes = false;

    // The style for a connection made through the given Qt SQL driver
    // ("QMYSQL", "QPSQL", ...); only the MySQL driver changes anything.
    static SqlLiteralStyle forDriver(int databaseKind, const QString &qtDriverName);
};

// A value as an SQL literal:
//   null (or an invalid date/time)  NULL
//   strings    'text' with every quote doubled
//   integers   decimal digits with an optional minus
//   doubles    C locale, shortest form that reads back to the same double,
//              always with a decimal point or an exponent so that the server
//              does not take it for an integer (5 is written 5.0)
//   booleans   TRUE/FALSE, or 1/0 where the database has no boolean literal
//   dates and times  the form the kind's server reads regardless of its
//              language and date settings (see sqlliteral.cpp)
// Throws ConvertError for NaN, infinities, years outside 1..9999 and types
// that have no literal form (byte arrays, lists).
QString sqlLiteral(const QVariant &value, int databaseKind);
QString sqlLiteral(const QVariant &value, const SqlLiteralStyle &style);

} // namespace dorvane
