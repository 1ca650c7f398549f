#pragma once

#include "engine/fielddef.h"
#include "transfer/ascii/asciilayout.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace dorvane {

// What the text import and export window shows and enables, without the
// window.

// Control characters (and DEL) and spaces as "#" and the character's code ("#9" for
// a tab, "#32" for a space); other characters as they are.
QString toHashNotation(const QString &text);
// The reverse: "#" and digits become the character of that code; a "#" not
// followed by digits stays a "#"; codes of 256 and above stay as typed.
QString fromHashNotation(const QString &text);

// The in-memory table of the window's columns, one record per column of a
// layout.
struct AsciiColumnTable
{
    static FieldDefs fieldDefs();
    // A new column's values, in the order of fieldDefs(), name empty.
    static QVariantList newColumnValues();
};

// The drop-down of the currency formats (negative: of the negative ones):
// each code with how an amount looks by it under the layout's symbol,
// separators and decimals ("3 $1,234.50-").
QStringList currencyFormatChoices(const TGlobalAsciiPty &layout, bool negative);
// The code a choice (or a typed number) stands for; -1 for none.
int currencyFormatCode(const QString &choice, bool negative);

// Whether losing the preview's imported data needs the user's word: the
// preview shows the memory table of an import not saved since, and that
// table holds records.
bool importWouldBeLost(bool previewShowsMemory, bool importSaved, bool memoryHasRecords);

// The toolbar's buttons and when they are enabled.
struct AsciiButtonStates
{
    bool importFieldDefinitions = false;
    bool importToMemory = false;
    bool importToDatabase = false;
    bool search = false;
    bool exportToDatabase = false;
    bool exportToAscii = false;
    bool printTemplate = false;
    bool recordLength = false;

    // previewHasData: the preview shows a data set; previewIsMemory: the one
    // the last import into memory made; previewIsDbTable: the window's own
    // database table; layoutHasColumns: the layout has at least one column.
    static AsciiButtonStates compute(bool previewHasData, bool previewIsMemory,
                                     bool previewIsDbTable, bool layoutHasColumns);
};

} // namespace dorvane
