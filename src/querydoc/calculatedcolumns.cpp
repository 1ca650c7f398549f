/*
 * Computes the document's calculated columns for the result query. calculateRow fills each
 * calculator's result field for the active row. recalcAggregates first scans every row to build
 * the column statistics that the calculators' aggregates read. begin collects the calculators and
 * keeps row calculation off while any of them has aggregate definitions, until an aggregate pass
 * turns it on. Finished rows are kept by row id, so revisiting a row copies its values back
 * instead of evaluating again; that cache is cleared on close and after each aggregate pass.
 * Errors go to the document's OnError, at most once per listed calculator.
 */
#include "querydoc/calculatedcolumns.h"

#include "common/errors.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

#include <QScopeGuard>
#include <algorithm>

namespace dorvane {

namespace {

// Rows the aggregate pass reads at a time, and how often it tells the
// progress.
constexpr qint64 kBatch = 256;
constexpr qint64 kProgressEvery = 16;
// Ids up to this index the table of kept values; larger ones a hash.
constexpr qint64 kDenseLimit = qint64(1) << 26;

} // namespace

// Kept values ----------------------------------------------------------------

void CalculatedColumns::KeptValues::reset(int width)
{
    // The width is the number of values per kept row. Maps and values are dropped together, so no
    // stale block index survives.
    m_width = width;
    m_dense.clear();
    m_sparse.clear();
    m_values.clear();
}

bool CalculatedColumns::KeptValues::denseIndex(const RowId &id, qint64 &index)
{
    // Only integer ids in 0..kDenseLimit-1 index the vector directly; negative, larger,
    // non-integer and list ids use the hash.
    switch (id.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        index = id.toLongLong();
        return index >= 0 && index < kDenseLimit;
    default:
        return false;
    }
}

QString CalculatedColumns::KeptValues::sparseKey(const RowId &id)
{
    // A list id contributes one part per element.
    const QVariantList parts =
        id.typeId() == QMetaType::QVariantList ? id.toList() : QVariantList{id};
    QString key;
    for (const QVariant &part : parts) {
        // Each part is its type id, then ':' and its text (or '!' when invalid), ended by a unit
        // separator, so values with equal text but different types get different keys.
        key += QString::number(part.typeId());
        key += part.isValid() ? u':' + part.toString() : QStringLiteral("!");
        key += QChar(0x1f);
    }
    return key;
}

const QVariant *CalculatedColumns::KeptValues::find(const RowId &id) const
{
    qint32 block = -1;
    qint64 index;
    if (denseIndex(id, index)) {
        if (index < qint64(m_dense.size()))
            block = m_dense[size_t(index)];
    } else {
        block = m_sparse.value(sparseKey(id), -1);
    }
    // Each kept row is a block of m_width consecutive values; block b starts at b*m_width.
    return block < 0 ? nullptr : &m_values[size_t(block) * size_t(m_width)];
}

QVariant *CalculatedColumns::KeptValues::add(const RowId &id)
{
    // The new block goes at the end; for example, with width 3 and 6 values stored it is block 2,
    // at offset 6.
    const qint32 block = qint32(m_values.size() / size_t(m_width));
    qint64 index;
    if (denseIndex(id, index)) {
        if (index >= qint64(m_dense.size()))
            m_dense.resize(std::max(size_t(index) + 1, m_dense.size() * 2), -1);
        m_dense[size_t(index)] = block;
    } else {
        m_sparse.insert(sparseKey(id), block);
    }
    m_values.resize(m_values.size() + size_t(m_width));
    return &m_values[size_t(block) * size_t(m_width)];
}

void CalculatedColumns::KeptValues::erase(const RowId &id)
{
    qint64 index;
    if (denseIndex(id, index)) {
        if (index < qint64(m_dense.size()))
            m_dense[size_t(index)] = -1;
    } else {
        m_sparse.remove(sparseKey(id));
    }
}

// The columns --------------------------------------------------------------

CalculatedColumns::CalculatedColumns(TTolmarDoc &doc) : m_doc(doc) {}

void CalculatedColumns::begin()
{
    m_calculators.clear();
    m_fields.clear();
    bool aggregates = false;
    for (int i = 0; i < m_doc.CalculatorCount(); ++i) {
        TTolmarCalculator *calculator = m_doc.Calculators(i);
        m_calculators.push_back(calculator);
        // A calculator without a column gets a null field and is skipped by calculateRow.
        m_fields.push_back(calculator->Column ? calculator->Column->ResultField : nullptr);
        aggregates = aggregates || !calculator->AggrDefs().empty();
    }
    // One error report per calculator until the next begin.
    m_reported.assign(m_calculators.size(), false);
    m_kept.reset(int(m_calculators.size()));
    m_editing = false;
    // With any aggregates, rows stay unevaluated until recalcAggregates has built the statistics.
    m_on = !aggregates;
}

void CalculatedColumns::closed()
{
    // Keeps the calculators but drops the kept rows.
    m_kept.reset(int(m_calculators.size()));
    m_editing = false;
}

void CalculatedColumns::forgetCalculators()
{
    m_calculators.clear();
    m_fields.clear();
    m_reported.clear();
    m_kept.reset(0);
    m_on = false;
}

void CalculatedColumns::report(const TTolmarCalculator *calculator, const QString &message)
{
    const auto at = std::find(m_calculators.begin(), m_calculators.end(), calculator);
    // Calculators missing from the list are reported on every error.
    if (at != m_calculators.end()) {
        const size_t index = size_t(at - m_calculators.begin());
        if (m_reported[index])
            return;
        m_reported[index] = true;
    }
    if (m_doc.OnError)
        m_doc.OnError(m_doc,
                      QStringLiteral("Column %1: %2").arg(calculator->Column->ColumnId, message));
}

void CalculatedColumns::calculateRow()
{
    if (!m_on || m_calculators.empty())
        return;
    const RowId &id = m_doc.ResultQuery()->activeRowId();
    // Rows are reused and stored only when not editing and when the row has a valid id.
    const bool keep = !m_editing && id.isValid();
    if (keep) {
        if (const QVariant *row = m_kept.find(id)) {
            for (size_t k = 0; k < m_fields.size(); ++k) {
                // An invalid kept value is not written, so the field keeps whatever it holds.
                if (m_fields[k] && row[k].isValid())
                    m_fields[k]->setValue(row[k]);
            }
            return;
        }
    }
    // In calculation order: a program reading a column computed before it
    // sees the value of this row, one computed after it nothing yet.
    for (size_t k = 0; k < m_calculators.size(); ++k) {
        Field *field = m_fields[k];
        if (!field)
            continue;
        try {
            const QVariant value = m_calculators[k]->Evaluate();
            // An invalid result, or an error after it is reported, leaves the field as it was.
            if (value.isValid())
                field->setValue(value);
        } catch (const Error &e) {
            report(m_calculators[k], e.message());
        } catch (const std::exception &e) {
            report(m_calculators[k], QString::fromUtf8(e.what()));
        }
    }
    if (keep) {
        // Stores the fields' values after evaluation, including values left unchanged.
        QVariant *row = m_kept.add(id);
        for (size_t k = 0; k < m_fields.size(); ++k) {
            if (m_fields[k])
                row[k] = m_fields[k]->value();
        }
    }
}

void CalculatedColumns::recalcAggregates()
{
    Query &query = *m_doc.ResultQuery();
    const bool aggregates =
        std::any_of(m_calculators.begin(), m_calculators.end(),
                    [](const TTolmarCalculator *c) { return !c->AggrDefs().empty(); });
    // Without an active query or any aggregates nothing happens, and the row-calculation state
    // stays as it was.
    if (!query.isActive() || !aggregates)
        return;
    const qint64 rows = query.recordCount();
    int highest = 0;
    for (const TTolmarCalculator *calculator : m_calculators)
        highest = std::max(highest, calculator->CalcGroup);

    // The row calculation waits until every statistic of the groups before
    // is complete; whatever happens, it is on again afterwards.
    m_on = false;
    query.disableControls();
    {
        // The guard also runs when an exception escapes. It turns rows back on, drops kept rows
        // computed under old statistics, and re-enables controls.
        const auto restore = qScopeGuard([&] {
            m_on = true;
            m_kept.reset(int(m_calculators.size()));
            query.enableControls();
        });
        for (int i = 0; i < m_doc.ColumnCount(); ++i)
            m_doc.Columns(i)->Stats.Computed = false;
        // Progress counts one step per row per group; for example, 1000 rows with highest group 2
        // give 3000 steps, and a group needing no columns adds its 1000 at once.
        const qint64 steps = rows * (highest + 1);
        qint64 done = 0;
        auto progress = [&] {
            if (m_doc.OnProgress)
                m_doc.OnProgress(done, steps);
        };
        std::vector<Record> batch;
        for (int group = 0; group <= highest; ++group) {
            std::vector<TTolmarColumn *> needed;
            // Group g needs the aggregated columns of calculators in groups up to g whose
            // statistics are not yet computed; columns finished by an earlier group are not
            // scanned again.
            for (const TTolmarCalculator *calculator : m_calculators) {
                if (calculator->CalcGroup > group)
                    continue;
                for (const TAggrDef &def : calculator->AggrDefs()) {
                    if (!def.Column->Stats.Computed &&
                        std::find(needed.begin(), needed.end(), def.Column) == needed.end())
                        needed.push_back(def.Column);
                }
            }
            if (needed.empty()) {
                done += rows;
                progress();
                continue;
            }
            for (TTolmarColumn *column : needed)
                column->Stats = TTolmarColumn::Statistics();
            for (qint64 first = 0; first < rows; first += kBatch) {
                // The query fills batch with up to kBatch records starting at first and returns
                // how many it read.
                const qint64 got = query.readRecords(first, kBatch, batch);
                for (qint64 i = 0; i < got; ++i) {
                    const Record &record = batch[size_t(i)];
                    for (TTolmarColumn *column : needed)
                        gather(*column, record);
                    if (++done % kProgressEvery == 0)
                        progress();
                }
                // A short batch ends the scan, even if recordCount promised more rows.
                if (got < kBatch)
                    break;
            }
            for (TTolmarColumn *column : needed) {
                TTolmarColumn::Statistics &stats = column->Stats;
                // Avg is 0 when the column had no non-null values.
                stats.Avg = stats.Count > 0 ? stats.Sum / stats.Count : 0;
                stats.Computed = true;
            }
        }
        // Reports completion even when fewer rows were read than counted.
        done = steps;
        progress();
    }
    // Runs after the guard, so row calculation is already back on.
    query.recalculate();
}

void CalculatedColumns::gather(TTolmarColumn &column, const Record &record)
{
    QVariant value;
    // Columns with a calculator are evaluated against the record; other columns supply their
    // stored value.
    if (TTolmarCalculator *calculator = column.Calculator()) {
        try {
            value = calculator->Evaluate(&record);
        } catch (const Error &e) {
            report(calculator, e.message());
        } catch (const std::exception &e) {
            report(calculator, QString::fromUtf8(e.what()));
        }
    } else {
        value = columnRowValue(&column, &record);
    }
    // Nulls are no values: they count for none of the aggregates.
    if (!value.isValid())
        return;
    // Every non-null value is turned into a double before it joins the statistics.
    const double number = programNumber(value);
    TTolmarColumn::Statistics &stats = column.Stats;
    // The first value seeds both Min and Max.
    if (stats.Count == 0) {
        stats.Min = stats.Max = number;
    } else {
        stats.Min = std::min(stats.Min, number);
        stats.Max = std::max(stats.Max, number);
    }
    stats.Sum += number;
    stats.Count += 1;
}

} // namespace dorvane
