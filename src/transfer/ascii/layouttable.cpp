/*
 * Builds a database table from a layout's field definitions, either under its own name or, when a
 * table of that name exists, as a replacement under a separate fill name. The object then either
 * swaps the table in and commits at commit(), or removes it when it is destroyed. importInto ties
 * this to a text import: it closes the caller's Table, points it at the fill name with
 * all-or-nothing on, imports, and commits. A local guard puts the name and the all-or-nothing flag
 * back on every exit.
 */
#include "transfer/ascii/layouttable.h"

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/table.h"
#include "transfer/ascii/asciilayout.h"

namespace dorvane {

LayoutTable::LayoutTable(Database &db, const QString &name, const TGlobalAsciiPty &layout)
    : m_db(db), m_name(name), m_fillName(name)
{
    // connection() is dereferenced just below, so a database without one is connected first.
    if (!db.connection())
        db.connect();
    Connection &c = *db.connection();
    FieldDefs defs;
    for (const FieldDef &def : layout.FieldDefsFromLayout())
        defs.append(c.storableFieldDef(name, def));
    // The transaction starts before the existence check and the create, so that making the table
    // falls inside it and a rollback removes the table.
    if (c.createsTablesInTransactions())
        m_transaction.emplace(db);
    // This decides whether commit() must swap the fill table into the old one's place.
    m_replaces = c.tableExists(name);
    if (m_replaces)
        m_fillName = c.createReplacement(name, defs, {});
    else
        c.createTable(name, defs, {});
}

LayoutTable::~LayoutTable()
{
    // Inside a transaction its rollback takes the table away.
    if (m_committed || m_transaction)
        return;
    try {
        m_db.connection()->deleteTable(m_fillName);
    } catch (const Error &) {
    }
}

void LayoutTable::commit()
{
    // The swap runs before the transaction commits, so on transactional databases the replacement
    // and the fill commit together.
    if (m_replaces)
        m_db.connection()->replaceTable(m_fillName, m_name);
    if (m_transaction)
        m_transaction->commit();
    m_committed = true;
}

void LayoutTable::importInto(TGlobalAsciiPty &layout, Table &table, qint64 recordLimit,
                             const QString &fileName)
{
    // Refused before a table is made.
    layout.checkForImport(fileName);
    const QString name = table.tableName();
    // Closed so the Table is not open on the old table while its replacement is made.
    table.close();
    LayoutTable made(*table.database(), name, layout);
    // The table is closed again before it is taken back or replaced.
    struct Restore
    {
        TGlobalAsciiPty &layout;
        Table &table;
        QString name;
        // Declared after made, so it is destroyed first: the table is closed before made's
        // destructor deletes it or rolls it back.
        ~Restore()
        {
            table.close();
            table.setTableName(name);
            layout.setAllOrNothing(false);
        }
    } restore{layout, table, name};
    table.setTableName(made.fillName());
    layout.setAllOrNothing(true);
    table.open();
    // A table just made has no records to replace.
    layout.ImportAscii(&table, recordLimit, fileName, true);
    table.close();
    // Committed only after the final close, so the swap never happens under an open table.
    made.commit();
}

} // namespace dorvane
