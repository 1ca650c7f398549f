#pragma once

#include <QString>

namespace dorvane {

class Database;
class TLookupProps;

// The text a results grid or a report shows for a column value, given the
// column's decoding and lookup settings and the value's text:
// - decoding (DoDecode): the description of the DecodeValues pair whose
//   value is the text; an empty text gives DefaultVal, an unknown value
//   DefaultVal when there is one, else "???";
// - otherwise lookup (DoLookup): LookRep of the record of LookupTable (on
//   database) whose LookKey is the text; an empty text, no such record or
//   a null LookRep give DefaultVal.  The table is opened when needed and
//   stays open; an error opening it, or an unknown field, is thrown;
// - otherwise the text itself.
QString decodeText(TLookupProps &props, const QString &fieldText, Database *database);

} // namespace dorvane
