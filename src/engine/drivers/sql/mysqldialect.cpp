#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"

namespace dorvane {

namespace {

class MySqlDialect : public SqlDialect
{
public:
    // A backslash in a string literal is an escape unless the server runs
    // with NO_BACKSLASH_ESCAPES.
    MySqlDialect() : SqlDialect(u'`', u'`', SqlNames::Fold::Upper, SqlLiteralStyle{dkOther, true})
    {}

    QStringList tableNames(SqlLink &link, bool systemTables) override
    {
        QStringList names;
        QSqlQuery q = link.run(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                              "WHERE table_schema = DATABASE() ORDER BY 1"));
        while (q.next())
            names.append(q.value(0).toString());
        return names;
    }

    std::optional<SqlTableRef> findTable(SqlLink &link, const QString &name) override
    {
        QSqlQuery q = link.run(
            QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                           "WHERE table_schema = DATABASE() AND LOWER(table_name) = LOWER(?) "
                           "ORDER BY table_name = ? DESC LIMIT 1"),
            {name, name});
        if (!q.next())
            return std::nullopt;
        SqlTableRef ref;
        ref.name = q.value(0).toString();
        ref.sql = quote(ref.name);
        ref.isView = q.value(1).toString() == u"VIEW";
        return ref;
    }

    SqlColumns columns(SqlLink &link, const SqlTableRef &table) override
    {
        QSqlQuery q = link.run(
            QStringLiteral("SELECT column_name, column_type, is_nullable, extra "
                           "FROM information_schema.columns WHERE table_schema = DATABASE() "
                           "AND table_name = ? ORDER BY ordinal_position"),
            {table.name});
        SqlColumns cols;
        while (q.next()) {
            SqlColumn c;
            const QString type = q.value(1).toString();
            c.def =
                fieldDefFromTypeName(q.value(0).toString(), type, q.value(2).toString() == u"NO");
            // MySQL spells BOOLEAN as tinyint(1).
            if (type.startsWith(u"tinyint(1)", Qt::CaseInsensitive))
                c.def.type = FieldType::Boolean;
            else if (type.startsWith(u"enum", Qt::CaseInsensitive) ||
                     type.startsWith(u"set", Qt::CaseInsensitive))
                c.def = FieldDef(c.def.name, FieldType::String, 255, c.def.required);
            c.autoIncrement = q.value(3).toString().contains(u"auto_increment");
            if (c.autoIncrement && c.def.type == FieldType::Integer)
                c.def.type = FieldType::AutoInc;
            // The server fills the column when a row leaves it out.
            if (c.autoIncrement)
                c.def.required = false;
            c.quotedName = quote(c.def.name);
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
                           "FROM information_schema.statistics WHERE table_schema = DATABASE() "
                           "AND table_name = ? "
                           "ORDER BY index_name = 'PRIMARY' DESC, index_name, seq_in_index"),
            {table.name});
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
    bool supportsReturning() const override { return false; }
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
        case FieldType::DateTime:
            return QStringLiteral("DATETIME");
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
};

} // namespace

std::unique_ptr<SqlDialect> makeMySqlDialect()
{
    return std::make_unique<MySqlDialect>();
}

} // namespace dorvane
