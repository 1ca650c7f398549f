#include "querydoc/lookupprops.h"

#include "querydoc/settingcheck.h"

namespace dorvane {

TLookupProps::TLookupProps(TTolmarColumn *column) : Column(column) {}

TLookupProps::~TLookupProps() = default;

void TLookupProps::SetDecodeValues(const QString &value)
{
    querydoc::checkShortText("DecodeValues", value);
    m_decodeValues = value;
}

void TLookupProps::SetDefaultVal(const QString &value)
{
    querydoc::checkShortText("DefaultVal", value);
    m_defaultVal = value;
}

void TLookupProps::Assign(const TLookupProps &other)
{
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
    m_decodeValues = other.m_decodeValues;
    m_defaultVal = other.m_defaultVal;
}

} // namespace dorvane
