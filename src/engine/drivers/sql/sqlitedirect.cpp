/*
 * Reaches past Qt's SQLite driver to the sqlite3 connection it holds. It uses that connection for
 * change counts, for statements kept prepared between runs, and for cursors that step a statement
 * themselves. attach yields a SqliteDirect only for a QSQLITE database with a connection handle.
 * runReused keeps a short list of prepared statements ordered by last use. A Cursor prepares its
 * own statement, steps it only in peek, and describes its columns as Qt's driver would.
 */
#include "engine/drivers/sql/sqlitedirect.h"

#include "common/errors.h"
#include "engine/record.h"
#include "engine/sqlvalues.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlField>
#include <algorithm>
#include <sqlite3.h>

namespace dorvane {

qint64 SqliteDirect::totalChanges() const
{
    return sqlite3_total_changes64(m_db);
}

namespace {
// Statements runReused keeps: a table's update by key (one for each set of
// changed columns), its delete, savepoints, for the few tables open.
constexpr size_t kMaxReused = 16;
} // namespace

qint64 SqliteDirect::runReused(const QString &sql, const QVariantList &binds,
                               QVariantList *firstRow)
{
    // m_reused is ordered by last use, newest at the back. A hit moves to the back, and when 16
    // are held the front one, the least recently used, is dropped.
    auto it = std::find_if(m_reused.begin(), m_reused.end(),
                           [&sql](const Reused &r) { return r.sql == sql; });
    if (it == m_reused.end()) {
        SqliteStatement statement(m_db, sql);
        if (m_reused.size() >= kMaxReused)
            m_reused.erase(m_reused.begin());
        m_reused.push_back({sql, std::move(statement)});
        it = m_reused.end() - 1;
    } else if (it != m_reused.end() - 1) {
        std::rotate(it, it + 1, m_reused.end());
        it = m_reused.end() - 1;
    }
    SqliteStatement &statement = it->statement;
    if (!statement) // a text of blanks and comments
        return 0;
    // Reset whatever happens, so that the statement holds nothing between
    // runs (step() resets it after an error itself).
    const auto reset = qScopeGuard([&statement] { statement.reset(); });
    statement.bindAll(binds);
    bool onRow = statement.step();
    if (onRow && firstRow) {
        firstRow->clear();
        for (int c = 0; c < statement.columnCount(); ++c)
            firstRow->append(statement.value(c));
    }
    // The remaining rows are stepped through so that the statement runs to completion before the
    // change count is read.
    while (onRow)
        onRow = statement.step();
    return sqlite3_changes64(m_db);
}

std::unique_ptr<SqliteDirect> SqliteDirect::attach(QSqlDatabase &db)
{
    if (db.driverName() != u"QSQLITE")
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt hands the connection out as a QVariant holding a sqlite3*. Any other type name, or a null
    // pointer, gives nullptr.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return nullptr;
    return std::unique_ptr<SqliteDirect>(new SqliteDirect(connection));
}

namespace {

// What Qt's SQLite driver makes of a declared column type.
QMetaType typeOfDeclared(const QString &declared)
{
    const QString name = declared.toLower();
    // Only whole names match, after lowering: "INTEGER" gives Int, but "BIGINT" and "VARCHAR(20)"
    // fall through to QString. Any name starting with numeric, such as "NUMERIC(10,2)", gives
    // Double.
    if (name == u"integer" || name == u"int")
        return QMetaType(QMetaType::Int);
    if (name == u"double" || name == u"float" || name == u"real" || name.startsWith(u"numeric"))
        return QMetaType(QMetaType::Double);
    if (name == u"blob")
        return QMetaType(QMetaType::QByteArray);
    if (name == u"boolean" || name == u"bool")
        return QMetaType(QMetaType::Bool);
    return QMetaType(QMetaType::QString);
}

QMetaType typeOfStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER:
        return QMetaType(QMetaType::Int);
    case SQLITE_FLOAT:
        return QMetaType(QMetaType::Double);
    case SQLITE_BLOB:
        return QMetaType(QMetaType::QByteArray);
    case SQLITE_TEXT:
        return QMetaType(QMetaType::QString);
    // NULL storage and anything unknown give an invalid type.
    default:
        return QMetaType();
    }
}

} // namespace

SqliteDirect::Cursor::Cursor(const SqliteDirect &direct, const QString &sql,
                             const QVariantList &binds, RealText reals)
    : m_stmt(direct.m_db, sql), m_reals(reals)
{
    // Values are bound now, but the statement is not stepped until peek.
    m_stmt.bindAll(binds);
}

void SqliteDirect::Cursor::read(int column, FieldType type, bool padded, QVariant &slot) const
{
    // With RealText::Shortest, a REAL value in a String or memo field goes through raw(column) and
    // readSqlValue. All other cases read through the statement.
    if (m_reals == RealText::Shortest && (type == FieldType::String || isMemoType(type)) &&
        m_stmt.storage(column) == SQLITE_FLOAT) {
        readSqlValue(raw(column), type, padded, slot);
        return;
    }
    m_stmt.read(column, type, padded, slot);
}

void SqliteDirect::Cursor::rerun(const QVariantList &binds)
{
    reset();
    m_stmt.bindAll(binds);
}

void SqliteDirect::Cursor::reset()
{
    m_stmt.reset();
    // Clearing m_peeked makes the next peek step again, from the first row.
    m_peeked = false;
    m_onRow = false;
}

bool SqliteDirect::Cursor::peek()
{
    // Repeated calls return the same answer without stepping, until m_peeked is cleared.
    if (!m_peeked) {
        m_onRow = m_stmt.step();
        m_peeked = true;
    }
    return m_onRow;
}

QSqlRecord SqliteDirect::Cursor::record() const
{
    QSqlRecord record;
    for (int i = 0; i < m_stmt.columnCount(); ++i) {
        QString name = m_stmt.columnName(i);
        name.remove(u'"');
        const std::optional<QString> declared = m_stmt.declaredType(i);
        const bool typed = declared && !declared->isEmpty();
        // A declared type, as a plain table column has, decides. An expression has none, so the
        // storage class of the peeked row's value is used. Before any row, or past the last, the
        // type stays invalid. For example, "SELECT count(*)" gives Int after a peek.
        const QMetaType type = typed                 ? typeOfDeclared(*declared)
                               : m_peeked && m_onRow ? typeOfStorage(m_stmt.storage(i))
                                                     : QMetaType();
        record.append(QSqlField(name, type));
    }
    return record;
}

} // namespace dorvane
