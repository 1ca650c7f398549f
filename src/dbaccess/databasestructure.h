#pragma once

#include "dbaccess/sqlnamestyle.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {

class Database;

// The tables and fields of a database as the structure tree shows them.
// Table names come at once, sorted, system tables left out; the fields of a
// table are read when it is first opened, so a large catalog shows at once
// and a table that cannot be read costs nothing until asked for.
class DatabaseStructure
{
public:
    struct FieldNode
    {
        QString text; // NAME (TYPE[SIZE]) for strings, NAME (TYPE) for the rest
        // What a double click inserts: table and field as the database's SQL
        // names them, quoted where needed.  Kept apart from the text, which
        // is for the eye and cannot be read back (a name may hold " (").
        QString insertText;
    };
    struct TableNode
    {
        QString name; // as the database lists it, with any extension
        bool fieldsRead = false;
        // Why the fields could not be read; empty while readable.
        QString unreadableReason;
        QList<FieldNode> fields;
    };

    // The table list of database, connected when needed (throws the
    // connection's error).  Inserted names are quoted by the database's
    // style, or by names when given.
    explicit DatabaseStructure(Database &database);
    DatabaseStructure(Database &database, const SqlNameStyle &names);

    int tableCount() const { return int(m_tables.size()); }
    const TableNode &table(int index) const { return m_tables.at(index); }
    // Reads the fields of a table once; an error leaves the table with its
    // reason and no fields.
    const TableNode &readFields(int index);

    // The node text of a field.
    static QString fieldText(const QString &name, int typeCode, int size);

private:
    void listTables();

    Database &m_database;
    SqlNameStyle m_names;
    QList<TableNode> m_tables;
};

} // namespace dorvane
