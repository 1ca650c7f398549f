#include "controls/datalookupsearch.h"

#include "common/errors.h"
#include "engine/dataset.h"

#include <vector>

namespace dorvane {

namespace {

constexpr qint64 kScanChunk = 256;

bool matches(const QString &value, const QString &text, TextMatch match)
{
    return match == TextMatch::Whole ? value == text : value.startsWith(text);
}

} // namespace

qint64 findRecordByText(DataSet &ds, const Field &field, const QString &text, TextMatch match)
{
    std::vector<Record> rows;
    for (qint64 first = 0;; first += kScanChunk) {
        const qint64 got = ds.readRecords(first, kScanChunk, rows);
        for (qint64 i = 0; i < got; ++i) {
            if (matches(field.editText(field.valueIn(rows[size_t(i)])), text, match))
                return first + i;
        }
        if (got < kScanChunk)
            return -1;
    }
}

bool locateByText(DataSet &ds, const QString &fieldName, const QString &text, bool useIndex,
                  TextMatch match)
{
    if (text.isEmpty())
        return true;
    try {
        if (useIndex)
            return ds.locate(fieldName, text);
        const Field *field = ds.fieldByName(fieldName);
        const qint64 index = findRecordByText(ds, *field, text, match);
        if (index < 0)
            return false;
        ds.setRecordNumber(index + 1);
        return true;
    } catch (const Error &) {
        return false;
    }
}

QString decodeByLookup(DataSet &ds, const QString &keyField, const QString &key,
                       const QString &resultField)
{
    const QString unknown = QStringLiteral("???");
    if (key.isEmpty())
        return unknown;
    try {
        if (!ds.isActive())
            ds.open();
        const QVariant value = ds.lookup(keyField, key, resultField);
        if (!value.isValid())
            return unknown;
        const Field *result = ds.fieldByName(resultField);
        return result->displayText(value);
    } catch (const Error &) {
        return unknown;
    }
}

} // namespace dorvane
