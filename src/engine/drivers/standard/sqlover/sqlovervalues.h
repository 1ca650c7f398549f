#pragma once

#include "engine/fielddef.h"

#include <QVariant>
#include <optional>

struct sqlite3_context;
struct sqlite3_value;

namespace dorvane::sqlover {

// How the values of table files look inside SQLite, the same way the SQL
// driver keeps them in SQLite databases: dates, times and timestamps as ISO
// text (which sorts and compares as they do), currency as REAL, booleans as
// 0 and 1, memo text as TEXT and binary values as BLOBs.

// The column type a table's field is declared with, so that SQLite gives
// its columns the same affinity a native table of that type has and the
// result's field type is found again (fieldDefOfDeclared).  A float column
// of whole numbers (see resultNumber) is a NUMBER, of numeric affinity: its
// values stay integers wherever SQLite copies them.
QString declaredType(const FieldDef &field, bool wholeNumbers = false);
// The field definition of a result column from its declared type; a column
// of an expression has none and gets its type from its first value
// (storage: the SQLITE_* class of that value, 0 when there is no row).
FieldDef fieldDefOfDeclared(const QString &name, const QString &declared);
FieldDef fieldDefOfStorage(const QString &name, int storage);

// A field value (of its field type's value type, or any QVariant) as an SQL
// result; parameters are bound alike (SqliteStatement::bind).
void resultValue(sqlite3_context *ctx, const QVariant &value);
// A number as an SQL result: with wholeNumbers, a whole number (within the
// range where doubles count every integer exactly) as an INTEGER, else a
// REAL.  A column of whole numbers then groups, sorts and computes as a
// native column of integers does.
void resultNumber(sqlite3_context *ctx, double value, bool wholeNumbers);
void resultValue(sqlite3_context *ctx, const QVariant &value, bool wholeNumbers);

// A value of SQLite as the engine holds a field of the type: what a virtual
// table receives in constraints and in rows to write.  nullopt when the
// value cannot be one of that type's values (text that is no number for a
// numeric field, a fraction for an integer field).
std::optional<QVariant> fieldValueOf(sqlite3_value *value, FieldType type);

// ISO text of dates as SQLite keeps them, written into buf (at least 11
// bytes); the length.
int isoDate(int year, int month, int day, char *buf);

} // namespace dorvane::sqlover
