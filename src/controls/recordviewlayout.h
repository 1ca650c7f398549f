#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace dorvane {

class RegistryStore;

struct RecordViewLayoutEntry
{
    QString fieldName;
    int height = 0;
    bool operator==(const RecordViewLayoutEntry &) const = default;
};

// What a record view keeps in the registry under its form-state key.
// "State" (binary) is int32 caption column width, int32 lines per row,
// int32 index of the last entry (entries - 1), then per row in display
// order the field name as a short string and the row height as int32;
// "Size" (integer) is the byte length of "State".
struct RecordViewLayout
{
    int captionWidth = 64;
    int linesPerRow = 1;
    QList<RecordViewLayoutEntry> entries;
    bool operator==(const RecordViewLayout &) const = default;

    QByteArray encode() const;
    // Throws StreamError for a damaged record, and for numbers outside
    // what a view sets: a width below 0, lines per row outside 1 to 1000,
    // a row height below 1, or a width or height above 100,000 pixels.
    static RecordViewLayout decode(const QByteArray &bytes);
};

// Writes "State" and "Size" under key.
void saveRecordViewLayout(RegistryStore &registry, const QString &key,
                          const RecordViewLayout &layout);
// Nothing when the key does not exist; a key whose values cannot be read
// is deleted, and nothing is returned.
std::optional<RecordViewLayout> loadRecordViewLayout(RegistryStore &registry, const QString &key);

} // namespace dorvane
