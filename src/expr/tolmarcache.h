#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <vector>

namespace dorvane {

// Results of a calculated column's statement kept by the values of the
// columns the statement reads.  Keys and values follow layouts of element
// types; an entry is one compact byte block (key length, value length, key
// bytes, value bytes), and the entries are kept ordered by key length and
// then key bytes, so a lookup is a binary search.
//
// Elements are QVariants of the layout's type: a small integer (short), an
// integer (int), a single (float), a double, a currency (its raw 64-bit
// count, qint64), a date-time (QDate or QDateTime, kept as days from
// 1899-12-30 with the time as the fraction), a string (QString, kept
// whole), a boolean or a byte (uchar).  A null element (invalid QVariant) is
// an element of its own, so a null key never meets a zero or an empty
// string.  A key or value of one element is that QVariant, of several a
// QVariantList.
class TTolmarCache
{
public:
    // The element types, numbered as the program's messages name them.
    enum ElementType {
        SmallInt = 2,
        Integer = 3,
        Single = 4,
        Double = 5,
        Currency = 6,
        DateTime = 7,
        Boolean = 11,
        Byte = 17,
        String = 256,
    };
    using Layout = QList<int>;

    TTolmarCache() = default;
    TTolmarCache(const Layout &keyTemplate, const Layout &valueTemplate);

    // Checks the types ("Unsupported Variant type " and the number for any
    // other) and empties the cache.
    void SetLayout(const Layout &keyTemplate, const Layout &valueTemplate);
    const Layout &KeyLayout() const { return m_keyLayout; }
    const Layout &ValueLayout() const { return m_valueLayout; }

    // The value kept for key; false when there is none.  A key element of
    // another type than its layout position raises "Variant type T not
    // aplicable to position P" (P from 0).
    bool Find(const QVariant &key, QVariant &value) const;
    // Keeps value for key; an entry already there is replaced when replace
    // is set and kept otherwise.
    void Add(const QVariant &key, const QVariant &value, bool replace);
    void Clear()
    {
        m_entries.clear();
        m_decoded.clear();
    }
    int Count() const { return int(m_entries.size()); }

    // The type number of an element as the layouts name it; -1 for a null.
    static int TypeOf(const QVariant &element);

private:
    static void checkLayout(const Layout &layout);
    static void encode(const Layout &layout, const QVariant &data, QByteArray &out);
    static QVariant decode(const Layout &layout, const char *data);
    // Index of the first entry whose key is not below key; found tells
    // whether it is equal.
    size_t search(const QByteArray &key, bool &found) const;

    Layout m_keyLayout;
    Layout m_valueLayout;
    std::vector<QByteArray> m_entries;
    // A value once found is kept decoded beside its block (a null as
    // NullValue), so finding it again builds no string.
    struct NullValue
    {};
    mutable std::vector<QVariant> m_decoded;
    mutable QByteArray m_key; // the key being looked up, reused
};

} // namespace dorvane
