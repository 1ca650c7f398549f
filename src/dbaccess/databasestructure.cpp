/*
 * Builds the structure tree's model of a database. The constructors connect when needed and fill
 * the sorted table list at once. readFields fills one table's field nodes the first time that
 * table is asked for, and keeps any read error on the node instead of throwing. The SqlNameStyle
 * held in m_names turns each table and field into the quoted text a double click inserts, while
 * fieldText builds the label users see.
 */
#include "dbaccess/databasestructure.h"

#include "common/errors.h"
#include "dbaccess/fieldutils.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/fielddef.h"

#include <algorithm>

namespace dorvane {

DatabaseStructure::DatabaseStructure(Database &database)
    : DatabaseStructure(database, SqlNameStyle::forDatabase(&database))
{}

DatabaseStructure::DatabaseStructure(Database &database, const SqlNameStyle &names)
    : m_database(database), m_names(names)
{
    // Called from the constructor, so an error from connect leaves the constructor and no object
    // is made.
    listTables();
}

void DatabaseStructure::listTables()
{
    if (!m_database.isConnected())
        m_database.connect();
    QStringList names = m_database.tableNames(QString(), true, false);
    // Case-blind, as users read a list of names.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Names equal without regard to case fall back to the case-sensitive order, so "Orders"
        // and "orders" keep a fixed order and the comparison stays a strict weak ordering.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    m_tables.reserve(names.size());
    for (const QString &name : names) {
        TableNode node;
        node.name = name;
        m_tables.append(node);
    }
}

const DatabaseStructure::TableNode &DatabaseStructure::readFields(int index)
{
    TableNode &node = m_tables[index];
    if (node.fieldsRead)
        return node;
    // Set before the read so that a failed table is not read again; later calls return the stored
    // reason at once.
    node.fieldsRead = true;
    try {
        Connection *connection = m_database.connection();
        if (!connection)
            throw DatabaseError(QStringLiteral("The database is not connected"));
        const FieldDefs defs = connection->tableFieldDefs(node.name);
        const QString table = m_names.tableReference(node.name);
        for (const FieldDef &def : defs)
            node.fields.append({fieldText(def.name, fieldTypeCode(def.type), def.size),
                                table + u'.' + m_names.quoteName(def.name)});
    } catch (const Error &e) {
        // Fields appended before the error are dropped, so a node holds either every field or none
        // with a reason.
        node.fields.clear();
        node.unreadableReason =
            e.message().isEmpty() ? QStringLiteral("The table cannot be read") : e.message();
    }
    return node;
}

QString DatabaseStructure::fieldText(const QString &name, int typeCode, int size)
{
    const QString type = FieldTypeName(typeCode);
    if (typeCode == fieldTypeCode(FieldType::String))
        return name + QStringLiteral(" (") + type + u'[' + QString::number(size) +
               QStringLiteral("])");
    return name + QStringLiteral(" (") + type + u')';
}

} // namespace dorvane
