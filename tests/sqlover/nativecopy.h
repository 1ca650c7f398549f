#pragma once

#include "engine/connection.h"
#include "engine/fielddef.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3;

namespace dorvane {
class DirectoryConnection;
}

namespace sqlovertest {

// A native SQLite database (a file, or ":memory:") that holds copies of
// table files: the rows as the table's own layer reads them, in tables of
// the same name and column types as SQL over the folder declares.
class NativeCopy
{
public:
    explicit NativeCopy(const QString &path = QStringLiteral(":memory:"));
    ~NativeCopy();
    NativeCopy(const NativeCopy &) = delete;
    NativeCopy &operator=(const NativeCopy &) = delete;

    void copyTable(dorvane::Connection &connection, const QString &tableName);
    // The rows of a statement, each column read as the field type of defs
    // holds it (so that both sides of a comparison are read alike).
    QList<QVariantList> rows(const QString &sql, const QVariantList &binds,
                             const dorvane::FieldDefs &defs);
    void exec(const QString &sql);

private:
    sqlite3 *m_db = nullptr;
};

// A connection to a folder of tables, as the folder driver opens one; a
// writer waits lockTimeoutMs for another to finish.
std::unique_ptr<dorvane::DirectoryConnection> connectTo(const QString &dir,
                                                        int lockTimeoutMs = 10000);

// The message of the DatabaseError f throws; empty when it throws none.
QString errorOf(const std::function<void()> &f);

// Every row of a record source as value lists.
QList<QVariantList> allRows(dorvane::RecordSource &source);

// A readable account of the first difference between two results, empty
// when they hold the same rows in the same order; numbers compare by value
// (an integer field of one format is a float field of the other).
QString difference(const QList<QVariantList> &a, const QList<QVariantList> &b);

} // namespace sqlovertest
