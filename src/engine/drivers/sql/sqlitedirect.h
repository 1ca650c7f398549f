#pragma once

#include "engine/fieldtype.h"
#include "engine/sqlite/sqlitestatement.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

struct sqlite3;

namespace dorvane {

// Reading rows of a SQLite connection straight through the system's
// libsqlite3, which this program links, on the handle Qt's driver opened
// (Debian's Qt driver is linked with the same library, so the handle is
// one of its).  Qt SQL builds a variant for every value of a row before
// anyone asks for it, which alone costs more than twice what the sqlite3
// shell spends reading a whole table; the pages of tables are read here
// instead.  A connection that is not Qt's SQLite driver goes through
// Qt SQL.
class SqliteDirect
{
public:
    // Null when the connection is not Qt's SQLite driver or has no open
    // handle.
    static std::unique_ptr<SqliteDirect> attach(QSqlDatabase &db);
    SqliteDirect(const SqliteDirect &) = delete;
    SqliteDirect &operator=(const SqliteDirect &) = delete;

    // One running statement, as SqlRowLayout reads it.
    class Cursor
    {
    public:
        // Throws DatabaseError with SQLite's message.
        Cursor(const SqliteDirect &direct, const QString &sql, const QVariantList &binds);

        bool next() { return m_stmt.step(); }
        // The value as SQLite holds it (integer, real, text, blob, null).
        QVariant raw(int column) const { return m_stmt.value(column); }
        // The value as a field of the type holds it (see readSqlValue).
        void read(int column, FieldType type, bool padded, QVariant &slot) const
        {
            m_stmt.read(column, type, padded, slot);
        }

    private:
        SqliteStatement m_stmt;
    };

private:
    explicit SqliteDirect(sqlite3 *db) : m_db(db) {}

    sqlite3 *m_db = nullptr;
};

} // namespace dorvane
