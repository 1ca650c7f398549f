#pragma once

#include "engine/fielddef.h"
#include "engine/indexdef.h"
#include "engine/referentialrule.h"
#include "sqltext/sqlstyle.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace dorvane {

class RecordSource;
class RowWriter;
class TableSource;
struct SqlBoundText;

// A named value for a query; drivers bind it, never paste it into SQL.
struct QueryParam
{
    QString name;
    QVariant value;
    bool operator==(const QueryParam &) const = default;
};
using QueryParams = QList<QueryParam>;

// Whose the placeholders of a statement are.
enum class SqlPlaceholders {
    // The program's: :NAME and ? take the values of the parameters given.
    Bound,
    // Nobody's: the statement goes to the server as written (a script's
    // statements, as the server's own shell would run them).  What the
    // server reads as a parameter stays unset: SQLite takes it as null;
    // elsewhere it is the server's error.  PostgreSQL's ? operators are
    // what they are.
    AsWritten,
};

// Where a database's NAME=value parameters come from: the user (the alias
// catalog, a path opened, the program's own settings) or outside input (a
// workspace file, a document of a shared store), which anybody may have
// written.  Outside parameters may name an alias, a configured ODBC data
// source, a server or a database, never a library or a file for a driver
// manager to load (checkOutsideParams).
enum class ParamsOrigin { User, Outside };

// What a driver needs to connect: the NAME=value parameters of the alias
// and the database (the database's override the alias's), where they come
// from, the user and the password from the login prompt (kept only for the
// call), and the session's network control directory for drivers that lock
// files.
struct ConnectParams
{
    QString driverName;
    QString aliasName;
    QStringList params;
    ParamsOrigin origin = ParamsOrigin::User;
    QString userName;
    QString password;
    QString netFileDir;

    // The value of a NAME=value parameter, compared without regard to case.
    QString param(const QString &name) const;
};

// The drivers that hand their parameters to the ODBC driver manager as a
// connection string, by the names aliases use.
const QStringList &odbcDriverNames();
bool connectsThroughOdbc(const QString &driverName);

// Refuses parameters from outside input that the driver driverName would
// turn into more than the database they name; throws DatabaseError naming
// the parameter and what it carries.  Only drivers through ODBC have such
// parameters: the others hand each value to their client library as one
// value (PostgreSQL's are quoted in its connection string, MySQL's and
// Firebird's are arguments of their own, a SQLite or table file is a path).
void checkOutsideParams(const QString &driverName, const QStringList &params);
// The rule for a connection through ODBC, whatever its driver is called.
// The data source (ODBC DSN, else DATABASE NAME) becomes "DSN=name", the
// user name and password are appended as ";UID=..." and ";PWD=..." as
// they are, so no value may hold ';', '=', '{' or '}' (which would add
// DRIVER=, FILEDSN=, SAVEFILE= and the like), and the data source may not
// name a file data source (".dsn"), which the driver manager would read.
// userName is the one the login gave, checked the same way.
void checkOutsideOdbcParams(const QStringList &params, const QString &userName = QString());

struct TableListOptions
{
    // A wildcard pattern ('*', '?') compared without regard to case; empty
    // or "*.*" lists every table.
    QString pattern;
    bool extensions = true;
    bool systemTables = false;
};

struct TableOpenOptions
{
    QString tableName;
    QString indexName;
    bool exclusive = false;
    bool readOnly = false;
    // The fields the reader needs; empty for all.  A source may give the
    // others as null where leaving them out saves reading (a server's
    // large values); it still writes what is set, and only what changes.
    // Fields of an index are always read.
    QStringList fields;
};

// One open connection of a driver.  Everything throws DatabaseError with the
// driver's own message.
class Connection
{
public:
    virtual ~Connection() = default;

    virtual QStringList tableNames(const TableListOptions &options) = 0;
    virtual bool tableExists(const QString &tableName) = 0;
    virtual FieldDefs tableFieldDefs(const QString &tableName) = 0;
    virtual IndexDefs tableIndexDefs(const QString &tableName) = 0;
    virtual std::unique_ptr<TableSource> openTable(const TableOpenOptions &options) = 0;
    virtual void createTable(const QString &tableName, const FieldDefs &fields,
                             const IndexDefs &indexes) = 0;
    virtual void deleteTable(const QString &tableName) = 0;
    // Gives a table another name; a table named newName must not exist.
    // Drivers that cannot rename in place make the new table, copy the rows
    // and delete the old one (the default).
    virtual void renameTable(const QString &tableName, const QString &newName);

    // Whether making and deleting tables belongs to a transaction that runs,
    // so that a rollback (or a crash) takes a table made in it away again.
    virtual bool createsTablesInTransactions() const { return false; }
    // Replacing a table in one step.  createReplacement makes an empty table
    // that is to take the place of tableName (which exists) and returns the
    // name it was made under; replaceTable then deletes tableName and gives
    // the replacement its name.  Inside a transaction of a database that
    // creates tables in transactions, a rollback or a crash leaves the old
    // table as it was.  The defaults make "tmp_…" and rename it.
    virtual QString createReplacement(const QString &tableName, const FieldDefs &fields,
                                      const IndexDefs &indexes);
    virtual void replaceTable(const QString &replacement, const QString &tableName);

    // Maintenance of a table's files: its indexes written anew from its
    // records, and its records copied into files that keep no space of
    // deleted ones, each in the table's own format.  Only databases made of
    // table files have them (hasTableMaintenance); the defaults refuse.
    // The table must not be open anywhere while they run.
    virtual bool hasTableMaintenance() const { return false; }
    virtual void regenerateIndexes(const QString &tableName);
    virtual void packTable(const QString &tableName);

    // The referential-integrity rules the database defines for a table,
    // both those where it is the master and those where it depends on
    // another (sortReferentialRules order); nullopt where the database
    // cannot tell (the default).  Throws DatabaseError for a table that
    // does not exist, or a rule that names what is not there.
    virtual std::optional<ReferentialRules> referentialRules(const QString &tableName);

    // A writer adding rows to an existing table, filling fieldNames in that
    // order (see RowWriter).  The default inserts row by row through
    // openTable; drivers with a faster way in override it.
    virtual std::unique_ptr<RowWriter> openRowWriter(const QString &tableName,
                                                     const QStringList &fieldNames);
    // The definition nearest to def that a new table of this database can
    // hold (its types and sizes), and the longest field name it takes (0:
    // no limit).  Used to make a table like another one.
    virtual FieldDef storableFieldDef(const QString &tableName, const FieldDef &def) const
    {
        Q_UNUSED(tableName);
        return def;
    }
    virtual int maxFieldNameLength(const QString &tableName) const
    {
        Q_UNUSED(tableName);
        return 0;
    }

    // A query result; with live the driver returns a writable source or
    // throws when the result cannot be written back.  Throws DatabaseError
    // for a placeholder without a value.
    std::unique_ptr<RecordSource> openQuery(const QString &sql, const QueryParams &params,
                                            bool live,
                                            SqlPlaceholders placeholders = SqlPlaceholders::Bound);
    // The table to read a statement selecting columns of the whole table
    // tableName (as the statement names it) through, by openTable (see
    // openTableSelect): where tables are counted and paged more cheaply
    // than results.  Empty where the statement is better run, or the name
    // would not mean the same table.
    virtual QString tableReadForSelect(const QString &tableName) const
    {
        Q_UNUSED(tableName);
        return QString();
    }
    // How a statement names a column it selects without renaming it: as
    // the statement writes it, or as the table declares it.
    virtual bool namesColumnsAsWritten() const { return true; }
    // Runs a statement without a result; the number of rows it changed.
    qint64 execute(const QString &sql, const QueryParams &params,
                   SqlPlaceholders placeholders = SqlPlaceholders::Bound);

    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // The warnings of the tables this connection opened since the last
    // call (see RecordSource::warnings), each once.
    virtual QStringList takeWarnings() { return {}; }

    // How SQL for this connection is written: quoted names, literals and
    // parameter markers.
    virtual SqlStyle sqlStyle() const { return SqlStyle(); }

protected:
    // openQuery and execute of the statement as the driver runs it: without
    // its trailing semicolons, its placeholders bound or left as written
    // (see sqlStatement).
    virtual std::unique_ptr<RecordSource> openStatement(const SqlBoundText &statement,
                                                        bool live) = 0;
    virtual qint64 executeStatement(const SqlBoundText &statement) = 0;
};

class Driver
{
public:
    virtual ~Driver() = default;
    // The driver name aliases use: "STANDARD", "SQLITE", "MEMORY", ...
    virtual QString name() const = 0;
    // Whether connecting needs a user name and password (SQL servers); the
    // database then shows its login prompt unless a password is given.
    virtual bool usesLogin() const { return false; }
    virtual std::unique_ptr<Connection> connect(const ConnectParams &params) = 0;
};

// Matches a table name against a TableListOptions pattern.
bool tableNameMatches(const QString &tableName, const QString &pattern);

} // namespace dorvane
