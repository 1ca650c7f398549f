#include "engine/drivers/sql/sqlbulkwriter.h"

#include "engine/currency.h"
#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqlitedirect.h"
#include "engine/drivers/sql/sqllink.h"
#include "engine/sqlvalues.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#ifdef DORVANE_HAVE_LIBPQ
#include <dlfcn.h>
#include <libpq-fe.h>
#endif

namespace dorvane {

namespace {

// Rows a savepoint holds.  A failed chunk is written again row by row, so
// chunks of single statements stay small; COPY and SQLite's own inserts
// are cheap enough per row to take more.
constexpr int kStatementChunk = 500;
constexpr int kFastChunk = 100000;
// Bytes of COPY text sent at a time: small enough that the server starts
// on a chunk soon after the client does.
constexpr size_t kCopyPiece = 64 << 10;
// Prepared statements kept for the sets of columns rows give values for.
constexpr size_t kMaxShapes = 16;

// Statements by the columns a row gives values for; a row with a null
// leaves its column out, as SqlRowWriter::insertRow does.
template <typename Statement> class Shapes
{
public:
    template <typename Prepare> Statement &get(const std::vector<bool> &given, Prepare &&prepare)
    {
        for (Entry &e : m_entries) {
            if (e.given == given)
                return e.statement;
        }
        if (m_entries.size() >= kMaxShapes)
            m_entries.erase(m_entries.begin());
        m_entries.push_back({given, prepare()});
        return m_entries.back().statement;
    }

    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        std::vector<bool> given;
        Statement statement;
    };
    std::vector<Entry> m_entries;
};

class SqlBulkWriter : public RowWriter
{
public:
    SqlBulkWriter(std::shared_ptr<SqlLink> link, SqlTableRef table, SqlColumns columns)
        : m_link(std::move(link)), m_table(std::move(table)), m_columns(std::move(columns)),
          m_given(size_t(m_columns.size()))
    {
        for (const SqlColumn &c : m_columns)
            m_defs.append(c.def);
    }

    const FieldDefs &fieldDefs() const override { return m_defs; }

    void writeRows(const std::vector<Record> &rows, size_t first, size_t count) override
    {
        if (count == 0)
            return;
        if (!m_link->dialect().concurrentCursors())
            m_link->releaseCursors();
        m_link->atomically([&] { write(rows, first, count); });
    }

protected:
    virtual void write(const std::vector<Record> &rows, size_t first, size_t count) = 0;

    // Which columns the row gives values for, into m_given.
    void giveValuesOf(const Record &row)
    {
        for (int c = 0; c < m_columns.size(); ++c)
            m_given[size_t(c)] = c < row.size() && !row.isNull(c);
    }
    QString insertSql() const
    {
        QStringList names;
        QStringList marks;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_given[size_t(c)]) {
                names.append(m_columns[c].quotedName);
                marks.append(m_columns[c].placeholder());
            }
        }
        return m_link->dialect().insertInto(m_table.sql, names, marks);
    }

    std::shared_ptr<SqlLink> m_link;
    SqlTableRef m_table;
    SqlColumns m_columns;
    FieldDefs m_defs;
    std::vector<bool> m_given;
};

// Inserts through Qt SQL, one prepared statement per set of columns given.
class QtRowWriter final : public SqlBulkWriter
{
public:
    using SqlBulkWriter::SqlBulkWriter;

    // Without savepoints a failed row cannot be taken back alone.
    int chunkSize() const override
    {
        return m_link->dialect().supportsSavepoints() ? kStatementChunk : 1;
    }

protected:
    void write(const std::vector<Record> &rows, size_t first, size_t count) override
    {
        // Firebird's statements belong to the transaction they were
        // prepared in, and the chunk before may have had one of its own.
        m_shapes.clear();
        const SqlDialect &dialect = m_link->dialect();
        for (size_t r = first; r < first + count; ++r) {
            const Record &row = rows[r];
            giveValuesOf(row);
            QSqlQuery &query = m_shapes.get(m_given, [&] {
                QSqlQuery q(m_link->database());
                q.setForwardOnly(true);
                if (!q.prepare(insertSql()))
                    throw SqlLink::error(q.lastError());
                return q;
            });
            int at = 0;
            for (int c = 0; c < m_columns.size(); ++c) {
                if (m_given[size_t(c)])
                    query.bindValue(at++, dialect.toBindValue(row.at(c)));
            }
            if (!query.exec())
                throw SqlLink::error(query.lastError());
        }
    }

private:
    Shapes<QSqlQuery> m_shapes;
};

// Inserts straight through the SQLite library on the connection's handle,
// values bound as SQLite keeps them (see SqliteStatement), which is how Qt
// binds them for the dialect too.
class SqliteRowWriter final : public SqlBulkWriter
{
public:
    using SqlBulkWriter::SqlBulkWriter;

    int chunkSize() const override { return kFastChunk; }

protected:
    void write(const std::vector<Record> &rows, size_t first, size_t count) override
    {
        for (size_t r = first; r < first + count; ++r) {
            const Record &row = rows[r];
            giveValuesOf(row);
            SqliteStatement &statement =
                m_shapes.get(m_given, [&] { return m_link->sqlite()->prepare(insertSql()); });
            statement.reset();
            int at = 1;
            for (int c = 0; c < m_columns.size(); ++c) {
                if (m_given[size_t(c)])
                    statement.bind(at++, row.at(c));
            }
            statement.step();
        }
    }

private:
    Shapes<SqliteStatement> m_shapes;
};

#ifdef DORVANE_HAVE_LIBPQ

// The libpq calls COPY needs, taken from the libpq Qt's PostgreSQL driver
// loaded: the program does not link libpq itself, so commands that never
// reach a PostgreSQL server do not load it and its many libraries.  Null
// when that libpq is not loaded (another driver, or a driver without it),
// and the rows then go through Qt SQL.
struct LibPq
{
    decltype(&::PQexec) exec = nullptr;
    decltype(&::PQresultStatus) resultStatus = nullptr;
    decltype(&::PQresultErrorField) resultErrorField = nullptr;
    decltype(&::PQerrorMessage) errorMessage = nullptr;
    decltype(&::PQputCopyData) putCopyData = nullptr;
    decltype(&::PQputCopyEnd) putCopyEnd = nullptr;
    decltype(&::PQgetResult) getResult = nullptr;
    decltype(&::PQclear) clear = nullptr;

    static const LibPq *loaded()
    {
        static const LibPq *const calls = []() -> const LibPq * {
            // RTLD_NOLOAD: only a library already in the process, by the
            // name Qt's driver was linked against.
            void *lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
            if (!lib)
                return nullptr;
            static LibPq found;
            const auto take = [lib](auto &call, const char *name) {
                call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(lib, name));
                return call != nullptr;
            };
            const bool all = take(found.exec, "PQexec") &&
                             take(found.resultStatus, "PQresultStatus") &&
                             take(found.resultErrorField, "PQresultErrorField") &&
                             take(found.errorMessage, "PQerrorMessage") &&
                             take(found.putCopyData, "PQputCopyData") &&
                             take(found.putCopyEnd, "PQputCopyEnd") &&
                             take(found.getResult, "PQgetResult") && take(found.clear, "PQclear");
            // The handle stays open: the calls are used for the whole run.
            return all ? &found : nullptr;
        }();
        return calls;
    }
};

// Only used once LibPq::loaded() gave the calls.
const LibPq &pq()
{
    return *LibPq::loaded();
}

struct PgResultDeleter
{
    void operator()(PGresult *result) const { pq().clear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// The server's error of a result (or of the connection without one), of
// the kind its SQLSTATE says.
DatabaseError postgresError(PGconn *conn, const PGresult *result)
{
    QString text;
    DatabaseErrorKind kind = DatabaseErrorKind::General;
    if (result) {
        text = QString::fromUtf8(pq().resultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        const QString detail =
            QString::fromUtf8(pq().resultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
        if (!detail.isEmpty())
            text += u'\n' + detail;
        kind = sqlErrorKind(QString::fromLatin1(pq().resultErrorField(result, PG_DIAG_SQLSTATE)));
    }
    if (text.isEmpty())
        text = QString::fromUtf8(pq().errorMessage(conn)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    return DatabaseError(text, kind);
}

// Text of COPY's text format: a backslash, tab, newline and carriage
// return written as escapes.
void appendEscaped(std::string &out, QByteArrayView text)
{
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
            break;
        }
    }
}

// The same for text as the engine holds it, as UTF-8: ASCII, the usual
// case, goes unit by unit, the rest through a copy as UTF-8.
void appendEscapedText(std::string &out, const QString &text)
{
    const qsizetype units = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype n = 0;
    for (; n < units && in[n] < 0x80; ++n) {
        const char c = char(in[n]);
        if (c == '\\' || c == '\t' || c == '\n' || c == '\r')
            appendEscaped(out, QByteArrayView(&c, 1));
        else
            out += c;
    }
    if (n == units)
        return;
    appendEscaped(out, QStringView(text).mid(n).toUtf8());
}

template <typename T> void appendChars(std::string &out, T value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// d as a whole number of hundredths of at most 15 digits, when it is the
// double nearest to one; zero (which may be -0) is left out.
std::optional<qint64> wholeCents(double d)
{
    const double scaled = d * 100;
    if (d == 0 || !(std::fabs(scaled) < 1e15) || scaled != std::trunc(scaled))
        return std::nullopt;
    const auto cents = qint64(scaled);
    if (double(cents) / 100 != d)
        return std::nullopt;
    return cents;
}

// Numbers in the shortest text that reads back as the same double, without
// an exponent where the column is an exact number.
void appendNumber(std::string &out, double d, bool fixed)
{
    if (std::isnan(d)) {
        out += "NaN";
    } else if (std::isinf(d)) {
        out += d > 0 ? "Infinity" : "-Infinity";
    } else if (const std::optional<qint64> cents = wholeCents(d)) {
        // Whole numbers and amounts in cents, what tables mostly hold: the
        // digits of an integer of at most 15 of them are the shortest text
        // of its double (no two such decimals are one double), so they go
        // without the general conversion.
        const qint64 magnitude = *cents < 0 ? -*cents : *cents;
        if (*cents < 0)
            out += '-';
        appendChars(out, magnitude / 100);
        if (const int fraction = int(magnitude % 100)) {
            out += '.';
            out += char('0' + fraction / 10);
            if (fraction % 10)
                out += char('0' + fraction % 10);
        }
    } else {
        char text[400]; // the widest double in fixed notation
        const auto result =
            fixed ? std::to_chars(text, text + sizeof text, d, std::chars_format::fixed)
                  : std::to_chars(text, text + sizeof text, d);
        out.append(text, result.ptr);
    }
}

void appendTwoDigits(std::string &out, int v)
{
    out += char('0' + v / 10);
    out += char('0' + v % 10);
}

// yyyy-MM-dd; a year before 1 needs " BC" after the whole value.
bool appendDate(std::string &out, const QDate &date)
{
    char text[kIsoDateLength];
    if (isoDateAscii(date, text)) {
        out.append(text, kIsoDateLength);
        return false;
    }
    const int year = date.year();
    const bool bc = year < 1;
    out += QByteArray::number(bc ? -year : year).rightJustified(4, '0').toStdString();
    out += '-';
    appendTwoDigits(out, date.month());
    out += '-';
    appendTwoDigits(out, date.day());
    return bc;
}

void appendTime(std::string &out, const QTime &time)
{
    appendTwoDigits(out, time.hour());
    out += ':';
    appendTwoDigits(out, time.minute());
    out += ':';
    appendTwoDigits(out, time.second());
    out += '.';
    const int ms = time.msec();
    out += char('0' + ms / 100);
    appendTwoDigits(out, ms % 100);
}

// Rows through COPY ... FROM STDIN on the connection Qt's driver opened.
// Values are written as the server reads them back from the text Qt binds:
// numbers in full, booleans as t and f, bytea in hex, a date and time as
// the instant it is, in the session's time zone with its offset, so that a
// timestamp without time zone takes the same wall clock time as a row
// added in a grid does.
class PostgresCopyWriter final : public SqlBulkWriter
{
public:
    PostgresCopyWriter(std::shared_ptr<SqlLink> link, SqlTableRef table, SqlColumns columns,
                       PGconn *conn, QTimeZone zone)
        : SqlBulkWriter(std::move(link), std::move(table), std::move(columns)), m_conn(conn),
          m_zone(std::move(zone))
    {}

    ~PostgresCopyWriter() override
    {
        // A write left ahead that nobody settled (the caller failed): its
        // results are taken so that the savepoint can be rolled back.
        if (m_scope)
            m_link->setPendingWrite({});
        while (m_copyOpen && PgResult{pq().getResult(m_conn)}) {
        }
    }

    int chunkSize() const override { return kFastChunk; }

    void writeRows(const std::vector<Record> &rows, size_t first, size_t count) override
    {
        settle();
        SqlBulkWriter::writeRows(rows, first, count);
    }

    // The last COPY of a write is left to the server, which parses it while
    // the caller reads the next rows; its savepoint stays open till then.
    bool writesAhead() const override { return true; }
    void writeRowsAhead(const std::vector<Record> &rows, size_t first, size_t count) override
    {
        settle();
        if (count == 0)
            return;
        if (!m_link->dialect().concurrentCursors())
            m_link->releaseCursors();
        m_scope.emplace(*m_link);
        m_ahead = true;
        try {
            write(rows, first, count);
        } catch (...) {
            m_ahead = false;
            m_scope.reset();
            throw;
        }
        m_ahead = false;
        m_link->setPendingWrite([this] { conclude(); });
    }

    void settle() override
    {
        m_link->finishPendingWrite();
        if (m_failure)
            throw *std::exchange(m_failure, std::nullopt);
    }

    void finish() override { settle(); }

protected:
    void write(const std::vector<Record> &rows, size_t first, size_t count) override
    {
        // A null leaves out a column the server fills itself, which COPY
        // cannot do for single rows: runs of rows that leave out the same
        // such columns go in one COPY each.
        const size_t end = first + count;
        for (size_t r = first; r < end;) {
            leaveOut(rows[r], m_given);
            size_t next = r + 1;
            for (; next < end; ++next) {
                leaveOut(rows[next], m_nextGiven);
                if (m_nextGiven != m_given)
                    break;
            }
            copy(rows, r, next, !(m_ahead && next == end));
            r = next;
        }
    }

private:
    void leaveOut(const Record &row, std::vector<bool> &given) const
    {
        for (int c = 0; c < m_columns.size(); ++c) {
            const bool null = c >= row.size() || row.isNull(c);
            given[size_t(c)] = !(null && (m_columns[c].hasDefault || m_columns[c].autoIncrement));
        }
    }

    // COPY of rows[from, to); wait takes its outcome, else takeCopyResult()
    // does later.
    void copy(const std::vector<Record> &rows, size_t from, size_t to, bool wait)
    {
        QStringList names;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_given[size_t(c)])
                names.append(m_columns[c].quotedName);
        }
        if (names.isEmpty()) {
            for (size_t r = from; r < to; ++r)
                m_link->run(m_link->dialect().insertDefaultValues(m_table.sql));
            return;
        }
        const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                   .arg(m_table.sql, names.join(QStringLiteral(", ")))
                                   .toUtf8();
        {
            PgResult start(pq().exec(m_conn, sql.constData()));
            if (pq().resultStatus(start.get()) != PGRES_COPY_IN)
                throw postgresError(m_conn, start.get());
        }
        bool sent = true;
        m_buffer.clear();
        for (size_t r = from; r < to && sent; ++r) {
            appendRow(rows[r]);
            if (m_buffer.size() >= kCopyPiece || r + 1 == to) {
                sent = pq().putCopyData(m_conn, m_buffer.data(), int(m_buffer.size())) == 1;
                m_buffer.clear();
            }
        }
        const bool ended = pq().putCopyEnd(m_conn, sent ? nullptr
                                                        : "the client could not send "
                                                          "the rows") == 1;
        m_copyOpen = true;
        m_copySent = sent && ended;
        if (wait)
            takeCopyResult();
    }

    // The end of a write left ahead: its savepoint released, or rolled
    // back with the failure kept for settle().
    void conclude()
    {
        try {
            takeCopyResult();
            m_scope->done();
        } catch (const DatabaseError &e) {
            m_failure = e;
        }
        m_scope.reset();
    }

    void takeCopyResult()
    {
        if (!m_copyOpen)
            return;
        m_copyOpen = false;
        // Every result of the COPY is taken, so that the connection is
        // ready for the next statement whatever happened.
        std::optional<DatabaseError> failure;
        while (PgResult result{pq().getResult(m_conn)}) {
            if (!failure && pq().resultStatus(result.get()) != PGRES_COMMAND_OK)
                failure = postgresError(m_conn, result.get());
        }
        if (!failure && !m_copySent)
            failure = postgresError(m_conn, nullptr);
        if (failure)
            throw *failure;
    }

    void appendRow(const Record &row)
    {
        bool firstValue = true;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (!m_given[size_t(c)])
                continue;
            if (!firstValue)
                m_buffer += '\t';
            firstValue = false;
            appendValue(c < row.size() ? row.at(c) : QVariant(), m_columns[c].def.type);
        }
        m_buffer += '\n';
    }

    void appendValue(const QVariant &v, FieldType type)
    {
        if (!v.isValid() || v.isNull()) {
            m_buffer += "\\N";
            return;
        }
        // The common types are read from the variant's own storage: every
        // value of every row comes here.
        const void *data = v.constData();
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            m_buffer += *static_cast<const bool *>(data) ? 't' : 'f';
            return;
        case QMetaType::Int:
            appendChars(m_buffer, *static_cast<const int *>(data));
            return;
        case QMetaType::LongLong:
            appendChars(m_buffer, *static_cast<const qlonglong *>(data));
            return;
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
            appendChars(m_buffer, v.toLongLong());
            return;
        case QMetaType::ULongLong:
            appendChars(m_buffer, v.toULongLong());
            return;
        case QMetaType::Double:
            // An exact number in a numeric or bigint column takes no
            // exponent.
            appendNumber(m_buffer, *static_cast<const double *>(data), type == FieldType::BCD);
            return;
        case QMetaType::Float:
            appendNumber(m_buffer, v.toDouble(), type == FieldType::BCD);
            return;
        case QMetaType::QString:
            appendEscapedText(m_buffer, *static_cast<const QString *>(data));
            return;
        case QMetaType::QDate:
            if (appendDate(m_buffer, *static_cast<const QDate *>(data)))
                m_buffer += " BC";
            return;
        case QMetaType::QTime:
            appendTime(m_buffer, v.toTime());
            return;
        case QMetaType::QDateTime:
            appendDateTime(v.toDateTime());
            return;
        case QMetaType::QByteArray: {
            const auto &bytes = *static_cast<const QByteArray *>(data);
            if (isBinaryType(type)) {
                m_buffer += "\\\\x";
                m_buffer += bytes.toHex().toStdString();
            } else {
                appendEscaped(m_buffer, bytes);
            }
            return;
        }
        default:
            break;
        }
        if (v.metaType() == QMetaType::fromType<Currency>())
            m_buffer += v.value<Currency>().toString().toStdString();
        else
            appendEscapedText(m_buffer, v.toString());
    }

    void appendDateTime(const QDateTime &value)
    {
        const QDateTime dt = value.toTimeZone(m_zone);
        const bool bc = appendDate(m_buffer, dt.date());
        m_buffer += ' ';
        appendTime(m_buffer, dt.time());
        const int offset = dt.offsetFromUtc();
        m_buffer += offset < 0 ? '-' : '+';
        const int magnitude = std::abs(offset);
        appendTwoDigits(m_buffer, magnitude / 3600);
        m_buffer += ':';
        appendTwoDigits(m_buffer, magnitude / 60 % 60);
        if (magnitude % 60) {
            m_buffer += ':';
            appendTwoDigits(m_buffer, magnitude % 60);
        }
        if (bc)
            m_buffer += " BC";
    }

    PGconn *m_conn;
    QTimeZone m_zone;
    std::vector<bool> m_nextGiven = std::vector<bool>(size_t(m_columns.size()));
    std::string m_buffer;
    bool m_ahead = false;                   // the write in hand leaves its last COPY open
    bool m_copyOpen = false;                // a COPY whose results are still to be taken
    bool m_copySent = false;                // and all of its rows went out
    std::optional<SqlLink::Scope> m_scope;  // of the write left ahead
    std::optional<DatabaseError> m_failure; // of the write left ahead
};

// The libpq connection of Qt's PostgreSQL driver; null for other drivers.
PGconn *postgresConnection(const QSqlDatabase &db)
{
    if (db.driverName() != u"QPSQL" || !LibPq::loaded())
        return nullptr;
    // Qt names the handle's type by libpq's struct (pg_conn*).
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

#endif

} // namespace

std::unique_ptr<RowWriter> makeSqlRowWriter(std::shared_ptr<SqlLink> link, SqlTableRef table,
                                            SqlColumns columns)
{
    if (link->sqlite())
        return std::make_unique<SqliteRowWriter>(std::move(link), std::move(table),
                                                 std::move(columns));
#ifdef DORVANE_HAVE_LIBPQ
    if (PGconn *conn = postgresConnection(link->database())) {
        // Dates and times go in the session's zone; one QTimeZone does not
        // know (a POSIX rule) leaves the rows to Qt SQL.
        const QTimeZone zone(link->scalar(QStringLiteral("SHOW TimeZone")).toString().toUtf8());
        if (zone.isValid())
            return std::make_unique<PostgresCopyWriter>(std::move(link), std::move(table),
                                                        std::move(columns), conn, zone);
    }
#endif
    return std::make_unique<QtRowWriter>(std::move(link), std::move(table), std::move(columns));
}

} // namespace dorvane
