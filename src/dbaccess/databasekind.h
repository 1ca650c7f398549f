#pragma once

#include "sqltext/sqlkind.h"

#include <QString>
#include <QStringList>

namespace dorvane {

// The kind of a driver name, compared in capitals.  Both names the program
// uses for SQL Server, "MSSQL" and "SQL Server", give 11.
int DriverKind(const QString &driverName);

// Alias shape by the start of its first parameter: "DATABASE NAME" 4,
// "SERVER NAME" 3, "PATH" 1 (a directory alias), anything else 0.
int AliasShape(const QStringList &params);

// The path of an alias: after "PATH=" for shape 1, after "SERVER NAME=" for
// shape 3; any other shape raises "Unknown alias type".
QString AliasPath(const QStringList &params);

// The kind of a file by its extension (with or without the dot, any case):
// .DB and .DBF 1, .MDB 2, .GDB and .FDB 3, .TXT 7, .XLS 9, .MBF 11, else 0.
int KindOfExtension(const QString &extension);
int KindOfFile(const QString &fileName);

// Whether a driver exists for databases of this kind opened by path.
bool CanOpenKindByPath(int kind);

// The driver name and connection parameters of a database opened by path.
// The administrator password for local InterBase files comes from the
// settings (see interBaseAdminPassword); it is never written anywhere.
struct ByPathConnection
{
    QString driverName;
    QStringList params;
};
ByPathConnection ByPathParams(int kind, const QString &path, const QString &interBaseAdminPassword);

// How a path the user chose is opened: a directory of tables; a SQLite file
// (by its header, whatever its name); a table file (.DB, .DBF), as its
// directory; another database file by its kind.  An empty driver name when
// no driver opens it (a spreadsheet, an unknown file, a missing path), so
// that the caller can refuse it before touching its connection.
ByPathConnection connectionForPath(const QString &path);

// The password tried for local InterBase files opened by path: the
// "InterBaseAdminPassword" setting (its default is in defaults.conf).
QString interBaseAdminPassword();

// For Sybase and MS SQL Server databases table names carry an owner
// ("dbo.customer"); the list shows the part after the last ".".
bool KindHasOwnerPrefix(int kind);
QString ShortTableName(const QString &entry, int kind);

} // namespace dorvane
