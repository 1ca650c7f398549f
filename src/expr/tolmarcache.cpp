/*
 * Keeps a sorted cache of byte blocks, each pairing an encoded key with its encoded value. Add
 * encodes key and value by the two layouts into one block behind a two-length header,
 * binary-searches by the key bytes, and inserts or replaces. Find encodes the probe key into a
 * reused buffer, searches the same way, and decodes the value lazily into m_decoded, a vector kept
 * index-aligned with m_entries. SetLayout checks both layouts and empties the cache, so blocks are
 * only ever read under the layouts they were written with.
 */
#include "expr/tolmarcache.h"

#include "common/errors.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace dorvane {

namespace {

// Each encoded element starts with one of these markers, so a null is the single byte 0 while a
// present zero is 1 followed by the value's bytes.
constexpr char kNull = 0;
constexpr char kPresent = 1;
// A block starts with the key length and the value length.
constexpr qsizetype kHeader = 2 * qsizetype(sizeof(quint32));

// The epoch of the day numbers, built once on first use as a function-local static.
const QDate &dayZero()
{
    static const QDate zero(1899, 12, 30);
    return zero;
}

// Whole days since dayZero plus the time of day as a fraction of 86400000 ms; a time of 12:00 adds
// 0.5. A QDate gives a whole number, so a QDate and the same date at midnight as a QDateTime
// encode alike.
double dayNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return double(dayZero().daysTo(value.toDate()));
    const QDateTime at = value.toDateTime();
    return double(dayZero().daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
}

// Inverse of dayNumber: floor splits off the days, so -0.25 becomes day -1 plus 0.75 of a day,
// which is 18:00 on 1899-12-29. The fraction is rounded to whole milliseconds, and the result is
// always a QDateTime, even for an element stored from a QDate.
QDateTime fromDayNumber(double days)
{
    const double whole = std::floor(days);
    const qint64 msecs = qint64(std::llround((days - whole) * 86400000.0));
    return QDateTime(dayZero().addDays(qint64(whole)), QTime(0, 0)).addMSecs(msecs);
}

// Appends the value's raw bytes in host byte order, the same order take reads them back in.
template <typename T> void put(QByteArray &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof(T));
}

// memcpy reads from bytes that may be unaligned and moves the cursor past them; enough bytes must
// remain.
template <typename T> T take(const char *&data)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    data += sizeof(T);
    return value;
}

// which 0 reads the key length, 1 the value length.
quint32 blockLength(const QByteArray &block, int which)
{
    quint32 length;
    std::memcpy(&length, block.constData() + which * sizeof(quint32), sizeof(quint32));
    return length;
}

} // namespace

// Delegates to SetLayout, so an unsupported layout makes the constructor throw.
TTolmarCache::TTolmarCache(const Layout &keyTemplate, const Layout &valueTemplate)
{
    SetLayout(keyTemplate, valueTemplate);
}

// Throws ConvertError at the first type number outside ElementType; an empty layout passes.
void TTolmarCache::checkLayout(const Layout &layout)
{
    for (int type : layout) {
        switch (type) {
        case SmallInt:
        case Integer:
        case Single:
        case Double:
        case Currency:
        case DateTime:
        case Boolean:
        case Byte:
        case String:
            break;
        default:
            throw ConvertError(QStringLiteral("Unsupported Variant type %1").arg(type));
        }
    }
}

// Both layouts are checked before either is stored, so a failure keeps the old layouts and
// entries. Clear is needed because the stored blocks were encoded under the previous layouts.
void TTolmarCache::SetLayout(const Layout &keyTemplate, const Layout &valueTemplate)
{
    checkLayout(keyTemplate);
    checkLayout(valueTemplate);
    m_keyLayout = keyTemplate;
    m_valueLayout = valueTemplate;
    Clear();
}

// Types not matched here return their own typeId; encode rejects it whenever it differs from the
// layout's number.
int TTolmarCache::TypeOf(const QVariant &element)
{
    switch (element.typeId()) {
    case QMetaType::UnknownType:
        return -1;
    case QMetaType::Short:
        return SmallInt;
    case QMetaType::Int:
        return Integer;
    case QMetaType::Float:
        return Single;
    case QMetaType::Double:
        return Double;
    case QMetaType::LongLong:
        return Currency;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return DateTime;
    case QMetaType::Bool:
        return Boolean;
    case QMetaType::UChar:
        return Byte;
    case QMetaType::QString:
        return String;
    default:
        return element.typeId();
    }
}

// With a one-element layout data is that element; otherwise data must convert to a list of exactly
// layout.size() items, so an empty layout expects an empty list and appends nothing.
void TTolmarCache::encode(const Layout &layout, const QVariant &data, QByteArray &out)
{
    const bool array = layout.size() != 1;
    const QVariantList list = array ? data.toList() : QVariantList();
    if (array && list.size() != layout.size())
        throw ConvertError(QStringLiteral("The cache takes %1 elements, not %2")
                               .arg(layout.size())
                               .arg(list.size()));
    for (qsizetype position = 0; position < layout.size(); ++position) {
        const QVariant &element = array ? list.at(position) : data;
        // A null's type is not checked, so a null may stand in any position.
        if (!element.isValid()) {
            out.append(kNull);
            continue;
        }
        const int type = TypeOf(element);
        // Example: layout {3, 256} with data {qint64(5), "a"}; TypeOf gives 6 at position 0, so
        // position 0 is rejected.
        if (type != layout.at(position))
            throw ConvertError(QStringLiteral("Variant type %1 not aplicable to position %2")
                                   .arg(type)
                                   .arg(position));
        out.append(kPresent);
        switch (type) {
        case SmallInt:
            put(out, element.value<short>());
            break;
        case Integer:
            put(out, element.toInt());
            break;
        case Single:
            put(out, element.toFloat());
            break;
        case Double:
            put(out, element.toDouble());
            break;
        case Currency:
            put(out, element.toLongLong());
            break;
        case DateTime:
            put(out, dayNumber(element));
            break;
        case Boolean:
            out.append(element.toBool() ? char(1) : char(0));
            break;
        case Byte:
            out.append(char(element.value<uchar>()));
            break;
        default: {
            // The whole text, never cut: two keys that differ only after
            // some length stay two keys.
            const QString text = element.toString();
            // The prefix counts UTF-16 code units; decode multiplies it by sizeof(QChar) to get
            // the byte count.
            put(out, quint32(text.size()));
            out.append(reinterpret_cast<const char *>(text.constData()),
                       text.size() * qsizetype(sizeof(QChar)));
            break;
        }
        }
    }
}

// Walks data in layout order, advancing exactly as far as encode wrote for each element; data must
// come from encode under the same layout, and no bounds are checked.
QVariant TTolmarCache::decode(const Layout &layout, const char *data)
{
    QVariantList list;
    for (int type : layout) {
        QVariant element;
        // A null marker leaves element invalid and uses up only the marker byte.
        if (*data++ == kPresent) {
            switch (type) {
            case SmallInt:
                element = QVariant::fromValue(take<short>(data));
                break;
            case Integer:
                element = take<int>(data);
                break;
            case Single:
                element = take<float>(data);
                break;
            case Double:
                element = take<double>(data);
                break;
            case Currency:
                element = take<qint64>(data);
                break;
            case DateTime:
                element = fromDayNumber(take<double>(data));
                break;
            case Boolean:
                element = *data++ != 0;
                break;
            case Byte:
                element = QVariant::fromValue(uchar(*data++));
                break;
            default: {
                const quint32 size = take<quint32>(data);
                QString text(qsizetype(size), Qt::Uninitialized);
                std::memcpy(text.data(), data, size * sizeof(QChar));
                data += size * sizeof(QChar);
                element = text;
                break;
            }
            }
        }
        // A one-element layout returns from inside the first pass.
        if (layout.size() == 1)
            return element;
        list.append(element);
    }
    return list;
}

// Binary search over entries ordered by key length first and memcmp of the key bytes second: a
// consistent total order, not the order of the values.
size_t TTolmarCache::search(const QByteArray &key, bool &found) const
{
    const quint32 length = quint32(key.size());
    size_t low = 0;
    size_t high = m_entries.size();
    found = false;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const QByteArray &block = m_entries[middle];
        const quint32 entryLength = blockLength(block, 0);
        // Lengths are compared first so memcmp runs only on equal lengths and never past either
        // key; a 5-byte key sorts before every 9-byte key.
        int order = entryLength < length ? -1 : entryLength > length ? 1 : 0;
        if (order == 0)
            order = std::memcmp(block.constData() + kHeader, key.constData(), length);
        if (order < 0) {
            low = middle + 1;
        } else if (order > 0) {
            high = middle;
        } else {
            found = true;
            return middle;
        }
    }
    return low;
}

// Find writes m_key and m_decoded, both mutable, so it changes the object despite being const;
// encode throws on a type mismatch before any search.
bool TTolmarCache::Find(const QVariant &key, QVariant &value) const
{
    m_key.resize(0); // keeps the buffer of the last key
    encode(m_keyLayout, key, m_key);
    bool found;
    const size_t at = search(m_key, found);
    if (!found)
        return false;
    QVariant &decoded = m_decoded[at];
    // The first Find of an entry decodes and stores its value; later Finds reuse it until Add
    // replaces the entry.
    if (!decoded.isValid()) {
        const QByteArray &block = m_entries[at];
        // The value bytes begin after the header and the key, whose length is header field 0.
        decoded = decode(m_valueLayout, block.constData() + kHeader + blockLength(block, 0));
        // A decoded null is stored as NullValue, because an invalid QVariant in m_decoded means
        // not yet decoded.
        if (!decoded.isValid())
            decoded = QVariant::fromValue(NullValue());
    }
    // The NullValue marker goes back to the caller as an invalid QVariant.
    value = decoded.metaType() == QMetaType::fromType<NullValue>() ? QVariant() : decoded;
    return true;
}

// The block is built whole (header placeholder, key, value, then both lengths), so an encode
// failure throws before the cache changes. Key Integer 7 with value Boolean true gives a 5-byte
// key, a 2-byte value, header {5, 2}.
void TTolmarCache::Add(const QVariant &key, const QVariant &value, bool replace)
{
    QByteArray block(kHeader, Qt::Uninitialized);
    encode(m_keyLayout, key, block);
    const quint32 keyLength = quint32(block.size() - kHeader);
    encode(m_valueLayout, value, block);
    const quint32 valueLength = quint32(block.size() - kHeader) - keyLength;
    std::memcpy(block.data(), &keyLength, sizeof(quint32));
    std::memcpy(block.data() + sizeof(quint32), &valueLength, sizeof(quint32));
    bool found;
    // Searching with the key bytes alone matches what Find passes to search.
    const size_t at = search(block.mid(kHeader, keyLength), found);
    if (found) {
        if (replace) {
            m_entries[at] = std::move(block);
            // Resetting the decoded copy makes the next Find decode the new value.
            m_decoded[at] = QVariant();
        }
        return;
    }
    // Inserting at the same index in both vectors keeps m_decoded aligned with m_entries.
    m_entries.insert(m_entries.begin() + qsizetype(at), std::move(block));
    m_decoded.insert(m_decoded.begin() + qsizetype(at), QVariant());
}

} // namespace dorvane
