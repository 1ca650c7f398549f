#pragma once

#include "sqltext/sqlliteral.h"
#include "sqltext/sqlnames.h"

#include <QString>
#include <QVariant>

namespace dorvane {

// How one database writes SQL text: its names, its literals and its
// parameters.  Whatever writes SQL for a database (the drivers, the query
// generator, the parameter prompt) asks the database for its style rather
// than knowing servers itself.
struct SqlStyle
{
    QChar openQuote = u'"';
    QChar closeQuote = u'"';
    SqlNames::Fold fold = SqlNames::Fold::Upper;
    SqlLiteralStyle literals;
    // Every name quoted, where quoting never changes which object a name
    // means and the server reserves words of its own.
    bool quoteAll = false;
    // Quoted names match whatever their case (SQLite, the SQL over a folder
    // of table files); elsewhere a quoted name must match the catalog's.
    bool quotedNamesIgnoreCase = false;

    // A name, bare where the server reads it as written, else quoted.
    QString quoteName(const QString &name) const
    {
        return quoteAll ? SqlNames::quoteAlways(name, openQuote, closeQuote)
                        : SqlNames::quoteName(name, fold, openQuote, closeQuote);
    }
    QString qualifiedName(const QString &schema, const QString &name) const
    {
        return schema.isEmpty() ? quoteName(name) : quoteName(schema) + u'.' + quoteName(name);
    }
    // Throws ConvertError for values with no literal form (see sqlLiteral).
    QString literal(const QVariant &value) const { return sqlLiteral(value, literals); }
    // Where a statement takes the value of a named parameter: the engine
    // binds :NAME on every database, whatever marker the server itself uses.
    static QString paramMarker(const QString &name) { return u':' + name; }
};

} // namespace dorvane
