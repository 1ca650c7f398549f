#pragma once

#include "engine/fieldtype.h"
#include "engine/sqlite/sqlitestatement.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

struct sqlite3;

namespace dorvane {

// Reading rows of a SQLite connection straight through the system's
// libsqlite3, which this program links, on the handle Qt's driver opened
// (Debian's Qt driver is linked with the same library, so the handle is
// one of its).  Qt SQL builds a variant for every value of a row before
// anyone asks for it, which alone costs more than twice what the sqlite3
// shell spends reading a whole table; tables and query results are read
// here instead.  A connection that is not Qt's SQLite driver goes through
// Qt SQL.
class SqliteDirect
{
public:
    // Null when the connection is not Qt's SQLite driver or has no open
    // handle.
    static std::unique_ptr<SqliteDirect> attach(QSqlDatabase &db);
    SqliteDirect(const SqliteDirect &) = delete;
    SqliteDirect &operator=(const SqliteDirect &) = delete;

    // How a REAL reads into a text field: as SQLite writes it out (15
    // significant digits, "1.0"), as tables have always been read, or as
    // the shortest text that reads back as the same double ("1",
    // "0.30000000000000004"), as Qt SQL hands over query results.
    enum class RealText { Sqlite, Shortest };

    // Rows every statement of the connection changed since it opened, as
    // SELECT total_changes() gives them without a statement of its own.
    qint64 totalChanges() const;

    // A statement of the connection, prepared; throws DatabaseError with
    // SQLite's message.
    SqliteStatement prepare(const QString &sql) const { return SqliteStatement(m_db, sql); }
    // Runs a statement to its end with binds bound to its parameters,
    // prepared once for every run of the same text: the few statements a
    // connection runs row after row (a table's writes by key, savepoints)
    // are parsed once, not per row.  The values of the first row it answers
    // with (RETURNING) go to firstRow.  The rows it changed, those of its
    // triggers not counted.  Throws DatabaseError with SQLite's message.
    qint64 runReused(const QString &sql, const QVariantList &binds,
                     QVariantList *firstRow = nullptr);

    // One running statement, as SqlRowLayout reads it.
    class Cursor
    {
    public:
        // Throws DatabaseError with SQLite's message.
        Cursor(const SqliteDirect &direct, const QString &sql, const QVariantList &binds,
               RealText reals = RealText::Sqlite);

        bool next()
        {
            if (!m_peeked)
                return m_stmt.step();
            m_peeked = false;
            return m_onRow;
        }
        // Runs the statement to its first row without taking it (next()
        // gives it): whether there is one.
        bool peek();
        // The same statement run again from the start with other values;
        // reset() lets go of it in between (no lock held, nothing running).
        void rerun(const QVariantList &binds);
        void reset();
        // The columns as Qt's SQLite driver describes them, from their
        // declared types or else from the first row's values (see peek()),
        // so that a result reads alike either way.
        QSqlRecord record() const;
        // The value as SQLite holds it (integer, real, text, blob, null).
        QVariant raw(int column) const { return m_stmt.value(column); }
        // The value as a field of the type holds it (see readSqlValue).
        void read(int column, FieldType type, bool padded, QVariant &slot) const;

    private:
        SqliteStatement m_stmt;
        RealText m_reals;
        bool m_peeked = false;
        bool m_onRow = false;
    };

private:
    explicit SqliteDirect(sqlite3 *db) : m_db(db) {}

    sqlite3 *m_db = nullptr;
    // Statements of runReused, the one used last at the end.  They are
    // reset after each run, so none holds a lock or keeps a table from
    // being changed, and they go before the connection closes.
    struct Reused
    {
        QString sql;
        SqliteStatement statement;
    };
    std::vector<Reused> m_reused;
};

} // namespace dorvane
