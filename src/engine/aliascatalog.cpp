/*
 * Keeps the catalog of named database aliases, each a driver name plus ordered NAME=value
 * parameter lines, and moves it to and from a small sectioned text file. fromText parses strictly:
 * each [NAME] header must be followed by DRIVER= before any other parameter, and repeated names
 * are refused. toText writes the same layout back, passing every parameter through
 * paramWithoutSecrets so password and secret values are never written. Lookup, replacement and
 * removal match names ignoring case, and loadOrCreate seeds a missing file with the two demo
 * aliases.
 */
#include "engine/aliascatalog.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace dorvane {

namespace {

const QString kDriverKey = QStringLiteral("DRIVER");

// A key counts as secret when, trimmed and upper-cased, it contains PASSWORD or SECRET or is
// exactly PWD; so "User Password" and "client_secret" match, but "PWDX" does not.
bool isSecretName(QStringView name)
{
    const QString upper = name.trimmed().toString().toUpper();
    return upper.contains(u"PASSWORD") || upper == u"PWD" || upper.contains(u"SECRET");
}

DatabaseError syntaxError(const QString &origin, int line, const QString &what)
{
    // Messages read "origin, line N: what", with "Alias catalog" used when the text came from no
    // file.
    const QString where = origin.isEmpty() ? QStringLiteral("Alias catalog") : origin;
    return DatabaseError(QStringLiteral("%1, line %2: %3").arg(where).arg(line).arg(what));
}

} // namespace

// Returns the line to write for one parameter: unchanged, empty when its own key is secret, or
// rebuilt without the secret parts of a connection-string value; "CONNECT=DSN=x;PWD=y;UID=z"
// becomes "CONNECT=DSN=x;UID=z".
QString paramWithoutSecrets(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return line;
    if (isSecretName(QStringView(line).left(eq)))
        return QString();
    const QString value = line.mid(eq + 1);
    // A value with neither ';' nor '=' is a simple setting and is returned untouched.
    if (!value.contains(u';') && !value.contains(u'='))
        return line;
    // A connection string: KEY=value parts between semicolons, a value in
    // braces may hold semicolons of its own.
    QStringList kept;
    bool dropped = false;
    qsizetype start = 0;
    int depth = 0;
    // i runs one past the end so the last part, which has no closing ';', goes through the same
    // split as the others.
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size()) {
            if (value[i] == u'{')
                ++depth;
            else if (value[i] == u'}' && depth > 0)
                --depth;
            // Only a ';' outside braces ends a part: in "A={x;y};PWD=z" the first part is
            // "A={x;y}".
            if (value[i] != u';' || depth > 0)
                continue;
        }
        const QString part = value.mid(start, i - start);
        start = i + 1;
        const qsizetype partEq = part.indexOf(u'=');
        // A part with no '=' or with '=' first has no key to test and is kept.
        if (partEq > 0 && isSecretName(QStringView(part).left(partEq)))
            dropped = true;
        else
            kept.append(part);
    }
    // When nothing was dropped the original line comes back, so its spacing and order survive
    // exactly.
    return dropped ? line.left(eq + 1) + kept.join(u';') : line;
}

// The first line whose trimmed key matches, ignoring case, gives the trimmed text after its first
// '='.
QString Alias::param(const QString &wanted) const
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 &&
            QStringView(line).left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QString AliasCatalog::defaultFileName()
{
    // A non-empty DORVANE_ALIASES environment variable overrides the per-user config location.
    const QString env = qEnvironmentVariable("DORVANE_ALIASES");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Harnwick/aliases.conf");
}

QString AliasCatalog::demoDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Harnwick/demo");
}

QString AliasCatalog::demoSqliteFile(const QString &directory)
{
    return directory + QStringLiteral("/dorvane_demo.sqlite");
}

AliasCatalog AliasCatalog::demo(const QString &directory)
{
    AliasCatalog catalog;
    // Both demo aliases live in the given directory: a STANDARD one whose PATH is the directory
    // and a SQLITE one naming the demo database file inside it.
    catalog.set({QStringLiteral("DORVANE_DEMO"),
                 QStringLiteral("STANDARD"),
                 {QStringLiteral("PATH=") + directory}});
    catalog.set({QStringLiteral("DORVANE_SQLITE"),
                 QStringLiteral("SQLITE"),
                 {QStringLiteral("DATABASE NAME=") + demoSqliteFile(directory)}});
    return catalog;
}

AliasCatalog AliasCatalog::fromText(const QString &text, const QString &origin)
{
    AliasCatalog catalog;
    Alias *current = nullptr;
    bool expectDriver = false;
    int lineNo = 0;
    int sectionLine = 0;
    // Lines are split on '\n' only; trimming each one also removes a trailing '\r'. Line numbers
    // count every line from 1, blank and comment lines included.
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // A new header while the previous section still lacks its DRIVER line is reported at
            // that section's header line.
            if (expectDriver)
                throw syntaxError(origin, sectionLine,
                                  QStringLiteral("alias %1 has no DRIVER line").arg(current->name));
            if (!line.endsWith(u']'))
                throw syntaxError(origin, lineNo, QStringLiteral("missing ']'"));
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.isEmpty())
                throw syntaxError(origin, lineNo, QStringLiteral("empty alias name"));
            if (catalog.contains(name))
                throw syntaxError(origin, lineNo,
                                  QStringLiteral("alias %1 appears twice").arg(name));
            catalog.m_aliases.append(Alias{name, QString(), {}});
            // The pointer into m_aliases is renewed right after each append, since an append may
            // move the elements.
            current = &catalog.m_aliases.last();
            expectDriver = true;
            sectionLine = lineNo;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // eq of 0 also refuses a line that starts with '=', which has no name.
        if (eq <= 0)
            throw syntaxError(origin, lineNo, QStringLiteral("expected NAME=value"));
        // The NAME=value test comes first, so a stray word before any section is reported as
        // "expected NAME=value".
        if (!current)
            throw syntaxError(origin, lineNo, QStringLiteral("parameter outside an alias section"));
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // The first parameter of a section must be DRIVER with a non-empty value; it goes into
        // driverName, not into params.
        if (expectDriver) {
            if (name.compare(kDriverKey, Qt::CaseInsensitive) != 0 || value.isEmpty())
                throw syntaxError(
                    origin, lineNo,
                    QStringLiteral("alias %1 must start with DRIVER=").arg(current->name));
            current->driverName = value;
            expectDriver = false;
            continue;
        }
        // Stored as trimmed name, '=', trimmed value: "PATH = /data" becomes "PATH=/data".
        current->params.append(name + u'=' + value);
    }
    // The last section has no following header to trigger the check, so it is checked here.
    if (expectDriver)
        throw syntaxError(origin, sectionLine,
                          QStringLiteral("alias %1 has no DRIVER line").arg(current->name));
    return catalog;
}

AliasCatalog AliasCatalog::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DatabaseError(QStringLiteral("Cannot read the alias catalog %1: %2")
                                .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return fromText(QString::fromUtf8(file.readAll()), QDir::toNativeSeparators(fileName));
}

AliasCatalog AliasCatalog::loadOrCreate(const QString &fileName)
{
    if (!QFileInfo::exists(fileName)) {
        // A missing file gets the demo catalog, saved at once so later starts read it back; if the
        // save throws, nothing is returned.
        const AliasCatalog catalog = demo();
        catalog.save(fileName);
        return catalog;
    }
    return load(fileName);
}

QString AliasCatalog::toText() const
{
    QString text = QStringLiteral("# Dorvane alias catalog: [ALIAS], DRIVER=name, then NAME=value "
                                  "parameters in order.\n");
    for (const Alias &alias : m_aliases) {
        text += u'\n';
        text += u'[' + alias.name + QStringLiteral("]\n");
        text += kDriverKey + u'=' + alias.driverName + u'\n';
        for (const QString &param : alias.params) {
            // Secret parameters are left out, so a catalog saved and loaded again has lost its
            // passwords.
            const QString kept = paramWithoutSecrets(param);
            if (!kept.isEmpty())
                text += kept + u'\n';
        }
    }
    return text;
}

void AliasCatalog::save(const QString &fileName) const
{
    // The folder is created first; QSaveFile writes to a temporary file and replaces the target
    // only on commit, so a failed write leaves the old catalog in place.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(toText().toUtf8()) < 0 ||
        !file.commit())
        throw DatabaseError(QStringLiteral("Cannot write the alias catalog %1: %2")
                                .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

QStringList AliasCatalog::names() const
{
    QStringList names;
    for (const Alias &alias : m_aliases)
        names.append(alias.name);
    return names;
}

const Alias *AliasCatalog::find(const QString &name) const
{
    for (const Alias &alias : m_aliases) {
        if (alias.name.compare(name, Qt::CaseInsensitive) == 0)
            return &alias;
    }
    return nullptr;
}

void AliasCatalog::set(const Alias &alias)
{
    for (Alias &existing : m_aliases) {
        if (existing.name.compare(alias.name, Qt::CaseInsensitive) == 0) {
            // An existing alias keeps its place in the list while name, driver and parameters are
            // all replaced.
            existing = alias;
            return;
        }
    }
    m_aliases.append(alias);
}

bool AliasCatalog::remove(const QString &name)
{
    for (qsizetype i = 0; i < m_aliases.size(); ++i) {
        if (m_aliases[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_aliases.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace dorvane
