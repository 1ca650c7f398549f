#pragma once

#include "engine/record.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

namespace dorvane {

class Field;
class TTolmarCalculator;
class TTolmarColumn;
class TTolmarDoc;

// The local calculated columns of a document's open result: the row
// calculation (every calculator in calculation order, for each row once:
// the values are kept by row id, so moving, scrolling back and repainting
// compute nothing again), the aggregate pass the programs read, and the
// errors of a run, each calculator's first one told once through the
// document's OnError.
class CalculatedColumns
{
public:
    explicit CalculatedColumns(TTolmarDoc &doc);

    // A new run: the calculators (prepared and sorted) and their result
    // fields are taken as they are now, kept values and errors forgotten.
    // The row calculation is on unless some program reads aggregates, in
    // which case it waits for the aggregate pass.
    void begin();
    // The query's row calculation: fills the result fields of the local
    // calculated columns of the record being calculated.
    void calculateRow();
    bool rowCalculationOn() const { return m_on; }
    // Gathers the statistics the programs read, over the rows of the open
    // result, in as many passes as calculation groups need (each column's
    // once), without moving the current record; then the row calculation
    // is on, kept values are dropped and the current record is computed
    // again.  The document's controls stay disabled meanwhile and its
    // OnProgress hears every 16 rows.
    void recalcAggregates();

    // Edits of the result: while a row is edited or inserted its values are
    // computed afresh and not kept; a posted or deleted row is computed
    // again when next read.
    void editStarted() { m_editing = true; }
    void editEnded() { m_editing = false; }
    void forgetRow(const RowId &id) { m_kept.erase(id); }
    // The result closed: kept values go (the document resets the caches).
    void closed();
    // A calculator is going: nothing is computed until the next run.
    void forgetCalculators();

    // Tells the document's error handler "Column NAME: message" when the
    // calculator has not reported an error in this run yet.
    void report(const TTolmarCalculator *calculator, const QString &message);

private:
    // Values of calculated columns by row id: ids that are small numbers
    // (row positions, integer keys) index a table, others a hash.
    class KeptValues
    {
    public:
        void reset(int width);
        const QVariant *find(const RowId &id) const;
        QVariant *add(const RowId &id);
        void erase(const RowId &id);

    private:
        static bool denseIndex(const RowId &id, qint64 &index);
        static QString sparseKey(const RowId &id);
        int m_width = 0;
        std::vector<qint32> m_dense;
        QHash<QString, qint32> m_sparse;
        std::vector<QVariant> m_values;
    };

    // Adds the column's value in record to its statistics.
    void gather(TTolmarColumn &column, const Record &record);

    TTolmarDoc &m_doc;
    std::vector<TTolmarCalculator *> m_calculators;
    std::vector<Field *> m_fields;
    std::vector<bool> m_reported;
    KeptValues m_kept;
    bool m_on = false;
    bool m_editing = false;
};

} // namespace dorvane
