#pragma once

#include "engine/drivers/standard/sqlover/overtable.h"

#include <array>

namespace dorvane {
class CodePage;
class DbfTable;
class ParadoxSource;
struct DbfField;
} // namespace dorvane

namespace dorvane::sqlover {

std::unique_ptr<OverTable> makeDbfOverTable(std::unique_ptr<TableSource> source, DbfTable &table);

// dBASE number fields without decimals hold whole numbers: SQL sees them as
// integers (see resultNumber), as it sees the narrower ones that read as
// integer fields, so grouping and sorting compare integers, and the wide
// ones (N(19,0) and the like, BCD fields) keep all 64 bits.
bool holdsWholeNumbers(const DbfField &field);
// The column types of a table file's fields in SQL (see declaredType).
QStringList declaredTypes(TableSource &source);
std::unique_ptr<OverTable> makeParadoxOverTable(std::unique_ptr<TableSource> source,
                                                ParadoxSource &table);

// Text of a single-byte code page straight into SQLite's UTF-8, one table
// lookup per byte (ASCII is copied as it is).
class Utf8Table
{
public:
    explicit Utf8Table(const CodePage &codePage);
    // Sets the SQL result to the text of bytes (trailing blanks already cut).
    void result(sqlite3_context *ctx, const char *bytes, int size);

private:
    std::array<std::array<char, 4>, 256> m_bytes{};
    std::array<quint8, 256> m_lengths{};
    QByteArray m_buffer;
};

// Key orders from a table's index definitions (indexes on plain fields):
// equality on every field, ranges on numbers, dates and times of ascending
// indexes, rows never taken as sorted (the formats' indexes do not keep
// blank values where SQLite sorts nulls).
void addIndexKeys(std::vector<KeyOrder> &keys, const FieldDefs &columns, const IndexDefs &indexes,
                  bool skipPrimary);

} // namespace dorvane::sqlover
