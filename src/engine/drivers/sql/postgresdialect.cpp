/*
 * Describes PostgreSQL to the SQL driver. It lists and finds relations through pg_class and
 * pg_namespace, and reads columns, foreign keys and indexes from the catalogs. It maps server type
 * names and modifiers to engine field types and names column types for new tables. findTable has
 * to run first, because it fills ref.id with the relation's oid, and columns, referentialRules and
 * indexes query by table.id alone. Visibility in the search path, taken from pg_table_is_visible,
 * decides whether a listed name carries its schema.
 */
#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"

#include <QHash>
#include <QSqlField>

namespace dorvane {

namespace {

// Type oids compared with QSqlField::typeID() in fieldDefOf and isPadded, for columns of a result
// rather than of a catalog table.
constexpr int kOidInt2 = 21;
constexpr int kOidMoney = 790;
constexpr int kOidBpchar = 1042;

// The relation kinds that hold rows: tables, views, materialized views,
// foreign and partitioned tables.
const char *const kRelKinds = "('r', 'v', 'm', 'f', 'p')";

// Turns a confupdtype or confdeltype code into an action; any other code, the empty string
// included, gives ReferentialAction::Unknown.
ReferentialAction postgresAction(const QString &code)
{
    static const QHash<QString, ReferentialAction> actions = {
        {QStringLiteral("a"), ReferentialAction::NoAction},
        {QStringLiteral("r"), ReferentialAction::Restrict},
        {QStringLiteral("c"), ReferentialAction::Cascade},
        {QStringLiteral("n"), ReferentialAction::SetNull},
        {QStringLiteral("d"), ReferentialAction::SetDefault},
    };
    return actions.value(code, ReferentialAction::Unknown);
}

class PostgresDialect : public SqlDialect
{
public:
    // Names are quoted with double quotes on both sides, and an unquoted name folds to lower case
    // as the server folds it.
    PostgresDialect() : SqlDialect(u'"', u'"', SqlNames::Fold::Lower) {}

    QStringList tableNames(SqlLink &link, bool systemTables) override
    {
        QString sql =
            QStringLiteral("SELECT n.nspname, c.relname, pg_table_is_visible(c.oid) "
                           "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.relkind IN %1 ")
                .arg(QLatin1String(kRelKinds));
        // The doubled backslash in the C++ literal reaches the server as pg\_toast, so LIKE takes
        // the underscore as itself rather than as any one character.
        if (!systemTables)
            sql += QStringLiteral("AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                                  "AND n.nspname NOT LIKE 'pg\\_toast%' "
                                  "AND n.nspname NOT LIKE 'pg\\_temp%' ");
        sql += QStringLiteral("ORDER BY 2, 1");
        QStringList names;
        QSqlQuery q = link.run(sql);
        while (q.next()) {
            // Tables outside the search path carry their schema.
            if (q.value(2).toBool())
                names.append(q.value(1).toString());
            else
                names.append(q.value(0).toString() + u'.' + q.value(1).toString());
        }
        return names;
    }

    // The ORDER BY ranks the candidates and LIMIT 1 keeps the best. For the name Orders, with both
    // orders and "Orders" visible, "Orders" wins on the first key. For sales.orders no relname
    // matches, but the lower-cased schema.name does.
    std::optional<SqlTableRef> findTable(SqlLink &link, const QString &name) override
    {
        // The exact name in the search path first, then schema.name, then
        // either without regard to case.
        QSqlQuery q =
            link.run(QStringLiteral("SELECT c.oid, n.nspname, c.relname, c.relkind "
                                    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE c.relkind IN %1 AND (lower(c.relname) = lower(?) "
                                    "OR lower(n.nspname || '.' || c.relname) = lower(?)) "
                                    "ORDER BY (c.relname = ? AND pg_table_is_visible(c.oid)) DESC, "
                                    "(n.nspname || '.' || c.relname = ?) DESC, "
                                    "pg_table_is_visible(c.oid) DESC, c.relname LIMIT 1")
                         .arg(QLatin1String(kRelKinds)),
                     {name, name, name, name});
        if (!q.next())
            return std::nullopt;
        SqlTableRef ref;
        ref.id = q.value(0).toLongLong();
        ref.schema = q.value(1).toString();
        ref.name = q.value(2).toString();
        // Always qualified, even for a visible table, so that statements built from ref.sql do not
        // depend on the session's search path.
        ref.sql = qualified(ref.schema, ref.name);
        const QString kind = q.value(3).toString();
        // Only plain and materialized views count as views; foreign and partitioned tables are
        // treated as tables.
        ref.isView = kind == u"v" || kind == u"m";
        return ref;
    }

    SqlColumns columns(SqlLink &link, const SqlTableRef &table) override
    {
        // A domain column is reported by its base type name (bt), with the column's own modifier
        // or else the domain's. attnum > 0 leaves out system columns, and attisdropped leaves out
        // dropped ones.
        QSqlQuery q =
            link.run(QStringLiteral(
                         "SELECT a.attname, a.attnum, COALESCE(bt.typname, t.typname), t.typtype, "
                         "CASE WHEN a.atttypmod >= 0 THEN a.atttypmod ELSE t.typtypmod END, "
                         "a.attnotnull, pg_get_expr(d.adbin, d.adrelid), a.attidentity "
                         "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                         "LEFT JOIN pg_type bt ON bt.oid = t.typbasetype AND t.typtype = 'd' "
                         "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                         "WHERE a.attrelid = ? AND a.attnum > 0 AND NOT a.attisdropped "
                         "ORDER BY a.attnum"),
                     {table.id});
        SqlColumns cols;
        while (q.next()) {
            SqlColumn c;
            c.def.name = q.value(0).toString();
            // The server's attnum, not a running count: a table with a dropped column has a gap in
            // these numbers.
            c.number = q.value(1).toInt();
            c.quotedName = quote(c.def.name);
            c.def.required = q.value(5).toBool();
            const QString identity = q.value(7).toString();
            // An identity column ('a' always, 'd' by default) or a serial column whose default
            // calls nextval counts as auto-increment, and therefore as having a default.
            c.autoIncrement = identity == u"a" || identity == u"d" ||
                              q.value(6).toString().startsWith(u"nextval(");
            c.hasDefault = c.autoIncrement || !q.value(6).isNull();
            mapType(q.value(2).toString(), q.value(3).toString(), q.value(4).toInt(), c);
            // The server fills the column when a row leaves it out, so the
            // user need not.
            if (c.autoIncrement)
                c.def.required = false;
            cols.append(c);
        }
        // No rows at all are taken to mean that the table does not exist.
        if (cols.isEmpty())
            throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(table.name));
        return cols;
    }

    // The lateral UNION gives each foreign key once from each end. Kind 1 rows are keys this table
    // holds; kind 0 rows are keys that point at it. unnest WITH ORDINALITY pairs the own and far
    // column numbers by position, and the ORDER BY hands the builder each constraint's columns
    // together and in key order.
    std::optional<ReferentialRules> referentialRules(SqlLink &link,
                                                     const SqlTableRef &table) override
    {
        // Each key seen from both ends: a dependant's own columns are
        // conkey, its master's confkey; a self reference is both.
        QSqlQuery q = link.run(
            QStringLiteral(
                "SELECT r.kind, c.conname, "
                "CASE WHEN pg_table_is_visible(o.oid) THEN o.relname "
                "ELSE n.nspname || '.' || o.relname END, "
                "c.confupdtype::text, c.confdeltype::text, own.attname, other.attname "
                "FROM pg_constraint c "
                "CROSS JOIN LATERAL (SELECT 1 AS kind, c.conrelid AS self, c.confrelid AS far, "
                "c.conkey AS ownkey, c.confkey AS farkey WHERE c.conrelid = ? "
                "UNION ALL SELECT 0, c.confrelid, c.conrelid, c.confkey, c.conkey "
                "WHERE c.confrelid = ?) r "
                "CROSS JOIN LATERAL unnest(r.ownkey, r.farkey) WITH ORDINALITY "
                "AS k(ownnum, farnum, pos) "
                "JOIN pg_attribute own ON own.attrelid = r.self AND own.attnum = k.ownnum "
                "JOIN pg_attribute other ON other.attrelid = r.far AND other.attnum = k.farnum "
                "JOIN pg_class o ON o.oid = r.far "
                "JOIN pg_namespace n ON n.oid = o.relnamespace "
                "WHERE c.contype = 'f' ORDER BY r.kind, c.conname, k.pos"),
            {table.id, table.id});
        ReferentialRuleBuilder builder;
        while (q.next()) {
            ReferentialRule rule;
            // A kind 0 row, where this table is the referenced end, becomes a Master rule; a kind
            // 1 row becomes a Dependant rule.
            rule.kind = q.value(0).toInt() == 0 ? ReferentialRule::Kind::Master
                                                : ReferentialRule::Kind::Dependant;
            rule.name = q.value(1).toString();
            rule.otherTable = q.value(2).toString();
            rule.modifyRule = postgresAction(q.value(3).toString());
            rule.deleteRule = postgresAction(q.value(4).toString());
            builder.add(rule, q.value(5).toString(), q.value(6).toString());
        }
        return builder.take();
    }

    SqlIndexes indexes(SqlLink &link, const SqlTableRef &table) override
    {
        // attnum to column name for the whole table, looked up by the index keys below; system
        // columns are not included.
        QHash<int, QString> names;
        QSqlQuery attrs = link.run(QStringLiteral("SELECT attnum, attname FROM pg_attribute "
                                                  "WHERE attrelid = ? AND attnum > 0"),
                                   {table.id});
        while (attrs.next())
            names.insert(attrs.value(0).toInt(), attrs.value(1).toString());

        SqlIndexes result;
        QSqlQuery q = link.run(
            QStringLiteral("SELECT i.relname, x.indisprimary, x.indisunique, x.indkey::text, "
                           "x.indoption::text, x.indnkeyatts "
                           "FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                           "WHERE x.indrelid = ? ORDER BY x.indisprimary DESC, i.relname"),
            {table.id});
        while (q.next()) {
            SqlIndex ix;
            ix.def.name = q.value(0).toString();
            ix.def.primary = q.value(1).toBool();
            ix.def.unique = q.value(2).toBool();
            // indkey and indoption come as space-separated numbers, one for each index column in
            // order.
            const QStringList keys = q.value(3).toString().split(u' ', Qt::SkipEmptyParts);
            const QStringList options = q.value(4).toString().split(u' ', Qt::SkipEmptyParts);
            // indnkeyatts keeps only the key columns. For indkey "3 1 5" with indnkeyatts 2, the
            // fields are the columns numbered 3 and 1, and the INCLUDE column 5 is dropped. qMin
            // guards a count longer than the list.
            const int keyCount = qMin(q.value(5).toInt(), int(keys.size()));
            QStringList fields;
            bool expression = false;
            for (int i = 0; i < keyCount; ++i) {
                const int attnum = keys[i].toInt();
                // attnum 0 marks an expression key part; a number outside the map is treated the
                // same way, and the whole index is skipped.
                if (attnum == 0 || !names.contains(attnum)) {
                    expression = true;
                    break;
                }
                fields.append(names.value(attnum));
                // indoption bit 0: DESC.
                ix.descending.append(i < options.size() && (options[i].toInt() & 1));
            }
            // Indexes on expressions cannot order a table by its fields.
            if (expression || fields.isEmpty())
                continue;
            ix.def.fields = fields.join(u';');
            // fields is not empty here, so an index counts as descending only when every key is
            // DESC: options "1 1" gives true, "1 0" gives false.
            ix.def.descending = !ix.descending.contains(false);
            result.append(ix);
        }
        return result;
    }

    bool fillsNewTablesInTransaction() const override { return true; }
    bool nullsSortLow() const override { return false; }
    bool supportsReturning() const override { return true; }

    // Equality is exact under every deterministic collation, but a
    // language's collation orders text otherwise than by characters.
    QString exactText(const QString &expr, bool ordering) const override
    {
        // Ordering takes the "C" collation, which orders text by code point. Equality is left
        // under the column's own collation.
        return ordering ? expr + QStringLiteral(" COLLATE \"C\"") : expr;
    }

    FieldDef fieldDefOf(const QSqlField &field) const override
    {
        FieldDef def = SqlDialect::fieldDefOf(field);
        // The result's type oid overrides what the base class derived, for smallint and money.
        if (field.typeID() == kOidInt2) {
            def.type = FieldType::SmallInt;
        } else if (field.typeID() == kOidMoney) {
            // The server writes money in its locale's format; shown as it is.
            def.type = FieldType::String;
            def.size = 32;
        }
        return def;
    }
    // Blank-padded char results are marked padded, matching c.padded for bpchar catalog columns in
    // mapType.
    bool isPadded(const QSqlField &field) const override { return field.typeID() == kOidBpchar; }

    // NAMEDATALEN - 1.
    int maxNameLength() const override { return 63; }
    QString renameTable(const SqlTableRef &table, const QString &newName) const override
    {
        return alterTableRename(table, newName);
    }

    QString columnType(const FieldDef &field, bool autoIncKey) const override
    {
        // Every binary field type becomes BYTEA and both memo types become TEXT; all other types
        // go to the base class.
        switch (field.type) {
        case FieldType::Bytes:
        case FieldType::VarBytes:
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
        case FieldType::TypedBinary:
            return QStringLiteral("BYTEA");
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return QStringLiteral("TEXT");
        default:
            return SqlDialect::columnType(field, autoIncKey);
        }
    }

protected:
    int maxVarcharSize() const override { return 10485760; }

private:
    // type is the base type's name, typtype 'e' marks an enum, and typmod is -1 when the column
    // has no modifier.
    void mapType(const QString &type, const QString &typtype, int typmod, SqlColumn &c) const
    {
        FieldDef &d = c.def;
        if (type == u"int2") {
            // Only int2 and int4 columns fed by a sequence or identity become AutoInc; an int8 one
            // stays BCD.
            d.type = c.autoIncrement ? FieldType::AutoInc : FieldType::SmallInt;
        } else if (type == u"int4") {
            d.type = c.autoIncrement ? FieldType::AutoInc : FieldType::Integer;
        } else if (type == u"int8") {
            // Beyond the 32-bit integer fields: exact decimal.
            d.type = FieldType::BCD;
            d.precision = 19;
        } else if (type == u"float4" || type == u"float8") {
            d.type = FieldType::Float;
        } else if (type == u"numeric") {
            // A numeric typmod is ((precision << 16) | scale) + 4. numeric(10,2) gives 655366;
            // minus 4 is 655362, so precision is 10 and size (the scale) is 2. A numeric without a
            // modifier falls to Float.
            if (typmod >= 4) {
                d.type = FieldType::BCD;
                d.precision = ((typmod - 4) >> 16) & 0xffff;
                d.size = (typmod - 4) & 0xffff;
            } else {
                d.type = FieldType::Float;
            }
        } else if (type == u"money") {
            // Read as numeric: the server writes money text in its locale.
            d.type = FieldType::Currency;
            // The column is selected as numeric so that the value read back matches the Currency
            // field type.
            c.selectExpr = c.quotedName + QStringLiteral("::numeric");
        } else if (type == u"bool") {
            d.type = FieldType::Boolean;
        } else if (type == u"date") {
            d.type = FieldType::Date;
        } else if (type == u"time" || type == u"timetz") {
            d.type = FieldType::Time;
        } else if (type == u"timestamp" || type == u"timestamptz") {
            d.type = FieldType::DateTime;
        } else if (type == u"bpchar") {
            d.type = FieldType::String;
            // A char or varchar typmod is the length plus 4: varchar(20) gives 24, so size 20.
            // bpchar without a length is one character, and varchar without one becomes Memo.
            d.size = typmod >= 4 ? typmod - 4 : 1;
            c.padded = true;
        } else if (type == u"varchar") {
            d.type = typmod >= 4 ? FieldType::String : FieldType::Memo;
            d.size = typmod >= 4 ? typmod - 4 : 0;
        } else if (type == u"text" || type == u"citext" || type == u"json" || type == u"jsonb" ||
                   type == u"xml") {
            d.type = FieldType::Memo;
        } else if (type == u"bytea") {
            d.type = FieldType::Blob;
        } else if (type == u"uuid") {
            d.type = FieldType::String;
            d.size = 36;
        } else if (type == u"name" || typtype == u"e") {
            d.type = FieldType::String;
            d.size = 63;
        } else if (type == u"char") {
            d.type = FieldType::String;
            d.size = 1;
        } else if (type == u"inet" || type == u"cidr" || type == u"macaddr" ||
                   type == u"macaddr8" || type == u"interval" || type == u"bit" ||
                   type == u"varbit") {
            d.type = FieldType::String;
            d.size = 64;
        } else {
            // Any other type, arrays and composites included, is Unknown.
            d.type = FieldType::Unknown;
        }
    }
};

} // namespace

std::unique_ptr<SqlDialect> makePostgresDialect()
{
    return std::make_unique<PostgresDialect>();
}

} // namespace dorvane
