/*
 * Keeps a column's totals, decoding and lookup settings. DecodeValues is parsed into a hash each
 * time it is set, so findDescription needs only one hash lookup per painted cell. The lookup
 * table's LookupSource is made on first use by lookupSource and destroyed by freeLookupTable.
 */
#include "querydoc/lookupprops.h"

#include "querydoc/lookupsource.h"
#include "querydoc/settingcheck.h"

namespace dorvane {

namespace {

// "value;description" pairs separated by ","; the description runs from
// the first ";" to the end of the pair.
QHash<QString, QString> parseDecodeValues(const QString &text)
{
    QHash<QString, QString> descriptions;
    if (text.isEmpty())
        return descriptions;
    // Example: "1;One,2;Two;x,3" maps "1" to "One" and "2" to "Two;x"; "3" has no ";" and is
    // skipped.
    for (const QStringView pair : QStringView(text).split(u',')) {
        const qsizetype semicolon = pair.indexOf(u';');
        if (semicolon < 0)
            continue;
        const QString value = pair.left(semicolon).toString();
        // The first pair with a value wins; later duplicates are ignored.
        if (!descriptions.contains(value))
            descriptions.insert(value, pair.mid(semicolon + 1).toString());
    }
    return descriptions;
}

} // namespace

TLookupProps::TLookupProps(TTolmarColumn *column) : Column(column) {}

TLookupProps::~TLookupProps() = default;

void TLookupProps::SetDecodeValues(const QString &value)
{
    // The raw text and its parsed hash are stored together, so the two never disagree.
    querydoc::checkShortText("DecodeValues", value);
    m_decodeValues = value;
    m_descriptions = parseDecodeValues(value);
}

void TLookupProps::SetDefaultVal(const QString &value)
{
    querydoc::checkShortText("DefaultVal", value);
    m_defaultVal = value;
}

void TLookupProps::Assign(const TLookupProps &other)
{
    // Guards against assigning an object to itself.
    if (&other == this)
        return;
    Sum = other.Sum;
    Min = other.Min;
    Max = other.Max;
    Avg = other.Avg;
    Cnt = other.Cnt;
    Null = other.Null;
    Zero = other.Zero;
    DoDecode = other.DoDecode;
    HeadLine = other.HeadLine;
    Field2 = other.Field2;
    LookW = other.LookW;
    LookKeyW = other.LookKeyW;
    AllDBFields = other.AllDBFields;
    Limit = other.Limit;
    DoLookup = other.DoLookup;
    LookupTable = other.LookupTable;
    LookKey = other.LookKey;
    LookRep = other.LookRep;
    // The parsed hash is copied along with the text, so no reparse is needed; Column and the
    // lookup table are not copied.
    m_decodeValues = other.m_decodeValues;
    m_descriptions = other.m_descriptions;
    m_defaultVal = other.m_defaultVal;
}

const QString *TLookupProps::findDescription(const QString &value) const
{
    const auto found = m_descriptions.constFind(value);
    // The pointer refers into the hash and lasts only until DecodeValues is next set or assigned.
    return found == m_descriptions.constEnd() ? nullptr : &found.value();
}

LookupSource &TLookupProps::lookupSource()
{
    if (!m_lookupSource)
        m_lookupSource = std::make_unique<LookupSource>();
    return *m_lookupSource;
}

void TLookupProps::freeLookupTable()
{
    // Destroying the LookupSource drops its table and its kept answers with it.
    m_lookupSource.reset();
}

} // namespace dorvane
