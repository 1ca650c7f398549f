#pragma once

#include "common/privatefiles.h"
#include "engine/fielddef.h"
#include "engine/indexdef.h"

#include <QString>
#include <optional>

namespace dorvane {

class Database;

// The folder whose files hold a database's tables: the folder of a
// database of table files, the folder of a SQLite file; empty for a
// server.
QString databaseFolder(const Database &database);

// While one lives, the files made in a database's folder are private
// (PrivateFileScope with privateFileMode of the folder); nothing for a
// database on a server.  For the steps that make a table's files anew (a
// copy, a conversion, a rename that copies).
class PrivateTableScope
{
public:
    explicit PrivateTableScope(const Database &database);

private:
    std::optional<PrivateFileScope> m_scope;
};

// Makes a table only its owner may read and write (common/privatefiles.h):
// in a folder of table files the table's files are made 0600, or 0660 in a
// folder its group shares; a table in a database file has the file's
// mode, one on a server the server's rights.
void createPrivateTable(Database &database, const QString &tableName, const FieldDefs &fields,
                        const IndexDefs &indexes);

} // namespace dorvane
