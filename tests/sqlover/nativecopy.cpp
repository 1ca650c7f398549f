/*
 * Copies tables read through a Connection into a native SQLite database and compares result lists,
 * so a test can run the same query on both sides. copyTable reads a table through the table layer
 * and recreates it under the same name, with the column types sqlover::declaredTypes reports. rows
 * then runs SQL on the copy and reads each column as a given field type, and allRows reads a
 * RecordSource into the same shape. difference compares two such lists row by row, with numbers
 * matched within a relative tolerance. connectTo and errorOf open and observe the folder side.
 */
#include "sqlover/nativecopy.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/formattables.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/fieldtype.h"
#include "engine/recordsource.h"
#include "engine/sqlite/sqlitestatement.h"

#include <QDebug>
#include <sqlite3.h>

using namespace dorvane;

namespace sqlovertest {

namespace {

// Wraps a name in double quotes for SQL and doubles any quote inside it: a"b becomes "a""b", so a
// name with spaces or quotes stays one identifier.
QString quoted(const QString &name)
{
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

} // namespace

NativeCopy::NativeCopy(const QString &path)
{
    // If the open fails, this throws with the error held by the handle that sqlite3_open returned.
    if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
        throw sqliteError(m_db);
}

NativeCopy::~NativeCopy()
{
    sqlite3_close(m_db);
}

void NativeCopy::exec(const QString &sql)
{
    // Runs each statement in sql in turn with no row callback, and throws at the first one that
    // fails.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw sqliteError(m_db);
}

// Column i of the new table takes the name of field i and the declared type at index i, so
// declaredTypes must return a type for each field. A plain CREATE TABLE throws here when the copy
// already holds a table of that name.
void NativeCopy::copyTable(Connection &connection, const QString &tableName)
{
    TableOpenOptions options;
    options.tableName = tableName;
    options.readOnly = true;
    const auto source = connection.openTable(options);
    const FieldDefs defs = source->fieldDefs();
    const QStringList types = sqlover::declaredTypes(*source);
    QStringList columns;
    for (int i = 0; i < defs.size(); ++i)
        columns.append(quoted(defs[i].name) + u' ' + types[i]);
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(tableName), columns.join(u", ")));
    QStringList marks;
    for (int i = 0; i < defs.size(); ++i)
        marks.append(QStringLiteral("?"));
    // The statement is prepared once with one placeholder per field, then bound, stepped and reset
    // for each row.
    SqliteStatement insert(
        m_db,
        QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(tableName), marks.join(u", ")));
    // A single transaction wraps all the inserts, so the rows are committed together.
    exec(QStringLiteral("BEGIN"));
    Record row(int(defs.size()));
    // readRow fills row for position p and returns false past the last row. Placeholders are
    // numbered from 1 and fields from 0.
    for (qint64 p = 0; source->readRow(p, row); ++p) {
        for (int i = 0; i < defs.size(); ++i)
            insert.bind(i + 1, row.at(i));
        insert.step();
        // Reset lets the same statement run again with the next row's bindings.
        insert.reset();
    }
    exec(QStringLiteral("COMMIT"));
}

QList<QVariantList> NativeCopy::rows(const QString &sql, const QVariantList &binds,
                                     const FieldDefs &defs)
{
    // The binds are applied once. Each result row is read for defs.size() columns, in the field
    // types that defs gives, not by the statement's own column count.
    SqliteStatement stmt(m_db, sql);
    stmt.bindAll(binds);
    QList<QVariantList> out;
    while (stmt.step()) {
        QVariantList row;
        for (int i = 0; i < defs.size(); ++i) {
            QVariant v;
            stmt.read(i, defs[i].type, false, v);
            row.append(v);
        }
        out.append(row);
    }
    return out;
}

QList<QVariantList> allRows(RecordSource &source)
{
    const int width = int(source.fieldDefs().size());
    QList<QVariantList> out;
    Record row(width);
    // Reads from position 0 until readRow returns false, and copies each row into a value list.
    for (qint64 p = 0; source.readRow(p, row); ++p) {
        QVariantList values;
        for (int i = 0; i < width; ++i)
            values.append(row.at(i));
        out.append(values);
    }
    return out;
}

namespace {

QVariant plain(const QVariant &v)
{
    // A Currency becomes a double, so it compares and prints as the number it holds.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    return v;
}

bool sameValue(const QVariant &va, const QVariant &vb)
{
    const QVariant a = plain(va);
    const QVariant b = plain(vb);
    // Two NULLs are the same, but a NULL and a value are not.
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    bool okA = false;
    bool okB = false;
    // Anything that is not a string or a date counts as a number if it converts to one.
    const bool numA =
        a.metaType().id() != QMetaType::QString && a.metaType().id() != QMetaType::QDate;
    const bool numB =
        b.metaType().id() != QMetaType::QString && b.metaType().id() != QMetaType::QDate;
    if (numA && numB) {
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        // Values match within a relative 1e-9. For example, 1000000 and 1000000.0005 differ by
        // 0.0005, which is under 1e-9*1000000 = 0.001, so they match.
        if (okA && okB)
            return x == y || qAbs(x - y) <= 1e-9 * qMax(qAbs(x), qAbs(y));
    }
    // Otherwise, equal values or equal text match: the integer 3 and the string "3" both read as
    // "3".
    return a == b || a.toString() == b.toString();
}

QString show(const QVariantList &row)
{
    QStringList parts;
    for (const QVariant &v : row)
        parts.append(v.isValid() ? plain(v).toString() : QStringLiteral("NULL"));
    return u'(' + parts.join(u", ") + u')';
}

} // namespace

QString difference(const QList<QVariantList> &a, const QList<QVariantList> &b)
{
    // Only the rows both lists have are compared first, so a differing row is reported before a
    // difference in count. Rows of different widths never match.
    for (qsizetype r = 0; r < qMin(a.size(), b.size()); ++r) {
        bool same = a[r].size() == b[r].size();
        for (qsizetype c = 0; same && c < a[r].size(); ++c)
            same = sameValue(a[r][c], b[r][c]);
        if (!same)
            return QStringLiteral("row %1: %2 vs %3").arg(r).arg(show(a[r]), show(b[r]));
    }
    // When the shared rows are equal, lists of 3 and 2 rows give "3 rows vs 2 rows".
    if (a.size() != b.size())
        return QStringLiteral("%1 rows vs %2 rows").arg(a.size()).arg(b.size());
    return QString();
}

std::unique_ptr<dorvane::DirectoryConnection> connectTo(const QString &dir, int lockTimeoutMs)
{
    dorvane::DirectoryContext context;
    context.directory = dir;
    // Locks are kept in the data folder itself.
    context.lockDirectory = dir;
    context.lockTimeoutMs = lockTimeoutMs;
    // The table formats are the standard set for the dBase flavour.
    return std::make_unique<dorvane::DirectoryConnection>(
        context, dorvane::standardTableFormats(dorvane::DbfFlavour::DBase), u"PARADOX"_qs);
}

QString errorOf(const std::function<void()> &f)
{
    try {
        // Only DatabaseError is caught here, so any other exception passes out of errorOf.
        f();
    } catch (const dorvane::DatabaseError &e) {
        return e.message();
    }
    return {};
}

} // namespace sqlovertest
