/*
 * Runs SQL over a folder of table files on a private in-memory SQLite connection, where each table
 * file appears as a virtual table of the module. Tables are registered on demand: prepare retries
 * after each "no such table" error, creating a virtual table for the name if the resolver knows
 * the file. While a statement compiles, an authorizer records into m_compiled the tables it writes
 * and its transaction and savepoint verbs, and refuses schema statements unless m_internal marks
 * the code's own CREATE or DROP. execute then write-locks those tables, steps the statement,
 * flushes written sources, releases the locks and reports to the end hook whether a transaction
 * ended or rolled back. Open OverTables are cached by path in m_tables, and m_held keeps the
 * locked ones alive until their locks are released.
 */
#include "engine/drivers/standard/sqlover/sqloverdatabase.h"

#include "common/errors.h"
#include "engine/drivers/standard/sqlover/overmodule.h"
#include "engine/drivers/standard/sqlover/overtable.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"
#include "engine/recordsource.h"

#include <QFileInfo>
#include <QLocale>
#include <sqlite3.h>

namespace dorvane::sqlover {

namespace {

// upper() and lower() of the connection: SQLite's own fold ASCII letters
// only, and folder tables are full of accented names.  The two-argument
// form takes a locale name, as with SQLite's ICU extension.
template <bool Upper> void foldCase(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return; // the result stays NULL
    // Text16 is fetched before bytes16 so that the byte count is that of the UTF-16 form; halving
    // it gives code units, e.g. 10 bytes make 5 units.
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const QString in =
        QString::fromUtf16(text, sqlite3_value_bytes16(argv[0]) / qsizetype(sizeof(char16_t)));
    QString out;
    // A NULL second argument folds the same way as the one-argument form.
    if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL) {
        const QLocale locale(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))));
        out = Upper ? locale.toUpper(in) : locale.toLower(in);
    } else {
        out = Upper ? in.toUpper() : in.toLower();
    }
    // The length is in bytes, and SQLITE_TRANSIENT makes SQLite copy the text, which is needed
    // because out is destroyed on return.
    sqlite3_result_text16(context, out.utf16(), int(out.size() * sizeof(char16_t)),
                          SQLITE_TRANSIENT);
}

// Statements that would change what the folder holds, or reach beyond it,
// without going through its table files: SQLite would make or drop tables
// of its own in memory and report success, or open files elsewhere.
QString refusedAction(int action, bool internal)
{
    // Set by registerTable and releaseFile around their own CREATE VIRTUAL TABLE and DROP TABLE,
    // which must pass.
    if (internal)
        return QString();
    // Any action not listed here, such as reads, writes and transactions, gets an empty string,
    // which the authorizer treats as allowed.
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VTABLE:
        return QStringLiteral(
            "CREATE TABLE cannot make a table file in a folder of tables. Make a table by copying "
            "one into the folder (Copy, mode Copy; dorvane-cli copy --mode copy) or from a text "
            "file (dorvane-cli import --create); CREATE TEMP TABLE makes a table for this "
            "session only.");
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_VTABLE:
        return QStringLiteral(
            "DROP TABLE cannot delete a table file of a folder of tables. Delete the table from "
            "a pane of the program; DROP TABLE deletes only tables made by CREATE TEMP TABLE.");
    case SQLITE_ALTER_TABLE:
        return QStringLiteral("ALTER TABLE cannot change a table file of a folder of tables.");
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
        return QStringLiteral("Indexes, triggers and views cannot be made or dropped on a folder "
                              "of tables (its table files keep their own indexes); their TEMP "
                              "forms work on this session's temporary tables.");
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return QStringLiteral("ATTACH and DETACH are not available on a folder of tables: a "
                              "statement reaches only the folder's own tables.");
    default:
        return QString();
    }
}

void registerCaseFolding(sqlite3 *db)
{
    // Registered for one and two arguments under both names, so these take the place of SQLite's
    // built-in upper() and lower() on this connection.
    constexpr int kFlags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    for (int args : {1, 2}) {
        sqlite3_create_function_v2(db, "upper", args, kFlags, nullptr, foldCase<true>, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(db, "lower", args, kFlags, nullptr, foldCase<false>, nullptr,
                                   nullptr, nullptr);
    }
}

} // namespace

SqlOverDatabase::SqlOverDatabase(DirectoryContext context, Resolver resolver)
    : m_context(std::move(context)), m_resolver(std::move(resolver))
{
    // A connection of our own, not one of Qt's: the virtual tables live on
    // it and nothing else does.
    const int rc =
        sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open can still leave a handle that must be closed; a null handle means allocation
    // failed.
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(QStringLiteral("Cannot open the SQL engine: %1").arg(message));
    }
    sqlite3_extended_result_codes(m_db, 0);
    // execute clears the flag before each statement and reads it afterwards, so rollbacks that
    // SQLite performs itself are also noticed.
    sqlite3_rollback_hook(
        m_db, [](void *self) { static_cast<SqlOverDatabase *>(self)->m_rolledBack = true; }, this);
    // What a statement does, as SQLite compiles it: the tables it writes
    // and the transaction it begins or ends.
    sqlite3_set_authorizer(
        m_db,
        [](void *self, int action, const char *first, const char *second, const char *,
           const char *) {
            // Runs during compilation; prepare resets m_compiled before each attempt, so only the
            // current statement is recorded.
            auto *database = static_cast<SqlOverDatabase *>(self);
            Compiled &c = database->m_compiled;
            const QString refused = refusedAction(action, database->m_internal);
            if (!refused.isEmpty()) {
                // SQLITE_DENY makes preparation fail; prepare then throws this message instead of
                // SQLite's error.
                c.refused = refused;
                return SQLITE_DENY;
            }
            switch (action) {
            case SQLITE_INSERT:
            case SQLITE_UPDATE:
            case SQLITE_DELETE:
                // The table name is lowercased here so that execute can match it against
                // registered names case-insensitively.
                if (first)
                    c.writes.insert(QString::fromUtf8(first).toLower());
                break;
            case SQLITE_TRANSACTION:
                // The verb (BEGIN, COMMIT or ROLLBACK) is uppercased for execute's comparisons.
                c.transaction = QString::fromUtf8(first ? first : "").toUpper();
                break;
            case SQLITE_SAVEPOINT:
                // For a savepoint the first argument is the operation (BEGIN, RELEASE or
                // ROLLBACK); the savepoint's name is not needed.
                c.savepoint = QString::fromUtf8(first ? first : "").toUpper();
                Q_UNUSED(second);
                break;
            default:
                break;
            }
            return SQLITE_OK;
        },
        this);
    registerCaseFolding(m_db);
    registerOverModule(m_db, this);
}

SqlOverDatabase::~SqlOverDatabase()
{
    // Statements still open elsewhere keep the connection until they are
    // finalized.
    sqlite3_close_v2(m_db);
}

void SqlOverDatabase::throwError() const
{
    throw sqliteError(m_db);
}

// Each path is opened once and cached, so every virtual table and write lock for that path shares
// one source.
std::shared_ptr<OverTable> SqlOverDatabase::table(const QString &path)
{
    if (const auto it = m_tables.constFind(path); it != m_tables.constEnd())
        return *it;
    TableFormat *format = nullptr;
    if (m_resolver) {
        // The resolver looks files up by name only; a match counts only when its path is exactly
        // the one asked for.
        if (const auto file = m_resolver(QFileInfo(path).fileName()))
            format = file->path == path ? file->format : nullptr;
    }
    if (!format)
        throw DatabaseError(
            QStringLiteral("Table %1 does not exist.").arg(QFileInfo(path).fileName()));
    TableOpenOptions options;
    options.tableName = QFileInfo(path).fileName();
    options.readOnly = m_context.readOnly;
    std::unique_ptr<TableSource> source = format->open(path, options, m_context);
    noteWarnings(source->warnings());
    std::shared_ptr<OverTable> table = makeOverTable(std::move(source));
    // Entries stay until releaseFile or discardTables removes them.
    m_tables.insert(path, table);
    return table;
}

// Returns false for a name already registered under any case or unknown to the resolver; returns
// true once the virtual table exists.
bool SqlOverDatabase::registerTable(const QString &name)
{
    if (!m_resolver)
        return false;
    // SQLite compares table names without regard to case, so "sales.dbf"
    // registered earlier is SALES.DBF too (which SQLite can still miss when
    // it reads the name as a schema and a table).
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return false;
    }
    const auto file = m_resolver(name);
    if (!file)
        return false;
    // Doubles the quote character inside the text: a"b becomes "a""b", and O'Brien becomes
    // 'O''Brien'.
    auto quote = [](const QString &text, QChar q) {
        QString s = text;
        s.replace(q, QString(2, q));
        return q + s + q;
    };
    const QByteArray create =
        QStringLiteral("CREATE VIRTUAL TABLE main.%1 USING %2(%3)")
            .arg(quote(name, u'"'), QLatin1String(kModuleName), quote(file->path, u'\''))
            .toUtf8();
    char *error = nullptr;
    m_internal = true;
    const int rc = sqlite3_exec(m_db, create.constData(), nullptr, nullptr, &error);
    m_internal = false;
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        throw DatabaseError(message);
    }
    // The name is kept as SQLite reported it, mapped to the file's path for execute and
    // releaseFile.
    m_registered.insert(name, file->path);
    return true;
}

SqliteStatement SqlOverDatabase::prepare(const QString &sql, QString *tail)
{
    // Each failure names one unknown table; a statement naming many tables
    // is prepared once per table it names for the first time.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Cleared so that a refusal or write list belongs to this attempt only.
        m_compiled = Compiled();
        QString message;
        try {
            qsizetype rest = 0;
            SqliteStatement stmt(m_db, sql, &rest);
            // The unprepared rest of the text, which execute's loop prepares next.
            if (tail)
                *tail = sql.mid(rest);
            return stmt;
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        // A denial also fails preparation, so a recorded refusal is checked before the error text.
        if (!m_compiled.refused.isEmpty())
            throw StatementRefused(m_compiled.refused);
        static const QLatin1String kNoSuchTable("no such table: ");
        if (!message.startsWith(kNoSuchTable))
            throw DatabaseError(message);
        // For "no such table: main.CUSTOMER.DB" the name is first tried whole, then as
        // "CUSTOMER.DB".
        QString name = message.mid(kNoSuchTable.size());
        bool registered = registerTable(name);
        // "main.CUSTOMER.DB" for a name written with its schema.
        if (!registered && name.startsWith(u"main.", Qt::CaseInsensitive))
            registered = registerTable(name.mid(5));
        if (!registered)
            throw DatabaseError(withNameHint(message, name));
    }
    throw DatabaseError(QStringLiteral("The statement names too many tables."));
}

// For SALES.DBF, when DBF is a known extension, the message gains a hint to write "SALES.DBF" or
// SALES.
QString SqlOverDatabase::withNameHint(const QString &message, const QString &name) const
{
    // FROM SALES.DBF is the table DBF of a schema SALES to SQLite.
    const qsizetype dot = name.lastIndexOf(u'.');
    // No hint when the name has no dot, starts with one, is written with main., or ends in an
    // unknown extension.
    if (dot <= 0 || name.startsWith(u"main.", Qt::CaseInsensitive) ||
        !m_extensions.contains(name.mid(dot + 1), Qt::CaseInsensitive))
        return message;
    return QStringLiteral("%1 (write \"%2\" or %3)").arg(message, name, name.left(dot));
}

void SqlOverDatabase::beforeWrite(const QString &path)
{
    if (m_writeHook)
        m_writeHook(path);
    // Recorded for afterWrite, which flushes every table noted here.
    m_written.insert(path);
}

void SqlOverDatabase::afterWrite()
{
    // The set is emptied before flushing, and paths that are no longer open are skipped.
    const QSet<QString> written = std::exchange(m_written, {});
    for (const QString &path : written) {
        if (const auto it = m_tables.constFind(path); it != m_tables.constEnd())
            (*it)->shared()->source().flush();
    }
}

void SqlOverDatabase::flushAll()
{
    m_written.clear();
    for (const auto &table : std::as_const(m_tables))
        table->shared()->source().flush();
}

// Runs the statements of sql one by one, giving each the next binds in order, and returns the row
// count changed by the last one (0 if it was read-only).
qint64 SqlOverDatabase::execute(const QString &sql, const QVariantList &binds)
{
    QString rest = sql;
    qint64 changed = 0;
    int used = 0;
    try {
        while (!rest.trimmed().isEmpty()) {
            QString tail;
            SqliteStatement stmt = prepare(rest, &tail);
            rest = tail;
            if (!stmt)
                continue; // a comment or an empty statement
            // Copied because forgetRolledBackTables compiles a statement of its own, which runs
            // the authorizer into m_compiled again.
            const Compiled compiled = m_compiled;
            // Refused once a table file was written in the open transaction, since the files
            // cannot go back to a savepoint.
            if (compiled.savepoint == u"ROLLBACK" && m_transactionWrote)
                throw StatementRefused(QStringLiteral(
                    "ROLLBACK TO a savepoint cannot undo changes to table files; ROLLBACK undoes "
                    "the whole transaction."));
            // The tables the statement writes are locked before it reads.
            for (const QString &name : compiled.writes) {
                // Matches the lowercased written name against the registered names to find the
                // file path to lock.
                for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it) {
                    if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                        beginTableWrite(it.value());
                        break;
                    }
                }
            }
            const int count = stmt.parameterCount();
            // With five binds and statements taking 2 and 3 parameters, the first gets binds 0–1
            // and the second gets binds 2–4.
            stmt.bindAll(binds.mid(used, count));
            used += count;
            const int before = sqlite3_total_changes(m_db);
            m_rolledBack = false;
            // Steps to completion; any rows are discarded.
            while (stmt.step()) {
            }
            changed = stmt.isReadOnly() ? 0 : sqlite3_total_changes(m_db) - before;
            afterWrite();
            releaseWriteLocks();
            // Autocommit is on again when no transaction remains open after the statement.
            const bool over = sqlite3_get_autocommit(m_db) != 0;
            if (over)
                m_transactionWrote = false;
            const bool rolledBack = m_rolledBack || compiled.transaction == u"ROLLBACK" ||
                                    (over && compiled.savepoint == u"ROLLBACK");
            // A rollback can undo CREATE VIRTUAL TABLE statements made inside the transaction, so
            // the registered names are checked against the schema again.
            if (rolledBack)
                forgetRolledBackTables();
            if (m_endHook)
                m_endHook(over, rolledBack);
        }
    } catch (const DatabaseError &) {
        // What the statements wrote goes into the files however they end.
        try {
            // Flush errors are swallowed here so that the statement's own error is the one
            // rethrown.
            afterWrite();
        } catch (const DatabaseError &) {
        }
        releaseWriteLocks();
        if (sqlite3_get_autocommit(m_db) != 0)
            m_transactionWrote = false;
        throw;
    }
    // Flushes anything noted since the last per-statement flush; with nothing pending it does
    // nothing.
    afterWrite();
    return changed;
}

void SqlOverDatabase::beginTableWrite(const QString &path)
{
    // Locks each path only once until releaseWriteLocks runs.
    if (m_held.contains(path))
        return;
    if (m_beginHook)
        m_beginHook();
    // m_held keeps the table alive even if it later leaves m_tables.
    const std::shared_ptr<OverTable> held = table(path);
    TableSource &source = held->shared()->source();
    source.holdWriteLock();
    m_held.insert(path, held);
    m_transactionWrote = true;
    // What other writers wrote before the lock is what the statement reads.
    try {
        source.refresh();
        held->shared()->invalidate();
    } catch (...) {
        // If the refresh fails, every lock taken so far is released, not just this one.
        releaseWriteLocks();
        throw;
    }
}

void SqlOverDatabase::releaseWriteLocks()
{
    // The map is emptied first, and release errors are swallowed so that every table gets its
    // release call.
    const auto held = std::exchange(m_held, {});
    for (const auto &table : held) {
        try {
            table->shared()->source().releaseWriteLock();
        } catch (const DatabaseError &) {
            // The lock goes with its file at the latest.
        }
    }
}

// Drops writes not yet flushed in every open or locked table, then releases the locks and forgets
// the sources; registered names stay and reopen their files when next read.
void SqlOverDatabase::discardTables()
{
    for (const auto &table : std::as_const(m_tables))
        table->shared()->source().abandonWrites();
    for (const auto &table : std::as_const(m_held))
        table->shared()->source().abandonWrites();
    releaseWriteLocks();
    m_tables.clear();
    m_written.clear();
    m_transactionWrote = false;
}

bool SqlOverDatabase::sqlTransactionOpen() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void SqlOverDatabase::rollbackSqlTransaction()
{
    if (sqlite3_get_autocommit(m_db) == 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // Rolling back can remove virtual tables that were created in the transaction.
        forgetRolledBackTables();
    }
}

void SqlOverDatabase::forgetRolledBackTables()
{
    // Names are lowercased on both sides, matching SQLite's case-insensitive table names.
    QSet<QString> present;
    try {
        SqliteStatement names(m_db, QStringLiteral("SELECT name FROM main.sqlite_master"));
        while (names.step())
            present.insert(names.value(0).toString().toLower());
    } catch (const DatabaseError &) {
        // If the schema cannot be read, the registered names are left as they are.
        return;
    }
    for (auto it = m_registered.begin(); it != m_registered.end();) {
        if (present.contains(it.key().toLower()))
            ++it;
        else
            it = m_registered.erase(it);
    }
}

// Closes the cached source; with forget, it also drops every virtual table registered for the
// path, keeping any name whose DROP fails.
void SqlOverDatabase::releaseFile(const QString &path, bool forget)
{
    m_tables.remove(path);
    if (!forget)
        return;
    for (auto it = m_registered.begin(); it != m_registered.end();) {
        if (it.value() != path) {
            ++it;
            continue;
        }
        QString name = it.key();
        // Doubles any double quote so that the name stays one quoted identifier.
        name.replace(u'"', QStringLiteral("\"\""));
        const QByteArray drop = QStringLiteral("DROP TABLE main.\"%1\"").arg(name).toUtf8();
        // A statement still reading the table keeps it; its name then
        // stays registered and fails to open once the file is gone.
        m_internal = true;
        const int rc = sqlite3_exec(m_db, drop.constData(), nullptr, nullptr, nullptr);
        m_internal = false;
        if (rc == SQLITE_OK)
            it = m_registered.erase(it);
        else
            ++it;
    }
}

void SqlOverDatabase::noteWarnings(const QStringList &warnings)
{
    // A warning is queued only if it is neither already pending nor already reported.
    for (const QString &warning : warnings)
        if (!m_warnings.contains(warning) && !m_reported.contains(warning))
            m_warnings.append(warning);
}

QStringList SqlOverDatabase::takeWarnings()
{
    // Reading may find more than the open did.
    for (const std::shared_ptr<OverTable> &table : std::as_const(m_tables))
        noteWarnings(table->shared()->source().warnings());
    // Once reported, a warning is never queued again for this database.
    for (const QString &warning : std::as_const(m_warnings))
        m_reported.insert(warning);
    return std::exchange(m_warnings, {});
}

} // namespace dorvane::sqlover
