#pragma once

#include "engine/fieldtype.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace dorvane {

class Database;
class DataSet;
class Field;
class Session;
class Table;

// Small stateless routines over the engine shared by the commander and the
// query module: the program's vocabulary for databases and field types.

// Kind of an alias's driver; of a database (its driver name when set, else
// its alias's driver; 0 without a database).
int AliasKind(const Session &session, const QString &aliasName);
int DatabaseKindOf(const Database *database);

// The engine's table names of a database; for Sybase and MS SQL Server
// every name keeps only the part after its last ".".
QStringList ListTableNames(Session &session, const QString &databaseName, const QString &pattern,
                           bool extensions, bool systemTables);
// The table name of a list entry of a database.
QString TableNameOfEntry(const QString &entry, const Database *database);

// The field-type name users see ("String", "SmallInt", ..., "Fmt memo").
QString FieldTypeName(int code);

// A calculated field of a type for codes 1 to 21 (15 and 18 to 21 as
// binary large objects); nullptr for unknown (0), cursor (22) and codes
// outside the table.
Field *CreateField(int code, DataSet *dataSet, const QString &name, int size = 0);

// The value type of a field type: string (1), small integer (2), integer
// (3, 4, 14), boolean (5), real (6, 8), currency (7), date (9 to 11); any
// other raises "Unsupported Variant Format".
QMetaType VariantTypeOfFieldType(int code);
// Converts a value to a field type by the same table.
QVariant ConvertToFieldType(const QVariant &value, int code);

// Position of the first index definition marked primary, or -1.
int FirstPrimaryIndex(Table *table);
// The ';'-separated fields of the first primary index (definitions read
// again first); empty when there is none.
QString PrimaryKeyFieldList(Table *table);

// A field by name without regard to case, with any prefix up to the first
// "." dropped; raises "Field  NAME Not found" (two spaces) when missing.
Field *FieldByNameIgnoringCase(DataSet *dataSet, const QString &name);

// Field names of a table; with onlySimple, bytes, var-bytes and the large
// object types (15 to 22) are left out.
QStringList FieldNamesOfTable(Table *table, bool onlySimple);

// One column of a data grid as GridFieldListText reads it: the field it
// shows (null when none) and its title caption.
struct GridColumnField
{
    const Field *field = nullptr;
    QString title;
};

// One field a grid shows: its name, type name and the column's title.
struct GridFieldEntry
{
    QString name;
    QString typeName;
    QString caption;
    bool operator==(const GridFieldEntry &) const = default;
};

// The fields a grid shows that a user may compare or set: every column
// whose field is not of unknown, bytes, var-bytes or blob type and is not
// calculated, in column order.
std::vector<GridFieldEntry> GridFieldEntries(const QList<GridColumnField> &columns);

// The same for the condition window and the find dialog: "NAME:Type:Title"
// joined by ";".
QString GridFieldListText(const QList<GridColumnField> &columns);

// Locate where any error means "not found".
bool SafeLocate(DataSet *dataSet, const QString &fields, const QVariant &values,
                bool caseInsensitive);

// Switches filtering only when the wanted state differs.
void SetFiltering(DataSet *dataSet, bool on);

// A graphic field, or a blob or typed-binary field of a browsing, non-empty
// data set; with checkContent a blob or typed-binary field counts only
// when its content loads as a picture.
bool IsPictureField(Field *field, bool checkContent);
// A memo or formatted-memo field.
bool IsMemoField(Field *field);

void EditIfNeeded(DataSet *dataSet);
void PostIfNeeded(DataSet *dataSet);

// Sets fields on every record: names and values are ';'-separated lists of
// equal length (else "The field count is not equal to value count", before
// anything changes); an empty value clears the field.  The text form of
// setValuesOnRecords (engine/recordwalk.h), whose rules hold: every record
// from the first (or from the current one) changed once, in one
// transaction, values checked first, an open transaction refused.
// progress is called with the percentage done and may be empty.  Returns
// the number of records changed.
qint64 SetValuesOnAllRecords(DataSet *dataSet, const QString &fieldNames, const QString &values,
                             bool fromFirst, const std::function<void(int)> &progress = {});

} // namespace dorvane
