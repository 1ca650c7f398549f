#include "engine/drivers/sql/sqlconnection.h"

#include "engine/drivers/sql/sqlitedirect.h"

#include "engine/drivers/sql/sqlbulkwriter.h"
#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"
#include "engine/drivers/sql/sqlquerysource.h"
#include "engine/drivers/sql/sqltablesource.h"
#include "engine/sqlparams.h"
#include "sqltext/sqlselectshape.h"
#include "sqltext/sqltokens.h"

#include <QHash>
#include <algorithm>

namespace dorvane {

namespace {

DatabaseError notLive(const QString &why)
{
    return DatabaseError(QStringLiteral("The query result cannot be modified: %1").arg(why));
}

} // namespace

void SqlConnection::checkDdlAllowed() const
{
    // On a server where it would end the transaction, and commit what the
    // user may still want to roll back.
    if (m_link->inTransaction() && !m_link->dialect().transactionalDdl())
        throw DatabaseError(QStringLiteral("Tables cannot be created or deleted while a "
                                           "transaction is active on this server"));
}

SqlConnection::SqlConnection(std::shared_ptr<SqlLink> link) : m_link(std::move(link)) {}

SqlConnection::~SqlConnection() = default;

QString SqlConnection::quoteName(const QString &name) const
{
    return m_link->dialect().quote(name);
}

SqlTableRef SqlConnection::table(const QString &name) const
{
    const auto ref = m_link->dialect().findTable(*m_link, name);
    if (!ref)
        throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(name));
    return *ref;
}

QStringList SqlConnection::tableNames(const TableListOptions &options)
{
    QStringList names;
    for (const QString &name : m_link->dialect().tableNames(*m_link, options.systemTables)) {
        if (tableNameMatches(name, options.pattern))
            names.append(name);
    }
    return names;
}

bool SqlConnection::tableExists(const QString &tableName)
{
    return m_link->dialect().findTable(*m_link, tableName).has_value();
}

FieldDefs SqlConnection::tableFieldDefs(const QString &tableName)
{
    FieldDefs defs;
    for (const SqlColumn &c : m_link->dialect().columns(*m_link, table(tableName)))
        defs.append(c.def);
    return defs;
}

IndexDefs SqlConnection::tableIndexDefs(const QString &tableName)
{
    return indexDefsOf(m_link->dialect().indexes(*m_link, table(tableName)));
}

std::optional<ReferentialRules> SqlConnection::referentialRules(const QString &tableName)
{
    return m_link->dialect().referentialRules(*m_link, table(tableName));
}

std::unique_ptr<TableSource> SqlConnection::openTable(const TableOpenOptions &options)
{
    SqlDialect &d = m_link->dialect();
    const SqlTableRef ref = table(options.tableName);
    SqlColumns columns = d.columns(*m_link, ref);
    SqlIndexes indexes = d.indexes(*m_link, ref);
    if (!options.fields.isEmpty()) {
        QStringList indexed;
        for (const SqlIndex &ix : indexes)
            indexed += ix.def.fieldList();
        for (SqlColumn &c : columns)
            c.unread = !options.fields.contains(c.def.name, Qt::CaseInsensitive) &&
                       !indexed.contains(c.def.name, Qt::CaseInsensitive);
    }
    auto source = std::make_unique<SqlTableSource>(
        m_link, ref, std::move(columns), std::move(indexes), options.readOnly || ref.isView);
    if (!options.indexName.isEmpty())
        source->setIndexName(options.indexName);
    return source;
}

QString SqlConnection::createTableSql(const QString &tableName, const FieldDefs &fields,
                                      const IndexDefs &indexes) const
{
    const SqlDialect &d = m_link->dialect();
    const int primary = findIndexDef(indexes, QString());
    const QStringList keyFields = primary >= 0 ? indexes[primary].fieldList() : QStringList();
    for (const QString &f : keyFields) {
        if (indexOfFieldDef(fields, f) < 0)
            throw DatabaseError(QStringLiteral("Index '%1' names unknown field '%2'")
                                    .arg(indexes[primary].name, f));
    }
    // An AutoInc field that is the whole key is the server's own numbering.
    const int autoIncKey = keyFields.size() == 1 ? indexOfFieldDef(fields, keyFields[0]) : -1;
    const bool autoInc = autoIncKey >= 0 && fields[autoIncKey].type == FieldType::AutoInc;
    QStringList lines;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        if (f.name.isEmpty())
            throw DatabaseError(QStringLiteral("Field %1 has no name").arg(i + 1));
        const QString type = d.columnType(f, autoInc && i == autoIncKey);
        if (type.isEmpty())
            throw DatabaseError(QStringLiteral("Field '%1': the type %2 cannot be stored")
                                    .arg(f.name, fieldTypeName(f.type)));
        lines.append(d.quote(f.name) + u' ' + type +
                     (f.required ? QStringLiteral(" NOT NULL") : QString()));
    }
    if (!keyFields.isEmpty() && !(autoInc && d.autoIncTypeIsKey())) {
        QStringList names;
        for (const QString &f : keyFields)
            names.append(d.quote(fields[indexOfFieldDef(fields, f)].name));
        lines.append(QStringLiteral("PRIMARY KEY (%1)").arg(names.join(QStringLiteral(", "))));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(d.quote(tableName), lines.join(QStringLiteral(", ")));
}

void SqlConnection::createTable(const QString &tableName, const FieldDefs &fields,
                                const IndexDefs &indexes)
{
    if (tableName.isEmpty())
        throw DatabaseError(QStringLiteral("Table name is empty"));
    if (fields.isEmpty())
        throw DatabaseError(QStringLiteral("Table '%1' has no fields").arg(tableName));
    const SqlDialect &d = m_link->dialect();
    checkDdlAllowed();
    QStringList statements{createTableSql(tableName, fields, indexes)};
    int unnamed = 0;
    for (const IndexDef &ix : indexes) {
        // Expression indexes (dBASE) have no counterpart on a server.
        if (ix.primary || !ix.expression.isEmpty())
            continue;
        QStringList cols;
        for (const QString &f : ix.fieldList()) {
            const int i = indexOfFieldDef(fields, f);
            if (i < 0)
                throw DatabaseError(
                    QStringLiteral("Index '%1' names unknown field '%2'").arg(ix.name, f));
            cols.append(d.quote(fields[i].name));
        }
        if (cols.isEmpty())
            throw DatabaseError(QStringLiteral("Index '%1' has no fields").arg(ix.name));
        const QString name =
            ix.name.isEmpty() ? QStringLiteral("%1_IX%2").arg(tableName).arg(++unnamed) : ix.name;
        statements.append(
            d.createIndex(d.quote(name), d.quote(tableName), cols, ix.unique, ix.descending));
    }
    m_link->releaseCursors();
    m_link->atomically([&] {
        for (const QString &sql : statements)
            m_link->run(sql);
    });
}

void SqlConnection::deleteTable(const QString &tableName)
{
    const SqlTableRef ref = table(tableName);
    checkDdlAllowed();
    m_link->releaseCursors();
    m_link->atomically([&] {
        m_link->run((ref.isView ? QStringLiteral("DROP VIEW ") : QStringLiteral("DROP TABLE ")) +
                    ref.sql);
    });
}

void SqlConnection::renameTable(const QString &tableName, const QString &newName)
{
    const SqlTableRef ref = table(tableName);
    const QString sql = m_link->dialect().renameTable(ref, newName);
    if (sql.isEmpty()) {
        Connection::renameTable(tableName, newName);
        return;
    }
    if (newName.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Table name is empty"));
    if (tableExists(newName))
        throw DatabaseError(QStringLiteral("Table %1 already exists.").arg(newName));
    checkDdlAllowed();
    m_link->releaseCursors();
    m_link->atomically([&] { m_link->run(sql); });
}

std::unique_ptr<RowWriter> SqlConnection::openRowWriter(const QString &tableName,
                                                        const QStringList &fieldNames)
{
    SqlDialect &d = m_link->dialect();
    const SqlTableRef ref = table(tableName);
    if (ref.isView)
        throw DatabaseError(QStringLiteral("Rows cannot be added to view %1").arg(ref.name));
    const SqlColumns all = d.columns(*m_link, ref);
    SqlColumns columns;
    for (const QString &name : fieldNames) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const SqlColumn &c) {
            return c.def.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == all.end())
            throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        columns.append(*it);
    }
    return makeSqlRowWriter(m_link, ref, std::move(columns));
}

FieldDef SqlConnection::storableFieldDef(const QString &, const FieldDef &def) const
{
    return m_link->dialect().storableFieldDef(def);
}

int SqlConnection::maxFieldNameLength(const QString &) const
{
    return m_link->dialect().maxNameLength();
}

SqlColumns SqlConnection::typedColumns(const SqlSelectShape &shape) const
{
    SqlColumns typed;
    if (!shape.parsed)
        return typed;
    SqlDialect &d = m_link->dialect();
    // The catalog of each table the statement reads, looked up once.
    QHash<QString, SqlColumns> catalog;
    auto columnsOf = [&](const SqlSelectShape::Table *t) -> const SqlColumns * {
        if (!t)
            return nullptr;
        const QString key = t->name.toLower();
        if (!catalog.contains(key)) {
            SqlColumns cols;
            try {
                if (const auto ref = d.findTable(*m_link, t->name))
                    cols = d.columns(*m_link, *ref);
            } catch (const DatabaseError &) {
                // A name the catalog does not know (a CTE, a function):
                // the driver's own description will do.
            }
            catalog.insert(key, cols);
        }
        return &catalog[key];
    };
    for (const SqlSelectShape::Item &item : shape.items) {
        if (item.star) {
            QList<const SqlSelectShape::Table *> tables;
            if (item.qualifier.isEmpty()) {
                for (const auto &t : shape.tables)
                    tables.append(&t);
            } else {
                tables.append(shape.tableOf(item));
            }
            for (const auto *t : tables) {
                const SqlColumns *cols = columnsOf(t);
                if (!cols || cols->isEmpty())
                    return typed; // the columns after this cannot be placed
                typed += *cols;
            }
            continue;
        }
        SqlColumn column; // type Unknown: described by the driver
        if (item.plain) {
            QList<const SqlSelectShape::Table *> candidates;
            if (const auto *t = shape.tableOf(item))
                candidates.append(t);
            else if (item.qualifier.isEmpty())
                for (const auto &t : shape.tables)
                    candidates.append(&t);
            for (const auto *t : candidates) {
                const SqlColumns *cols = columnsOf(t);
                const auto it = std::find_if(cols->begin(), cols->end(), [&](const SqlColumn &c) {
                    return c.def.name.compare(item.column, Qt::CaseInsensitive) == 0;
                });
                if (it != cols->end()) {
                    column = *it;
                    break;
                }
            }
        }
        typed.append(column);
    }
    return typed;
}

SqlLiveTarget SqlConnection::liveTarget(const SqlSelectShape &shape, QString &sql) const
{
    if (!shape.oneRowPerRow)
        throw notLive(QStringLiteral("its rows are not the rows of one table"));
    SqlDialect &d = m_link->dialect();
    const SqlSelectShape::Table &from = shape.tables.front();
    SqlLiveTarget target;
    const auto ref = d.findTable(*m_link, from.name);
    if (!ref)
        throw notLive(QStringLiteral("its table is not in the catalog"));
    target.table = *ref;
    target.columns = d.columns(*m_link, target.table);
    for (const SqlIndex &ix : d.indexes(*m_link, target.table)) {
        if (!ix.def.primary)
            continue;
        for (const QString &f : ix.def.fieldList()) {
            const auto it = std::find_if(target.columns.begin(), target.columns.end(),
                                         [&](const SqlColumn &c) { return c.def.name == f; });
            if (it != target.columns.end())
                target.keyColumns.append(int(it - target.columns.begin()));
        }
        break;
    }
    if (target.keyColumns.isEmpty() || target.table.isView)
        throw notLive(QStringLiteral("table '%1' has no primary key").arg(target.table.name));
    for (const SqlSelectShape::Item &item : shape.items) {
        if (item.star) {
            for (int c = 0; c < target.columns.size(); ++c)
                target.fieldColumns.append(c);
            continue;
        }
        const auto it =
            std::find_if(target.columns.begin(), target.columns.end(), [&](const SqlColumn &c) {
                return c.def.name.compare(item.column, Qt::CaseInsensitive) == 0;
            });
        if (it == target.columns.end())
            throw notLive(
                QStringLiteral("'%1' is not a column of '%2'").arg(item.column, target.table.name));
        target.fieldColumns.append(int(it - target.columns.begin()));
    }

    // The key columns go at the end of the select list, so that each row
    // says which table row it is; a bare * must then name its table.
    const QString qualifier = from.alias.isEmpty() ? from.written : d.quote(from.alias);
    QString keys;
    for (int k = 0; k < target.keyColumns.size(); ++k)
        keys += QStringLiteral(", %1.%2 AS dorvane_k%3")
                    .arg(qualifier, target.columns[target.keyColumns[k]].quotedName)
                    .arg(k);
    sql = withSelectColumns(sql, shape, keys, qualifier);
    return target;
}

std::unique_ptr<RecordSource> SqlConnection::openStatement(const SqlBoundText &statement, bool live)
{
    QVariantList values = statement.values;
    if (statement.asWritten && m_link->sqlite() &&
        std::any_of(statement.text.begin(), statement.text.end(),
                    [](QChar c) { return c == u'?' || c == u':' || c == u'@' || c == u'$'; })) {
        // SQLite reads a parameter left unset as null.  A result's
        // statements (its pages, its count) also run through Qt SQL,
        // which wants a value for every parameter SQLite finds: nulls.
        values = QVariantList(m_link->sqlite()->prepare(statement.text).parameterCount());
    }
    const SqlSelectShape shape = analyzeSelect(statement.text);
    QString text = statement.text;
    std::optional<SqlLiveTarget> target;
    if (live)
        target = liveTarget(shape, text);
    return std::make_unique<SqlQuerySource>(m_link, text, values, std::move(target),
                                            typedColumns(shape));
}

QString SqlConnection::tableReadForSelect(const QString &tableName) const
{
    if (!m_link->sqlite())
        return QString();
    // Generated columns are in a statement's * but not in the table's
    // column list.
    try {
        const QVariant generated = m_link->scalar(
            QStringLiteral("SELECT COUNT(*) FROM pragma_table_xinfo(?) WHERE hidden IN (2, 3)"),
            {tableName});
        return generated.isValid() && generated.toInt() == 0 ? tableName : QString();
    } catch (const DatabaseError &) {
        return QString();
    }
}

qint64 SqlConnection::executeStatement(const SqlBoundText &bound)
{
    m_link->releaseCursors();
    if (const SqliteDirect *direct = m_link->sqlite()) {
        // The counter read off the handle: two statements fewer for each.
        // A statement without values to bind runs there too, as scripts'
        // statements do by the thousand: Qt SQL's query object costs more
        // than SQLite's own work on a short INSERT.
        const qint64 before = direct->totalChanges();
        if (bound.values.isEmpty()) {
            SqliteStatement statement = direct->prepare(bound.text);
            while (statement && statement.step()) {
            }
        } else {
            m_link->run(bound.text, bound.values).finish();
        }
        return direct->totalChanges() - before;
    }
    const QString counter = m_link->dialect().changesCounter();
    const qint64 before = counter.isEmpty() ? 0 : m_link->scalar(counter).toLongLong();
    QSqlQuery q = m_link->run(bound.text, bound.values);
    if (!counter.isEmpty()) {
        q.finish();
        return m_link->scalar(counter).toLongLong() - before;
    }
    return isChangeStatement(bound.text) ? qMax<qint64>(0, q.numRowsAffected()) : 0;
}

void SqlConnection::startTransaction()
{
    m_link->begin();
}

void SqlConnection::commit()
{
    m_link->commit();
}

void SqlConnection::rollback()
{
    m_link->rollback();
}

SqlStyle SqlConnection::sqlStyle() const
{
    return m_link->dialect().style();
}

bool SqlConnection::createsTablesInTransactions() const
{
    return m_link->dialect().fillsNewTablesInTransaction();
}

bool SqlConnection::inTransaction() const
{
    return m_link->inTransaction();
}

} // namespace dorvane
