#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"
#include "engine/sqlvalues.h"
#include "sqltext/sqltokens.h"

#include "engine/currency.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlField>
#include <algorithm>

namespace dorvane {

namespace {

// The names of the foreign keys a CREATE TABLE declares, in the order it
// declares them (empty for one without CONSTRAINT name).  A name belongs
// to the key only when nothing but FOREIGN KEY (...) stands between them:
// in "CONSTRAINT c NOT NULL REFERENCES t" it names the NOT NULL.
QStringList declaredForeignKeyNames(const QString &createSql)
{
    // pending holds the last CONSTRAINT name seen, and named says it still waits for its
    // REFERENCES. Any other depth-1 word or symbol, a comma included, drops it.
    QStringList names;
    QString pending;
    bool named = false;
    const QList<SqlToken> tokens = tokenizeSql(createSql);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens[i];
        // Tokens at other depths are passed over, as are the parentheses and the words FOREIGN and
        // KEY. Traced: "CONSTRAINT fk FOREIGN KEY (a) REFERENCES p(x), b INT REFERENCES q" gives
        // fk and then an empty name, since the comma, b and INT each clear named.
        if (t.depth != 1 || t.isSymbol("(") || t.isSymbol(")") || t.isWord("FOREIGN") ||
            t.isWord("KEY"))
            continue;
        if (t.isWord("CONSTRAINT") && i + 1 < tokens.size()) {
            // The token after CONSTRAINT is taken as the name and skipped, so it cannot clear
            // named itself.
            pending = tokens[++i].text;
            named = true;
        } else if (t.isWord("REFERENCES")) {
            // Every REFERENCES adds exactly one entry, named or empty, so the list lines up with
            // the keys by order of declaration.
            names.append(named ? pending : QString());
            named = false;
        } else {
            named = false;
        }
    }
    return names;
}

class SqliteDialect : public SqlDialect
{
public:
    SqliteDialect() { quotedNamesIgnoreCase(); }

    QStringList tableNames(SqlLink &link, bool systemTables) override
    {
        QStringList names;
        // Views are listed with tables. Names beginning sqlite_ are dropped unless systemTables is
        // set. sqlite_master has no row for itself, so it is added at the front by hand.
        QSqlQuery q = link.run(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name"));
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (systemTables || !isSystemName(name))
                names.append(name);
        }
        if (systemTables)
            names.prepend(QStringLiteral("sqlite_master"));
        return names;
    }

    std::optional<SqlTableRef> findTable(SqlLink &link, const QString &name) override
    {
        SqlTableRef ref;
        // Both names of the schema table are answered without a query, since the table has no row
        // of its own to find. The ref is marked a view and given the lower-case name.
        if (name.compare(u"sqlite_master", Qt::CaseInsensitive) == 0 ||
            name.compare(u"sqlite_schema", Qt::CaseInsensitive) == 0) {
            ref.name = name.toLower();
            ref.sql = quote(ref.name);
            ref.isView = true;
            return ref;
        }
        // SQLite compares table names without regard to case itself.
        QSqlQuery q = link.run(QStringLiteral("SELECT name, type, sql FROM sqlite_master "
                                              "WHERE type IN ('table', 'view') AND name = ? "
                                              "COLLATE NOCASE"),
                               {name});
        if (!q.next())
            return std::nullopt;
        // The stored name is returned, so a caller's "ORDERS" comes back as the declared "Orders".
        // The exact comparisons in referentialRules rely on this.
        ref.name = q.value(0).toString();
        ref.sql = quote(ref.name);
        ref.isView = q.value(1).toString() == u"view";
        const QString create = q.value(2).toString();
        // A WITHOUT ROWID table is recognised by those words ending its CREATE text. Such a table,
        // like a view, has no rowid to address rows by.
        static const QRegularExpression withoutRowId(
            QStringLiteral(R"(\bWITHOUT\s+ROWID\s*;?\s*$)"),
            QRegularExpression::CaseInsensitiveOption);
        ref.hasRowId = !ref.isView && !withoutRowId.match(create).hasMatch();
        // The CREATE text is kept in id for columns, which searches it for AUTOINCREMENT.
        ref.id = create;
        return ref;
    }

    SqlColumns columns(SqlLink &link, const SqlTableRef &table) override
    {
        SqlColumns cols;
        // pk is the column's 1-based place in the primary key, or 0 when the column is not part of
        // it. The declared type is kept, trimmed, for the rowid test below.
        QSqlQuery q =
            link.run(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"),
                     {table.name});
        QList<int> keyPositions;
        QStringList declared;
        while (q.next()) {
            SqlColumn c;
            c.def = fieldDefFromTypeName(q.value(0).toString(), q.value(1).toString(),
                                         q.value(2).toInt() != 0);
            c.quotedName = quote(c.def.name);
            // number is the column's position in the result, which is also its index into
            // keyPositions and declared.
            c.number = int(cols.size());
            keyPositions.append(q.value(3).toInt());
            declared.append(q.value(1).toString().trimmed());
            cols.append(c);
        }
        const auto keyCount =
            std::count_if(keyPositions.begin(), keyPositions.end(), [](int p) { return p > 0; });
        // A lone INTEGER PRIMARY KEY is the rowid: the server numbers new
        // rows; with AUTOINCREMENT it never reuses a number, which is what
        // an AutoInc field promises.
        static const QRegularExpression autoInc(QStringLiteral(R"(\bAUTOINCREMENT\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
        for (SqlColumn &c : cols) {
            // All four conditions must hold: there is one key column, this column is it, the table
            // has a rowid, and its type is written INTEGER exactly, since INT or BIGINT keys are
            // ordinary columns in SQLite. AUTOINCREMENT anywhere in the CREATE text then makes the
            // column AutoInc, the same declaration columnType writes for an AutoInc key.
            if (keyCount == 1 && keyPositions[c.number] == 1 && table.hasRowId &&
                declared[c.number].compare(u"INTEGER", Qt::CaseInsensitive) == 0) {
                c.autoIncrement = true;
                if (autoInc.match(table.id.toString()).hasMatch())
                    c.def.type = FieldType::AutoInc;
            }
        }
        if (cols.isEmpty())
            throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(table.name));
        return cols;
    }

    SqlIndexes indexes(SqlLink &link, const SqlTableRef &table) override
    {
        if (table.isView)
            return {};
        SqlIndexes result;
        bool havePrimary = false;
        // origin is 'pk' for the index SQLite makes for a PRIMARY KEY constraint, and that index
        // is put at the front of the result.
        QSqlQuery list =
            link.run(QStringLiteral(
                         "SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY name"),
                     {table.name});
        while (list.next()) {
            SqlIndex ix;
            ix.def.name = list.value(0).toString();
            ix.def.unique = list.value(1).toInt() != 0;
            ix.def.primary = list.value(2).toString() == u"pk";
            // key = 1 keeps only the indexed columns, leaving out the ones SQLite appends. A null
            // name among them marks an expression.
            QSqlQuery cols = link.run(QStringLiteral("SELECT name, \"desc\", coll FROM "
                                                     "pragma_index_xinfo(?) WHERE key = 1 "
                                                     "ORDER BY seqno"),
                                      {ix.def.name});
            QStringList fields;
            bool expression = false;
            // nocase starts true and stays true only if every key column uses NOCASE collation.
            bool nocase = true;
            while (cols.next()) {
                if (cols.value(0).isNull())
                    expression = true;
                fields.append(cols.value(0).toString());
                ix.descending.append(cols.value(1).toInt() != 0);
                nocase =
                    nocase && cols.value(2).toString().compare(u"NOCASE", Qt::CaseInsensitive) == 0;
            }
            // Indexes on expressions cannot order a table by its fields.
            if (expression || fields.isEmpty())
                continue;
            ix.def.fields = fields.join(u';');
            ix.def.caseInsensitive = nocase;
            // The index counts as descending only when every column is. The per-column flags stay
            // in ix.descending.
            ix.def.descending =
                std::all_of(ix.descending.begin(), ix.descending.end(), [](bool d) { return d; });
            havePrimary = havePrimary || ix.def.primary;
            if (ix.def.primary)
                result.prepend(ix);
            else
                result.append(ix);
        }
        if (!havePrimary) {
            // An INTEGER PRIMARY KEY is the rowid itself and has no index of
            // its own in the list.
            QSqlQuery pk = link.run(QStringLiteral("SELECT name FROM pragma_table_info(?) "
                                                   "WHERE pk > 0 ORDER BY pk"),
                                    {table.name});
            // The columns follow their place in the key and are joined with ';' like the listed
            // indexes. This key is unique, ascending, and put first.
            SqlIndex ix;
            QStringList fields;
            while (pk.next()) {
                fields.append(pk.value(0).toString());
                ix.descending.append(false);
            }
            if (!fields.isEmpty()) {
                ix.def.fields = fields.join(u';');
                ix.def.primary = true;
                ix.def.unique = true;
                result.prepend(ix);
            }
        }
        return result;
    }

    std::optional<ReferentialRules> referentialRules(SqlLink &link,
                                                     const SqlTableRef &table) override
    {
        if (table.isView)
            return ReferentialRules();
        // The table's own keys and those of every table naming it, in one
        // pass over the catalog.
        QSqlQuery q = link.run(
            QStringLiteral("SELECT m.name, m.sql, f.id, f.\"table\", f.\"from\", f.\"to\", "
                           "f.on_update, f.on_delete, f.seq FROM sqlite_master m "
                           "JOIN pragma_foreign_key_list(m.name) f "
                           "WHERE m.type = 'table' AND (m.name = ? OR f.\"table\" = ? "
                           "COLLATE NOCASE) ORDER BY m.name, f.id, f.seq"),
            {table.name, table.name});
        // Rows come grouped by dependant table, then by key id and column seq, and the loop relies
        // on that order: declared is parsed once per table, and a key's columns arrive in order.
        // COLLATE NOCASE applies only to the parent comparison; m.name is matched against the
        // stored name findTable gave.
        ReferentialRuleBuilder builder;
        QString namesOf;
        QStringList declared;
        QHash<QString, QStringList> parentKeys;
        QHash<QString, QString> parentNames;
        while (q.next()) {
            const QString dependant = q.value(0).toString();
            // Rows of one table are consecutive, so its CREATE text is parsed only when the table
            // changes.
            if (dependant != namesOf) {
                namesOf = dependant;
                declared = declaredForeignKeyNames(q.value(1).toString());
            }
            const int id = q.value(2).toInt();
            const QString parent = q.value(3).toString();
            // Each parent is looked up once for its stored name. A key naming a missing table
            // throws rather than yielding a rule.
            if (!parentNames.contains(parent)) {
                const auto ref = findTable(link, parent);
                if (!ref)
                    throw DatabaseError(
                        QStringLiteral("Table '%1' named by a foreign key of table '%2' "
                                       "does not exist")
                            .arg(parent, dependant));
                parentNames.insert(parent, ref->name);
            }
            ReferentialRule rule;
            // SQLite numbers a table's keys from the last declared.
            const qsizetype order = declared.size() - 1 - id;
            // For example, with keys a, b and c declared, id 0 is c at order 2. An out-of-range
            // place or an unnamed key gets FK_<table>_<id+1>, such as FK_orders_1.
            rule.name = order >= 0 && order < declared.size() ? declared[order] : QString();
            if (rule.name.isEmpty())
                rule.name = QStringLiteral("FK_%1_%2").arg(dependant).arg(id + 1);
            rule.otherTable = parentNames.value(parent);
            rule.modifyRule = referentialActionOfWord(q.value(6).toString());
            rule.deleteRule = referentialActionOfWord(q.value(7).toString());
            const QString field = q.value(4).toString();
            QString otherField = q.value(5).toString();
            if (q.value(5).isNull()) {
                // A reference without columns means the parent's key.
                if (!parentKeys.contains(parent))
                    parentKeys.insert(parent, primaryKeyColumns(link, parent));
                // seq is the column's place within the key, so the nth referencing column pairs
                // with the parent's nth primary-key column. parentKeys caches these lists per
                // parent.
                otherField = parentKeys.value(parent).value(q.value(8).toInt());
                if (otherField.isEmpty())
                    throw DatabaseError(QStringLiteral("The foreign key %1 of table '%2' refers "
                                                       "to table '%3', which has no such key")
                                            .arg(rule.name, dependant, parent));
            }
            // A table that references itself passes both tests: its rule is added as written and
            // also mirrored from the parent's side.
            if (dependant == table.name)
                builder.add(rule, field, otherField);
            // When this table is the parent, the rule is mirrored to read from its side, with the
            // field pair swapped.
            if (rule.otherTable == table.name) {
                ReferentialRule master = mirroredRule(rule, dependant);
                builder.add(master, otherField, field);
            }
        }
        return builder.take();
    }

    bool fillsNewTablesInTransaction() const override { return true; }
    QString rowIdColumn(const SqlTableRef &table) const override
    {
        // The result is empty when the table has no rowid, as for views and WITHOUT ROWID tables.
        return table.hasRowId ? QStringLiteral("rowid") : QString();
    }

    QString selectTail(qint64 limit, qint64 offset) const override
    {
        // SQLite takes OFFSET only after a LIMIT, and -1 means no limit: limit -1 with offset 20
        // gives " LIMIT -1 OFFSET 20".
        if (limit < 0 && offset > 0)
            return QStringLiteral(" LIMIT -1 OFFSET %1").arg(offset);
        return SqlDialect::selectTail(limit, offset);
    }

    bool concurrentCursors() const override { return true; }
    bool supportsReturning() const override { return true; }

    // A column declared COLLATE NOCASE compares without case even with a
    // value; LIKE ignores the case of ASCII letters always, and LOWER
    // changes only those.
    QString exactText(const QString &expr, bool) const override
    {
        // COLLATE BINARY on the expression overrides a column's NOCASE, so the comparison sees
        // case. The flag is not used here.
        return expr + QStringLiteral(" COLLATE BINARY");
    }
    bool likeIgnoresCase() const override { return true; }
    bool asciiCaseMapping() const override { return true; }
    // Values are bound with their own type and compared as numbers.
    QString floatParameter() const override { return QStringLiteral("?"); }
    // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE
    // through any later statement of another kind.
    QString changesCounter() const override { return QStringLiteral("SELECT total_changes()"); }

    QVariant toBindValue(const QVariant &value) const override
    {
        // SQLite has no date types: dates are ISO text, which sorts and
        // compares as the dates do, and money is a REAL.
        switch (value.metaType().id()) {
        case QMetaType::QDate:
            return sqliteDateText(value.toDate());
        case QMetaType::QTime:
            return sqliteTimeText(value.toTime());
        case QMetaType::QDateTime:
            return sqliteDateTimeText(value.toDateTime());
        default:
            break;
        }
        // Currency is its own meta type, so it is tested apart from the switch. Any other value
        // passes through unchanged.
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value.value<Currency>().toDouble();
        return value;
    }

    QString columnType(const FieldDef &field, bool autoIncKey) const override
    {
        switch (field.type) {
        case FieldType::AutoInc:
            // Only as the key is it written with PRIMARY KEY AUTOINCREMENT, the form that columns
            // reads back as AutoInc. Otherwise it is a plain INTEGER.
            return autoIncKey ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                              : QStringLiteral("INTEGER");
        case FieldType::Currency:
            return QStringLiteral("MONEY");
        case FieldType::Float:
            return QStringLiteral("DOUBLE");
        case FieldType::DateTime:
            return QStringLiteral("DATETIME");
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return QStringLiteral("TEXT");
        default:
            return SqlDialect::columnType(field, autoIncKey);
        }
    }
    bool autoIncTypeIsKey() const override { return true; }
    QString renameTable(const SqlTableRef &table, const QString &newName) const override
    {
        return alterTableRename(table, newName);
    }

    FieldDef fieldDefOf(const QSqlField &field) const override
    {
        // Qt knows only the storage class of a result column; text of any
        // length shows as a string.
        FieldDef def = SqlDialect::fieldDefOf(field);
        if (def.type == FieldType::Memo) {
            def.type = FieldType::String;
            def.size = 255;
        } else if (def.type == FieldType::Unknown) {
            // A column whose type Qt cannot tell is shown as the same 255-wide String as text.
            def.type = FieldType::String;
            def.size = 255;
        }
        return def;
    }

private:
    QStringList primaryKeyColumns(SqlLink &link, const QString &table)
    {
        // The names are ordered by pk, so a foreign key's seq indexes the matching key column.
        QStringList names;
        QSqlQuery pk = link.run(
            QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"),
            {table});
        while (pk.next())
            names.append(pk.value(0).toString());
        return names;
    }

    static bool isSystemName(const QString &name)
    {
        // SQLite reserves names beginning sqlite_ for its own tables, and the test ignores case.
        return name.startsWith(u"sqlite_", Qt::CaseInsensitive);
    }
};

} // namespace

std::unique_ptr<SqlDialect> makeSqliteDialect()
{
    return std::make_unique<SqliteDialect>();
}

} // namespace dorvane
