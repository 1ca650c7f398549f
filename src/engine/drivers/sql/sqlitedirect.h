#pragma once

#include "engine/fieldtype.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace dorvane {

// Reading rows of a SQLite connection straight through the system's
// libsqlite3, which this program links, on the handle Qt's driver opened
// (Debian's Qt driver is linked with the same library, so the handle is
// one of its).  Qt SQL builds a variant for every value of a row before
// anyone asks for it, which alone costs more than twice what the sqlite3
// shell spends reading a whole table; the pages of tables are read here
// instead.  A connection that is not Qt's SQLite driver goes through Qt SQL.
class SqliteDirect
{
public:
    // Null when the connection is not SQLite or the library cannot be
    // reached.
    static std::unique_ptr<SqliteDirect> attach(QSqlDatabase &db);
    ~SqliteDirect();
    SqliteDirect(const SqliteDirect &) = delete;
    SqliteDirect &operator=(const SqliteDirect &) = delete;

    struct Api;

    // One running statement.
    class Cursor
    {
    public:
        // Throws DatabaseError with SQLite's message.
        Cursor(const SqliteDirect &direct, const QString &sql, const QVariantList &binds);
        ~Cursor();
        Cursor(const Cursor &) = delete;
        Cursor &operator=(const Cursor &) = delete;

        bool next();
        // The value as SQLite holds it (integer, real, text, blob, null).
        QVariant raw(int column) const;
        // The value as a field of the type holds it (see readSqlValue).
        void read(int column, FieldType type, bool padded, QVariant &slot) const;

    private:
        const Api &m_api;
        sqlite3 *m_db;
        sqlite3_stmt *m_stmt = nullptr;
    };

private:
    SqliteDirect() = default;

    sqlite3 *m_db = nullptr;
    std::unique_ptr<Api> m_api;
};

} // namespace dorvane
