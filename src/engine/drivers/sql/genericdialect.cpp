#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"

#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>

namespace dorvane {

namespace {

// A server known only through ODBC: Qt's catalog calls (SQLTables,
// SQLColumns, SQLPrimaryKeys), no paging syntax and no savepoints.
class GenericDialect : public SqlDialect
{
public:
    GenericDialect(QChar open, QChar close, bool nullsLow)
        : SqlDialect(open, close), m_nullsLow(nullsLow)
    {}

    QStringList tableNames(SqlLink &link, bool systemTables) override
    {
        QStringList names =
            link.database().tables(QSql::Tables) + link.database().tables(QSql::Views);
        if (systemTables)
            names += link.database().tables(QSql::SystemTables);
        names.sort(Qt::CaseInsensitive);
        names.removeDuplicates();
        return names;
    }

    std::optional<SqlTableRef> findTable(SqlLink &link, const QString &name) override
    {
        const QStringList tables = link.database().tables(QSql::Tables);
        const QStringList views = link.database().tables(QSql::Views);
        const QStringList system = link.database().tables(QSql::SystemTables);
        for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            for (const QStringList *list : {&tables, &views, &system}) {
                for (const QString &candidate : *list) {
                    if (candidate.compare(name, cs) != 0)
                        continue;
                    SqlTableRef ref;
                    ref.name = candidate;
                    // Qt lists names of other owners as owner.name.
                    const qsizetype dot = candidate.indexOf(u'.');
                    ref.sql = dot > 0 ? qualified(candidate.left(dot), candidate.mid(dot + 1))
                                      : quote(candidate);
                    ref.isView = list != &tables;
                    return ref;
                }
            }
        }
        return std::nullopt;
    }

    SqlColumns columns(SqlLink &link, const SqlTableRef &table) override
    {
        const QSqlRecord record = link.database().record(table.name);
        SqlColumns cols;
        for (int i = 0; i < record.count(); ++i) {
            SqlColumn c;
            c.def = fieldDefOf(record.field(i));
            c.quotedName = quote(c.def.name);
            c.autoIncrement = record.field(i).isAutoValue();
            if (c.autoIncrement)
                c.def.required = false;
            c.number = i;
            cols.append(c);
        }
        if (cols.isEmpty())
            throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(table.name));
        return cols;
    }

    SqlIndexes indexes(SqlLink &link, const SqlTableRef &table) override
    {
        const QSqlIndex pk = link.database().primaryIndex(table.name);
        if (pk.isEmpty())
            return {};
        SqlIndex ix;
        QStringList fields;
        for (int i = 0; i < pk.count(); ++i) {
            fields.append(pk.fieldName(i));
            ix.descending.append(pk.isDescending(i));
        }
        ix.def.name = pk.name();
        ix.def.fields = fields.join(u';');
        ix.def.primary = true;
        ix.def.unique = true;
        return {ix};
    }

    bool canPage() const override { return false; }
    bool cheapReverseOrder() const override { return false; }
    bool nullsSortLow() const override { return m_nullsLow; }
    bool supportsSavepoints() const override { return false; }

private:
    bool m_nullsLow;
};

} // namespace

std::unique_ptr<SqlDialect> makeGenericDialect(QSqlDatabase &db)
{
    // The quotation marks the ODBC driver asks for ([..] for Access).
    const QString sample =
        db.driver()->escapeIdentifier(QStringLiteral("x"), QSqlDriver::TableName);
    const bool marked = sample.size() == 3 && sample[1] == u'x';
    const bool oracle = db.driver()->dbmsType() == QSqlDriver::Oracle;
    return std::make_unique<GenericDialect>(marked ? sample[0] : QChar(u'"'),
                                            marked ? sample[2] : QChar(u'"'), !oracle);
}

} // namespace dorvane
