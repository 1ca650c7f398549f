#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

namespace dorvane {

class DataSet;

// What a walk over the records reports as it goes: the records visited and
// the records in all.  Returning false cancels the walk.
using RecordWalkProgress = std::function<bool(qint64 done, qint64 total)>;

// Where a walk starts: at the first record, or at the current one (the
// records before it are left alone).
enum class WalkFrom { First, Current };

// Visits every record of an open table or result once, in a transaction of
// its own (OwnTransaction: one the caller runs is the caller's; tables held
// in memory have none, and a record changed there stays changed).  The
// records are marked before the first visit, so a record that a visit
// moves (a changed key of the index order, a changed ORDER BY column) is
// neither visited twice nor skipped, and one that a visit deletes is not
// looked for again.  The data set's controls are off while it runs.
//
// Returns true when every record was visited and the transaction committed;
// false when progress cancelled: then, as after an error (which passes on),
// the transaction is rolled back and the records are read anew.  On every
// path the controls come back and the current record is the one it was,
// when it still exists (else the first).
bool walkRecords(DataSet &dataSet, const std::function<void(DataSet &)> &visit,
                 const RecordWalkProgress &progress = {}, WalkFrom from = WalkFrom::First);

// Deletes every record a data set shows, in one transaction: a table shown
// whole is emptied at once, anything else (a filter, a range, a query's
// result) record by record through walkRecords.  False when cancelled
// (nothing deleted).
bool deleteAllRecords(DataSet &dataSet, const RecordWalkProgress &progress = {});

// A value to set on a field; a null or empty value clears the field.
struct FieldValue
{
    QString fieldName;
    QVariant value;
};

// Sets the values on every record from the first or the current one,
// through walkRecords: each record once, all of them in one transaction.
// Before anything changes the fields are looked up and every value is
// converted to its field's type (a ConvertError names field and value),
// and a transaction the caller has open already refuses the update: its
// rollback could not be ours.  An error while a record is written rolls
// every record back and passes on with the record's key added.  Returns
// the number of records changed, none when progress cancelled (then
// nothing changed).
std::optional<qint64> setValuesOnRecords(DataSet &dataSet, const std::vector<FieldValue> &values,
                                         WalkFrom from = WalkFrom::First,
                                         const RecordWalkProgress &progress = {});

} // namespace dorvane
