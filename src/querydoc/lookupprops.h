#pragma once

#include <QHash>
#include <QString>
#include <memory>

namespace dorvane {

class LookupSource;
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

    // Copies every setting; the owner and the lookup table stay.
    void Assign(const TLookupProps &other);

    // The description DecodeValues gives a value, or null when no pair has
    // that value.  A value matches a pair's value whole; the first such
    // pair counts, and a pair without ";" matches nothing.
    const QString *findDescription(const QString &value) const;

    // The lookup table of the column, made (closed) on first use.
    LookupSource &lookupSource();
    // Closes and frees the lookup table, with its kept answers.
    void freeLookupTable();

private:
    QString m_decodeValues;
    QString m_defaultVal;
    // DecodeValues taken apart once per change: the grid decodes every
    // cell it paints.
    QHash<QString, QString> m_descriptions;
    std::unique_ptr<LookupSource> m_lookupSource;
};

} // namespace dorvane
