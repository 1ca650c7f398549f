#pragma once

#include "engine/fielddef.h"
#include "engine/indexdef.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace dorvane {

// A table as the server's catalog knows it.
struct SqlTableRef
{
    QString schema; // empty where the server has none or it is implied
    QString name;   // exactly as the catalog stores it
    QString sql;    // the quoted (qualified) name to write into statements
    QVariant id;    // the catalog's own identity where it has one (an oid)
    bool isView = false;
    bool hasRowId = false; // SQLite tables other than WITHOUT ROWID
};

// A column of a table: its field definition and how to read it.
struct SqlColumn
{
    FieldDef def;
    QString quotedName;
    // Fixed-length text: the server pads values with blanks, which are not
    // part of the value.
    bool padded = false;
    // The server fills it when an insert leaves it out.
    bool autoIncrement = false;
    // An insert that leaves it out gives it a value of the server's own (a
    // default, a number, a generated value) rather than NULL.  Known where
    // a writer needs it (PostgreSQL); autoIncrement columns are such too.
    bool hasDefault = false;
    // An expression read instead of the bare column, for types the driver
    // cannot read directly; empty for the column itself.
    QString selectExpr;
    // The placeholder written for a value of the column, where the driver
    // cannot bind it as it is; empty for "?".
    QString bindExpr;
    // Left out of the rows read (TableOpenOptions::fields): read as NULL,
    // so its stored value is unknown.
    bool unread = false;
    // Catalog number of the column, where index definitions refer to it.
    int number = 0;

    QString selectText() const { return selectExpr.isEmpty() ? quotedName : selectExpr; }
    QString placeholder() const { return bindExpr.isEmpty() ? QStringLiteral("?") : bindExpr; }
};
using SqlColumns = QList<SqlColumn>;

// An index with the direction of each of its columns, which the engine's
// index definition (one flag for the whole index) cannot carry.
struct SqlIndex
{
    IndexDef def;
    QList<bool> descending; // one per field of def
};
using SqlIndexes = QList<SqlIndex>;

IndexDefs indexDefsOf(const SqlIndexes &indexes);

} // namespace dorvane
