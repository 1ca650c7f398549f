/*
 * Serves the generic table-format calls for .dbf tables by handing each one to the dBASE and
 * FoxPro layer: reading field and index definitions, opening, creating, packing and rebuilding
 * indexes. Each call builds its own DbfRecordFile or DbfTable with the options that operation
 * needs, and temporaries are gone once the call returns, so nothing stays open between calls.
 */
#include "engine/drivers/standard/dbf/dbfformat.h"

#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfcompanions.h"
#include "engine/drivers/standard/dbf/dbfrecordfile.h"
#include "engine/drivers/standard/dbf/dbftable.h"

#include <QFileInfo>

namespace dorvane {

QString DbfFormat::name() const
{
    // In this file the flavour picks the name shown here and the kind of table create() makes.
    return m_flavour == DbfFlavour::FoxPro ? QStringLiteral("FoxPro") : QStringLiteral("dBASE");
}

QStringList DbfFormat::companionFiles(const QString &tablePath) const
{
    return findDbfCompanions(tablePath).all();
}

FieldDef DbfFormat::storableFieldDef(const FieldDef &def) const
{
    return storableDbfFieldDef(def);
}

FieldDefs DbfFormat::fieldDefs(const QString &tablePath, const DirectoryContext &context)
{
    // Only the record file's structure is asked for; no DbfTable is built to list fields.
    return DbfRecordFile(tablePath, false, context.codePage).structure().fieldDefs();
}

IndexDefs DbfFormat::indexDefs(const QString &tablePath, const DirectoryContext &context)
{
    TableOpenOptions options;
    options.readOnly = true;
    // A fresh read-only context in the table's own directory is used whatever the caller's context
    // says, so listing indexes never asks for write access; only the code page is carried over.
    DirectoryContext readOnly;
    readOnly.directory = QFileInfo(tablePath).absolutePath();
    readOnly.readOnly = true;
    readOnly.codePage = context.codePage;
    return DbfTable(tablePath, options, readOnly).indexDefs();
}

std::unique_ptr<TableSource> DbfFormat::open(const QString &tablePath,
                                             const TableOpenOptions &options,
                                             const DirectoryContext &context)
{
    return std::make_unique<DbfTable>(tablePath, options, context);
}

void DbfFormat::create(const QString &tablePath, const FieldDefs &fields, const IndexDefs &indexes,
                       const DirectoryContext &context, const QString &storedName)
{
    // Checked before createDbfTable runs, so a read-only database gets no file at all.
    if (context.readOnly)
        throw DatabaseError(
            QStringLiteral("Cannot create table %1: the database is open read-only.")
                .arg(QFileInfo(tablePath).fileName()));
    createDbfTable(tablePath, fields, indexes, m_flavour, storedName);
}

void DbfFormat::pack(const QString &tablePath, const DirectoryContext &context)
{
    TableOpenOptions options;
    // The temporary DbfTable holds the table exclusively while it packs and is destroyed at the
    // end of the statement.
    options.exclusive = true;
    DbfTable(tablePath, options, context).pack();
}

void DbfFormat::regenerateIndexes(const QString &tablePath, const DirectoryContext &context)
{
    TableOpenOptions options;
    options.exclusive = true;
    DbfTable(tablePath, options, context).regenerateIndexes();
}

} // namespace dorvane
