/*
 * Builds the in-memory description of a placed table. LoadFields reads the engine's field
 * definitions and primary index through a temporary Table, and turns each definition into a
 * TMyFieldDef with its type code, size, fixed decimals, required and key flags and starting
 * display format. The finished list and the names are swapped in only after every read succeeds.
 * Relations belong to the table and are found by comparing target table, target field and source
 * field in ASCII capitals; fields are found the same way.
 */
#include "querydoc/tolmartable.h"

#include "dbaccess/fieldutils.h"
#include "dbaccess/sqlnamestyle.h"
#include "engine/fielddef.h"
#include "engine/indexdef.h"
#include "engine/table.h"
#include "querydoc/querynames.h"

#include <QSet>
#include <algorithm>

namespace dorvane {

using querynames::asciiUpper;

QString tableShortName(const QString &tableName)
{
    return SqlNameStyle::tableBase(tableName);
}

void TMyFieldDef::SetDefaultFormat()
{
    const FieldType type = fieldTypeFromCode(DataType);
    const auto withDecimals = [this](const QString &whole, int otherwise) {
        // A negative Decimals means none are fixed, so the type's own count is used: 0 for the
        // integer types, 2 for float and currency.
        const int decimals = Decimals >= 0 ? Decimals : otherwise;
        // Example: ",#0" with 2 decimals gives ",#0.00"; with 0 it stays ",#0".
        return decimals > 0 ? whole + u'.' + QString(decimals, u'0') : whole;
    };
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::BCD:
        DefaultFormat = withDecimals(QStringLiteral("0"), 0);
        HasFormat = true;
        break;
    case FieldType::Float:
    case FieldType::Currency:
        DefaultFormat = withDecimals(QStringLiteral(",#0"), 2);
        HasFormat = true;
        break;
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // These types get no format text but still set HasFormat, unlike the default branch.
        DefaultFormat.clear();
        HasFormat = true;
        break;
    default:
        DefaultFormat.clear();
        HasFormat = false;
        break;
    }
}

TTolmarTable::TTolmarTable(TTolmarDoc *doc) : Doc(doc) {}

TTolmarTable::~TTolmarTable() = default;

void TTolmarTable::LoadFields(Database *database, const QString &tableName)
{
    Table table;
    table.setDatabase(database);
    table.setTableName(tableName);
    const FieldDefs defs = table.fieldDefs();
    // The indexes are read once: a loaded workspace reads every placed
    // table's structure, and on a server each read is a round trip.
    QSet<QString> keyFields;
    const IndexDefs indexes = table.indexDefs();
    // Only the first index marked primary is used; without one, no field is flagged as key.
    const auto primary = std::find_if(indexes.begin(), indexes.end(),
                                      [](const IndexDef &index) { return index.primary; });
    if (primary != indexes.end()) {
        // Key names are kept in ASCII capitals so that the key test below ignores case.
        for (const QString &name : splitFieldList(primary->fields))
            keyFields.insert(asciiUpper(name));
    }

    // Built in a local list and moved into m_fields only after the loop, so a failing read above
    // leaves the old fields, TableName and ShortName in place.
    std::vector<std::unique_ptr<TMyFieldDef>> fields;
    fields.reserve(size_t(defs.size()));
    for (const FieldDef &def : defs) {
        auto field = std::make_unique<TMyFieldDef>();
        field->Table = this;
        field->DataType = fieldTypeCode(def.type);
        field->FieldName = def.name;
        field->Size = def.size;
        field->Decimals = fixedDecimals(def.type, def.size, def.precision);
        field->Required = def.required;
        field->InPrimaryKey = keyFields.contains(asciiUpper(def.name));
        field->SetDefaultFormat();
        fields.push_back(std::move(field));
    }
    m_fields = std::move(fields);
    TableName = tableName;
    ShortName = tableShortName(tableName);
}

TMyFieldDef *TTolmarTable::FindField(const QString &name) const
{
    const QString upper = asciiUpper(name);
    for (const auto &field : m_fields) {
        // Returns the first match, so of two names that differ only by case, the earlier one wins.
        if (asciiUpper(field->FieldName) == upper)
            return field.get();
    }
    return nullptr;
}

TMyRelation *TTolmarTable::AddRelation(const QString &target, const QString &targetField,
                                       const QString &sourceField)
{
    auto relation = std::make_unique<TMyRelation>();
    relation->Table = this;
    relation->TargetTable = target;
    relation->TargetShort = tableShortName(target);
    relation->TargetField = targetField;
    relation->SourceField = sourceField;
    m_relations.push_back(std::move(relation));
    return m_relations.back().get();
}

TMyRelation *TTolmarTable::FindRelation(const QString &target, const QString &targetField,
                                        const QString &sourceField) const
{
    const QString upperTarget = asciiUpper(target);
    const QString upperTargetField = asciiUpper(targetField);
    const QString upperSourceField = asciiUpper(sourceField);
    for (const auto &relation : m_relations) {
        if (asciiUpper(relation->TargetTable) == upperTarget &&
            asciiUpper(relation->TargetField) == upperTargetField &&
            asciiUpper(relation->SourceField) == upperSourceField)
            return relation.get();
    }
    return nullptr;
}

void TTolmarTable::DeleteRelation(TMyRelation *relation)
{
    // Matches by pointer identity and destroys the relation; a pointer not in the list changes
    // nothing.
    std::erase_if(m_relations, [relation](const auto &r) { return r.get() == relation; });
}

} // namespace dorvane
