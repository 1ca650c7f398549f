#pragma once

#include "dbaccess/databasekind.h"
#include "engine/database.h"
#include "engine/session.h"

#include <memory>
#include <vector>

namespace dorvane::cli {

// The engine as the commands see it: the alias catalog with every driver,
// and databases opened by alias name or by the path of a directory or a
// database file.
class CliSession
{
public:
    // Reads the alias catalog, creating it with the demo aliases on the
    // first run, as the desktop program does.
    CliSession();
    ~CliSession();

    Session &session() { return m_session; }

    // A connected database: the alias of that name, or else the directory
    // or database file at that path.  Throws dorvane::Error when it is
    // neither, and DatabaseError with the driver's message when it cannot
    // connect.  Asking twice for the same alias or path gives the same
    // database, and databases opened by path stay open together (a copy
    // reads one and writes another).  codePage (the --code-page option of
    // the reading commands) is the code page of table files that record
    // none, given as the alias parameter CODE PAGE is: "866", "1252",
    // "UTF-8"; it opens the database once more with that parameter.
    Database &open(const QString &aliasOrPath, const QString &codePage = QString());

    // Damage the database's driver found in the tables it read (a file cut
    // short, an index out of step): one line each on standard error, as
    // "dorvane-cli COMMAND: warning: ...".  The command still succeeds.
    static void printWarnings(Database &db, const QString &command);

private:
    Session m_session;
    std::vector<std::unique_ptr<Database>> m_byPath;
    Database &openWithCodePage(const QString &aliasOrPath, const QString &codePage);
};

} // namespace dorvane::cli
