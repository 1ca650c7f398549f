#include "common/codepage.h"
#include "engine/drivers/standard/dbf/dbftable.h"
#include "engine/drivers/standard/sqlover/formattables.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"

#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace dorvane::sqlover {

namespace {

// How a field is read from the raw record: the common types straight into
// SQLite's values, the rest through the codec.
enum class DbfRead { Text, Integer, Number, Date, Logical, Codec };

class DbfOverTable : public OverTable
{
public:
    DbfOverTable(std::unique_ptr<TableSource> source, DbfTable &table)
        : OverTable(std::move(source)), m_table(table)
    {
        const DbfCodec &codec = table.codec();
        if (codec.codePage().isSingleByte())
            m_utf8.emplace(codec.codePage());
        for (int slot = 0; slot < codec.slotCount(); ++slot) {
            const DbfField &f = codec.field(slot);
            DbfRead how = DbfRead::Codec;
            if (f.nullBit < 0) {
                switch (f.type) {
                case 'C':
                    if (f.def.type == FieldType::String && m_utf8)
                        how = DbfRead::Text;
                    break;
                case 'N':
                case 'F':
                    how = isIntegerType(f.def.type) ? DbfRead::Integer : DbfRead::Number;
                    break;
                case 'D':
                    how = DbfRead::Date;
                    break;
                case 'L':
                    how = DbfRead::Logical;
                    break;
                default:
                    break;
                }
            }
            m_reads.push_back(how);
        }
        addIndexKeys(m_keys, m_columns, table.indexDefs(), false);
        m_stamp = fileStamp();
    }

    qint64 estimatedRows() override { return m_table.recordFile().count(); }

    void beginStatement() override
    {
        // Another program may have written the file; the index views are
        // rebuilt only then.
        const auto stamp = fileStamp();
        if (stamp != m_stamp) {
            m_table.refresh();
            m_shared->invalidate();
            m_stamp = stamp;
        }
    }

    std::unique_ptr<OverCursor> openCursor() override;

    DbfTable &table() { return m_table; }
    DbfRead read(int slot) const { return m_reads[size_t(slot)]; }
    Utf8Table &utf8() { return *m_utf8; }

private:
    std::pair<qint64, QDateTime> fileStamp() const
    {
        const QFileInfo info(m_table.recordFile().path());
        return {info.size(), info.lastModified()};
    }

    DbfTable &m_table;
    std::vector<DbfRead> m_reads;
    std::optional<Utf8Table> m_utf8;
    std::pair<qint64, QDateTime> m_stamp;
};

class DbfCursor : public OverCursor
{
public:
    explicit DbfCursor(DbfOverTable &table) : m_table(table), m_keyed(table) {}

    void start(const ScanPlan &plan) override
    {
        m_viaKey = plan.kind == ScanPlan::Key;
        if (m_viaKey) {
            m_keyed.start(plan);
            return;
        }
        DbfRecordFile &file = m_table.table().recordFile();
        m_end = file.count();
        if (plan.empty) {
            m_recno = m_end;
        } else if (plan.kind == ScanPlan::RowId) {
            const qint64 id = plan.rowId;
            if (id >= 1 && id <= qint64(m_end)) {
                m_recno = quint32(id - 1);
                m_end = m_recno + 1;
            } else {
                m_recno = m_end;
            }
        } else {
            m_recno = 0;
        }
        skipDeleted();
    }

    bool atEnd() const override { return m_viaKey ? m_keyed.atEnd() : m_recno >= m_end; }

    void next() override
    {
        if (m_viaKey) {
            m_keyed.next();
            return;
        }
        ++m_recno;
        skipDeleted();
    }

    qint64 rowId() override { return m_viaKey ? m_keyed.rowId() : qint64(m_recno) + 1; }

    void column(int slot, sqlite3_context *ctx) override
    {
        if (m_viaKey) {
            m_keyed.column(slot, ctx);
            return;
        }
        const char *rec = m_table.table().recordFile().record(m_recno);
        if (!rec) {
            sqlite3_result_null(ctx);
            return;
        }
        const DbfCodec &codec = m_table.table().codec();
        const DbfField &f = codec.field(slot);
        const char *p = rec + f.offset;
        switch (m_table.read(slot)) {
        case DbfRead::Text: {
            int n = f.length;
            while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
                --n;
            if (n == 0)
                sqlite3_result_null(ctx);
            else
                m_table.utf8().result(ctx, p, n);
            return;
        }
        case DbfRead::Integer:
            if (readInteger(p, f.length, ctx))
                return;
            break;
        case DbfRead::Number:
            if (readNumber(p, f.length, ctx))
                return;
            break;
        case DbfRead::Date:
            readDate(p, f.length, ctx);
            return;
        case DbfRead::Logical:
            switch (*p) {
            case 'T':
            case 't':
            case 'Y':
            case 'y':
                sqlite3_result_int(ctx, 1);
                return;
            case 'F':
            case 'f':
            case 'N':
            case 'n':
                sqlite3_result_int(ctx, 0);
                return;
            default:
                sqlite3_result_null(ctx);
                return;
            }
        case DbfRead::Codec:
            break;
        }
        codec.decode(rec, slot, m_value, m_table.table().memoFile());
        resultValue(ctx, m_value);
    }

private:
    void skipDeleted()
    {
        DbfRecordFile &file = m_table.table().recordFile();
        while (m_recno < m_end) {
            const char *rec = file.record(m_recno);
            if (!rec) {
                m_end = m_recno;
                return;
            }
            if (!DbfCodec::isDeleted(rec))
                return;
            ++m_recno;
        }
    }

    // Blanks, an optional sign and digits; anything else (decimals, a
    // comma, overflow stars) is left to the codec.
    static bool readInteger(const char *p, int n, sqlite3_context *ctx)
    {
        int b = 0;
        int e = n;
        while (b < e && (p[b] == ' ' || p[b] == '\0'))
            ++b;
        while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
            --e;
        if (b == e) {
            sqlite3_result_null(ctx);
            return true;
        }
        bool negative = false;
        if (p[b] == '-' || p[b] == '+') {
            negative = p[b] == '-';
            ++b;
        }
        if (b == e || e - b > 15)
            return false;
        qint64 v = 0;
        for (int i = b; i < e; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return false;
            v = v * 10 + (p[i] - '0');
        }
        sqlite3_result_int64(ctx, negative ? -v : v);
        return true;
    }

    static bool readNumber(const char *p, int n, sqlite3_context *ctx)
    {
        int b = 0;
        int e = n;
        while (b < e && (p[b] == ' ' || p[b] == '\0'))
            ++b;
        while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
            --e;
        if (b == e) {
            sqlite3_result_null(ctx);
            return true;
        }
        if (p[b] == '+')
            ++b;
        double d = 0;
        const auto res = std::from_chars(p + b, p + e, d, std::chars_format::fixed);
        if (res.ec != std::errc() || res.ptr != p + e || !std::isfinite(d))
            return false;
        sqlite3_result_double(ctx, d);
        return true;
    }

    static void readDate(const char *p, int n, sqlite3_context *ctx)
    {
        if (n < 8) {
            sqlite3_result_null(ctx);
            return;
        }
        int v = 0;
        for (int i = 0; i < 8; ++i) {
            if (p[i] < '0' || p[i] > '9') {
                sqlite3_result_null(ctx);
                return;
            }
            v = v * 10 + (p[i] - '0');
        }
        const int year = v / 10000;
        const int month = v / 100 % 100;
        const int day = v % 100;
        if (!QDate::isValid(year, month, day)) {
            sqlite3_result_null(ctx);
            return;
        }
        char buf[16];
        const int len = isoDate(year, month, day, buf);
        sqlite3_result_text(ctx, buf, len, SQLITE_TRANSIENT);
    }

    DbfOverTable &m_table;
    SourceCursor m_keyed;
    bool m_viaKey = false;
    quint32 m_recno = 0;
    quint32 m_end = 0;
    QVariant m_value;
};

std::unique_ptr<OverCursor> DbfOverTable::openCursor()
{
    return std::make_unique<DbfCursor>(*this);
}

} // namespace

std::unique_ptr<OverTable> makeDbfOverTable(std::unique_ptr<TableSource> source, DbfTable &table)
{
    return std::make_unique<DbfOverTable>(std::move(source), table);
}

} // namespace dorvane::sqlover
