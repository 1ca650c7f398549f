#pragma once

#include "common/displayformat.h"
#include "engine/aliascatalog.h"
#include "engine/driverregistry.h"

#include <QString>
#include <memory>
#include <vector>

namespace dorvane {

class Database;

// The program's connection to its databases: the alias catalog, the drivers,
// the databases that exist (by name), the network control directory and the
// format settings data sets read text with.  The application makes one and
// hands it to whoever needs it.
class Session
{
public:
    // A session with the given aliases and the memory driver.
    explicit Session(AliasCatalog aliases = AliasCatalog());
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    AliasCatalog &aliases() { return m_aliases; }
    const AliasCatalog &aliases() const { return m_aliases; }
    DriverRegistry &drivers() { return m_drivers; }
    const DriverRegistry &drivers() const { return m_drivers; }

    // The directory where directory drivers keep their lock files.
    const QString &netFileDir() const { return m_netFileDir; }
    void setNetFileDir(const QString &dir) { m_netFileDir = dir; }

    const FormatSettings &formatSettings() const { return m_formatSettings; }
    void setFormatSettings(const FormatSettings &settings) { m_formatSettings = settings; }

    // Every database of this session (made with this session), and one by
    // its database name (or, failing that, alias name).
    const std::vector<Database *> &databases() const { return m_databases; }
    Database *findDatabase(const QString &name) const;
    // The database of that name, connected; when none exists, a database on
    // the alias of that name is made, owned by the session.  Throws
    // DatabaseError when it cannot connect (or the login is cancelled).
    Database *openDatabase(const QString &name);
    // Table names of a named database (opened as openDatabase does).
    QStringList tableNames(const QString &databaseName, const QString &pattern = QString(),
                           bool extensions = true, bool systemTables = false);

private:
    friend class Database;
    void addDatabase(Database *database);
    void removeDatabase(Database *database);

    AliasCatalog m_aliases;
    DriverRegistry m_drivers;
    QString m_netFileDir;
    FormatSettings m_formatSettings = FormatSettings::standard();
    std::vector<Database *> m_databases;
    std::vector<std::unique_ptr<Database>> m_owned;
};

} // namespace dorvane
