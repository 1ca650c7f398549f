#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"

#include "engine/currency.h"

#include <QSqlField>

namespace dorvane {

namespace {

// RDB$FIELDS.RDB$FIELD_TYPE codes.
enum FbType {
    fbSmallInt = 7,
    fbInteger = 8,
    fbFloat = 10,
    fbDate = 12,
    fbTime = 13,
    fbChar = 14,
    fbBigInt = 16,
    fbBoolean = 23,
    fbDouble = 27,
    fbTimestamp = 35,
    fbVarchar = 37,
    fbCString = 40,
    fbBlob = 261,
};
constexpr int kOctets = 1;    // RDB$CHARACTER_SET_ID of binary strings
constexpr int kSqlText = 452; // XSQLVAR type of CHAR results
constexpr int kSqlInt64 = 580;
constexpr int kSqlLong = 496;
constexpr int kSqlShort = 500;
constexpr int kMaxName = 63;
constexpr int kMaxString = 32765; // bytes of a CHAR or VARCHAR

class FirebirdDialect : public SqlDialect
{
public:
    FirebirdDialect()
        : SqlDialect(u'"', u'"', SqlNames::Fold::Upper, SqlLiteralStyle{dkInterBase, false})
    {}
    QStringList tableNames(SqlLink &link, bool systemTables) override
    {
        QString sql = QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS ");
        if (!systemTables)
            sql += QStringLiteral("WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ");
        sql += QStringLiteral("ORDER BY 1");
        QStringList names;
        QSqlQuery q = link.run(sql);
        while (q.next())
            names.append(q.value(0).toString());
        return names;
    }

    std::optional<SqlTableRef> findTable(SqlLink &link, const QString &name) override
    {
        if (name.isEmpty() || name.size() > kMaxName)
            return std::nullopt;
        // Unquoted names are stored in capitals, so a name typed in another
        // case still finds its table when no table has exactly that name.
        QSqlQuery q = link.run(
            QStringLiteral("SELECT FIRST 1 TRIM(RDB$RELATION_NAME), "
                           "IIF(RDB$VIEW_BLR IS NULL, 0, 1) FROM RDB$RELATIONS "
                           "WHERE UPPER(RDB$RELATION_NAME) = UPPER(CAST(? AS VARCHAR(63))) "
                           "ORDER BY IIF(RDB$RELATION_NAME = CAST(? AS VARCHAR(63)), 0, 1), 1"),
            {name, name});
        if (!q.next())
            return std::nullopt;
        SqlTableRef ref;
        ref.name = q.value(0).toString();
        ref.sql = quote(ref.name);
        ref.isView = q.value(1).toInt() != 0;
        return ref;
    }

    std::optional<ReferentialRules> referentialRules(SqlLink &link,
                                                     const SqlTableRef &table) override
    {
        // A foreign key's index and its master's unique index list the
        // columns pair by pair at the same positions.
        QSqlQuery q = link.run(
            QStringLiteral(
                "SELECT TRIM(fk.RDB$CONSTRAINT_NAME), TRIM(fk.RDB$RELATION_NAME), "
                "TRIM(uq.RDB$RELATION_NAME), TRIM(rc.RDB$UPDATE_RULE), TRIM(rc.RDB$DELETE_RULE), "
                "TRIM(fs.RDB$FIELD_NAME), TRIM(us.RDB$FIELD_NAME) "
                "FROM RDB$RELATION_CONSTRAINTS fk "
                "JOIN RDB$REF_CONSTRAINTS rc ON rc.RDB$CONSTRAINT_NAME = fk.RDB$CONSTRAINT_NAME "
                "JOIN RDB$RELATION_CONSTRAINTS uq ON uq.RDB$CONSTRAINT_NAME = rc.RDB$CONST_NAME_UQ "
                "JOIN RDB$INDEX_SEGMENTS fs ON fs.RDB$INDEX_NAME = fk.RDB$INDEX_NAME "
                "JOIN RDB$INDEX_SEGMENTS us ON us.RDB$INDEX_NAME = uq.RDB$INDEX_NAME "
                "AND us.RDB$FIELD_POSITION = fs.RDB$FIELD_POSITION "
                "WHERE fk.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
                "AND (fk.RDB$RELATION_NAME = CAST(? AS VARCHAR(63)) "
                "OR uq.RDB$RELATION_NAME = CAST(? AS VARCHAR(63))) "
                "ORDER BY 1, fs.RDB$FIELD_POSITION"),
            {table.name, table.name});
        ReferentialRuleBuilder builder;
        while (q.next()) {
            ReferentialRule rule;
            rule.name = q.value(0).toString();
            const QString dependant = q.value(1).toString();
            rule.otherTable = q.value(2).toString();
            rule.modifyRule = referentialActionOfWord(q.value(3).toString());
            rule.deleteRule = referentialActionOfWord(q.value(4).toString());
            const QString field = q.value(5).toString();
            const QString otherField = q.value(6).toString();
            if (dependant == table.name)
                builder.add(rule, field, otherField);
            if (rule.otherTable == table.name)
                builder.add(mirroredRule(rule, dependant), otherField, field);
        }
        return builder.take();
    }

    SqlColumns columns(SqlLink &link, const SqlTableRef &table) override
    {
        QSqlQuery q =
            link.run(QStringLiteral(
                         "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
                         "f.RDB$FIELD_LENGTH, f.RDB$FIELD_SCALE, f.RDB$FIELD_PRECISION, "
                         "f.RDB$CHARACTER_LENGTH, COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
                         "rf.RDB$IDENTITY_TYPE, f.RDB$CHARACTER_SET_ID, rf.RDB$FIELD_POSITION "
                         "FROM RDB$RELATION_FIELDS rf "
                         "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                         "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"),
                     {table.name});
        SqlColumns cols;
        while (q.next()) {
            SqlColumn c;
            c.def.name = q.value(0).toString();
            c.quotedName = quote(c.def.name);
            c.def.required = q.value(7).toInt() != 0;
            c.autoIncrement = !q.value(8).isNull();
            c.number = q.value(10).toInt();
            mapType(q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt(),
                    q.value(5).toInt(), q.value(6), q.value(9).toInt(), c);
            // The Qt driver passes binary strings as text, which loses
            // bytes; as binary blobs they go and come whole.
            if (c.def.type == FieldType::Bytes || c.def.type == FieldType::VarBytes) {
                c.selectExpr = QStringLiteral("CAST(%1 AS BLOB SUB_TYPE BINARY)").arg(c.quotedName);
                c.bindExpr = QStringLiteral("CAST(? AS BLOB SUB_TYPE BINARY)");
            }
            // The server fills an identity column when a row leaves it out,
            // so the user need not.
            if (c.autoIncrement)
                c.def.required = false;
            cols.append(c);
        }
        if (cols.isEmpty())
            throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(table.name));
        return cols;
    }

    SqlIndexes indexes(SqlLink &link, const SqlTableRef &table) override
    {
        QSqlQuery q = link.run(
            QStringLiteral(
                "SELECT TRIM(i.RDB$INDEX_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), "
                "COALESCE(i.RDB$INDEX_TYPE, 0), IIF(i.RDB$EXPRESSION_BLR IS NULL, 0, 1), "
                "TRIM(rc.RDB$CONSTRAINT_TYPE), TRIM(s.RDB$FIELD_NAME) "
                "FROM RDB$INDICES i "
                "LEFT JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                "LEFT JOIN RDB$RELATION_CONSTRAINTS rc ON rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                "WHERE i.RDB$RELATION_NAME = ? AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0 "
                "ORDER BY 1, s.RDB$FIELD_POSITION"),
            {table.name});
        SqlIndexes result;
        SqlIndex current;
        QStringList fields;
        bool skip = false;
        auto flush = [&] {
            if (!current.def.name.isEmpty() && !skip && !fields.isEmpty()) {
                current.def.fields = fields.join(u';');
                if (current.def.primary)
                    result.prepend(current);
                else
                    result.append(current);
            }
        };
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (name != current.def.name) {
                flush();
                current = SqlIndex();
                fields.clear();
                current.def.name = name;
                current.def.primary = q.value(4).toString() == u"PRIMARY KEY";
                current.def.unique = q.value(1).toInt() != 0 || current.def.primary;
                current.def.descending = q.value(2).toInt() == 1;
                // Expression indexes cannot order a table by its fields.
                skip = q.value(3).toInt() != 0;
            }
            if (!q.value(5).isNull()) {
                fields.append(q.value(5).toString());
                current.descending.append(current.def.descending);
            }
        }
        flush();
        return result;
    }

    QString selectHead(qint64 limit, qint64 offset) const override
    {
        QString head;
        if (limit >= 0)
            head += QStringLiteral("FIRST %1 ").arg(limit);
        if (offset > 0)
            head += QStringLiteral("SKIP %1 ").arg(offset);
        return head;
    }
    QString selectTail(qint64, qint64) const override { return QString(); }
    // An index serves one direction only: a reversed order sorts the table.
    bool cheapReverseOrder() const override { return false; }
    bool concurrentCursors() const override { return true; }
    bool supportsReturning() const override { return true; }

    // A parameter takes the type of what it is compared with, and text
    // longer than that column refuses to go in: the value brings a type
    // of its own length, up to the longest VARCHAR of UTF8 (four bytes a
    // character).
    QString textParameter(qsizetype length) const override
    {
        if (length > kMaxString / 4)
            return QString();
        return QStringLiteral("CAST(? AS VARCHAR(%1))").arg(qMax<qsizetype>(length, 1));
    }

    QVariant toBindValue(const QVariant &value) const override
    {
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value.value<Currency>().toDouble();
        return value;
    }

    QString columnType(const FieldDef &field, bool autoIncKey) const override
    {
        const int size = field.size > 0 ? field.size : 255;
        switch (field.type) {
        case FieldType::Bytes:
            return QStringLiteral("CHAR(%1) CHARACTER SET OCTETS").arg(size);
        case FieldType::VarBytes:
            return QStringLiteral("VARCHAR(%1) CHARACTER SET OCTETS").arg(size);
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return QStringLiteral("BLOB SUB_TYPE TEXT");
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
        case FieldType::TypedBinary:
            return QStringLiteral("BLOB SUB_TYPE BINARY");
        default:
            return SqlDialect::columnType(field, autoIncKey);
        }
    }

    FieldDef storableFieldDef(const FieldDef &def) const override
    {
        // Binary strings and blobs, whose type names read as text
        // elsewhere.
        switch (def.type) {
        case FieldType::Bytes:
        case FieldType::VarBytes:
            if (def.size <= kMaxString)
                return FieldDef(def.name, def.type, def.size > 0 ? def.size : 255, def.required);
            return FieldDef(def.name, FieldType::Blob, 0, def.required);
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return FieldDef(def.name, FieldType::Memo, 0, def.required);
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
        case FieldType::TypedBinary:
            return FieldDef(def.name, FieldType::Blob, 0, def.required);
        default:
            return SqlDialect::storableFieldDef(def);
        }
    }
    // Firebird 3 names hold 31 bytes.
    int maxNameLength() const override { return 31; }

    // The direction belongs to the whole index.
    QString createIndex(const QString &name, const QString &table, const QStringList &columns,
                        bool unique, bool descending) const override
    {
        return QStringLiteral("CREATE %1%2INDEX %3 ON %4 (%5)")
            .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                 descending ? QStringLiteral("DESCENDING ") : QString(), name, table,
                 columns.join(QStringLiteral(", ")));
    }

    FieldDef fieldDefOf(const QSqlField &field) const override
    {
        FieldDef def = SqlDialect::fieldDefOf(field);
        const int type = field.typeID() & ~1;
        if ((type == kSqlInt64 || type == kSqlLong || type == kSqlShort) && field.precision() > 0) {
            // A scaled integer: NUMERIC or DECIMAL.  Qt gives the byte length
            // as length and the scale as precision.
            def.type = FieldType::BCD;
            def.precision = type == kSqlInt64 ? 18 : type == kSqlLong ? 9 : 4;
            def.size = field.precision();
        } else if (type == kSqlShort) {
            def.type = FieldType::SmallInt;
        }
        return def;
    }
    bool isPadded(const QSqlField &field) const override
    {
        return (field.typeID() & ~1) == kSqlText;
    }

protected:
    // 32765 bytes, four a character in UTF8.
    int maxVarcharSize() const override { return kMaxString / 4; }

private:
    static void mapType(int type, int subType, int length, int scale, int precision,
                        const QVariant &charLength, int charSet, SqlColumn &c)
    {
        FieldDef &d = c.def;
        const int chars = charLength.isNull() ? length : charLength.toInt();
        auto scaled = [&](int defaultPrecision) {
            d.type = FieldType::BCD;
            d.precision = precision > 0 ? precision : defaultPrecision;
            d.size = -scale;
        };
        switch (type) {
        case fbSmallInt:
            if (scale < 0)
                scaled(4);
            else
                d.type = c.autoIncrement ? FieldType::AutoInc : FieldType::SmallInt;
            break;
        case fbInteger:
            if (scale < 0)
                scaled(9);
            else
                d.type = c.autoIncrement ? FieldType::AutoInc : FieldType::Integer;
            break;
        case fbBigInt:
            if (scale < 0) {
                scaled(18);
            } else {
                d.type = FieldType::BCD;
                d.precision = 19;
            }
            break;
        case fbFloat:
        case fbDouble:
            d.type = FieldType::Float;
            break;
        case fbDate:
            d.type = FieldType::Date;
            break;
        case fbTime:
            d.type = FieldType::Time;
            break;
        case fbTimestamp:
            d.type = FieldType::DateTime;
            break;
        case fbBoolean:
            d.type = FieldType::Boolean;
            break;
        case fbChar:
        case fbVarchar:
        case fbCString:
            if (charSet == kOctets) {
                d.type = type == fbChar ? FieldType::Bytes : FieldType::VarBytes;
                d.size = length;
            } else {
                d.type = FieldType::String;
                d.size = chars;
                c.padded = type == fbChar;
            }
            break;
        case fbBlob:
            d.type = subType == 1 ? FieldType::Memo : FieldType::Blob;
            break;
        default:
            d.type = FieldType::Unknown;
            break;
        }
    }
};

} // namespace

std::unique_ptr<SqlDialect> makeFirebirdDialect()
{
    return std::make_unique<FirebirdDialect>();
}

} // namespace dorvane
