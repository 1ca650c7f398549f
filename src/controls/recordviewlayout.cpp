/*
 * Converts a record view's layout to the binary "State" value and back, and saves or loads it in
 * the registry together with its "Size" value. encode writes the fields in the order the header
 * describes, and decode reads them back in that same order, rejecting out-of-range numbers through
 * checkRange. loadRecordViewLayout reads both values and compares the stored size with the
 * binary's length. When any step throws an Error, it deletes the whole key, so a damaged record is
 * dropped and is not read again on the next load.
 */
#include "controls/recordviewlayout.h"

#include "common/errors.h"
#include "common/registrystore.h"
#include "common/streams.h"

#include <QBuffer>

namespace dorvane {

namespace {

constexpr int kMaxLines = 1000;
constexpr int kMaxPixels = 100000;

const QString kState = QStringLiteral("State");
const QString kSize = QStringLiteral("Size");

// The bounds are inclusive: a value of 0 passes checkRange(v, 0, kMaxPixels), while the same 0
// throws for checkRange(v, 1, kMaxLines).
void checkRange(qint32 value, qint32 low, qint32 high)
{
    if (value < low || value > high)
        throwStreamReadError();
}

} // namespace

QByteArray RecordViewLayout::encode() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteInt32(captionWidth, buffer);
    WriteInt32(linesPerRow, buffer);
    // Stores the index of the last entry, not the count: three entries write 2, and an empty list
    // writes -1.
    WriteInt32(qint32(entries.size()) - 1, buffer);
    for (const RecordViewLayoutEntry &e : entries) {
        WriteShortStr(e.fieldName, buffer);
        WriteInt32(e.height, buffer);
    }
    return bytes;
}

RecordViewLayout RecordViewLayout::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    RecordViewLayout layout;
    layout.captionWidth = ReadInt32(buffer);
    checkRange(layout.captionWidth, 0, kMaxPixels);
    layout.linesPerRow = ReadInt32(buffer);
    checkRange(layout.linesPerRow, 1, kMaxLines);
    const qint32 last = ReadInt32(buffer);
    // Each entry takes at least 5 bytes (an empty name and its height):
    // refuse a count the record cannot hold before making room for it.
    if (last < -1 || (qint64(last) + 1) * 5 > bytesLeft(buffer))
        throwStreamReadError();
    // last has already been checked to be at least -1, so last + 1 is never negative here.
    layout.entries.reserve(last + 1);
    for (qint32 i = 0; i <= last; ++i) {
        RecordViewLayoutEntry e;
        e.fieldName = ReadShortStr(buffer);
        e.height = ReadInt32(buffer);
        checkRange(e.height, 1, kMaxPixels);
        layout.entries.append(e);
    }
    return layout;
}

void saveRecordViewLayout(RegistryStore &registry, const QString &key,
                          const RecordViewLayout &layout)
{
    const QByteArray bytes = layout.encode();
    registry.writeBinary(key, kState, bytes);
    // Size lets loadRecordViewLayout detect a State value whose length does not match what was
    // written.
    registry.writeInteger(key, kSize, qint32(bytes.size()));
}

std::optional<RecordViewLayout> loadRecordViewLayout(RegistryStore &registry, const QString &key)
{
    if (!registry.keyExists(key))
        return std::nullopt;
    try {
        if (!registry.valueExists(key, kSize) || !registry.valueExists(key, kState))
            throwStreamReadError();
        const qint32 size = registry.readInteger(key, kSize);
        const QByteArray bytes = registry.readBinary(key, kState);
        // A length mismatch counts as damage and lands in the catch below, which deletes the key.
        if (size != bytes.size())
            throwStreamReadError();
        return RecordViewLayout::decode(bytes);
    } catch (const Error &) {
        registry.deleteKey(key);
        return std::nullopt;
    }
}

} // namespace dorvane
