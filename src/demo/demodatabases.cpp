#include "demo/demodatabases.h"

#include "common/errors.h"
#include "demo/dbfdemo.h"
#include "demo/demofolder.h"
#include "demo/paradoxdemo.h"
#include "engine/aliascatalog.h"
#include "engine/connection.h"
#include "engine/recordsource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dorvane {

namespace {

const char *const kDemoFiles[] = {"CUSTOMER.DBF", "ORDERS.DBF",  "PARTS.DBF",
                                  "VENDORS.DB",   "EMPLOYEE.DB", "ITEMS.DB"};

// Copies every row of one table of from into a new table of the same base
// name in to.  The first unique index becomes the primary key, so that the
// copy can be edited; index names get the table's name in front because a
// SQLite database has one name space for all its indexes.
void copyTable(Connection &from, const QString &fileName, Connection &to)
{
    const QString name = QFileInfo(fileName).completeBaseName().toUpper();
    const FieldDefs fields = from.tableFieldDefs(fileName);
    IndexDefs indexes;
    bool havePrimary = false;
    for (IndexDef ix : from.tableIndexDefs(fileName)) {
        if (ix.fieldList().isEmpty())
            continue;
        ix.expression.clear();
        ix.name = name + u'_' + (ix.name.isEmpty() ? QStringLiteral("KEY") : ix.name);
        if (!havePrimary && (ix.primary || ix.unique)) {
            ix.primary = true;
            havePrimary = true;
        } else {
            ix.primary = false;
        }
        indexes.append(ix);
    }
    to.createTable(name, fields, indexes);

    TableOpenOptions in;
    in.tableName = fileName;
    in.readOnly = true;
    auto source = from.openTable(in);
    TableOpenOptions out;
    out.tableName = name;
    auto target = to.openTable(out);
    Record record(int(fields.size()));
    const qint64 count = source->rowCount();
    for (qint64 row = 0; row < count; ++row) {
        if (!source->readRow(row, record))
            break;
        target->insertRow(record);
    }
}

} // namespace

QString demoSqliteFileName()
{
    return QFileInfo(AliasCatalog::demoSqliteFile()).fileName();
}

void createDemoDatabases(const QString &directory)
{
    QDir dir(directory);
    if (!dir.exists() && !QDir().mkpath(directory))
        throw DatabaseError(QStringLiteral("Cannot create the folder %1").arg(directory));
    QStringList present;
    for (const char *file : kDemoFiles) {
        if (!dir.entryList({QString::fromLatin1(file)}, QDir::Files).isEmpty())
            present.append(QString::fromLatin1(file));
    }
    if (dir.exists(demoSqliteFileName()))
        present.append(demoSqliteFileName());
    if (!present.isEmpty())
        throw DatabaseError(QStringLiteral("The folder %1 already holds %2; the demo databases are "
                                           "written only into a folder without them")
                                .arg(QDir::toNativeSeparators(dir.absolutePath()),
                                     present.join(QStringLiteral(", "))));
    const QString path = dir.absolutePath();
    createDbaseDemo(path);
    writeParadoxDemoTables(path);

    const std::unique_ptr<Connection> files =
        connectDemoDatabase(QStringLiteral("STANDARD"), {QStringLiteral("PATH=") + path});

    // An empty file is an empty SQLite database; the driver opens only
    // files that exist.
    const QString sqliteFile = dir.filePath(demoSqliteFileName());
    QFile created(sqliteFile);
    if (!created.open(QIODevice::WriteOnly))
        throw DatabaseError(
            QStringLiteral("Cannot create %1: %2").arg(sqliteFile, created.errorString()));
    created.close();
    const std::unique_ptr<Connection> copy = connectDemoDatabase(
        QStringLiteral("SQLITE"), {QStringLiteral("DATABASE NAME=") + sqliteFile});
    copy->startTransaction();
    try {
        for (const char *table : kDemoFiles)
            copyTable(*files, QString::fromLatin1(table), *copy);
        copy->commit();
    } catch (...) {
        copy->rollback();
        throw;
    }
}

} // namespace dorvane
