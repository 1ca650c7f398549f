#include "engine/connection.h"

#include "common/errors.h"
#include "engine/recordsource.h"
#include "engine/rowwriter.h"
#include "engine/sqlparams.h"

#include <QRegularExpression>
#include <QUuid>

namespace dorvane {

std::unique_ptr<RecordSource> Connection::openQuery(const QString &sql, const QueryParams &params,
                                                    bool live, SqlPlaceholders placeholders)
{
    return openStatement(sqlStatement(sql, params, placeholders), live);
}

qint64 Connection::execute(const QString &sql, const QueryParams &params,
                           SqlPlaceholders placeholders)
{
    return executeStatement(sqlStatement(sql, params, placeholders));
}

QString ConnectParams::param(const QString &name) const
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

const QStringList &odbcDriverNames()
{
    static const QStringList names = {
        QStringLiteral("ODBC"),   QStringLiteral("MSSQL"),    QStringLiteral("SYBASE"),
        QStringLiteral("ORACLE"), QStringLiteral("INFORMIX"), QStringLiteral("MSACCESS"),
    };
    return names;
}

bool connectsThroughOdbc(const QString &driverName)
{
    return odbcDriverNames().contains(driverName.trimmed(), Qt::CaseInsensitive);
}

namespace {

bool isOdbcSyntax(QChar c)
{
    return c == u';' || c == u'=' || c == u'{' || c == u'}';
}

// What a text would add to an ODBC connection string: the keys it names
// ("DRIVER=, SAVEFILE="), else the first character that would start one;
// empty when it adds nothing.
QString odbcAdditions(QStringView text)
{
    QStringList keys;
    for (QStringView part : text.split(u';')) {
        const qsizetype eq = part.indexOf(u'=');
        const QStringView key = eq < 0 ? QStringView() : part.left(eq).trimmed();
        if (!key.isEmpty())
            keys << key.toString().toUpper() + u'=';
    }
    if (!keys.isEmpty())
        return keys.join(QStringLiteral(", "));
    for (const QChar c : text) {
        if (isOdbcSyntax(c))
            return QStringLiteral("'%1'").arg(c);
    }
    return QString();
}

[[noreturn]] void refuseOutside(const QString &name, const QString &what)
{
    throw DatabaseError(QStringLiteral("Refused: the workspace's connection parameter %1 names "
                                       "%2; a workspace or a stored document may name only an "
                                       "alias or a configured ODBC data source")
                            .arg(name, what));
}

} // namespace

void checkOutsideOdbcParams(const QStringList &params, const QString &userName)
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        if (const QString added = odbcAdditions(name); !added.isEmpty())
            refuseOutside(name, added);
        if (const QString added = odbcAdditions(value); !added.isEmpty())
            refuseOutside(name, added);
        const bool source = name.compare(u"ODBC DSN", Qt::CaseInsensitive) == 0 ||
                            name.compare(u"DATABASE NAME", Qt::CaseInsensitive) == 0;
        if (source && value.contains(u".dsn", Qt::CaseInsensitive))
            refuseOutside(name, QStringLiteral("a file data source (.dsn)"));
    }
    if (const QString added = odbcAdditions(userName); !added.isEmpty())
        refuseOutside(QStringLiteral("USER NAME"), added);
}

void checkOutsideParams(const QString &driverName, const QStringList &params)
{
    if (connectsThroughOdbc(driverName))
        checkOutsideOdbcParams(params);
}

bool tableNameMatches(const QString &tableName, const QString &pattern)
{
    // "*.*" is the classic "all files" pattern and must also match names
    // without an extension (SQL tables, in-memory tables).
    if (pattern.isEmpty() || pattern == u"*.*" || pattern == u"*")
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(tableName).hasMatch();
}

namespace {
DatabaseError noTableMaintenance(const QString &what, const QString &tableName)
{
    return DatabaseError(QStringLiteral("Cannot %1 table %2: this database does not support it.")
                             .arg(what, tableName));
}
} // namespace

void Connection::regenerateIndexes(const QString &tableName)
{
    throw noTableMaintenance(QStringLiteral("reindex"), tableName);
}

void Connection::packTable(const QString &tableName)
{
    throw noTableMaintenance(QStringLiteral("pack"), tableName);
}

void Connection::renameTable(const QString &tableName, const QString &newName)
{
    if (tableExists(newName))
        throw DatabaseError(QStringLiteral("Table %1 already exists.").arg(newName));
    const FieldDefs fields = tableFieldDefs(tableName);
    createTable(newName, fields, tableIndexDefs(tableName));
    try {
        QStringList names;
        for (const FieldDef &f : fields)
            names << f.name;
        TableOpenOptions options;
        options.tableName = tableName;
        options.readOnly = true;
        std::unique_ptr<TableSource> from = openTable(options);
        std::unique_ptr<RowWriter> to = openRowWriter(newName, names);
        std::vector<Record> rows(1, Record(int(fields.size())));
        for (qint64 i = 0; from->readRow(i, rows[0]); ++i)
            to->writeRows(rows, 0, 1);
        to->finish();
    } catch (...) {
        try {
            deleteTable(newName);
        } catch (const DatabaseError &) {
        }
        throw;
    }
    deleteTable(tableName);
}

std::optional<ReferentialRules> Connection::referentialRules(const QString &tableName)
{
    Q_UNUSED(tableName);
    return std::nullopt;
}

QString Connection::createReplacement(const QString &tableName, const FieldDefs &fields,
                                      const IndexDefs &indexes)
{
    Q_UNUSED(tableName);
    const QString name =
        QStringLiteral("tmp_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    createTable(name, fields, indexes);
    return name;
}

void Connection::replaceTable(const QString &replacement, const QString &tableName)
{
    deleteTable(tableName);
    renameTable(replacement, tableName);
}

std::unique_ptr<RowWriter> Connection::openRowWriter(const QString &tableName,
                                                     const QStringList &fieldNames)
{
    TableOpenOptions options;
    options.tableName = tableName;
    return std::make_unique<TableRowWriter>(openTable(options), fieldNames);
}

} // namespace dorvane
