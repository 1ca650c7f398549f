#pragma once

#include "sqltext/sqlnames.h"

#include <QString>
#include <QStringList>

namespace dorvane {

class Database;

// How a document's SQL writes names for the database it runs on.  Every
// table, field and alias of a generated statement goes through quoteName,
// which decides with SqlNames whether the name may stay bare.
//
// A name stays bare when the server reads it as written: letters of the
// server's fold, digits and "_", a letter first, and no reserved word (the
// one list, SqlNames::isReservedWord).  Anything else is enclosed in the
// quotation marks, a closing mark inside it doubled.  Where the server
// ignores the case of quoted names too (SQLite, and the SQL over a folder of
// table files) names are written in capitals; elsewhere a name keeps the
// case the catalog gave it, since a quoted name must match it exactly.
struct SqlNameStyle
{
    QChar openQuote = u'"';
    QChar closeQuote = u'"';
    SqlNames::Fold fold = SqlNames::Fold::Upper;
    bool quoteAll = false;   // the server reserves words of its own (MySQL)
    bool upperCase = true;   // quoted names ignore case here (SqlStyle::quotedNamesIgnoreCase)
    bool folder = false;     // SQL over a folder of table files
    QStringList folderBases; // base names two files of the folder share, in capitals

    // The database's style, connecting it when needed; defaults without a
    // database.  A quotation mark given other than the double quote (the
    // default, which stands for "the database's own") is used instead of
    // the database's marks when it is a single character.
    static SqlNameStyle forDatabase(Database *database, const QString &open = QStringLiteral("\""),
                                    const QString &close = QStringLiteral("\""));

    // The name as the statement spells it, before any quoting.
    QString written(const QString &name) const;
    QString quoteName(const QString &name) const;
    // Table (up to its first ".") and field, each quoted, joined by ".".
    QString qualifiedName(const QString &table, const QString &field) const;
    // The same in two steps, for lists of a table's fields: the table's
    // part, made once, and a field qualified with it.
    QString tableQualifier(const QString &table) const;
    QString qualifiedWith(const QString &qualifier, const QString &field) const;
    // A table of the FROM list: its name up to the first "."; on a folder
    // where another file shares that base name, the quoted file name with
    // the base name as its correlation, so that qualified columns still
    // find it.
    QString fromItem(const QString &tableName) const;
    // A table as a statement names it outside a FROM list: its base name,
    // or the quoted file name where another file of the folder shares the
    // base name (ORDERS.DB beside ORDERS.DBF).
    QString tableReference(const QString &tableName) const;
    // A table's name up to its first ".".
    static QString tableBase(const QString &tableName);
};

} // namespace dorvane
