#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {

// A named database: a driver and its NAME=value parameters in their written
// order (the first parameter tells the alias's shape: PATH, SERVER NAME,
// DATABASE NAME).
// A NAME=value parameter as it may be kept on disk or shown: empty for a
// secret (PASSWORD, PWD, a name that says SECRET), and a connection string
// in the value ("DRIVER={...};UID=clerk;PWD=...") without its password
// parts.  Secrets are asked for when a database is opened, never stored.
QString paramWithoutSecrets(const QString &nameValueLine);

struct Alias
{
    QString name;
    QString driverName;
    QStringList params;

    // The value of a parameter, compared without regard to case; empty when
    // absent.
    QString param(const QString &name) const;
    bool operator==(const Alias &) const = default;
};

// The alias catalog: a text file of named sections,
//
//     # comment
//     [DORVANE_DEMO]
//     DRIVER=STANDARD
//     PATH=/home/user/.local/share/Harnwick/demo
//
// The first line of a section must be DRIVER=; the lines after it are the
// parameters in order.  Names compare without regard to case.  The program
// never writes a PASSWORD parameter: passwords are asked for at connect time.
class AliasCatalog
{
public:
    // $DORVANE_ALIASES, else aliases.conf in the Harnwick configuration
    // folder (which honours XDG_CONFIG_HOME).
    static QString defaultFileName();
    // Where the demo databases live (dorvane-cli demo writes them there).
    static QString demoDirectory();
    static QString demoSqliteFile(const QString &directory = demoDirectory());
    // DORVANE_DEMO (STANDARD, PATH=the demo directory) and DORVANE_SQLITE
    // (SQLITE, DATABASE NAME=the demo SQLite file in it).
    static AliasCatalog demo(const QString &directory = demoDirectory());

    // Throws DatabaseError naming origin and line for malformed text.
    static AliasCatalog fromText(const QString &text, const QString &origin = QString());
    static AliasCatalog load(const QString &fileName);
    // Loads the file, first writing the demo catalog when it does not exist.
    static AliasCatalog loadOrCreate(const QString &fileName = defaultFileName());

    QString toText() const;
    // Writes atomically; throws DatabaseError when the file cannot be written.
    void save(const QString &fileName) const;

    QStringList names() const;
    const QList<Alias> &aliases() const { return m_aliases; }
    const Alias *find(const QString &name) const;
    bool contains(const QString &name) const { return find(name) != nullptr; }
    // Adds, or replaces the alias of the same name.
    void set(const Alias &alias);
    bool remove(const QString &name);

private:
    QList<Alias> m_aliases;
};

} // namespace dorvane
