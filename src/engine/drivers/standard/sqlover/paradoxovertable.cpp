#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/paradox/paradoxsource.h"
#include "engine/drivers/standard/paradox/pxvalues.h"
#include "engine/drivers/standard/sqlover/formattables.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"

#include <cstring>
#include <sqlite3.h>

namespace dorvane::sqlover {

using namespace paradox;

namespace {

class ParadoxOverTable : public OverTable
{
public:
    ParadoxOverTable(std::unique_ptr<TableSource> source, ParadoxSource &table)
        : OverTable(std::move(source)), m_table(table), m_data(table.dataFile())
    {
        const PxHeader &h = m_data.header();
        m_cp = codePageOf(h);
        if (m_cp->isSingleByte())
            m_utf8.emplace(*m_cp);
        if (m_data.keyed()) {
            // The file's own order: binary comparison of the stored bytes,
            // which is the order of the values except for text (code-page
            // bytes, not UTF-8) and for text in another program's sort
            // order, where the key stops being usable at the first text
            // field.
            KeyOrder key;
            key.unique = true;
            key.reversible = true;
            int length = 0;
            for (int i = 0; i < h.keyFields && i < h.fields.size(); ++i) {
                const PxField &f = h.fields[i];
                const bool text = f.type == PxType::Alpha;
                if (text && !h.asciiSortOrder())
                    break;
                key.columns.append(i);
                key.rangeable.append(!text);
                key.ordered.append(!text);
                length += f.size;
                m_prefixLength.append(length);
            }
            key.unique = key.columns.size() == h.keyFields;
            if (!key.columns.isEmpty()) {
                m_keys.push_back(key);
                m_primaryKey = 0;
            }
        }
        addIndexKeys(m_keys, m_columns, table.indexDefs(), true);
    }

    qint64 estimatedRows() override { return m_data.recordCount(); }

    void beginStatement() override
    {
        m_table.refresh();
        m_shared->invalidate();
    }

    std::unique_ptr<OverCursor> openCursor() override;

    // Rows of an unkeyed table move up when one before them is deleted;
    // keyed rows are known by their key wherever a write moves them.
    bool stableRowIds() const override { return m_data.keyed(); }

    ParadoxSource &table() { return m_table; }
    PxDataFile &data() { return m_data; }
    const CodePage *codePage() const { return m_cp; }
    Utf8Table *utf8() { return m_utf8 ? &*m_utf8 : nullptr; }
    int primaryKey() const { return m_primaryKey; }
    int prefixLength(int fields) const { return fields == 0 ? 0 : m_prefixLength[fields - 1]; }
    // Row ids are handed out for what the source knows a row by: the key
    // of a keyed row; for an unkeyed one its record number and bytes, so
    // that a row that moved up after a deletion (a DELETE of many rows
    // deletes them one by one) is found again.
    qint64 idOfRecord(qint64 n)
    {
        const char *raw = m_data.record(n);
        if (!raw)
            return 0;
        if (m_data.keyed())
            return idOfKey(QByteArray(raw, m_data.keyLength()));
        QByteArray id(qsizetype(sizeof n) + m_data.recordSize(), Qt::Uninitialized);
        std::memcpy(id.data(), &n, sizeof n);
        std::memcpy(id.data() + sizeof n, raw, size_t(m_data.recordSize()));
        return idOfKey(id);
    }
    qint64 recordOfId(qint64 id)
    {
        if (!m_data.keyed())
            return sourcePositionOf(id);
        const QByteArray *key = keyOfId(id);
        if (!key)
            return -1;
        const qint64 n = m_data.lowerBound(key->constData(), int(key->size()));
        const char *raw = m_data.record(n);
        return raw && std::memcmp(raw, key->constData(), size_t(key->size())) == 0 ? n : -1;
    }

protected:
    qint64 sourcePositionOf(qint64 rowId) override
    {
        const QByteArray *key = keyOfId(rowId);
        if (!key)
            return -1;
        m_shared->use(this, QString(), {}, {}, false);
        return m_shared->source().positionOf(RowId(*key));
    }

private:
    ParadoxSource &m_table;
    PxDataFile &m_data;
    const CodePage *m_cp = nullptr;
    std::optional<Utf8Table> m_utf8;
    int m_primaryKey = -1;
    QList<int> m_prefixLength;
};

class ParadoxCursor : public OverCursor
{
public:
    explicit ParadoxCursor(ParadoxOverTable &table)
        : m_table(table), m_shared(table.shared()), m_secondary(table)
    {}

    void start(const ScanPlan &plan) override
    {
        m_viaSecondary = plan.kind == ScanPlan::Key && plan.key != m_table.primaryKey();
        if (m_viaSecondary) {
            m_secondary.start(plan);
            return;
        }
        PxDataFile &data = m_table.data();
        m_reverse = plan.reverse;
        qint64 lo = 0;
        qint64 hi = data.recordCount();
        if (plan.empty) {
            hi = 0;
        } else if (plan.kind == ScanPlan::RowId) {
            const qint64 n = m_table.recordOfId(plan.rowId);
            if (n >= 0 && n < hi) {
                lo = n;
                hi = n + 1;
            } else {
                hi = 0;
            }
        } else if (plan.kind == ScanPlan::Key) {
            range(plan, lo, hi);
        }
        m_lo = lo;
        m_hi = qMax(lo, hi);
        m_n = m_reverse ? m_hi - 1 : m_lo;
    }

    bool atEnd() const override
    {
        return m_viaSecondary ? m_secondary.atEnd() : m_n < m_lo || m_n >= m_hi;
    }

    void next() override
    {
        if (m_viaSecondary)
            m_secondary.next();
        else
            m_n += m_reverse ? -1 : 1;
    }

    qint64 rowId() override
    {
        return m_viaSecondary ? m_secondary.rowId() : m_table.idOfRecord(m_n);
    }

    void column(int slot, sqlite3_context *ctx) override
    {
        if (m_viaSecondary) {
            m_secondary.column(slot, ctx);
            return;
        }
        const char *raw = currentRecord();
        if (!raw) {
            sqlite3_result_null(ctx);
            return;
        }
        const PxField &f = m_table.data().header().fields[slot];
        const char *p = raw + f.offset;
        if (isBlobType(f.type)) {
            blobColumn(slot, ctx);
            return;
        }
        if (isBlank(p, f.size)) {
            sqlite3_result_null(ctx);
            return;
        }
        switch (f.type) {
        case PxType::Alpha:
            if (Utf8Table *utf8 = m_table.utf8()) {
                utf8->result(ctx, p, int(qstrnlen(p, size_t(f.size))));
                return;
            }
            break;
        case PxType::Short:
        case PxType::Long:
        case PxType::AutoInc:
            sqlite3_result_int64(ctx, storedInteger(p, f.size));
            return;
        case PxType::Number:
            sqlite3_result_double(ctx, storedDouble(p));
            return;
        case PxType::Money:
            if (const auto money = storedMoney(p))
                sqlite3_result_double(ctx, money->toDouble());
            else
                sqlite3_result_null(ctx);
            return;
        case PxType::Date: {
            const QDate d = storedDate(p);
            if (!d.isValid()) {
                sqlite3_result_null(ctx);
                return;
            }
            char buf[16];
            const int len = isoDate(d.year(), d.month(), d.day(), buf);
            sqlite3_result_text(ctx, buf, len, SQLITE_TRANSIENT);
            return;
        }
        case PxType::Logical:
            sqlite3_result_int(ctx, (quint8(p[0]) & 0x7F) != 0 ? 1 : 0);
            return;
        default:
            break;
        }
        decodeValue(f, p, m_table.codePage(), m_value);
        resultValue(ctx, m_value);
    }

private:
    // The bytes of record m_n: from the block read for the records before
    // it while the file has not changed since, else found anew.
    const char *currentRecord()
    {
        PxDataFile &data = m_table.data();
        if (!m_span || m_spanGeneration != data.generation() || m_n < m_spanFirst ||
            m_n >= m_spanFirst + m_spanCount) {
            m_span = data.blockRecords(m_n, m_spanFirst, m_spanCount);
            m_spanGeneration = data.generation();
            if (!m_span)
                return nullptr;
        }
        return m_span + (m_n - m_spanFirst) * data.header().recordSize;
    }

    void range(const ScanPlan &plan, qint64 &lo, qint64 &hi)
    {
        PxDataFile &data = m_table.data();
        const QList<PxField> &fields = data.header().fields;
        const KeyOrder &key = m_table.keys()[size_t(plan.key)];
        const int eqFields = int(plan.eq.size());
        const int eqLength = m_table.prefixLength(eqFields);
        // Kept between lookups: a join looks up one key per outer row.
        QByteArray &bytes = m_keyBytes;
        bytes.fill('\0', m_table.prefixLength(int(key.columns.size())));
        try {
            for (int i = 0; i < eqFields; ++i)
                encodeValue(fields[i], plan.eq[i], m_table.codePage(),
                            bytes.data() + m_table.prefixLength(i));
        } catch (const DatabaseError &) {
            // A value the field cannot hold equals no stored one.
            lo = hi = 0;
            return;
        }
        lo = eqLength > 0 ? data.lowerBound(bytes.constData(), eqLength) : 0;
        if (key.unique && eqFields == int(key.columns.size())) {
            // A whole key of the primary index names one record or none.
            const char *found = lo < data.recordCount() ? data.record(lo) : nullptr;
            hi =
                found && std::memcmp(found, bytes.constData(), size_t(eqLength)) == 0 ? lo + 1 : lo;
            return;
        }
        hi = eqLength > 0 ? data.upperBound(bytes.constData(), eqLength) : data.recordCount();
        if (eqFields >= int(key.columns.size()))
            return;
        const int rangeLength = m_table.prefixLength(eqFields + 1);
        char *part = bytes.data() + eqLength;
        const PxField &f = fields[eqFields];
        // A bound the field cannot hold limits nothing; SQLite checks the
        // rows itself.
        if (plan.low) {
            try {
                encodeValue(f, *plan.low, m_table.codePage(), part);
                lo = qMax(lo, data.lowerBound(bytes.constData(), rangeLength));
            } catch (const DatabaseError &) {
            }
        }
        if (plan.high) {
            try {
                encodeValue(f, *plan.high, m_table.codePage(), part);
                hi = qMin(hi, data.upperBound(bytes.constData(), rangeLength));
            } catch (const DatabaseError &) {
            }
        }
    }

    void blobColumn(int slot, sqlite3_context *ctx)
    {
        // Blobs live in the .mb file, which the source reads; its file
        // order without a range has positions equal to record numbers.
        m_shared->use(this, QString(), {}, {}, false);
        if (m_blobRow.size() < int(m_table.columns().size()))
            m_blobRow.resize(int(m_table.columns().size()));
        if (!m_table.table().readRow(m_n, m_blobRow)) {
            sqlite3_result_null(ctx);
            return;
        }
        resultValue(ctx, m_blobRow.at(slot));
    }

    ParadoxOverTable &m_table;
    std::shared_ptr<SharedSource> m_shared;
    SourceCursor m_secondary;
    bool m_viaSecondary = false;
    bool m_reverse = false;
    qint64 m_lo = 0;
    qint64 m_hi = 0;
    qint64 m_n = 0;
    QVariant m_value;
    Record m_blobRow;
    QByteArray m_keyBytes;
    const char *m_span = nullptr; // the records of m_n's block, see currentRecord()
    qint64 m_spanFirst = 0;
    int m_spanCount = 0;
    quint64 m_spanGeneration = 0;
};

std::unique_ptr<OverCursor> ParadoxOverTable::openCursor()
{
    return std::make_unique<ParadoxCursor>(*this);
}

} // namespace

std::unique_ptr<OverTable> makeParadoxOverTable(std::unique_ptr<TableSource> source,
                                                ParadoxSource &table)
{
    return std::make_unique<ParadoxOverTable>(std::move(source), table);
}

} // namespace dorvane::sqlover
