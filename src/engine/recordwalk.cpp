#include "engine/recordwalk.h"

#include "common/errors.h"
#include "engine/bookmark.h"
#include "engine/dataset.h"
#include "engine/owntransaction.h"
#include "engine/table.h"

#include <QScopeGuard>
#include <optional>
#include <vector>

namespace dorvane {

namespace {

// Reads the records again after a rollback: a table's files may hold other
// rows than its buffers now, so it is opened anew.
void readAnew(DataSet &dataSet)
{
    try {
        if (qobject_cast<Table *>(&dataSet)) {
            dataSet.close();
            dataSet.open();
        } else {
            dataSet.refresh();
        }
    } catch (const Error &) {
        // The error that stopped the walk is the one the caller reports.
    }
}

// Every record's mark, in the order the data set shows them.
std::vector<Bookmark> markRecords(DataSet &dataSet)
{
    std::vector<Bookmark> marks;
    const qint64 count = dataSet.recordCount();
    if (count > 0)
        marks.reserve(size_t(count));
    for (dataSet.first(); !dataSet.eof(); dataSet.next())
        marks.push_back(dataSet.bookmark());
    return marks;
}

// Whether a table shows every one of its records.
bool showsWholeTable(DataSet &dataSet)
{
    const auto *table = qobject_cast<Table *>(&dataSet);
    return table && !dataSet.isFiltered() && !table->hasRange();
}

} // namespace

bool walkRecords(DataSet &dataSet, const std::function<void(DataSet &)> &visit,
                 const RecordWalkProgress &progress)
{
    if (!dataSet.isActive())
        throw DatabaseError(QStringLiteral("No table or query is open"));
    const Bookmark start = dataSet.bookmark();
    dataSet.disableControls();
    bool committed = false;
    const auto restore = qScopeGuard([&] {
        try {
            if (dataSet.isActive()) {
                if (!start.isNull() && dataSet.bookmarkValid(start))
                    dataSet.gotoBookmark(start);
                else
                    dataSet.first();
            }
        } catch (const Error &) {
        }
        dataSet.enableControls();
    });
    std::optional<OwnTransaction> transaction;
    if (Database *db = dataSet.database())
        transaction.emplace(*db);
    try {
        const std::vector<Bookmark> marks = markRecords(dataSet);
        const qint64 total = qint64(marks.size());
        qint64 done = 0;
        for (const Bookmark &mark : marks) {
            if (progress && !progress(done, total))
                break;
            // A visit that deleted its record stands on the next one, most
            // often the next mark: no search for it then.
            if (!(dataSet.bookmark() == mark)) {
                if (!dataSet.bookmarkValid(mark)) {
                    ++done;
                    continue;
                }
                dataSet.gotoBookmark(mark);
            }
            visit(dataSet);
            ++done;
        }
        if (done == total) {
            if (progress)
                progress(done, total);
            // Tables of a folder buffer their writes; they belong to the
            // transaction.
            dataSet.flushBuffers();
            if (transaction)
                transaction->commit();
            committed = true;
        }
    } catch (...) {
        // An edit the visit left open goes; what a table still buffers goes
        // to its files first, so that the rollback covers it too.
        try {
            if (dataSet.state() == DataSetState::Edit || dataSet.state() == DataSetState::Insert)
                dataSet.cancel();
            dataSet.flushBuffers();
        } catch (const Error &) {
        }
        transaction.reset();
        readAnew(dataSet);
        throw;
    }
    if (!committed) {
        try {
            dataSet.flushBuffers();
        } catch (const Error &) {
        }
        transaction.reset();
        readAnew(dataSet);
    }
    return committed;
}

bool deleteAllRecords(DataSet &dataSet, const RecordWalkProgress &progress)
{
    if (!dataSet.isActive())
        throw DatabaseError(QStringLiteral("No table or query is open"));
    if (!showsWholeTable(dataSet)) {
        return walkRecords(
            dataSet, [](DataSet &ds) { ds.deleteRecord(); }, progress);
    }
    auto *table = qobject_cast<Table *>(&dataSet);
    dataSet.disableControls();
    const auto enable = qScopeGuard([&dataSet] { dataSet.enableControls(); });
    std::optional<OwnTransaction> transaction;
    if (Database *db = dataSet.database())
        transaction.emplace(*db);
    try {
        table->emptyTable();
        dataSet.flushBuffers();
        if (transaction)
            transaction->commit();
    } catch (...) {
        try {
            dataSet.flushBuffers();
        } catch (const Error &) {
        }
        transaction.reset();
        readAnew(dataSet);
        throw;
    }
    if (progress)
        progress(1, 1);
    return true;
}

} // namespace dorvane
