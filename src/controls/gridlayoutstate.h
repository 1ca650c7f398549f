#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace dorvane {

class RegistryStore;

// One column of a grid as its saved layout knows it: by field name when
// the column shows a field, else by its title caption.
struct GridLayoutColumn
{
    bool hasField = true;
    QString name;
    int width = 64;
    bool operator==(const GridLayoutColumn &) const = default;
};

// What a data grid keeps in the registry under its form-state key:
// "State" (binary) is int32 lines per row, int32 column count, then per
// column a byte 0 and the field name, or a byte 1 and the title caption,
// as a short string, and an int32 width; "Size" is the length of "State".
struct GridLayoutState
{
    int linesPerRow = 1;
    QList<GridLayoutColumn> columns;
    bool operator==(const GridLayoutState &) const = default;

    QByteArray encode() const;
    // Throws StreamError for a damaged record.
    static GridLayoutState decode(const QByteArray &bytes);
};

// A grid column as it stands now, in display order.
struct GridColumnInfo
{
    QString fieldName; // empty for a column without a field
    QString caption;
    int width = 64;
    bool operator==(const GridColumnInfo &) const = default;
};

// Applies a saved layout to the columns (in display order).  Each saved
// column k, while k is below the column count, finds the column whose
// caption (saved by caption) or field name (saved by field) equals its
// name without regard to case.  With movable columns the found column is
// moved to place k and gets the saved width; otherwise it only gets the
// width.  Saved names that match nothing are skipped.
void applyGridLayout(const GridLayoutState &saved, QList<GridColumnInfo> &columns, bool movable);

// The registry side: writes "State" and "Size" under key.  load returns
// nothing when the key does not exist; a value that cannot be read
// deletes the whole key.
void saveGridLayout(RegistryStore &registry, const QString &key, const GridLayoutState &state);
std::optional<GridLayoutState> loadGridLayout(RegistryStore &registry, const QString &key);

} // namespace dorvane
