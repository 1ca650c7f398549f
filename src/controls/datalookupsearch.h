#pragma once

#include <QString>
#include <QVariant>

namespace dorvane {

class DataSet;
class Field;

// The searches of a lookup list over a data set.  Texts are compared with
// the field's edit text, in exact case.
enum class TextMatch { Prefix, Whole };

// The 0-based index of the first record whose field text starts with (or
// equals) text, read without moving the data set; -1 when none.
qint64 findRecordByText(DataSet &dataSet, const Field &field, const QString &text, TextMatch match);

// Moves the data set to the first record whose field matches text and
// returns whether there was one; otherwise the data set stays where it was.
// With useIndex the engine's locate finds the exact value (any error is
// "not found").  An empty text is found without moving.
bool locateByText(DataSet &dataSet, const QString &fieldName, const QString &text, bool useIndex,
                  TextMatch match);

// The text of resultField in the record whose keyField is key; "???" for an
// empty key, no such record or any error.  Opens a closed data set.
QString decodeByLookup(DataSet &dataSet, const QString &keyField, const QString &key,
                       const QString &resultField);

} // namespace dorvane
