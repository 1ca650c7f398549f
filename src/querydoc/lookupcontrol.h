#pragma once

#include "common/colors.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dorvane {

class Database;
class TLookupProps;
class Table;

// What the lookup pop-up of a column is to be, without widgets: the window
// layer that owns the pop-ups makes (or frees) the widget from it.
struct LookupPopupDescription
{
    enum class Kind {
        None,        // no pop-up: free the column's pop-up
        TableLookup, // a grid over the lookup table
        DecodeList,  // a list of the DecodeValues pairs
    };

    Kind kind = Kind::None;
    QString name;
    // TableLookup: the open lookup table (owned by the column's lookup
    // settings), its name and the key and shown fields.
    Table *table = nullptr;
    QString tableName;
    QString keyField;
    QString shownField;
    bool headLine = true;
    bool field2 = true;
    bool limit = true;
    bool allDBFields = false; // every field of the table shows, not only the two
    // TableLookup: display widths of the key and shown fields in
    // characters; DecodeList: widths of the value and description columns
    // in pixels.  Never below 1.
    int valueWidth = 1;
    int descriptionWidth = 1;
    int height = 0; // pixels
    TColor color = 0xFFD2D2;
    // DecodeList: the title row "Value;description", then the pairs.
    QStringList rows;
};

// Height of a pop-up listing rows rows: 15 pixels a row and 80 for the
// rest, at most 400.
int lookupPopupHeight(qint64 rows);

// Whether a component name is in use already.
using NameTaken = std::function<bool(const QString &name)>;

// The pop-up a column with these settings gets.  Decoding comes before
// lookup, as in decodeText.  A table lookup opens the lookup table on
// database (see LookupSource), which feeds the pop-up and gives its row
// count, and is named "Lookup" + columnId + the first number from 0 that
// nameTaken refuses (0 without nameTaken); a decode list is named "Lookup" +
// columnId.  Every kind but the table lookup frees the lookup table.
LookupPopupDescription describeLookupControl(TLookupProps &props, const QString &columnId,
                                             Database *database, const NameTaken &nameTaken = {});

// Makes, remakes or (for Kind::None) frees a column's pop-up; supplied by
// the window layer.
using LookupControlBuilder = std::function<void(const LookupPopupDescription &popup)>;

// describeLookupControl handed to builder; without a builder nothing is
// described or built.
void buildLookupControl(TLookupProps &props, const QString &columnId, Database *database,
                        const NameTaken &nameTaken, const LookupControlBuilder &builder);

} // namespace dorvane
