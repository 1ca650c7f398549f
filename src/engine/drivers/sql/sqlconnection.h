#pragma once

#include "engine/connection.h"
#include "engine/drivers/sql/sqlcatalog.h"

#include <memory>

namespace dorvane {

class SqlLink;
struct SqlLiveTarget;
struct SqlSelectShape;

// An open database of a Qt SQL driver.  Tables and query results opened
// through it share its connection and keep it open while they live.
class SqlConnection : public Connection
{
public:
    explicit SqlConnection(std::shared_ptr<SqlLink> link);
    ~SqlConnection() override;

    QStringList tableNames(const TableListOptions &options) override;
    bool tableExists(const QString &tableName) override;
    FieldDefs tableFieldDefs(const QString &tableName) override;
    IndexDefs tableIndexDefs(const QString &tableName) override;
    // From the server's catalog on SQLite, PostgreSQL and Firebird.
    std::optional<ReferentialRules> referentialRules(const QString &tableName) override;
    std::unique_ptr<TableSource> openTable(const TableOpenOptions &options) override;
    void createTable(const QString &tableName, const FieldDefs &fields,
                     const IndexDefs &indexes) override;
    void deleteTable(const QString &tableName) override;
    // In place where the server renames tables (SQLite, PostgreSQL,
    // MySQL); elsewhere a copy.
    void renameTable(const QString &tableName, const QString &newName) override;
    std::unique_ptr<RowWriter> openRowWriter(const QString &tableName,
                                             const QStringList &fieldNames) override;
    FieldDef storableFieldDef(const QString &tableName, const FieldDef &def) const override;
    int maxFieldNameLength(const QString &tableName) const override;

    // On SQLite files, whose table names mean the same everywhere whatever
    // their case or quoting; not for tables with generated columns.
    QString tableReadForSelect(const QString &tableName) const override;

    void startTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    bool createsTablesInTransactions() const override;
    SqlStyle sqlStyle() const override;

    // The program's quoting of a table or field name for this server.
    QString quoteName(const QString &name) const;

protected:
    std::unique_ptr<RecordSource> openStatement(const SqlBoundText &statement, bool live) override;
    qint64 executeStatement(const SqlBoundText &statement) override;

private:
    SqlTableRef table(const QString &name) const;
    void checkDdlAllowed() const;
    SqlColumns typedColumns(const SqlSelectShape &shape) const;
    SqlLiveTarget liveTarget(const SqlSelectShape &shape, QString &sql) const;
    QString createTableSql(const QString &tableName, const FieldDefs &fields,
                           const IndexDefs &indexes) const;

    std::shared_ptr<SqlLink> m_link;
};

} // namespace dorvane
