/*
 * Maps driver names, alias parameters and file extensions onto database kind constants, and turns
 * a path the user picks into a driver name and connection parameter lines. connectionForPath is
 * the entry point for paths: it checks existence, then a directory, then the SQLite header, then
 * the extension through KindOfFile, CanOpenKindByPath and ByPathParams. An empty driver name is
 * the shared signal that nothing can open the path.
 */
#include "dbaccess/databasekind.h"

#include "common/errors.h"
#include "common/registrystore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace dorvane {

int DriverKind(const QString &driverName)
{
    static const struct
    {
        const char *name;
        int kind;
    } kinds[] = {{"STANDARD", dkStandard}, {"MSACCESS", dkMsAccess}, {"INTRBASE", dkInterBase},
                 {"SYBASE", dkSybase},     {"ORACLE", dkOracle},     {"INFORMIX", dkInformix},
                 {"ASCIIDRV", dkAscii},    {"FOXPRO", dkFoxPro},     {"MSSQL", dkMsSql},
                 {"SQL SERVER", dkMsSql}};
    // Surrounding spaces and case are ignored, but otherwise the name must match a table entry
    // exactly; anything else gives dkOther.
    const QString upper = driverName.trimmed().toUpper();
    for (const auto &k : kinds)
        if (upper == QLatin1String(k.name))
            return k.kind;
    return dkOther;
}

int AliasShape(const QStringList &params)
{
    if (params.isEmpty())
        return 0;
    // Only the first parameter line is looked at; e.g. "path=/data" gives 1, since the comparison
    // is in capitals.
    const QString first = params.first().toUpper();
    if (first.startsWith(QLatin1String("DATABASE NAME")))
        return 4;
    if (first.startsWith(QLatin1String("SERVER NAME")))
        return 3;
    if (first.startsWith(QLatin1String("PATH")))
        return 1;
    return 0;
}

static QString valueAfter(const QStringList &params, const QString &name)
{
    for (const QString &line : params) {
        const int eq = line.indexOf(QLatin1Char('='));
        // The first line whose name before "=" matches, ignoring case and spaces, wins; its value
        // is returned as written, and a missing name gives an empty string.
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

QString AliasPath(const QStringList &params)
{
    // Shapes 4 and 0 both throw, as does an empty list.
    switch (AliasShape(params)) {
    case 1:
        return valueAfter(params, QStringLiteral("PATH"));
    case 3:
        return valueAfter(params, QStringLiteral("SERVER NAME"));
    default:
        throw ConvertError(QStringLiteral("Unknown alias type"));
    }
}

int KindOfExtension(const QString &extension)
{
    QString e = extension.toUpper();
    // Only one leading dot is removed, so ".db" and "DB" give the same kind.
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    if (e == QLatin1String("DB") || e == QLatin1String("DBF"))
        return dkStandard;
    if (e == QLatin1String("MDB"))
        return dkMsAccess;
    if (e == QLatin1String("GDB") || e == QLatin1String("FDB"))
        return dkInterBase;
    if (e == QLatin1String("TXT"))
        return dkAscii;
    if (e == QLatin1String("XLS"))
        return dkSpreadsheet;
    if (e == QLatin1String("MBF"))
        return dkMsSql;
    return dkOther;
}

int KindOfFile(const QString &fileName)
{
    return KindOfExtension(QFileInfo(fileName).suffix());
}

bool CanOpenKindByPath(int kind)
{
    switch (kind) {
    case dkStandard:
    case dkMsAccess:
    case dkInterBase:
    case dkOracle:
    case dkInformix:
    case dkAscii:
    case dkMsSql:
        return true;
    default:
        return false;
    }
}

ByPathConnection ByPathParams(int kind, const QString &path, const QString &adminPassword)
{
    switch (kind) {
    case dkStandard:
        return {QStringLiteral("STANDARD"), {QStringLiteral("PATH=") + path}};
    case dkAscii:
        return {QStringLiteral("ASCIIDRV"), {QStringLiteral("PATH=") + path}};
    case dkMsAccess:
        return {QStringLiteral("MSACCESS"),
                {QStringLiteral("DATABASE NAME=") + path, QStringLiteral("USER NAME=ADMIN"),
                 QStringLiteral("PASSWORD=")}};
    case dkInterBase:
        return {QStringLiteral("INTRBASE"),
                {QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=SYSDBA"),
                 QStringLiteral("PASSWORD=") + adminPassword}};
    case dkOracle:
    case dkInformix:
    case dkMsSql: {
        const QString driver = kind == dkOracle     ? QStringLiteral("ORACLE")
                               : kind == dkInformix ? QStringLiteral("INFORMIX")
                                                    : QStringLiteral("MSSQL");
        return {driver,
                {QStringLiteral("DATABASE NAME=") + path, QStringLiteral("USER NAME="),
                 QStringLiteral("PASSWORD=")}};
    }
    // Kinds without a case, such as Sybase or a spreadsheet, give an empty driver name and no
    // parameters.
    default:
        return {QString(), {}};
    }
}

QString interBaseAdminPassword()
{
    return RegistryStore().readSetting(QStringLiteral("Software\\Harnwick\\dorvane"),
                                       QStringLiteral("InterBaseAdminPassword"));
}

bool KindHasOwnerPrefix(int kind)
{
    return kind == dkSybase || kind == dkMsSql;
}

QString ShortTableName(const QString &entry, int kind)
{
    if (!KindHasOwnerPrefix(kind))
        return entry;
    // Without a dot lastIndexOf gives -1, so the whole entry is returned; with several dots only
    // the text after the last stays, e.g. "srv.dbo.t" gives "t".
    return entry.mid(entry.lastIndexOf(QLatin1Char('.')) + 1);
}

ByPathConnection connectionForPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return {};
    const QString absolute = info.absoluteFilePath();
    if (info.isDir())
        return ByPathParams(dkStandard, absolute, QString());
    QFile file(absolute);
    // The SQLite header is checked before the extension, so a SQLite file is recognised whatever
    // its name; the 16 bytes compared include the header's trailing zero byte.
    if (file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16))
        return {QStringLiteral("SQLITE"), {QStringLiteral("DATABASE NAME=") + absolute}};
    const int kind = KindOfFile(absolute);
    // A table file opens its containing directory, as a directory alias would.
    if (kind == dkStandard)
        return ByPathParams(dkStandard, info.absolutePath(), QString());
    if (!CanOpenKindByPath(kind))
        return {};
    // Only InterBase reads the password setting; the other kinds get an empty one.
    return ByPathParams(kind, absolute, kind == dkInterBase ? interBaseAdminPassword() : QString());
}

} // namespace dorvane
