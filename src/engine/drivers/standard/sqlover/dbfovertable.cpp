#include "common/codepage.h"
#include "engine/drivers/standard/dbf/dbftable.h"
#include "engine/drivers/standard/filehandle.h"
#include "engine/drivers/standard/sqlover/formattables.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace dorvane::sqlover {

namespace {

constexpr qint64 kSmallTableBytes = 256 * 1024;

// How a field is read from the raw record: the common types through their
// decoder straight into SQLite's values, the rest as the table layer
// decodes them.  Number fields read as integer fields give integers, and so
// do the wider ones without decimals (see holdsWholeNumbers).
enum class DbfRead { Text, Integer, WholeNumber, Number, Date, Logical, Value };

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
            const bool whole = holdsWholeNumbers(f);
            m_wholeNumbers.push_back(whole);
            DbfRead how = DbfRead::Value;
            if (f.nullBit < 0) {
                switch (f.type) {
                case 'C':
                    if (f.def.type == FieldType::String && m_utf8 && !f.isUntranslated())
                        how = DbfRead::Text;
                    break;
                case 'N':
                case 'F':
                    how = isIntegerType(f.def.type) ? DbfRead::Integer
                          : whole                   ? DbfRead::WholeNumber
                                                    : DbfRead::Number;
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
        // Keys that start with a number or a date are looked up in sorted
        // values of their own (see keyValues); the rest go through the
        // table's index views.
        m_keyValues.resize(m_keys.size());
        for (KeyOrder &key : m_keys) {
            const DbfRead how = m_reads[size_t(key.columns.front())];
            key.direct = how == DbfRead::Integer || how == DbfRead::WholeNumber ||
                         how == DbfRead::Number || how == DbfRead::Date;
        }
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
            forgetKeyValues();
            m_stamp = stamp;
        }
    }

    // The values of a key's first field with their record numbers, sorted
    // (dates as day numbers), without blanks and deleted records: built
    // from the raw records on first use and again after the file changed.
    using KeyValues = std::vector<std::pair<double, quint32>>;
    const KeyValues &keyValues(int key)
    {
        KeyValues &values = m_keyValues[size_t(key)];
        if (m_keyValuesBuilt.size() != m_keyValues.size())
            m_keyValuesBuilt.assign(m_keyValues.size(), false);
        if (m_keyValuesBuilt[size_t(key)])
            return values;
        values.clear();
        const int slot = m_keys[size_t(key)].columns.front();
        DbfRecordFile &file = m_table.recordFile();
        const quint32 count = file.count();
        values.reserve(count);
        for (quint32 recno = 0; recno < count; ++recno) {
            const char *rec = file.record(recno);
            if (!rec)
                break;
            if (DbfCodec::isDeleted(rec))
                continue;
            if (const auto v = keyValue(rec, slot))
                values.emplace_back(*v, recno);
        }
        std::sort(values.begin(), values.end());
        m_keyValuesBuilt[size_t(key)] = true;
        return values;
    }

    // A number or date field of a raw record as a key value; nullopt for a
    // blank.
    std::optional<double> keyValue(const char *rec, int slot) const
    {
        const DbfFieldDecoder &decoder = m_table.codec().decoder(slot);
        if (m_reads[size_t(slot)] == DbfRead::Date) {
            const auto day = decoder.dayNumber(rec);
            return day ? std::optional<double>(double(*day)) : std::nullopt;
        }
        return decoder.numericValue(rec);
    }

    // A lookup value (of the field's type) as keyValue gives it.
    std::optional<double> lookupValue(const QVariant &value, int slot) const
    {
        if (!value.isValid())
            return std::nullopt;
        if (m_reads[size_t(slot)] == DbfRead::Date) {
            const QDate d = value.toDate();
            if (!d.isValid())
                return std::nullopt;
            return double(d.toJulianDay());
        }
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }

    // One record read on its own: lookups land anywhere in the file, where
    // reading the stretch around each would cost more than the record.
    const char *rawRecord(quint32 recno)
    {
        // A small table stays in the record file's own windows.
        DbfRecordFile &file = m_table.recordFile();
        if (qint64(file.count()) * m_table.structure().recordLength <= kSmallTableBytes)
            return file.record(recno);
        if (!m_raw.isOpen())
            m_raw = FileHandle(m_table.recordFile().path(), false);
        const DbfStructure &s = m_table.structure();
        m_rawRecord.resize(s.recordLength);
        const qint64 got = m_raw.readAt(qint64(s.headerLength) + qint64(recno) * s.recordLength,
                                        m_rawRecord.data(), s.recordLength);
        return got == s.recordLength ? m_rawRecord.constData() : nullptr;
    }

    std::unique_ptr<OverCursor> openCursor() override;

    // Records stay where they are until the table is packed; a deleted one
    // keeps its number.
    bool stableRowIds() const override { return true; }

    DbfTable &table() { return m_table; }
    DbfRead read(int slot) const { return m_reads[size_t(slot)]; }
    Utf8Table &utf8() { return *m_utf8; }

protected:
    qint64 sourcePositionOf(qint64 rowId) override
    {
        return m_shared->source().positionOf(RowId(rowId));
    }
    void wrote() override
    {
        m_stamp = fileStamp();
        forgetKeyValues();
    }
    void forgetKeyValues() { m_keyValuesBuilt.assign(m_keyValues.size(), false); }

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
    std::vector<KeyValues> m_keyValues; // by key
    std::vector<bool> m_keyValuesBuilt;
    FileHandle m_raw;
    QByteArray m_rawRecord;
};

class DbfCursor : public OverCursor
{
public:
    explicit DbfCursor(DbfOverTable &table) : m_table(table), m_keyed(table) {}

    void start(const ScanPlan &plan) override
    {
        m_viaValues = plan.kind == ScanPlan::Key && m_table.keys()[size_t(plan.key)].direct &&
                      plan.eq.size() <= 1;
        m_viaKey = plan.kind == ScanPlan::Key && !m_viaValues;
        if (m_viaValues) {
            startValues(plan);
            return;
        }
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

    bool atEnd() const override
    {
        if (m_viaValues) // a write in between may have rebuilt the values
            return m_at >= m_atEnd || m_at >= m_values->size();
        return m_viaKey ? m_keyed.atEnd() : m_recno >= m_end;
    }

    void next() override
    {
        if (m_viaValues) {
            ++m_at;
            m_rawLoaded = false;
            return;
        }
        if (m_viaKey) {
            m_keyed.next();
            return;
        }
        ++m_recno;
        skipDeleted();
    }

    qint64 rowId() override
    {
        if (m_viaValues)
            return qint64((*m_values)[m_at].second) + 1;
        return m_viaKey ? m_keyed.rowId() : qint64(m_recno) + 1;
    }

    void column(int slot, sqlite3_context *ctx) override
    {
        if (m_viaKey) {
            m_keyed.column(slot, ctx);
            return;
        }
        const char *rec = nullptr;
        if (m_viaValues) {
            if (!m_rawLoaded) {
                m_raw = m_table.rawRecord((*m_values)[m_at].second);
                m_rawLoaded = true;
            }
            rec = m_raw;
        } else {
            // The record skipDeleted() looked at, unless another reader of
            // the file has moved its windows since.
            DbfRecordFile &file = m_table.table().recordFile();
            rec = m_rec && file.loads() == m_recLoads ? m_rec : file.record(m_recno);
        }
        if (!rec) {
            sqlite3_result_null(ctx);
            return;
        }
        const DbfCodec &codec = m_table.table().codec();
        const DbfFieldDecoder &decoder = codec.decoder(slot);
        const DbfRead read = m_table.read(slot);
        switch (read) {
        case DbfRead::Text: {
            const char *p = decoder.bytes(rec);
            const int n = DbfFieldDecoder::trimmedLength(p, decoder.length());
            if (n == 0)
                sqlite3_result_null(ctx);
            else
                m_table.utf8().result(ctx, p, n);
            return;
        }
        case DbfRead::Integer:
        case DbfRead::WholeNumber:
        case DbfRead::Number: {
            const DbfNumber n = decoder.number(rec);
            if (n.kind == DbfNumber::Invalid)
                m_table.table().noteUnreadable(
                    rec, m_viaValues ? (*m_values)[m_at].second : m_recno, slot);
            if (n.kind == DbfNumber::Blank || n.kind == DbfNumber::Invalid)
                sqlite3_result_null(ctx);
            else if (read == DbfRead::Number)
                sqlite3_result_double(ctx, n.value);
            else if (n.kind == DbfNumber::Integer)
                sqlite3_result_int64(ctx, n.integer);
            else if (read == DbfRead::Integer)
                sqlite3_result_int64(ctx, std::llround(n.value)); // as the field reads
            else
                resultNumber(ctx, n.value, true);
            return;
        }
        case DbfRead::Date: {
            int year = 0;
            int month = 0;
            int day = 0;
            if (!decoder.dateParts(rec, year, month, day)) {
                sqlite3_result_null(ctx);
                return;
            }
            char buf[16];
            const int len = isoDate(year, month, day, buf);
            sqlite3_result_text(ctx, buf, len, SQLITE_TRANSIENT);
            return;
        }
        case DbfRead::Logical:
            if (const auto b = decoder.logical(rec))
                sqlite3_result_int(ctx, *b ? 1 : 0);
            else
                sqlite3_result_null(ctx);
            return;
        case DbfRead::Value:
            break;
        }
        decoder.decode(rec, m_value, m_table.table().memoFile());
        resultValue(ctx, m_value, m_table.wholeNumbers(slot));
    }

private:
    void startValues(const ScanPlan &plan)
    {
        const KeyOrder &key = m_table.keys()[size_t(plan.key)];
        const int slot = key.columns.front();
        m_values = &m_table.keyValues(plan.key);
        m_rawLoaded = false;
        m_at = m_atEnd = 0;
        if (plan.empty)
            return;
        std::optional<double> low;
        std::optional<double> high;
        if (!plan.eq.isEmpty()) {
            low = high = m_table.lookupValue(plan.eq.front(), slot);
            if (!low)
                return; // equal to nothing
        } else {
            // A bound the field cannot hold limits nothing; SQLite checks
            // the rows itself.
            if (plan.low)
                low = m_table.lookupValue(*plan.low, slot);
            if (plan.high)
                high = m_table.lookupValue(*plan.high, slot);
        }
        using Entry = std::pair<double, quint32>;
        const auto begin = m_values->begin();
        const auto end = m_values->end();
        const auto first = low ? std::lower_bound(begin, end, Entry(*low, 0)) : begin;
        const auto last = high ? std::upper_bound(begin, end, Entry(*high, UINT32_MAX)) : end;
        m_at = size_t(first - begin);
        m_atEnd = qMax(m_at, size_t(last - begin));
    }

    void skipDeleted()
    {
        DbfRecordFile &file = m_table.table().recordFile();
        m_rec = nullptr;
        while (m_recno < m_end) {
            const char *rec = file.record(m_recno);
            if (!rec) {
                m_end = m_recno;
                return;
            }
            if (!DbfCodec::isDeleted(rec)) {
                m_rec = rec;
                m_recLoads = file.loads();
                return;
            }
            ++m_recno;
        }
    }

    DbfOverTable &m_table;
    SourceCursor m_keyed;
    bool m_viaKey = false;
    // Through the sorted values of a key.
    bool m_viaValues = false;
    const DbfOverTable::KeyValues *m_values = nullptr;
    size_t m_at = 0;
    size_t m_atEnd = 0;
    const char *m_raw = nullptr;
    bool m_rawLoaded = false;
    quint32 m_recno = 0;
    quint32 m_end = 0;
    const char *m_rec = nullptr; // the record at m_recno, while loads() says so
    quint64 m_recLoads = 0;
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
