#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"
#include "sqltext/sqltokens.h"

#include <QRegularExpression>
#include <QSqlField>

namespace dorvane {

namespace {

// Field types of the client library, as the Qt driver reports them.
constexpr int kMyTime = 11;
constexpr int kMyBit = 16;

// The schemas of the server itself, listed with the system tables.
const char *const kSystemSchemas = "('information_schema', 'mysql', 'performance_schema', 'sys')";

// The members of an ENUM or SET type: enum('a','b''c') gives a and b'c.
QStringList typeMembers(const QString &type)
{
    static const QRegularExpression member(QStringLiteral("'((?:[^']|'')*)'"));
    QStringList members;
    for (auto it = member.globalMatch(type); it.hasNext();)
        members.append(it.next().captured(1).replace(QStringLiteral("''"), QStringLiteral("'")));
    return members;
}

class MySqlDialect : public SqlDialect
{
public:
    // A backslash in a string literal is an escape unless the server runs
    // with NO_BACKSLASH_ESCAPES.  Quoting never changes what a name means
    // here, and the server reserves many words of its own (DIV, MOD,
    // RLIKE...): every name is quoted.
    MySqlDialect() : SqlDialect(u'`', u'`', SqlNames::Fold::Upper, SqlLiteralStyle{dkOther, true})
    {
        quoteAllNames();
    }

    QStringList tableNames(SqlLink &link, bool systemTables) override
    {
        // The tables of the connection's database by their names, and the
        // server's own tables with their schema.
        QString sql =
            QStringLiteral("SELECT table_schema, table_name, table_schema = DATABASE() "
                           "FROM information_schema.tables WHERE table_schema = DATABASE()");
        if (systemTables)
            sql += QStringLiteral(" OR table_schema IN %1").arg(QLatin1String(kSystemSchemas));
        sql += QStringLiteral(" ORDER BY 3 DESC, 1, 2");
        QStringList names;
        QSqlQuery q = link.run(sql);
        while (q.next()) {
            if (q.value(2).toBool())
                names.append(q.value(1).toString());
            else
                names.append(q.value(0).toString() + u'.' + q.value(1).toString());
        }
        return names;
    }

    std::optional<SqlTableRef> findTable(SqlLink &link, const QString &name) override
    {
        // A table of the connection's database first, then schema.name;
        // the exact name before one in another case.  The catalog compares
        // names without regard to case, so exact matches are compared as
        // bytes.
        QSqlQuery q = link.run(
            QStringLiteral(
                "SELECT table_schema, table_name, table_type, table_schema = DATABASE() "
                "FROM information_schema.tables "
                "WHERE (table_schema = DATABASE() AND LOWER(table_name) = LOWER(?)) "
                "OR LOWER(CONCAT(table_schema, '.', table_name)) = LOWER(?) "
                "ORDER BY (table_schema = DATABASE() AND CAST(table_name AS BINARY) = ?) DESC, "
                "CAST(CONCAT(table_schema, '.', table_name) AS BINARY) = ? DESC, "
                "table_schema = DATABASE() DESC, table_schema, table_name LIMIT 1"),
            {name, name, name, name});
        if (!q.next())
            return std::nullopt;
        SqlTableRef ref;
        ref.schema = q.value(0).toString();
        ref.name = q.value(1).toString();
        ref.sql = q.value(3).toBool() ? quote(ref.name) : qualified(ref.schema, ref.name);
        ref.isView = q.value(2).toString() == u"VIEW" || q.value(2).toString() == u"SYSTEM VIEW";
        return ref;
    }

    SqlColumns columns(SqlLink &link, const SqlTableRef &table) override
    {
        QSqlQuery q =
            link.run(QStringLiteral("SELECT column_name, column_type, is_nullable, extra "
                                    "FROM information_schema.columns WHERE table_schema = ? "
                                    "AND table_name = ? ORDER BY ordinal_position"),
                     {table.schema, table.name});
        SqlColumns cols;
        while (q.next()) {
            SqlColumn c;
            c.def.name = q.value(0).toString();
            c.quotedName = quote(c.def.name);
            c.autoIncrement = q.value(3).toString().contains(u"auto_increment");
            mapType(q.value(1).toString(), q.value(2).toString() == u"NO", c);
            // The server fills the column when a row leaves it out.
            if (c.autoIncrement)
                c.def.required = false;
            c.number = int(cols.size());
            cols.append(c);
        }
        if (cols.isEmpty())
            throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(table.name));
        return cols;
    }

    SqlIndexes indexes(SqlLink &link, const SqlTableRef &table) override
    {
        QSqlQuery q = link.run(
            QStringLiteral("SELECT index_name, non_unique, column_name, collation "
                           "FROM information_schema.statistics WHERE table_schema = ? "
                           "AND table_name = ? "
                           "ORDER BY index_name = 'PRIMARY' DESC, index_name, seq_in_index"),
            {table.schema, table.name});
        SqlIndexes result;
        QStringList fields;
        bool skip = false;
        auto flush = [&] {
            if (!result.isEmpty() && (skip || fields.isEmpty()))
                result.removeLast();
            else if (!result.isEmpty())
                result.last().def.fields = fields.join(u';');
        };
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (result.isEmpty() || result.last().def.name != name) {
                flush();
                SqlIndex ix;
                ix.def.name = name;
                ix.def.primary = name == u"PRIMARY";
                ix.def.unique = q.value(1).toInt() == 0;
                result.append(ix);
                fields.clear();
                skip = false;
            }
            if (q.value(2).isNull()) {
                skip = true; // a functional key part
                continue;
            }
            fields.append(q.value(2).toString());
            result.last().descending.append(q.value(3).toString() == u"D");
        }
        flush();
        for (SqlIndex &ix : result)
            ix.def.descending = !ix.descending.isEmpty() && !ix.descending.contains(false);
        return result;
    }

    QString selectTail(qint64 limit, qint64 offset) const override
    {
        if (limit < 0 && offset > 0)
            return QStringLiteral(" LIMIT 18446744073709551615 OFFSET %1").arg(offset);
        return SqlDialect::selectTail(limit, offset);
    }

    // MariaDB drops the ORDER BY of a derived table that has no LIMIT, so a
    // statement is paged by a LIMIT of its own where it has none yet.  One
    // that limits its rows itself keeps its order as a derived table.
    bool derivedTablesKeepOrder() const override { return false; }
    QString pageOfQuery(const QString &sql, qint64 limit, qint64 offset) const override
    {
        for (const SqlToken &t : tokenizeSql(sql)) {
            if (t.depth == 0 &&
                (t.isWord("LIMIT") || t.isWord("OFFSET") || t.isWord("FETCH") || t.isWord("FOR") ||
                 t.isWord("LOCK") || t.isWord("INTO") || t.isWord("PROCEDURE")))
                return SqlDialect::pageOfQuery(sql, limit, offset);
        }
        // On a line of its own, after whatever comment ends the statement.
        return sql + u'\n' + selectTail(limit, offset);
    }

    // Creating or dropping a table commits the transaction.
    bool transactionalDdl() const override { return false; }
    bool supportsReturning() const override { return false; }

    // The usual collations ignore case and accents; the binary one of the
    // widest character set is exact for text of any column.
    QString exactText(const QString &expr, bool) const override
    {
        return QStringLiteral("CONVERT(%1 USING utf8mb4) COLLATE utf8mb4_bin").arg(expr);
    }
    // Values are bound with their own type and compared as numbers.
    QString floatParameter() const override { return QStringLiteral("?"); }
    QString insertDefaultValues(const QString &table) const override
    {
        return QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table);
    }

    QString columnType(const FieldDef &field, bool autoIncKey) const override
    {
        switch (field.type) {
        case FieldType::AutoInc:
            return autoIncKey ? QStringLiteral("INT AUTO_INCREMENT") : QStringLiteral("INT");
        case FieldType::Float:
            return QStringLiteral("DOUBLE");
        case FieldType::Currency:
            return QStringLiteral("DECIMAL(19,4)");
        // With milliseconds, which the engine's times hold.
        case FieldType::Time:
            return QStringLiteral("TIME(3)");
        case FieldType::DateTime:
            return QStringLiteral("DATETIME(3)");
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return QStringLiteral("LONGTEXT");
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
        case FieldType::TypedBinary:
            return QStringLiteral("LONGBLOB");
        default:
            return SqlDialect::columnType(field, autoIncKey);
        }
    }

    int maxNameLength() const override { return 64; }
    QString renameTable(const SqlTableRef &table, const QString &newName) const override
    {
        // The new name stays in the table's own database.
        const bool qualified = table.sql != quote(table.name);
        return QStringLiteral("RENAME TABLE %1 TO %2")
            .arg(table.sql, qualified ? this->qualified(table.schema, newName) : quote(newName));
    }

    FieldDef fieldDefOf(const QSqlField &field) const override
    {
        FieldDef def = SqlDialect::fieldDefOf(field);
        if (field.typeID() == kMyTime) {
            // Read as text, as a TIME can be longer than a day.
            def.type = FieldType::Time;
            def.size = 0;
        } else if (field.typeID() == kMyBit) {
            def.type = field.length() == 1 ? FieldType::Boolean : FieldType::Integer;
            def.size = 0;
        }
        return def;
    }

protected:
    // A row holds 65535 bytes, four a character in utf8mb4.
    int maxVarcharSize() const override { return 16383; }

private:
    void mapType(const QString &columnType, bool required, SqlColumn &c) const
    {
        const QString type = columnType.toLower();
        FieldDef &d = c.def;
        d = fieldDefFromTypeName(d.name, type, required);
        const QString base = type.section(u'(', 0, 0).section(u' ', 0, 0);
        const bool isUnsigned = type.contains(u" unsigned");
        if (type.startsWith(u"tinyint(1)")) {
            // MySQL spells BOOLEAN as tinyint(1).
            d.type = FieldType::Boolean;
        } else if (isUnsigned && base == u"smallint") {
            d.type = FieldType::Word;
        } else if (isUnsigned && base == u"int") {
            d.type = FieldType::BCD;
            d.precision = 10;
        } else if (base == u"bigint") {
            d.type = FieldType::BCD;
            d.precision = isUnsigned ? 20 : 19;
        } else if (base == u"bit") {
            // Read as a number: the Qt driver hands bits over as text.
            const int bits = type.section(u'(', 1).section(u')', 0, 0).toInt();
            c.selectExpr = u'(' + c.quotedName + QStringLiteral(" + 0)");
            if (bits <= 1) {
                d.type = FieldType::Boolean;
            } else if (bits < 32) {
                d.type = FieldType::Integer;
            } else {
                d.type = FieldType::BCD;
                d.precision = 20;
            }
        } else if (base == u"year") {
            d.type = FieldType::SmallInt;
            d.size = 0;
        } else if (base == u"enum" || base == u"set") {
            // As long as the longest member, or all members of a set.
            const QStringList members = typeMembers(columnType);
            qsizetype size = 0;
            for (const QString &m : members)
                size = base == u"enum" ? qMax(size, m.size()) : size + m.size() + 1;
            if (base == u"set")
                size = qMax<qsizetype>(size - 1, 1);
            d.type = FieldType::String;
            d.size = int(qMax<qsizetype>(size, 1));
        } else if (base == u"uuid") {
            d.type = FieldType::String;
            d.size = 36;
        }
        if (c.autoIncrement && (d.type == FieldType::Integer || d.type == FieldType::SmallInt))
            d.type = FieldType::AutoInc;
    }
};

} // namespace

std::unique_ptr<SqlDialect> makeMySqlDialect()
{
    return std::make_unique<MySqlDialect>();
}

} // namespace dorvane
