#pragma once

#include "engine/fieldtype.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace dorvane {

// The structure of one column of a table or query, known before the data set
// opens.  size is the length of strings (characters) and fixed binaries
// (bytes); precision the number of digits of BCD fields.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    bool required = false;
    int precision = 0;

    FieldDef() = default;
    FieldDef(QString name, FieldType type, int size = 0, bool required = false, int precision = 0)
        : name(std::move(name)), type(type), size(size), required(required), precision(precision)
    {}
    bool operator==(const FieldDef &) const = default;
};

using FieldDefs = QList<FieldDef>;

// The value a source gives a memo cell whose memo it cannot read (its memo
// file is missing): grids show it as it is, where other memos show "(MEMO)".
inline constexpr char16_t kMemoFileMissing[] = u"(memo file missing)";

// Field names compare without regard to case everywhere in the engine.
int indexOfFieldDef(const FieldDefs &defs, QStringView name);

// The decimals a number of that type, size and precision always shows: a
// dBASE N(width, decimals) is a Float keeping its width as size and its
// decimals as precision; a BCD keeps its digits as precision and its
// decimals as size.  -1 when the number has none fixed (a Float of no
// size, the other types).
int fixedDecimals(FieldType type, int size, int precision);

// "A;B; C" -> {"A", "B", "C"}: the ';'-separated field lists of index
// definitions, locate and lookup; blanks around names are dropped.
QStringList splitFieldList(const QString &fields);

} // namespace dorvane
