#include "controls/gridlayoutstate.h"

#include "common/errors.h"
#include "common/registrystore.h"
#include "common/streams.h"

#include <QBuffer>

namespace dorvane {

QByteArray GridLayoutState::encode() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteInt32(linesPerRow, buffer);
    WriteInt32(qint32(columns.size()), buffer);
    for (const GridLayoutColumn &c : columns) {
        WriteByte(c.hasField ? 0 : 1, buffer);
        WriteShortStr(c.name, buffer);
        WriteInt32(c.width, buffer);
    }
    return bytes;
}

GridLayoutState GridLayoutState::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    GridLayoutState state;
    state.linesPerRow = ReadInt32(buffer);
    const qint32 count = ReadInt32(buffer);
    // Each column takes at least 6 bytes: refuse a count the record cannot hold.
    if (count < 0 || qint64(count) * 6 > bytesLeft(buffer))
        throwStreamReadError();
    for (qint32 i = 0; i < count; ++i) {
        GridLayoutColumn c;
        const quint8 kind = ReadByte(buffer);
        if (kind > 1)
            throwStreamReadError();
        c.hasField = kind == 0;
        c.name = ReadShortStr(buffer);
        c.width = ReadInt32(buffer);
        state.columns.append(c);
    }
    return state;
}

void applyGridLayout(const GridLayoutState &saved, QList<GridColumnInfo> &columns, bool movable)
{
    for (int k = 0; k < saved.columns.size() && k < columns.size(); ++k) {
        const GridLayoutColumn &s = saved.columns[k];
        int found = -1;
        for (int j = 0; j < columns.size() && found < 0; ++j) {
            const QString &name = s.hasField ? columns[j].fieldName : columns[j].caption;
            if (!name.isEmpty() && name.compare(s.name, Qt::CaseInsensitive) == 0)
                found = j;
        }
        if (found < 0)
            continue;
        if (movable) {
            if (found != k)
                columns.move(found, k);
            columns[k].width = s.width;
        } else {
            columns[found].width = s.width;
        }
    }
}

void saveGridLayout(RegistryStore &registry, const QString &key, const GridLayoutState &state)
{
    const QByteArray bytes = state.encode();
    registry.writeBinary(key, QStringLiteral("State"), bytes);
    registry.writeInteger(key, QStringLiteral("Size"), qint32(bytes.size()));
}

std::optional<GridLayoutState> loadGridLayout(RegistryStore &registry, const QString &key)
{
    if (!registry.keyExists(key))
        return std::nullopt;
    try {
        if (!registry.valueExists(key, QStringLiteral("Size")) ||
            !registry.valueExists(key, QStringLiteral("State")))
            throwStreamReadError();
        const qint32 size = registry.readInteger(key, QStringLiteral("Size"));
        const QByteArray bytes = registry.readBinary(key, QStringLiteral("State"));
        if (size != bytes.size())
            throwStreamReadError();
        return GridLayoutState::decode(bytes);
    } catch (const Error &) {
        registry.deleteKey(key);
        return std::nullopt;
    }
}

} // namespace dorvane
