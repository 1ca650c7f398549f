#pragma once

#include <QString>

namespace dorvane {

class TTolmarColumn;

// The totals, value decoding and table lookup settings of a query column.
class TLookupProps
{
public:
    explicit TLookupProps(TTolmarColumn *column = nullptr);
    TLookupProps(const TLookupProps &) = delete;
    TLookupProps &operator=(const TLookupProps &) = delete;
    ~TLookupProps();

    TTolmarColumn *Column; // the owning column, set by it; not owned

    // Which column totals are computed.
    bool Sum = false;
    bool Min = false;
    bool Max = false;
    bool Avg = false;
    bool Cnt = false;
    bool Null = false;
    bool Zero = false;

    bool DoDecode = false; // show DecodeValues' descriptions instead of the values
    bool HeadLine = true;  // the lookup list shows its caption
    bool Field2 = true;    // search the lookup list by the description field
    int LookW = 400;       // lookup list width
    int LookKeyW = 300;    // description column width
    bool AllDBFields = false;
    bool Limit = true; // only values of the lookup list can be entered
    bool DoLookup = false;
    QString LookupTable; // the table values are looked up in,
    QString LookKey;     // the field they are found by
    QString LookRep;     // and the field shown for them

    // "value;description" pairs separated by ",".  At most 255 bytes in
    // the program's code page; a longer text is refused.
    const QString &DecodeValues() const { return m_decodeValues; }
    void SetDecodeValues(const QString &value);
    // Shown for a value that is empty or cannot be decoded or looked up.
    // At most 255 bytes, as DecodeValues.
    const QString &DefaultVal() const { return m_defaultVal; }
    void SetDefaultVal(const QString &value);
    bool HasDefault() const { return !m_defaultVal.isEmpty(); }

    // Copies every setting; the owner stays.
    void Assign(const TLookupProps &other);

private:
    QString m_decodeValues;
    QString m_defaultVal;
};

} // namespace dorvane
