/*
 * Stateless helpers that map the program's integer field-type codes to the engine's types,
 * classify databases by driver, and wrap common data-set steps. A database's kind comes from its
 * driver name, else from its alias's driver, and ListTableNames uses that kind to shorten
 * owner-prefixed names. VariantTypeOfFieldType chooses the target type that ConvertToFieldType
 * converts to. SetValuesOnAllRecords parses two ';' lists into field and value pairs and hands
 * them to setValuesOnRecords with a percentage adapter.
 */
#include "dbaccess/fieldutils.h"

#include "common/errors.h"
#include "dbaccess/databasekind.h"
#include "engine/aliascatalog.h"
#include "engine/currency.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/recordwalk.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QDateTime>
#include <optional>

namespace dorvane {

int AliasKind(const Session &session, const QString &aliasName)
{
    const Alias *alias = session.aliases().find(aliasName);
    // An alias the session does not know gives dkOther rather than an error.
    return alias ? DriverKind(alias->driverName) : dkOther;
}

int DatabaseKindOf(const Database *database)
{
    if (!database)
        return dkOther;
    if (!database->driverName().isEmpty())
        return DriverKind(database->driverName());
    // Without a driver name the alias is looked up in the session, or the database name when no
    // alias is set.
    const QString alias =
        database->aliasName().isEmpty() ? database->databaseName() : database->aliasName();
    return AliasKind(*database->session(), alias);
}

QStringList ListTableNames(Session &session, const QString &databaseName, const QString &pattern,
                           bool extensions, bool systemTables)
{
    QStringList names = session.tableNames(databaseName, pattern, extensions, systemTables);
    const Database *db = session.findDatabase(databaseName);
    // A database the session has open is classified by its own driver; otherwise databaseName is
    // taken as an alias name.
    const int kind = db ? DatabaseKindOf(db) : AliasKind(session, databaseName);
    if (KindHasOwnerPrefix(kind))
        for (QString &n : names)
            n = ShortTableName(n, kind);
    return names;
}

QString TableNameOfEntry(const QString &entry, const Database *database)
{
    return ShortTableName(entry, DatabaseKindOf(database));
}

QString FieldTypeName(int code)
{
    return fieldTypeName(fieldTypeFromCode(code));
}

Field *CreateField(int code, DataSet *dataSet, const QString &name, int size)
{
    // Codes outside 1 to 21, or a missing data set, give nullptr without calling the engine.
    if (code <= 0 || code >= 22 || !dataSet)
        return nullptr;
    return dataSet->createCalculatedField(name, fieldTypeFromCode(code), size);
}

static void unsupported()
{
    throw ConvertError(QStringLiteral("Unsupported Variant Format"));
}

QMetaType VariantTypeOfFieldType(int code)
{
    switch (code) {
    case 1:
        return QMetaType::fromType<QString>();
    case 2:
        return QMetaType::fromType<qint16>();
    case 3:
    case 4:
    case 14:
        return QMetaType::fromType<int>();
    case 5:
        return QMetaType::fromType<bool>();
    case 6:
    case 8:
        return QMetaType::fromType<double>();
    case 7:
        return QMetaType::fromType<Currency>();
    case 9:
    case 10:
    case 11:
        return QMetaType::fromType<QDateTime>();
    default:
        unsupported();
    }
    return QMetaType();
}

QVariant ConvertToFieldType(const QVariant &value, int code)
{
    // Runs first, so an unsupported code throws even when value is invalid, which would otherwise
    // just give an invalid QVariant.
    const QMetaType type = VariantTypeOfFieldType(code);
    if (!value.isValid())
        return QVariant();
    // Currency (code 7) is read as a double and built with Currency::fromDouble instead of
    // QVariant::convert; "12.5" gives 12.5, "abc" throws.
    if (code == 7) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            throw ConvertError(QStringLiteral("'%1' is not a valid number").arg(value.toString()));
        return QVariant::fromValue(Currency::fromDouble(d));
    }
    QVariant v = value;
    // convert changes v in place; on failure the message names the value's own type and the target
    // type.
    if (!v.convert(type))
        throw ConvertError(
            QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                .arg(QString::fromLatin1(value.typeName()), QString::fromLatin1(type.name())));
    return v;
}

int FirstPrimaryIndex(Table *table)
{
    const IndexDefs defs = table->indexDefs();
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].primary)
            return i;
    return -1;
}

QString PrimaryKeyFieldList(Table *table)
{
    const int i = FirstPrimaryIndex(table);
    // A second indexDefs call supplies the entry at the position FirstPrimaryIndex found.
    return i < 0 ? QString() : table->indexDefs().at(i).fields;
}

Field *FieldByNameIgnoringCase(DataSet *dataSet, const QString &name)
{
    // indexOf gives -1 when there is no '.', so mid(0) keeps the whole name; "ORDERS.Id" becomes
    // "Id", "A.B.C" becomes "B.C".
    const QString bare = name.mid(name.indexOf(QLatin1Char('.')) + 1);
    if (Field *f = dataSet->findField(bare))
        return f;
    throw DatabaseError(QStringLiteral("Field  %1 Not found").arg(bare));
}

QStringList FieldNamesOfTable(Table *table, bool onlySimple)
{
    QStringList names;
    for (const FieldDef &def : table->fieldDefs()) {
        const int code = fieldTypeCode(def.type);
        // With onlySimple, codes 12, 13 and 15 to 22 are skipped; 14 and the codes below 12 stay.
        if (onlySimple && (code == 12 || code == 13 || (code >= 15 && code <= 22)))
            continue;
        names.append(def.name);
    }
    return names;
}

std::vector<GridFieldEntry> GridFieldEntries(const QList<GridColumnField> &columns)
{
    std::vector<GridFieldEntry> entries;
    for (const GridColumnField &column : columns) {
        const Field *field = column.field;
        // Columns with no field or with a calculated field are dropped before the type test.
        if (!field || field->isCalculated())
            continue;
        switch (field->dataType()) {
        case FieldType::Unknown:
        case FieldType::Bytes:
        case FieldType::VarBytes:
        case FieldType::Blob:
            continue;
        default:
            break;
        }
        entries.push_back({field->fieldName(), fieldTypeName(field->dataType()), column.title});
    }
    return entries;
}

QString GridFieldListText(const QList<GridColumnField> &columns)
{
    QStringList entries;
    for (const GridFieldEntry &entry : GridFieldEntries(columns))
        entries.append(entry.name + u':' + entry.typeName + u':' + entry.caption);
    return entries.join(u';');
}

bool SafeLocate(DataSet *dataSet, const QString &fields, const QVariant &values,
                bool caseInsensitive)
{
    try {
        LocateOptions options;
        options.caseInsensitive = caseInsensitive;
        // Any engine Error from locate is turned into false instead of propagating.
        return dataSet->locate(fields, values, options);
    } catch (const Error &) {
        return false;
    }
}

void SetFiltering(DataSet *dataSet, bool on)
{
    // Comparing first means setFiltered is called only when the state really changes.
    if (dataSet->isFiltered() != on)
        dataSet->setFiltered(on);
}

bool IsMemoField(Field *field)
{
    return field &&
           (field->dataType() == FieldType::Memo || field->dataType() == FieldType::FmtMemo);
}

void EditIfNeeded(DataSet *dataSet)
{
    // Only Browse moves to Edit; any other state is left as it is.
    if (dataSet->state() == DataSetState::Browse)
        dataSet->edit();
}

void PostIfNeeded(DataSet *dataSet)
{
    // Posts only a pending edit or insert; in any other state nothing is called.
    if (dataSet->state() == DataSetState::Edit || dataSet->state() == DataSetState::Insert)
        dataSet->post();
}

qint64 SetValuesOnAllRecords(DataSet *dataSet, const QString &fieldNames, const QString &values,
                             bool fromFirst, const std::function<void(int)> &progress)
{
    const QStringList names = fieldNames.split(QLatin1Char(';'));
    const QStringList texts = values.split(QLatin1Char(';'));
    // Checked before any field is looked up or any record touched; "A;B" with "1" throws.
    if (names.size() != texts.size())
        throw ConvertError(QStringLiteral("The field count is not equal to value count"));
    std::vector<FieldValue> pairs;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A missing name throws here, so every name is resolved before any record changes; the
        // engine's own spelling of the name is stored.
        const Field *field = FieldByNameIgnoringCase(dataSet, names[i].trimmed());
        // An empty text becomes an invalid QVariant, which is what clears the field.
        pairs.push_back({field->fieldName(), texts[i].isEmpty() ? QVariant() : QVariant(texts[i])});
    }
    RecordWalkProgress percent;
    if (progress) {
        percent = [&progress](qint64 done, qint64 total) {
            // total is clamped to at least 1 so there is no division by zero; 3 of 8 gives 300 / 8
            // = 37, and the result is capped at 100.
            progress(int(std::min<qint64>(100, done * 100 / std::max<qint64>(1, total))));
            return true;
        };
    }
    // An empty optional from setValuesOnRecords is reported as 0 records changed.
    return setValuesOnRecords(*dataSet, pairs, fromFirst ? WalkFrom::First : WalkFrom::Current,
                              percent)
        .value_or(0);
}

} // namespace dorvane
