#pragma once

#include "engine/connection.h"
#include "engine/drivers/standard/dbf/dbfformat.h"
#include "engine/drivers/standard/tableformat.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvane {

class FolderJournal;

namespace sqlover {
class SqlOverDatabase;
struct SqlOverLiveTarget;
} // namespace sqlover

// A database that is a folder of table files.  Parameters: PATH (the
// folder), and optionally DEFAULT DRIVER (the format of new tables named
// without an extension: "PARADOX", "DBASE", "FOXPRO"), OPEN MODE=READ ONLY,
// SHARE MODE=EXCLUSIVE, LOCK TIMEOUT and CODE PAGE (the code page of dBASE
// tables that record none: "866", "1252", "UTF-8"; see DbfCodePageSource).
class DirectoryDriver : public Driver
{
public:
    DirectoryDriver(QString name, DbfFlavour flavour) : m_name(std::move(name)), m_flavour(flavour)
    {}
    QString name() const override { return m_name; }
    std::unique_ptr<Connection> connect(const ConnectParams &params) override;

private:
    QString m_name;
    DbfFlavour m_flavour;
};

class DirectoryConnection : public Connection
{
public:
    DirectoryConnection(DirectoryContext context, std::vector<std::unique_ptr<TableFormat>> formats,
                        QString defaultDriver);
    ~DirectoryConnection() override;

    const DirectoryContext &context() const { return m_context; }

    QStringList tableNames(const TableListOptions &options) override;
    bool tableExists(const QString &tableName) override;
    FieldDefs tableFieldDefs(const QString &tableName) override;
    IndexDefs tableIndexDefs(const QString &tableName) override;
    // The rules the table files declare (Paradox validity files): the
    // table's own, and those of the folder's other tables naming it.
    std::optional<ReferentialRules> referentialRules(const QString &tableName) override;
    std::unique_ptr<TableSource> openTable(const TableOpenOptions &options) override;
    // Tables are made and deleted inside the folder's transaction (one of
    // their own when none runs): a rollback or a crash takes a new table
    // away again, and brings a deleted one back.
    void createTable(const QString &tableName, const FieldDefs &fields,
                     const IndexDefs &indexes) override;
    void deleteTable(const QString &tableName) override;
    bool createsTablesInTransactions() const override { return true; }
    // The replacement is made under a hidden name (".~…", which table
    // listings leave out) but keeps the replaced table's name inside its
    // files; replacing deletes the old files and renames the new ones, all
    // inside the folder's transaction.
    QString createReplacement(const QString &tableName, const FieldDefs &fields,
                              const IndexDefs &indexes) override;
    void replaceTable(const QString &replacement, const QString &tableName) override;
    // By the format createTable would make the table in.  Renaming keeps
    // the default (a copy): the Paradox header, the dBASE memo file and the
    // production index hold the table's name.
    FieldDef storableFieldDef(const QString &tableName, const FieldDef &def) const override;
    int maxFieldNameLength(const QString &tableName) const override;

    // Table reads count from file headers and page by record number; the
    // file a name means to SQL.
    QString tableReadForSelect(const QString &tableName) const override;
    // A result's columns are the table files' fields, by their own names.
    bool namesColumnsAsWritten() const override { return false; }

    void startTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return m_journal != nullptr; }
    QStringList takeWarnings() override;
    // SQL over the folder is SQLite's, with the folder's literal forms.
    SqlStyle sqlStyle() const override;

    // Maintenance of one table, opened exclusively for the time it takes.
    bool hasTableMaintenance() const override { return true; }
    void packTable(const QString &tableName) override;
    void regenerateIndexes(const QString &tableName) override;
    // The table's file and the files that go with it.
    QStringList tableFiles(const QString &tableName);

    struct ResolvedTable
    {
        QString path;
        TableFormat *format = nullptr;
    };
    // The file a table name stands for, in any letter case; nullopt when
    // there is none.  Throws DatabaseError for a name that is not a plain
    // file name of this folder.
    std::optional<ResolvedTable> resolve(const QString &tableName) const;

protected:
    std::unique_ptr<RecordSource> openStatement(const SqlBoundText &statement, bool live) override;
    qint64 executeStatement(const SqlBoundText &statement) override;

private:
    // The SQL engine of the folder, started by the first statement.
    sqlover::SqlOverDatabase &sql();
    // The file SQL means by a table name: like resolve, but a base name
    // only when one file has it.
    std::optional<ResolvedTable> resolveForSql(const QString &tableName) const;
    void releaseForSql(const QString &path, bool forget);
    // Checks that a statement's rows can be written back and adds the row
    // id to its select list; throws DatabaseError saying why not.
    sqlover::SqlOverLiveTarget liveTarget(QString &sql);
    // A table file is about to be written through SQL: the transaction
    // keeps its files first.
    void touchForWrite(const QString &path);
    // The folder's journal, waiting for another writer's transaction to end
    // (the folder's writer lock); throws "... locked by another user" when
    // it does not end in time.
    std::unique_ptr<FolderJournal> waitForJournal();
    void beginSqlWrite();
    void sqlStatementEnded(bool transactionOver, bool rolledBack);
    // Commits or rolls back the journal and lets the tables' write locks go.
    void endJournal(bool commit);
    ResolvedTable require(const QString &tableName) const;
    // The master a rule that table declares names, in the table's own
    // format first when the name has no extension.
    ResolvedTable masterOf(const ResolvedTable &table, const ReferentialRule &rule) const;
    // Runs work inside the folder's transaction: the one running, or one of
    // its own, committed when work is done and rolled back when it throws.
    void runInTransaction(const std::function<void()> &work);
    // The file name a new table of that name gets (its extension added in
    // the name's letter case); throws when the table exists.
    QString newTableFileName(const QString &tableName, TableFormat *&format) const;
    void makeTable(const QString &fileName, TableFormat *format, const FieldDefs &fields,
                   const IndexDefs &indexes, const QString &storedName);
    // Removes a table's files, taking its exclusive lock for it.
    void removeTableFiles(const ResolvedTable &table);
    TableFormat *formatForExtension(const QString &extension) const;
    // The format of a new table of that name: by its extension, else the
    // default driver's; null for an extension no format has.
    TableFormat *formatForNewTable(const QString &tableName) const;
    QString existingEntry(const QString &fileName) const;
    // existingEntry of each name, listing the folder at most once.
    QStringList existingEntries(const QStringList &fileNames) const;
    // tableName with each format's extension, in the formats' order.
    QStringList formatFileNames(const QString &tableName) const;

    DirectoryContext m_context;
    std::vector<std::unique_ptr<TableFormat>> m_formats;
    QString m_defaultDriver;
    std::shared_ptr<sqlover::SqlOverDatabase> m_sql;
    std::unique_ptr<FolderJournal> m_journal; // while a transaction runs
    // The journal belongs to SQL's own transaction (one statement, or
    // BEGIN to COMMIT) rather than to startTransaction.
    bool m_sqlJournal = false;
    QStringList m_warnings; // of tables opened by openTable
};

} // namespace dorvane
