#pragma once

#include "expr/parser.h"

#include <QList>
#include <QString>
#include <functional>

namespace dorvane {

// One entry of a field list: a field name and, in an ORDER BY list, its
// direction ("ASC" or "DESC", upper-cased; "ASC" when none is written).
struct TListItem
{
    QString name;
    QString direction;

    bool operator==(const TListItem &) const = default;
};

// Reads a GROUP BY or ORDER BY field list back from its text:
//
//   List := [ Item { "," Item } ] end
//   Item := Name [ ASC | DESC ]      (the direction in ORDER BY mode only)
//   Name := Identifier | string
//
// A name in the scanner's string delimiter stands for the text between
// them, a doubled delimiter for one ("FIRST ""X"" NAME"): that is how a
// list writes names with blanks or names that read as ASC or DESC.  A text
// that does not follow the grammar gives no items at all, so that half a
// clause never passes for the whole one.
class TListParser : public TParser
{
public:
    enum class Mode { GroupBy, OrderBy };

    // Sets up the scanner as the lists are written: ASC and DESC its only
    // reserved words, strings in double quotes with the quote doubled
    // inside, names with dots (TABLE.FIELD) as one token.
    explicit TListParser(TScanner &scanner);

    // Told, for a text that parsed, of every item in order: the name, then
    // (ORDER BY mode) its direction.
    std::function<void(const QString &name)> onField;
    std::function<void(const QString &direction)> onDirection;

    // The items of text, an empty list for a blank text or one that does
    // not parse.  Never throws for the text's sake.
    QList<TListItem> Parse(const QString &text, Mode mode);

    // A name as a list writes it: bare when it scans as one identifier and
    // is neither ASC nor DESC, else in double quotes.
    static QString WriteName(const QString &name);
    // Items written back: "NAME DESC,CITY ASC" (ORDER BY mode) or
    // "NAME,CITY".
    static QString Write(const QList<TListItem> &items, Mode mode);

private:
    QList<TListItem> parseItems(Mode mode);
};

} // namespace dorvane
