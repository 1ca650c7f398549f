/*
 * Builds the naming rules for one database and applies them to table and field names. forDatabase
 * reads the quote marks, fold and case rule from the connected database's SqlStyle. On folder
 * kinds it also counts file base names, so that tableReference and fromItem can tell apart files
 * sharing a base. Every other method ends in quoteName, which capitalises through written when
 * asked and leaves the bare-or-quoted choice to SqlNames.
 */
#include "dbaccess/sqlnamestyle.h"

#include "dbaccess/databasekind.h"
#include "dbaccess/fieldutils.h"
#include "engine/database.h"
#include "sqltext/asciiupper.h"

#include <QHash>

namespace dorvane {

SqlNameStyle SqlNameStyle::forDatabase(Database *database, const QString &open,
                                       const QString &close)
{
    SqlNameStyle names;
    if (database) {
        // The style fields are read only if the database is connected after this; otherwise the
        // defaults stay.
        if (!database->isConnected())
            database->connect();
        if (database->isConnected()) {
            const SqlStyle style = database->sqlStyle();
            names.openQuote = style.openQuote;
            names.closeQuote = style.closeQuote;
            names.fold = style.fold;
            names.quoteAll = style.quoteAll;
            names.upperCase = style.quotedNamesIgnoreCase;
        }
        const int kind = DatabaseKindOf(database);
        names.folder = kind == dkStandard || kind == dkFoxPro;
        if (names.folder && database->isConnected()) {
            // Counts files per capitalised base name: ORDERS.DB and ORDERS.DBF both add to ORDERS,
            // which reaches 2 and is kept as a shared base.
            QHash<QString, int> bases;
            for (const QString &file : database->tableNames(QStringLiteral("*.*"), true, false))
                ++bases[asciiUpper(tableBase(file))];
            for (auto it = bases.cbegin(); it != bases.cend(); ++it) {
                if (it.value() > 1)
                    names.folderBases << it.key();
            }
        }
    }
    // The caller's marks win only when each is one character and they are not both the double
    // quote; open "[" and close "]" replace the database's marks, while the defaults keep them.
    if (open.size() == 1 && close.size() == 1 && (open != u"\"" || close != u"\"")) {
        names.openQuote = open.front();
        names.closeQuote = close.front();
    }
    return names;
}

QString SqlNameStyle::written(const QString &name) const
{
    return upperCase ? asciiUpper(name) : name;
}

QString SqlNameStyle::quoteName(const QString &name) const
{
    // SqlNames::quoteName quotes reserved words itself.
    const QString text = written(name);
    if (quoteAll)
        return SqlNames::quoteAlways(text, openQuote, closeQuote);
    return SqlNames::quoteName(text, fold, openQuote, closeQuote);
}

QString SqlNameStyle::qualifiedName(const QString &table, const QString &field) const
{
    return qualifiedWith(tableQualifier(table), field);
}

QString SqlNameStyle::tableQualifier(const QString &table) const
{
    return quoteName(tableBase(table));
}

QString SqlNameStyle::qualifiedWith(const QString &qualifier, const QString &field) const
{
    return qualifier + u'.' + quoteName(field);
}

QString SqlNameStyle::fromItem(const QString &tableName) const
{
    const QString reference = tableReference(tableName);
    const QString base = quoteName(tableBase(tableName));
    // When the reference is just the quoted base one name is enough; otherwise the quoted file
    // name is followed by the base as its correlation.
    return reference == base ? base : reference + u' ' + base;
}

QString SqlNameStyle::tableReference(const QString &tableName) const
{
    const QString base = tableBase(tableName);
    // Only a name with an extension whose base is shared gets the whole file name quoted, compared
    // in capitals as folderBases holds them; quoting is forced so the dot is not read as a
    // qualifier.
    if (folder && base != tableName && folderBases.contains(asciiUpper(base)))
        return SqlNames::quoteAlways(tableName, openQuote, closeQuote);
    return quoteName(base);
}

QString SqlNameStyle::tableBase(const QString &tableName)
{
    const qsizetype dot = tableName.indexOf(u'.');
    // "ORDERS.DBF" gives "ORDERS"; a name with no dot comes back whole.
    return dot < 0 ? tableName : tableName.left(dot);
}

} // namespace dorvane
