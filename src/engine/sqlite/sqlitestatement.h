#pragma once

#include "common/errors.h"
#include "engine/fieldtype.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dorvane {

// The error of a SQLite connection's last call, in SQLite's own words.
DatabaseError sqliteError(sqlite3 *db);

// One prepared statement of a SQLite connection, finalized when it goes:
// the program's own connections (SQL over folders) and the handle of Qt's
// SQLite driver (rows read without Qt SQL) alike.  Values are bound as
// SQLite keeps them (dates and times as ISO text, money as REAL) and read
// back as a field of a type holds them.  Errors are DatabaseError with
// SQLite's message.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    // Prepares the first statement of sql; tail, when given, receives where
    // in sql the next one begins.  A text without a statement (blanks and
    // comments only) gives an empty statement.
    SqliteStatement(sqlite3 *db, const QString &sql, qsizetype *tail = nullptr);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept
        : m_stmt(std::exchange(other.m_stmt, nullptr)), m_text(std::move(other.m_text))
    {}
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }

    int parameterCount() const;
    // Whether the statement leaves the database as it is.
    bool isReadOnly() const;
    // Parameters count from 1.
    void bind(int index, const QVariant &value);
    // Every parameter in order from values; values past the parameters are
    // left over for a statement after this one.  Throws when they are too
    // few.
    void bindAll(const QVariantList &values);

    // True when it stands on a row, false at the end.  After an error the
    // statement is reset and can run again.
    bool step();
    void reset();

    // The columns of the result; values are those of the row step() found.
    int columnCount() const;
    QString columnName(int column) const;
    // The declared type of a column read straight from a table column
    // (empty when the table declares none); nullopt for an expression.
    std::optional<QString> declaredType(int column) const;
    // SQLite's storage class of the value (SQLITE_INTEGER, SQLITE_FLOAT,
    // SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL).
    int storage(int column) const;
    qint64 integer(int column) const;
    // The value as SQLite holds it: qlonglong, double, QString, QByteArray
    // or null.
    QVariant value(int column) const;
    // The value as a field of the type holds it (see readSqlValue), written
    // into slot in place; padded drops the trailing blanks of text.
    void read(int column, FieldType type, bool padded, QVariant &slot) const;

private:
    // Text goes to SQLite as the UTF-8 it keeps, from a buffer of the
    // parameter's own that lives until the next bind of it.
    int bindText(int index, const QString &text);
    int bindDate(int index, const QDate &date);
    // Parameter index's buffer, of size bytes (index counts from 1).
    char *textBuffer(int index, qsizetype size);

    sqlite3_stmt *m_stmt = nullptr;
    std::vector<QByteArray> m_text; // by parameter index
};

} // namespace dorvane
