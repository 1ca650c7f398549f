#include "engine/recordwalk.h"

#include "common/errors.h"
#include "engine/bookmark.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/owntransaction.h"
#include "engine/table.h"
#include "engine/valueconvert.h"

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

// Every record's mark from the first or the current one, in the order the
// data set shows them.
std::vector<Bookmark> markRecords(DataSet &dataSet, WalkFrom from)
{
    std::vector<Bookmark> marks;
    const qint64 count = dataSet.recordCount();
    if (count > 0)
        marks.reserve(size_t(count));
    if (from == WalkFrom::First)
        dataSet.first();
    for (; !dataSet.eof(); dataSet.next())
        marks.push_back(dataSet.bookmark());
    return marks;
}

// Whether a table shows every one of its records.
bool showsWholeTable(DataSet &dataSet)
{
    const auto *table = qobject_cast<Table *>(&dataSet);
    return table && !dataSet.isFiltered() && !table->hasRange();
}

// The current record's key as the user finds it again: the fields of a
// table's primary index, else the first data field.
QString recordKeyText(DataSet &dataSet)
{
    QStringList names;
    if (auto *table = qobject_cast<Table *>(&dataSet)) {
        try {
            for (const IndexDef &def : table->indexDefs()) {
                if (def.primary) {
                    names = def.fieldList();
                    break;
                }
            }
        } catch (const Error &) {
        }
    }
    QStringList parts;
    for (const QString &name : names) {
        if (const Field *field = dataSet.findField(name))
            parts.append(field->fieldName() + u'=' + field->asString());
    }
    for (int i = 0; parts.isEmpty() && i < dataSet.fieldCount(); ++i) {
        const Field *field = dataSet.field(i);
        if (!field->isCalculated())
            parts.append(field->fieldName() + u'=' + field->asString());
    }
    return parts.join(QStringLiteral(", "));
}

// The same error with the record it happened on.
[[noreturn]] void rethrowWithRecord(const QString &key)
{
    const QString where = QStringLiteral("\n(record ") + key + u')';
    try {
        throw;
    } catch (const DatabaseError &e) {
        throw DatabaseError(e.message() + where, e.kind());
    } catch (const ConvertError &e) {
        throw ConvertError(e.message() + where);
    } catch (const Error &e) {
        throw Error(e.message() + where);
    }
}

} // namespace

bool walkRecords(DataSet &dataSet, const std::function<void(DataSet &)> &visit,
                 const RecordWalkProgress &progress, WalkFrom from)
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
    if (Database *db = dataSet.database()) {
        try {
            transaction.emplace(*db);
        } catch (const DatabaseError &) {
            // Tables held in memory have no transactions: their records
            // change one by one, and what changed stays changed.
            if (!db->isConnected() || db->driverName().compare(u"MEMORY", Qt::CaseInsensitive))
                throw;
        }
    }
    try {
        const std::vector<Bookmark> marks = markRecords(dataSet, from);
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
            // A visit that changed its record most often leaves it current
            // where it was: the next mark is then the next record, reached
            // without looking the mark up.
            if (dataSet.bookmark() == mark)
                dataSet.next();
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

std::optional<qint64> setValuesOnRecords(DataSet &dataSet, const std::vector<FieldValue> &values,
                                         WalkFrom from, const RecordWalkProgress &progress)
{
    if (!dataSet.isActive())
        throw DatabaseError(QStringLiteral("No table or query is open"));
    if (const Database *db = dataSet.database(); db && db->inTransaction())
        throw DatabaseError(QStringLiteral("A transaction is open: commit or roll it back before "
                                           "updating every row, which runs in one of its own"));
    // Every value is checked before the first record changes.
    std::vector<std::pair<Field *, QVariant>> writes;
    writes.reserve(values.size());
    for (const FieldValue &v : values) {
        Field *field = dataSet.fieldByName(v.fieldName);
        if (field->isCalculated() || field->isReadOnly())
            throw DatabaseError(
                QStringLiteral("Field '%1' cannot be modified").arg(field->fieldName()));
        const bool clears = v.value.isNull() || (v.value.typeId() == QMetaType::QString &&
                                                 v.value.toString().isEmpty());
        QVariant converted;
        if (!clears) {
            try {
                converted = toFieldValue(v.value, field->dataType(), dataSet.formatSettings());
            } catch (const ConvertError &e) {
                throw ConvertError(QStringLiteral("Field '%1' cannot take the value '%2': %3")
                                       .arg(field->fieldName(), v.value.toString(), e.message()));
            }
        }
        writes.emplace_back(field, converted);
    }
    qint64 changed = 0;
    const auto visit = [&](DataSet &ds) {
        const QString key = recordKeyText(ds);
        try {
            ds.edit();
            for (const auto &[field, value] : writes) {
                if (value.isValid())
                    field->setValue(value);
                else
                    field->clear();
            }
            ds.post();
        } catch (const Error &) {
            rethrowWithRecord(key);
        }
        ++changed;
    };
    // Nobody looks at a record posted here before the walk ends: what the
    // server made of the records (a trigger's values) is read once, after
    // the last.
    dataSet.beginWriteBatch();
    bool completed = false;
    try {
        completed = walkRecords(dataSet, visit, progress, from);
    } catch (...) {
        try {
            dataSet.endWriteBatch();
        } catch (const Error &) {
            // The walk's error is the one to report.
        }
        throw;
    }
    dataSet.endWriteBatch();
    if (!completed)
        return std::nullopt;
    return changed;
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
