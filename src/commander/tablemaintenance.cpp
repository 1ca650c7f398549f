/*
 * Turns a table's index definitions into the index window's texts, and maps the window's entries
 * back to index names, with "PRIMARY" standing for the nameless index in both directions. It also
 * repairs a folder of tables through the connection and builds the Delete All question, worded by
 * whether a filter or range narrows the data set. Finally, it finds a table's file for the table
 * tool. The functions share no state; the index helpers all locate an index by name through
 * findIndexDef.
 */
#include "commander/tablemaintenance.h"

#include "common/errors.h"
#include "dbaccess/databasekind.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QDir>
#include <QFileInfo>

namespace dorvane {

QString primaryIndexEntry()
{
    return QStringLiteral("PRIMARY");
}

QStringList indexEntries(const IndexDefs &indexes)
{
    QStringList entries;
    for (const IndexDef &index : indexes)
        entries.append(index.name.isEmpty() ? primaryIndexEntry() : index.name);
    return entries;
}

int currentIndexEntry(const IndexDefs &indexes, const QString &indexName)
{
    // The entries are in the order of the definitions.
    return findIndexDef(indexes, indexName);
}

QString indexNameOfEntry(const QString &entry)
{
    // The inverse of indexEntries' mapping, so an entry picked in the window can be handed back to
    // findIndexDef.
    return entry == primaryIndexEntry() ? QString() : entry;
}

namespace {

QStringList fieldsOf(const IndexDef &index)
{
    // An index with no field list but an expression shows that expression as its one field.
    const QStringList fields = index.fieldList();
    if (fields.isEmpty() && !index.expression.isEmpty())
        return {index.expression};
    return fields;
}

} // namespace

IndexDetails indexDetails(const IndexDefs &indexes, const QString &entry)
{
    IndexDetails details;
    // An entry that names no index leaves both lists empty.
    const int at = findIndexDef(indexes, indexNameOfEntry(entry));
    if (at < 0)
        return details;
    const IndexDef &index = indexes[at];
    details.fields = fieldsOf(index);
    if (index.primary)
        details.properties.append(QStringLiteral("PRIMARY"));
    if (index.unique)
        details.properties.append(QStringLiteral("UNIQUE"));
    if (index.descending)
        details.properties.append(QStringLiteral("DESCENDING"));
    if (!index.expression.isEmpty())
        details.properties.append(QStringLiteral("EXPRESSION"));
    // Listed only when the index is not case-insensitive, so the usual case adds nothing.
    if (!index.caseInsensitive)
        details.properties.append(QStringLiteral("CASE SENSITIVE"));
    return details;
}

QString indexDescription(const IndexDefs &indexes, const QString &indexName)
{
    const int at = findIndexDef(indexes, indexName);
    if (at < 0)
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    // For name "ByDate" on fields Date and Id this gives "Index Name: ByDate", an empty line,
    // "Fields:", "Date" and "Id", joined by CR LF.
    return QStringLiteral("Index Name: ") +
           (indexName.isEmpty() ? QStringLiteral("Primary") : indexName) + crlf + crlf +
           QStringLiteral("Fields:") + crlf + fieldsOf(indexes[at]).join(crlf);
}

QStringList repairTables(Connection &connection, const QStringList &tableNames,
                         const std::function<void(const QString &text)> &step)
{
    QStringList problems;
    // Tells step what is about to run, then calls the given Connection member. An Error is
    // recorded with its message so the loop goes on; other exception types are not caught here.
    auto run = [&](const QString &doing, const QString &problem, const QString &name,
                   void (Connection::*operation)(const QString &)) {
        if (step)
            step(doing + name);
        try {
            (connection.*operation)(name);
        } catch (const Error &e) {
            problems.append(problem + name + QStringLiteral(" - ") + e.message());
        }
    };
    for (const QString &name : tableNames) {
        // Packing goes on after a failed reindex: it is what mends a table
        // file cut short, and it writes the indexes anew itself.
        run(QStringLiteral("Reindexing "), QStringLiteral("Reindex problem: "), name,
            &Connection::regenerateIndexes);
        run(QStringLiteral("Packing "), QStringLiteral("Pack problem: "), name,
            &Connection::packTable);
    }
    return problems;
}

namespace {

// A filter or a range shows only some of the records.
bool showsSomeRecords(DataSet &dataSet)
{
    // Only a Table can have a range; any other data set is judged on its filter alone.
    const auto *table = qobject_cast<Table *>(&dataSet);
    return dataSet.isFiltered() || (table && table->hasRange());
}

} // namespace

QString deleteAllQuestion(DataSet &dataSet)
{
    // An inactive data set, or one that shows every record, gets the plain question without any
    // counting.
    if (!dataSet.isActive() || !showsSomeRecords(dataSet))
        return QStringLiteral("You are about to delete all records! Are you sure?");
    const qint64 count = dataSet.recordCount();
    // The count is what the data set shows now; 1 gets the singular wording, and 5 gives "only the
    // 5 records it shows".
    return count == 1 ? QStringLiteral("A filter is on: only the 1 record it shows will be "
                                       "deleted. Are you sure?")
                      : QStringLiteral("A filter is on: only the %1 records it shows will be "
                                       "deleted. Are you sure?")
                            .arg(count);
}

QString tableToolFile(const QStringList &databaseParams, const QString &tableName)
{
    // Only databases whose AliasShape is 1 are searched; other shapes and an empty table name give
    // an empty string.
    if (tableName.isEmpty() || AliasShape(databaseParams) != 1)
        return QString();
    const QDir folder(AliasPath(databaseParams));
    QStringList candidates{tableName};
    const QString suffix = QFileInfo(tableName).suffix();
    // A name already ending in .db or .dbf is looked for as it is; "orders" is tried as
    // "orders.db" and then as "orders.dbf".
    if (suffix.compare(u"db", Qt::CaseInsensitive) != 0 &&
        suffix.compare(u"dbf", Qt::CaseInsensitive) != 0)
        candidates = {tableName + QStringLiteral(".db"), tableName + QStringLiteral(".dbf")};
    const QStringList entries = folder.entryList(QDir::Files);
    // Candidates are tried in order against the folder's files, ignoring case, and the first match
    // is returned in the file's own spelling.
    for (const QString &candidate : candidates) {
        for (const QString &entry : entries) {
            if (entry.compare(candidate, Qt::CaseInsensitive) == 0)
                return folder.absoluteFilePath(entry);
        }
    }
    return QString();
}

} // namespace dorvane
