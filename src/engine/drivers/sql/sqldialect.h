#pragma once

#include "engine/drivers/sql/sqlcatalog.h"
#include "engine/referentialrule.h"
#include "sqltext/sqlstyle.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace dorvane {

class SqlLink;

// What differs between the SQL servers behind Qt's drivers: the catalog
// (tables, columns, indexes), how rows are limited and skipped, how NULLs
// sort, how values are bound, and the column types of CREATE TABLE.  One
// dialect per server family, chosen by what the server is, whichever Qt
// driver (native or ODBC) reaches it.
class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    // How the server's SQL is written: names, literals, parameters.
    const SqlStyle &style() const { return m_style; }
    QString quote(const QString &name) const;
    QString qualified(const QString &schema, const QString &name) const;

    // Catalog.  Names are given and returned exactly as the catalog stores
    // them; findTable also accepts a name in another case when no table
    // matches exactly.
    virtual QStringList tableNames(SqlLink &link, bool systemTables) = 0;
    virtual std::optional<SqlTableRef> findTable(SqlLink &link, const QString &name) = 0;
    virtual SqlColumns columns(SqlLink &link, const SqlTableRef &table) = 0;
    // The primary index first.
    virtual SqlIndexes indexes(SqlLink &link, const SqlTableRef &table) = 0;
    // The referential-integrity rules naming the table, as
    // Connection::referentialRules gives them; nullopt where the server's
    // catalog of them is not known.
    virtual std::optional<ReferentialRules> referentialRules(SqlLink &link,
                                                             const SqlTableRef &table)
    {
        Q_UNUSED(link);
        Q_UNUSED(table);
        return std::nullopt;
    }
    // A hidden column that orders and identifies the rows of a table without
    // a key (SQLite's rowid); empty where there is none.
    virtual QString rowIdColumn(const SqlTableRef &table) const { return QString(); }

    // Paging.  canPage is false where the server's syntax is not known: the
    // driver then skips rows on the client.  The head goes right after
    // SELECT, the tail at the end of the statement; limit < 0 is no limit.
    virtual bool canPage() const { return true; }
    virtual QString selectHead(qint64 limit, qint64 offset) const;
    virtual QString selectTail(qint64 limit, qint64 offset) const;
    // Whether reading an index backwards is as cheap as forwards, so the
    // last rows come from a reversed order.
    virtual bool cheapReverseOrder() const { return true; }
    // Whether NULL sorts before every value in ascending order.
    virtual bool nullsSortLow() const { return true; }
    // Whether a result can stay open while other statements run on the
    // same connection.
    virtual bool concurrentCursors() const { return false; }
    // The statement that reads limit rows (all when limit < 0) from offset
    // on of a statement that returns rows.  It becomes a derived table, so
    // that whatever it ends with stays its own.
    virtual QString pageOfQuery(const QString &sql, qint64 limit, qint64 offset) const;
    // Whether the rows of a derived table come in the order the statement
    // inside it sorts them.
    virtual bool derivedTablesKeepOrder() const { return true; }

    virtual bool supportsSavepoints() const { return true; }
    // Whether creating and dropping tables happens inside a transaction, rather
    // than ending it.
    virtual bool transactionalDdl() const { return true; }
    // Whether a table made in a transaction takes rows in that same
    // transaction and goes with its rollback (some servers need the table
    // committed first).
    virtual bool fillsNewTablesInTransaction() const { return false; }
    // A statement whose value grows by the rows each statement changes,
    // where the driver's own count cannot be trusted for every statement.
    virtual QString changesCounter() const { return QString(); }
    virtual bool supportsReturning() const { return false; }
    // INSERT of a row that gives no column values.
    virtual QString insertDefaultValues(const QString &table) const;
    // INSERT of a row that gives the values of the quoted columns names, at
    // their placeholders marks.
    QString insertInto(const QString &table, const QStringList &names,
                       const QStringList &marks) const;

    // What the Qt driver binds for a value of the engine (Currency, and the
    // dates and times of servers without date types).
    virtual QVariant toBindValue(const QVariant &value) const;

    // The column type of CREATE TABLE for a field; autoIncKey is set for an
    // AutoInc field that is the whole primary key.
    virtual QString columnType(const FieldDef &field, bool autoIncKey) const;
    // CREATE INDEX for quoted names.
    virtual QString createIndex(const QString &name, const QString &table,
                                const QStringList &columns, bool unique, bool descending) const;
    // Whether that type of an AutoInc key declares the primary key itself.
    virtual bool autoIncTypeIsKey() const { return false; }
    // The field a column that CREATE TABLE makes for def (outside a key)
    // reads back as; a type it cannot make becomes the nearest it can.
    virtual FieldDef storableFieldDef(const FieldDef &def) const;
    // The longest table or column name; 0 for no limit.
    virtual int maxNameLength() const { return 0; }
    // The statement that gives a table another name; empty where the
    // server has none (the driver then copies the rows).
    virtual QString renameTable(const SqlTableRef &table, const QString &newName) const
    {
        return QString();
    }

    // Conditions of filters (see sqlfilter.h), which must select exactly
    // the rows the engine's own evaluation would.
    //
    // Text as the engine compares it, character by character with case
    // and accents counting, whatever the column's collation would make of
    // it.  ordering: for <, > and the like rather than = or LIKE, which
    // some servers' collations already keep exact.
    virtual QString exactText(const QString &expr, bool ordering) const
    {
        Q_UNUSED(ordering);
        return expr;
    }
    // Whether LIKE ignores case on this server whatever the collation, so
    // that a pattern whose case counts is written otherwise.
    virtual bool likeIgnoresCase() const { return false; }
    // Whether LOWER and UPPER change ASCII letters only.
    virtual bool asciiCaseMapping() const { return false; }
    // The placeholder of a text value of length characters; empty when
    // the server cannot take text that long.
    virtual QString textParameter(qsizetype length) const
    {
        Q_UNUSED(length);
        return QStringLiteral("?");
    }
    // The placeholder of a double compared with a numeric column of any
    // type, which some servers would otherwise convert to the column's
    // type (an integer, a fixed scale) before comparing.
    virtual QString floatParameter() const { return QStringLiteral("CAST(? AS DOUBLE PRECISION)"); }

    // Field definitions of a query's columns from what the Qt driver says
    // about them.
    virtual FieldDef fieldDefOf(const QSqlField &field) const;
    // Whether a query's text column is fixed-length and padded with blanks.
    virtual bool isPadded(const QSqlField &field) const { return false; }

protected:
    explicit SqlDialect(QChar openQuote = u'"', QChar closeQuote = u'"',
                        SqlNames::Fold fold = SqlNames::Fold::Upper,
                        SqlLiteralStyle literals = SqlLiteralStyle())
        : m_style{openQuote, closeQuote, fold, literals}
    {}
    // Every name is quoted, where quoting never changes which object a
    // name means and the server reserves words of its own.
    void quoteAllNames() { m_style.quoteAll = true; }
    // Quoted names match whatever their case.
    void quotedNamesIgnoreCase() { m_style.quotedNamesIgnoreCase = true; }

    // The field type of a column from its type name, for servers whose
    // catalog gives names (SQLite, MySQL).
    static FieldDef fieldDefFromTypeName(const QString &name, const QString &typeName,
                                         bool required);
    // The longest VARCHAR the server makes, in characters; longer text
    // goes into a text blob.  0 for no limit.
    virtual int maxVarcharSize() const { return 0; }
    // ALTER TABLE ... RENAME TO ..., a new name in the table's schema.
    QString alterTableRename(const SqlTableRef &table, const QString &newName) const;

private:
    SqlStyle m_style;
};

// Gathers rules from catalog rows of one field pair each, in key order:
// the rows of one rule are told apart by kind, name and other table.
class ReferentialRuleBuilder
{
public:
    void add(const ReferentialRule &rule, const QString &field, const QString &otherField);
    ReferentialRules take();

private:
    ReferentialRules m_rules;
};

std::unique_ptr<SqlDialect> makeSqliteDialect();
std::unique_ptr<SqlDialect> makePostgresDialect();
std::unique_ptr<SqlDialect> makeFirebirdDialect();
std::unique_ptr<SqlDialect> makeMySqlDialect();
// Catalogs through Qt's own calls and rows skipped on the client: any
// server reached through ODBC that the driver does not know.
std::unique_ptr<SqlDialect> makeGenericDialect(QSqlDatabase &db);

// The dialect for an open connection, by the server its Qt driver reports.
std::unique_ptr<SqlDialect> dialectFor(QSqlDatabase &db);

} // namespace dorvane
