#pragma once

#include "engine/owntransaction.h"

#include <QString>
#include <optional>

namespace dorvane {

class Database;
class Table;
class TGlobalAsciiPty;

// A table made from a layout's columns (each as near as the database holds
// it) for an import or an export to fill, in place of the table of that
// name when there is one.  The old table stays until commit():
//
// - where the database makes tables in transactions, making the table,
//   filling it and replacing the old one are one transaction, which a
//   rollback, or a crash, takes back whole;
// - elsewhere a table that replaces another is made under a name of its own
//   and takes the old one's place at commit, and the table made is deleted
//   again when the object goes without a commit.
//
// The text files window and `dorvane-cli import --create` make their new
// tables so.
class LayoutTable
{
public:
    LayoutTable(Database &db, const QString &name, const TGlobalAsciiPty &layout);
    ~LayoutTable();
    LayoutTable(const LayoutTable &) = delete;
    LayoutTable &operator=(const LayoutTable &) = delete;

    // The name to fill the table under until commit.
    const QString &fillName() const { return m_fillName; }
    // Whether it replaces a table.
    bool replaces() const { return m_replaces; }
    void commit();

    // Reads a text file into a new table made from the layout, replacing a
    // table of that name: all or nothing, the lines not imported of a
    // failed import from its first record on.  table names the database
    // and the table; it is left closed.
    static void importInto(TGlobalAsciiPty &layout, Table &table, qint64 recordLimit,
                           const QString &fileName);

private:
    Database &m_db;
    QString m_name;
    QString m_fillName;
    bool m_replaces = false;
    bool m_committed = false;
    std::optional<OwnTransaction> m_transaction;
};

} // namespace dorvane
