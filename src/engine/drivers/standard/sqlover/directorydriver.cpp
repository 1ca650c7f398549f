/*
 * Serves a folder of table files as a database. connect turns the alias parameters into a
 * DirectoryContext, and the connection maps table names to files and to the TableFormat that
 * reads, creates, packs and indexes them. SQL goes through one SqlOverDatabase, made on first use;
 * it finds tables through resolveForSql and reports writes and statement ends through hooks.
 * Changes are bracketed by a FolderJournal held in m_journal: touchForWrite records a table's
 * files before they change, and endJournal commits or rolls back after flushing what the tables
 * buffer. m_sqlJournal marks a journal that SQL opened itself, so that only such a journal ends
 * with SQL's transaction.
 */
#include "engine/drivers/standard/sqlover/directorydriver.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/filehandle.h"
#include "engine/drivers/standard/sqlover/folderjournal.h"
#include "engine/drivers/standard/sqlover/overtable.h"
#include "engine/drivers/standard/sqlover/sqloverdatabase.h"
#include "engine/drivers/standard/sqlover/sqloverquery.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/drivers/standard/tablefilelock.h"
#include "engine/recordsource.h"
#include "engine/sqlparams.h"
#include "sqltext/sqlselectshape.h"
#include "sqltext/sqltokens.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dorvane {

std::unique_ptr<Connection> DirectoryDriver::connect(const ConnectParams &params)
{
    const QString path = params.param(QStringLiteral("PATH"));
    if (path.isEmpty())
        throw DatabaseError(
            QStringLiteral("Database %1 has no PATH parameter.").arg(params.aliasName));
    const QFileInfo dir(path);
    if (!dir.isDir())
        throw DatabaseError(QStringLiteral("Directory %1 does not exist.").arg(path));

    DirectoryContext context;
    context.directory = dir.absoluteFilePath();
    // Lock files go to the net file directory when the alias names one; otherwise they sit beside
    // the tables.
    context.lockDirectory = params.netFileDir.isEmpty()
                                ? context.directory
                                : QFileInfo(params.netFileDir).absoluteFilePath();
    context.readOnly =
        params.param(QStringLiteral("OPEN MODE")).compare(u"READ ONLY", Qt::CaseInsensitive) == 0;
    context.exclusive =
        params.param(QStringLiteral("SHARE MODE")).compare(u"EXCLUSIVE", Qt::CaseInsensitive) == 0;
    bool timeoutOk = false;
    // LOCK TIMEOUT is in seconds and capped at an hour: "2.5" gives 2500 ms and "7200" gives
    // 3600000 ms. A value that does not parse, or is negative, leaves the context's default in
    // place.
    const double timeout = params.param(QStringLiteral("LOCK TIMEOUT")).toDouble(&timeoutOk);
    if (timeoutOk && timeout >= 0)
        context.lockTimeoutMs = int(std::min(timeout, 3600.0) * 1000);
    const QString codePage = params.param(QStringLiteral("CODE PAGE")).trimmed();
    if (!codePage.isEmpty()) {
        // numberOfName gives 0 for a name it does not know, which is the only case refused here;
        // an empty CODE PAGE leaves the context's default.
        context.codePage = CodePage::numberOfName(codePage);
        if (context.codePage == 0)
            throw DatabaseError(QStringLiteral("Database %1: CODE PAGE %2 names no code page this "
                                               "program knows (say 866, 1250, 1252, UTF-8).")
                                    .arg(params.aliasName, codePage));
    }
    // DEFAULT DRIVER is kept for formatForNewTable: it picks the format of a new table whose name
    // has no extension.
    return std::make_unique<DirectoryConnection>(context, standardTableFormats(m_flavour),
                                                 params.param(QStringLiteral("DEFAULT DRIVER")));
}

DirectoryConnection::DirectoryConnection(DirectoryContext context,
                                         std::vector<std::unique_ptr<TableFormat>> formats,
                                         QString defaultDriver)
    : m_context(std::move(context)), m_formats(std::move(formats)),
      m_defaultDriver(std::move(defaultDriver))
{
    // A transaction that a crash interrupted is undone before anything is
    // read, and the lock files a killed process left (of tables the undone
    // transaction made, too) go.
    FolderJournal::recover(m_context.directory);
    // Only a connection that may write clears stale lock files; a read-only one leaves the lock
    // directory as it found it.
    if (!m_context.readOnly)
        TableFileLock::removeIdleLockFiles(m_context.lockDirectory);
}

DirectoryConnection::~DirectoryConnection()
{
    // A transaction still open is rolled back, after the tables have
    // written what they buffer.
    if (m_journal) {
        try {
            endJournal(false);
        } catch (const DatabaseError &) {
            // The journal stays; whoever opens the folder next rolls it back.
        }
    }
    // Query results still open keep the SQL engine; it finds no new tables
    // once the folder's connection is gone.
    if (m_sql)
        m_sql->detach();
}

// The extension is matched case-insensitively against each format in list order, and the first
// match wins; nullptr when no format has it.
TableFormat *DirectoryConnection::formatForExtension(const QString &extension) const
{
    for (const auto &format : m_formats) {
        if (format->extension().compare(extension, Qt::CaseInsensitive) == 0)
            return format.get();
    }
    return nullptr;
}

TableFormat *DirectoryConnection::formatForNewTable(const QString &tableName) const
{
    // A name with a suffix is decided by that suffix alone, so "orders.xyz" gives nullptr when no
    // format has "xyz", with no fallback to the default.
    const QString suffix = QFileInfo(tableName.trimmed()).suffix();
    if (!suffix.isEmpty())
        return formatForExtension(suffix);
    for (const auto &f : m_formats) {
        if (f->name().compare(m_defaultDriver, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    // Without a suffix, the format whose name equals DEFAULT DRIVER is used, else the first format
    // in the list.
    return m_formats.empty() ? nullptr : m_formats.front().get();
}

FieldDef DirectoryConnection::storableFieldDef(const QString &tableName, const FieldDef &def) const
{
    const TableFormat *format = formatForNewTable(tableName);
    // With no format for the name, the definition comes back unchanged.
    return format ? format->storableFieldDef(def) : def;
}

int DirectoryConnection::maxFieldNameLength(const QString &tableName) const
{
    const TableFormat *format = formatForNewTable(tableName);
    // 0 when the name selects no format.
    return format ? format->maxFieldNameLength() : 0;
}

QString DirectoryConnection::existingEntry(const QString &fileName) const
{
    return existingEntries({fileName}).front();
}

QStringList DirectoryConnection::existingEntries(const QStringList &fileNames) const
{
    // The names as written first; the folder is listed once, and only for
    // names written in another case or not there.
    const QDir dir(m_context.directory);
    QStringList entries;
    bool missing = false;
    for (const QString &fileName : fileNames) {
        // Each name is first tried exactly as written. On a case-sensitive file system "Orders.db"
        // fails here when the file is "ORDERS.DB", and an empty entry marks it as still missing.
        const bool there = QFileInfo(dir.filePath(fileName)).isFile();
        entries.append(there ? fileName : QString());
        missing = missing || !there;
    }
    if (!missing)
        return entries;
    // The folder is listed once for all missing names. Each still-empty entry takes the first
    // entry that matches it case-insensitively, and names found directly are never replaced, so
    // "Orders.db" becomes "ORDERS.DB" and a name with no such file stays empty.
    for (const QString &entry : dir.entryList(QDir::Files)) {
        for (qsizetype i = 0; i < fileNames.size(); ++i) {
            if (entries[i].isEmpty() && entry.compare(fileNames[i], Qt::CaseInsensitive) == 0)
                entries[i] = entry;
        }
    }
    return entries;
}

QStringList DirectoryConnection::formatFileNames(const QString &tableName) const
{
    QStringList names;
    // One candidate per format, in format order: "orders" with formats db and dbf gives orders.db
    // and orders.dbf.
    for (const auto &format : m_formats)
        names.append(tableName + u'.' + format->extension());
    return names;
}

namespace {

// Table names come from users, aliases and SQL: they name files of this
// folder and nothing else.
QString checkedTableName(const QString &tableName)
{
    const QString name = tableName.trimmed();
    // The name is checked after trimming. Separators, NUL and the two directory entries are
    // refused, so no name can reach outside the folder.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)) ||
        name == u"." || name == u"..")
        throw DatabaseError(QStringLiteral("\"%1\" is not a valid table name.").arg(tableName));
    return name;
}

} // namespace

std::optional<DirectoryConnection::ResolvedTable>
DirectoryConnection::resolve(const QString &tableName) const
{
    const QString name = checkedTableName(tableName);
    const QDir dir(m_context.directory);
    const QString suffix = QFileInfo(name).suffix();
    // Only a suffix that is a known extension names the file directly. A name like "sales.q1",
    // with an unknown suffix, falls through and has each format's extension appended.
    if (TableFormat *format = suffix.isEmpty() ? nullptr : formatForExtension(suffix)) {
        const QString entry = existingEntry(name);
        if (entry.isEmpty())
            return std::nullopt;
        return ResolvedTable{dir.filePath(entry), format};
    }
    const QStringList entries = existingEntries(formatFileNames(name));
    // When several formats have a file, the first format in m_formats wins; for example, orders.db
    // is chosen over orders.dbf if the db format comes first.
    for (size_t i = 0; i < m_formats.size(); ++i) {
        if (!entries[qsizetype(i)].isEmpty())
            return ResolvedTable{dir.filePath(entries[qsizetype(i)]), m_formats[i].get()};
    }
    return std::nullopt;
}

DirectoryConnection::ResolvedTable DirectoryConnection::require(const QString &tableName) const
{
    if (const auto table = resolve(tableName))
        return *table;
    throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(tableName));
}

QStringList DirectoryConnection::tableNames(const TableListOptions &options)
{
    // The folder holds no system tables of its own; systemTables changes
    // nothing here.
    const QDir dir(m_context.directory);
    QStringList names;
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QFileInfo info(entry);
        // Dot files (which include replacement tables made by createReplacement) and files of no
        // known format are not tables.
        if (info.fileName().startsWith(u'.') || !formatForExtension(info.suffix()))
            continue;
        const QString listed = options.extensions ? entry : info.completeBaseName();
        // The pattern may match either the file name or the listed name, so "*.dbf" finds tables
        // even when extensions are not listed.
        if (!tableNameMatches(entry, options.pattern) && !tableNameMatches(listed, options.pattern))
            continue;
        bool seen = false;
        // The match is case-insensitive, so without extensions orders.db and orders.dbf appear
        // once, as "orders".
        for (const QString &n : names)
            seen = seen || n.compare(listed, Qt::CaseInsensitive) == 0;
        if (!seen)
            names.append(listed);
    }
    return names;
}

bool DirectoryConnection::tableExists(const QString &tableName)
{
    return resolve(tableName).has_value();
}

FieldDefs DirectoryConnection::tableFieldDefs(const QString &tableName)
{
    const ResolvedTable t = require(tableName);
    return t.format->fieldDefs(t.path, m_context);
}

IndexDefs DirectoryConnection::tableIndexDefs(const QString &tableName)
{
    const ResolvedTable t = require(tableName);
    return t.format->indexDefs(t.path, m_context);
}

DirectoryConnection::ResolvedTable DirectoryConnection::masterOf(const ResolvedTable &table,
                                                                 const ReferentialRule &rule) const
{
    const QString tableFile = QFileInfo(table.path).fileName();
    std::optional<ResolvedTable> master;
    try {
        // A master named without an extension is first looked for with the dependant's own
        // extension, so orders.dbf naming "customer" tries customer.dbf before any other format.
        if (QFileInfo(rule.otherTable).suffix().isEmpty())
            master = resolve(rule.otherTable + u'.' + table.format->extension());
        if (!master)
            master = resolve(rule.otherTable);
    } catch (const DatabaseError &) {
        // A name that is no file of this folder is no table of it either.
    }
    if (!master)
        throw DatabaseError(QStringLiteral("Table %1 names the master table %2 in its "
                                           "referential-integrity rule %3, and %2 does not exist")
                                .arg(tableFile, rule.otherTable, rule.name));
    return *master;
}

std::optional<ReferentialRules> DirectoryConnection::referentialRules(const QString &tableName)
{
    const ResolvedTable table = require(tableName);
    const QString tableFile = QFileInfo(table.path).fileName();
    const auto checked = [](const ReferentialRule &rule, const QString &file) {
        // An empty field list means the format could not match the rule's fields to the table's
        // fields.
        if (rule.fields.isEmpty())
            throw DatabaseError(
                QStringLiteral("The referential-integrity rule %1 of table %2 names fields "
                               "the table does not have")
                    .arg(rule.name, file));
    };
    // The master's fields are its key, in key order.
    const auto completed = [&](ReferentialRule rule, const ResolvedTable &dependant,
                               const ResolvedTable &master) {
        const QString dependantFile = QFileInfo(dependant.path).fileName();
        checked(rule, dependantFile);
        // The master's fields are taken from its primary index. The rule's field count must then
        // equal that list's length, otherwise the rule is refused.
        for (const IndexDef &index : master.format->indexDefs(master.path, m_context))
            if (index.primary)
                rule.otherFields = index.fieldList();
        if (rule.otherFields.size() != rule.fields.size())
            throw DatabaseError(
                QStringLiteral("The referential-integrity rule %1 of table %2 "
                               "does not match the key of table %3")
                    .arg(rule.name, dependantFile, QFileInfo(master.path).fileName()));
        // The master is recorded by its actual file name, with extension and letter case as they
        // are on disk.
        rule.otherTable = QFileInfo(master.path).fileName();
        return rule;
    };

    ReferentialRules rules;
    // Rules this table declares must be valid: a missing master throws here, unlike in the scan of
    // other tables below.
    for (const ReferentialRule &rule : table.format->declaredRules(table.path, m_context))
        rules.append(completed(rule, table, masterOf(table, rule)));
    const QDir dir(m_context.directory);
    // Every table file of the folder, this one included, is read for rules whose master is this
    // table; those rules are mirrored to read from the master's side.
    for (const QString &entry : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QFileInfo info(entry);
        TableFormat *format = formatForExtension(info.suffix());
        if (!format || info.fileName().startsWith(u'.'))
            continue;
        const ResolvedTable other{dir.filePath(entry), format};
        for (const ReferentialRule &rule : format->declaredRules(other.path, m_context)) {
            // Only the rules naming this table matter here; another
            // table's damaged rule is that table's concern.
            std::optional<ResolvedTable> master;
            try {
                master = masterOf(other, rule);
            } catch (const DatabaseError &) {
                continue;
            }
            // Both paths are built from the same folder path and the on-disk entry name, so an
            // exact comparison is enough.
            if (master->path != table.path)
                continue;
            rules.append(mirroredRule(completed(rule, other, *master), entry));
        }
    }
    sortReferentialRules(rules);
    return rules;
}

std::unique_ptr<TableSource> DirectoryConnection::openTable(const TableOpenOptions &options)
{
    const ResolvedTable t = require(options.tableName);
    std::unique_ptr<TableSource> source = t.format->open(t.path, options, m_context);
    // Each warning is kept once until takeWarnings hands it out.
    for (const QString &warning : source->warnings())
        if (!m_warnings.contains(warning))
            m_warnings.append(warning);
    return source;
}

SqlStyle DirectoryConnection::sqlStyle() const
{
    SqlStyle style;
    style.literals.databaseKind = dkStandard;
    // Quoted names ignore case, as table files are found case-insensitively.
    style.quotedNamesIgnoreCase = true;
    return style;
}

QStringList DirectoryConnection::takeWarnings()
{
    // Warnings from opening tables come first, then the context's late warnings, then the SQL
    // engine's; a duplicate is kept only once. std::exchange empties m_warnings for the next call.
    QStringList out = std::exchange(m_warnings, {});
    for (const QString &warning : m_context.lateWarnings->take())
        if (!out.contains(warning))
            out.append(warning);
    if (m_sql)
        for (const QString &warning : m_sql->takeWarnings())
            if (!out.contains(warning))
                out.append(warning);
    return out;
}

QString DirectoryConnection::newTableFileName(const QString &tableName, TableFormat *&format) const
{
    if (m_context.readOnly)
        throw DatabaseError(
            QStringLiteral("Cannot create table %1: the database is open read-only.")
                .arg(tableName));
    // resolve throws for an invalid name, so such names fail here before any format is chosen.
    if (resolve(tableName))
        throw DatabaseError(QStringLiteral("Table %1 already exists.").arg(tableName));
    const QString name = tableName.trimmed();
    const QString suffix = QFileInfo(name).suffix();
    format = formatForNewTable(name);
    if (!format)
        throw DatabaseError(
            QStringLiteral("Cannot create table %1: unknown table type \"%2\".").arg(name, suffix));
    // A name written with its extension is used as it stands.
    if (!suffix.isEmpty())
        return name;
    // The extension takes the letter case of the name: CUSTOMER.DBF,
    // customer.dbf.
    const bool upper = name == name.toUpper() && name != name.toLower();
    const QString fileName =
        name + u'.' + (upper ? format->extension().toUpper() : format->extension());
    // The chosen file name is checked once more, case-insensitively, against files already in the
    // folder.
    if (!existingEntry(fileName).isEmpty())
        throw DatabaseError(QStringLiteral("Table %1 already exists.").arg(fileName));
    return fileName;
}

void DirectoryConnection::runInTransaction(const std::function<void()> &work)
{
    // An open journal is joined, so the work becomes part of the caller's transaction and is
    // committed or rolled back with it.
    if (m_journal) {
        work();
        return;
    }
    startTransaction();
    try {
        work();
    } catch (...) {
        // Any exception rolls the journal back and is then rethrown. A failed rollback is
        // swallowed so that the work's own error is the one reported.
        try {
            endJournal(false);
        } catch (const DatabaseError &) {
            // The journal stays; whoever opens the folder next rolls it back.
        }
        throw;
    }
    // If the commit fails, endJournal rolls back on its own and rethrows.
    endJournal(true);
}

void DirectoryConnection::makeTable(const QString &fileName, TableFormat *format,
                                    const FieldDefs &fields, const IndexDefs &indexes,
                                    const QString &storedName)
{
    const QDir dir(m_context.directory);
    const QString path = dir.filePath(fileName);
    // A link under one of the table's names was left by someone else: the
    // table's files are never made through one, nor is it removed unasked.
    const QString base = QFileInfo(fileName).completeBaseName();
    // Hidden and system entries are listed too. Every entry sharing the base name counts, whatever
    // its suffix, since the format's companion files share that base name.
    for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        if (QFileInfo(entry).completeBaseName().compare(base, Qt::CaseInsensitive) == 0 &&
            QFileInfo(dir.filePath(entry)).isSymLink())
            throw DatabaseError(QStringLiteral("Cannot create table %1: %2 is a symbolic link, "
                                               "which no file of a table may be. Remove it first.")
                                    .arg(fileName, entry));
    }
    runInTransaction([&] {
        // Every file of the new table is made in the transaction, which
        // removes them again when it is rolled back.
        touchForWrite(path);
        format->create(path, fields, indexes, m_context, storedName);
    });
}

void DirectoryConnection::createTable(const QString &tableName, const FieldDefs &fields,
                                      const IndexDefs &indexes)
{
    TableFormat *format = nullptr;
    const QString fileName = newTableFileName(tableName, format);
    makeTable(fileName, format, fields, indexes, QString());
}

QString DirectoryConnection::createReplacement(const QString &tableName, const FieldDefs &fields,
                                               const IndexDefs &indexes)
{
    const ResolvedTable old = require(tableName);
    const QFileInfo info(old.path);
    // The replacement gets a dot name: ".~", twelve characters of a random UUID, then the old
    // suffix. tableNames does not list it, and it does not clash with the old table's files.
    const QString fileName = QStringLiteral(".~%1.%2").arg(
        QUuid::createUuid().toString(QUuid::Id128).left(12), info.suffix());
    // The old table's base name is handed to the format as the name stored in the new table.
    makeTable(fileName, old.format, fields, indexes, info.completeBaseName());
    return fileName;
}

void DirectoryConnection::removeTableFiles(const ResolvedTable &table)
{
    // The SQL engine gives up the file and forgets it (true) before the files are locked and
    // removed.
    releaseForSql(table.path, true);
    touchForWrite(table.path);
    TableFileLock lock(m_context.lockDirectory, table.path);
    // When the lock cannot be taken, nothing has been removed yet.
    if (!lock.tryLockOpen(true))
        throw DatabaseError(QStringLiteral("Cannot delete table %1: it is in use by another user.")
                                .arg(QFileInfo(table.path).fileName()));
    QStringList files = table.format->companionFiles(table.path);
    // The main file is removed first, then the companion files the format names.
    files.prepend(table.path);
    for (const QString &file : files)
        removeFileInFolder(file);
    // The lock file goes with the lock, when no one else holds it.
}

void DirectoryConnection::deleteTable(const QString &tableName)
{
    if (m_context.readOnly)
        throw DatabaseError(
            QStringLiteral("Cannot delete table %1: the database is open read-only.")
                .arg(tableName));
    const ResolvedTable t = require(tableName);
    runInTransaction([&] { removeTableFiles(t); });
}

void DirectoryConnection::replaceTable(const QString &replacement, const QString &tableName)
{
    if (m_context.readOnly)
        throw DatabaseError(
            QStringLiteral("Cannot replace table %1: the database is open read-only.")
                .arg(tableName));
    const ResolvedTable from = require(replacement);
    const ResolvedTable old = require(tableName);
    // Both tables must be of one format; the companion names and their suffixes come from the
    // replacement's format.
    if (from.format != old.format)
        throw DatabaseError(QStringLiteral("Cannot replace table %1 by a table of another format.")
                                .arg(QFileInfo(old.path).fileName()));
    const QFileInfo oldInfo(old.path);
    const QString fromBase = QFileInfo(from.path).completeBaseName();
    const QString toBase = oldInfo.completeBaseName();
    QStringList files = from.format->companionFiles(from.path);
    files.prepend(from.path);
    QStringList targets;
    for (const QString &file : files) {
        const QFileInfo info(file);
        // Each file of the replacement must be in the old table's folder and begin with the
        // replacement's base name. Its target keeps the rest of the name: ".~ab12.px", with base
        // ".~ab12", becomes "ORDERS.px" for old base "ORDERS".
        if (info.absolutePath() != oldInfo.absolutePath() ||
            !info.fileName().startsWith(fromBase, Qt::CaseInsensitive))
            throw DatabaseError(QStringLiteral("Cannot replace table %1: file %2 does not go with "
                                               "its replacement.")
                                    .arg(oldInfo.fileName(), info.fileName()));
        targets.append(oldInfo.absolutePath() + u'/' + toBase +
                       info.fileName().mid(fromBase.size()));
    }
    runInTransaction([&] {
        releaseForSql(from.path, true);
        // The old table's files are removed inside the same transaction, so a rollback brings them
        // back.
        removeTableFiles(old);
        // The names the new files take are kept first, so that a rollback
        // removes those the old table did not have.
        m_journal->touchTable(old.path, targets);
        // All renames go through one descriptor of the folder with renameat, so each file stays
        // within this directory.
        const int folder = ::open(QFile::encodeName(m_context.directory).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            throw DatabaseError(
                QStringLiteral("Cannot open folder %1: %2.")
                    .arg(m_context.directory, QString::fromLocal8Bit(strerror(errno))));
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QByteArray name = QFile::encodeName(QFileInfo(files[i]).fileName());
            const QByteArray target = QFile::encodeName(QFileInfo(targets[i]).fileName());
            // A failed rename throws after closing the descriptor. runInTransaction then rolls the
            // journal back, including the renames already done and the removed old files.
            if (::renameat(folder, name.constData(), folder, target.constData()) != 0) {
                const int error = errno;
                ::close(folder);
                throw DatabaseError(QStringLiteral("Cannot rename %1 to %2: %3.")
                                        .arg(QFileInfo(files[i]).fileName(),
                                             QFileInfo(targets[i]).fileName(),
                                             QString::fromLocal8Bit(strerror(error))));
            }
        }
        ::close(folder);
    });
}

void DirectoryConnection::packTable(const QString &tableName)
{
    const ResolvedTable t = require(tableName);
    // Here the SQL engine only lets go of the file (false) and keeps knowing it.
    releaseForSql(t.path, false);
    // The files are recorded only when a transaction is already open; otherwise touchForWrite does
    // nothing and packing is not journaled.
    touchForWrite(t.path);
    t.format->pack(t.path, m_context);
}

void DirectoryConnection::regenerateIndexes(const QString &tableName)
{
    const ResolvedTable t = require(tableName);
    // As in packTable: the file is released but not forgotten, and journaled only within an open
    // transaction.
    releaseForSql(t.path, false);
    touchForWrite(t.path);
    t.format->regenerateIndexes(t.path, m_context);
}

QStringList DirectoryConnection::tableFiles(const QString &tableName)
{
    const ResolvedTable t = require(tableName);
    QStringList files = t.format->companionFiles(t.path);
    // The main file comes first, then the format's companion files.
    files.prepend(t.path);
    return files;
}

sqlover::SqlOverDatabase &DirectoryConnection::sql()
{
    if (!m_sql) {
        // The engine is made on first use and shared with open query results. Its table lookup
        // goes through resolveForSql, so ambiguous names are not tables to SQL.
        m_sql = std::make_shared<sqlover::SqlOverDatabase>(
            m_context,
            [this](const QString &name) -> std::optional<sqlover::SqlOverDatabase::TableFile> {
                const auto t = resolveForSql(name);
                if (!t)
                    return std::nullopt;
                return sqlover::SqlOverDatabase::TableFile{t->path, t->format};
            });
        // Files that SQL writes are recorded in the journal before they change, just as writes
        // through the table layer are.
        m_sql->setWriteHook([this](const QString &path) { touchForWrite(path); });
        // SQL asks for a journal when a statement first writes, and reports the end of each
        // statement with whether its transaction is over and whether it was rolled back.
        m_sql->setTransactionHooks(
            [this] { beginSqlWrite(); },
            [this](bool over, bool rolledBack) { sqlStatementEnded(over, rolledBack); });
        QStringList extensions;
        for (const auto &format : m_formats)
            extensions.append(format->extension());
        // The extensions let the engine tell table files apart from other names.
        m_sql->setTableExtensions(extensions);
    }
    return *m_sql;
}

std::optional<DirectoryConnection::ResolvedTable>
DirectoryConnection::resolveForSql(const QString &tableName) const
{
    try {
        const QString suffix = QFileInfo(tableName).suffix();
        // Unlike resolve, a name without a known extension must match exactly one format's file.
        // With orders.db and orders.dbf both present, "orders" is no table for SQL.
        if (suffix.isEmpty() || !formatForExtension(suffix)) {
            const QStringList entries =
                existingEntries(formatFileNames(checkedTableName(tableName)));
            // This counts the non-empty entries; with none, resolve below finds nothing either.
            if (entries.size() - entries.count(QString()) != 1)
                return std::nullopt;
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (!entries[i].isEmpty())
                    return ResolvedTable{QDir(m_context.directory).filePath(entries[i]),
                                         m_formats[size_t(i)].get()};
            }
        }
        // A name with a known extension, or one that matched no file, goes through resolve as
        // usual.
        return resolve(tableName);
    } catch (const DatabaseError &) {
        // Not a name of a file of this folder.
        return std::nullopt;
    }
}

void DirectoryConnection::releaseForSql(const QString &path, bool forget)
{
    // Without an SQL engine there is nothing to release.
    if (m_sql)
        m_sql->releaseFile(path, forget);
}

namespace {

DatabaseError notLive(const QString &why)
{
    return DatabaseError(QStringLiteral("The query result cannot be modified: %1").arg(why));
}

} // namespace

// A statement whose rows are rows of one table file is live: the table's
// row id goes at the end of its select list, so that each row says which
// record it is, and writes go back through the table's own layer.
sqlover::SqlOverLiveTarget DirectoryConnection::liveTarget(QString &sql)
{
    if (m_context.readOnly)
        throw notLive(QStringLiteral("the database is open read-only"));
    const SqlSelectShape shape = analyzeSelect(sql);
    if (!shape.oneRowPerRow)
        throw notLive(QStringLiteral("its rows are not the rows of one table"));
    const SqlSelectShape::Table &from = shape.tables.front();
    QString name = from.name;
    // A name qualified with the main schema is looked up without it.
    if (name.startsWith(u"main.", Qt::CaseInsensitive))
        name = name.mid(5);
    const auto file = resolveForSql(name);
    if (!file)
        throw notLive(QStringLiteral("'%1' is not a table of this folder").arg(from.name));
    const std::shared_ptr<sqlover::OverTable> table = this->sql().table(file->path);
    const QString fileName = QFileInfo(file->path).fileName();
    // Only tables whose row ids stay tied to their records can take writes back by row id.
    if (!table->stableRowIds())
        throw notLive(QStringLiteral("table '%1' has no key").arg(fileName));
    TableSource &source = table->shared()->source();
    if (!source.canModify())
        throw notLive(QStringLiteral("table '%1' is read-only").arg(fileName));

    sqlover::SqlOverLiveTarget target;
    target.path = file->path;
    const FieldDefs &columns = table->columns();
    auto columnOf = [&](const QString &column) {
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].name.compare(column, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    // Each select item maps to a table column, in select order: "*" adds every column, and any
    // expression that is not a plain field refuses the statement.
    for (const SqlSelectShape::Item &item : shape.items) {
        if (item.star) {
            for (int c = 0; c < columns.size(); ++c)
                target.fieldColumns.append(c);
            continue;
        }
        const int c = columnOf(item.column);
        if (c < 0)
            throw notLive(QStringLiteral("'%1' is not a field of '%2'").arg(item.column, fileName));
        target.fieldColumns.append(c);
    }

    // A field may be called ROWID; SQLite then still knows the row id by
    // one of its other names.
    QString rowId;
    // The first of SQLite's three row id names that no field shadows is used. A table with a field
    // called ROWID gets "_rowid_", and one with all three names gets the error below.
    for (const char *candidate : {"rowid", "_rowid_", "oid"}) {
        if (columnOf(QLatin1String(candidate)) < 0) {
            rowId = QLatin1String(candidate);
            break;
        }
    }
    if (rowId.isEmpty())
        throw notLive(QStringLiteral("the fields of '%1' hide its row ids").arg(fileName));
    // The row id is qualified by the alias when there is one, quoted, otherwise by the table name
    // as the statement wrote it.
    const QString qualifier =
        from.alias.isEmpty() ? from.written : SqlNames::quoteAlways(from.alias);
    // The row id column is appended to the select list as dorvane_rowid.
    sql = withSelectColumns(
        sql, shape, QStringLiteral(", %1.%2 AS dorvane_rowid").arg(qualifier, rowId), qualifier);
    return target;
}

std::unique_ptr<RecordSource> DirectoryConnection::openStatement(const SqlBoundText &bound,
                                                                 bool live)
{
    // Creates the engine if needed, since m_sql is passed on directly below.
    this->sql();
    QString text = bound.text;
    std::optional<sqlover::SqlOverLiveTarget> target;
    // A live statement has its text rewritten to carry the row id column.
    if (live)
        target = liveTarget(text);
    return std::make_unique<sqlover::SqlOverQuery>(m_sql, text, bound.values, std::move(target));
}

QString DirectoryConnection::tableReadForSelect(const QString &tableName) const
{
    const auto table = resolveForSql(tableName);
    // The table's actual file name, or an empty string when SQL would not find the table.
    return table ? QFileInfo(table->path).fileName() : QString();
}

qint64 DirectoryConnection::executeStatement(const SqlBoundText &bound)
{
    sqlover::SqlOverDatabase &engine = this->sql();
    try {
        // A statement that writes takes the folder's journal before it
        // reads; it ends with the statement or with SQL's transaction.
        return engine.execute(bound.text, bound.values);
    } catch (const sqlover::StatementRefused &) {
        // A refused statement is passed on with no rollback.
        throw;
    } catch (const DatabaseError &e) {
        // Only a journal SQL opened is rolled back here. A transaction started through
        // startTransaction is left for its caller to commit or roll back.
        if (!m_sqlJournal)
            throw;
        // A failed statement leaves nothing behind: inside BEGIN ... COMMIT
        // the whole transaction goes, since the files cannot go back to
        // where the statement began.
        const bool sqlTransaction = engine.sqlTransactionOpen();
        // SQL's own transaction is rolled back first, then the files through the journal.
        engine.rollbackSqlTransaction();
        endJournal(false);
        if (sqlTransaction)
            throw DatabaseError(e.message() + QStringLiteral(" The transaction was rolled back."),
                                e.kind());
        throw;
    }
}

void DirectoryConnection::startTransaction()
{
    if (m_journal)
        throw DatabaseError(QStringLiteral("A transaction is already in progress."));
    if (m_context.readOnly)
        throw DatabaseError(
            QStringLiteral("Cannot start a transaction: the database is open read-only."));
    m_journal = waitForJournal();
    // A journal from startTransaction is not ended by SQL statements (see sqlStatementEnded).
    m_sqlJournal = false;
}

void DirectoryConnection::commit()
{
    if (!m_journal)
        throw DatabaseError(QStringLiteral("No transaction is in progress."));
    endJournal(true);
}

void DirectoryConnection::rollback()
{
    if (!m_journal)
        throw DatabaseError(QStringLiteral("No transaction is in progress."));
    if (m_sql)
        m_sql->rollbackSqlTransaction();
    endJournal(false);
}

std::unique_ptr<FolderJournal> DirectoryConnection::waitForJournal()
{
    const QString journalFile =
        FolderJournal::journalDirectory(m_context.directory) + QStringLiteral("/journal");
    QElapsedTimer waited;
    waited.start();
    // The pauses between attempts double from 1 ms and stop growing at 50 ms: 1, 2, 4, 8, 16, 32,
    // 50, 50, and so on.
    for (int pause = 1;; pause = std::min(pause * 2, 50)) {
        try {
            return std::make_unique<FolderJournal>(m_context.directory);
        } catch (const DatabaseError &e) {
            // Only another writer's journal is worth waiting for: one that
            // is there, or that went while this one was being made.
            if (!QFileInfo::exists(journalFile) && !e.message().contains(u"in progress") &&
                !e.message().contains(QString::fromLocal8Bit(strerror(ENOENT))))
                throw;
        }
        // The timeout is checked only after a failed attempt, so a timeout of 0 still tries once.
        if (waited.elapsed() >= m_context.lockTimeoutMs)
            throw DatabaseError(
                QStringLiteral("Folder %1 is locked by another user: another program is writing "
                               "its tables. Try again when it has finished.")
                    .arg(QDir::toNativeSeparators(m_context.directory)));
        QThread::msleep(pause);
    }
}

void DirectoryConnection::beginSqlWrite()
{
    // An open journal (an explicit transaction or an earlier statement) is reused, and a read-only
    // folder gets none.
    if (m_journal || m_context.readOnly)
        return;
    m_journal = waitForJournal();
    m_sqlJournal = true;
}

void DirectoryConnection::sqlStatementEnded(bool transactionOver, bool rolledBack)
{
    // Only a journal SQL opened ends here, and only once SQL's transaction is over; a rolled-back
    // statement rolls the files back too.
    if (transactionOver && m_sqlJournal && m_journal)
        endJournal(!rolledBack);
}

void DirectoryConnection::endJournal(bool commit)
{
    // m_journal is cleared first, so touchForWrite and calls made while ending see no open
    // transaction.
    std::unique_ptr<FolderJournal> journal = std::move(m_journal);
    m_sqlJournal = false;
    if (!journal)
        return;
    if (commit) {
        try {
            // Changes the tables still buffer belong to the transaction.
            if (m_sql)
                m_sql->flushAll();
            journal->commit();
        } catch (const DatabaseError &) {
            // On a failed commit, the journal is put back and rolled back through the path below,
            // and then the commit's error is rethrown.
            m_journal = std::move(journal);
            endJournal(false);
            throw;
        }
        // SQL's write locks are released only after the commit has finished.
        if (m_sql)
            m_sql->releaseWriteLocks();
        return;
    }
    // What the tables buffer goes into the files (and the journal) first.
    // The files are put back while the tables still hold their write
    // locks, so that no other writer slips in before they are; then the
    // tables are dropped without writing and opened again, as the files
    // now are, by the next statement.
    if (m_sql) {
        try {
            m_sql->flushAll();
        } catch (const DatabaseError &) {
            // What could not be written is not in the files either.
        }
    }
    try {
        // If the rollback fails, the tables are still dropped before the error goes on.
        journal->rollback();
    } catch (...) {
        if (m_sql)
            m_sql->discardTables();
        throw;
    }
    if (m_sql)
        m_sql->discardTables();
}

void DirectoryConnection::touchForWrite(const QString &path)
{
    // Without an open transaction, writes are not journaled.
    if (!m_journal)
        return;
    TableFormat *format = formatForExtension(QFileInfo(path).suffix());
    // The main file is recorded with its companion files; a file of no known format is recorded
    // alone.
    m_journal->touchTable(path, format ? format->companionFiles(path) : QStringList());
}

} // namespace dorvane
