#include "engine/drivers/sql/sqlitedirect.h"

#include "common/errors.h"
#include "engine/record.h"
#include "engine/sqlvalues.h"

#include <QSqlDriver>
#include <QSqlField>
#include <sqlite3.h>

namespace dorvane {

qint64 SqliteDirect::totalChanges() const
{
    return sqlite3_total_changes64(m_db);
}

std::unique_ptr<SqliteDirect> SqliteDirect::attach(QSqlDatabase &db)
{
    if (db.driverName() != u"QSQLITE")
        return nullptr;
    const QVariant handle = db.driver()->handle();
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
    default:
        return QMetaType();
    }
}

} // namespace

SqliteDirect::Cursor::Cursor(const SqliteDirect &direct, const QString &sql,
                             const QVariantList &binds, RealText reals)
    : m_stmt(direct.m_db, sql), m_reals(reals)
{
    m_stmt.bindAll(binds);
}

void SqliteDirect::Cursor::read(int column, FieldType type, bool padded, QVariant &slot) const
{
    if (m_reals == RealText::Shortest && (type == FieldType::String || isMemoType(type)) &&
        m_stmt.storage(column) == SQLITE_FLOAT) {
        readSqlValue(raw(column), type, padded, slot);
        return;
    }
    m_stmt.read(column, type, padded, slot);
}

bool SqliteDirect::Cursor::peek()
{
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
        const QMetaType type = typed                 ? typeOfDeclared(*declared)
                               : m_peeked && m_onRow ? typeOfStorage(m_stmt.storage(i))
                                                     : QMetaType();
        record.append(QSqlField(name, type));
    }
    return record;
}

} // namespace dorvane
