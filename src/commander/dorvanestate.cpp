#include "commander/dorvanestate.h"

#include "common/codepage.h"
#include "common/streams.h"
#include "engine/aliascatalog.h"

#include <QBuffer>

namespace dorvane {

bool isSecretParam(const QString &line)
{
    return paramWithoutSecrets(line).isEmpty();
}

namespace {

void writePane(const PaneRecord &p, QIODevice &s)
{
    WriteBool(p.counterConnected, s);
    WriteBool(p.recordViewShown, s);
    WriteBool(p.connected, s);
    if (!p.connected)
        return;
    WriteBool(p.byAlias, s);
    if (p.byAlias) {
        WriteShortStr(p.aliasName, s);
    } else {
        WriteShortStr(p.pathText, s);
        WriteShortStr(p.databaseName, s);
        WriteShortStr(p.driverName, s);
        QStringList params;
        for (const QString &line : p.params) {
            const QString kept = paramWithoutSecrets(line);
            if (!kept.isEmpty())
                params.append(kept);
        }
        WriteStrings(params, s);
    }
    WriteBool(p.dataSetOpen, s);
    if (!p.dataSetOpen)
        return;
    WriteBool(p.filtered, s);
    if (p.filtered) {
        WriteShortStr(p.filterText, s);
        p.findState.save(s);
    }
    WriteByte(p.isTable ? 1 : 0, s);
    if (p.isTable) {
        WriteShortStr(p.tableName, s);
        WriteShortStr(p.indexName, s);
    } else {
        WriteLongStr(p.sql, s);
    }
}

PaneRecord readPane(QIODevice &s)
{
    PaneRecord p;
    p.counterConnected = ReadBool(s);
    p.recordViewShown = ReadBool(s);
    p.connected = ReadBool(s);
    if (!p.connected)
        return p;
    p.byAlias = ReadBool(s);
    if (p.byAlias) {
        p.aliasName = ReadShortStr(s);
    } else {
        p.pathText = ReadShortStr(s);
        p.databaseName = ReadShortStr(s);
        p.driverName = ReadShortStr(s);
        ReadStrings(p.params, s);
    }
    p.dataSetOpen = ReadBool(s);
    if (!p.dataSetOpen)
        return p;
    p.filtered = ReadBool(s);
    if (p.filtered) {
        p.filterText = ReadShortStr(s);
        p.filterMaybeCut = toSystemCp(p.filterText).size() >= 255;
        p.findState.load(s);
    }
    const quint8 kind = ReadByte(s);
    if (kind > 1)
        throwStreamReadError();
    p.isTable = kind == 1;
    if (p.isTable) {
        p.tableName = ReadShortStr(s);
        p.indexName = ReadShortStr(s);
    } else {
        p.sql = ReadLongStr(s);
        p.sqlMaybeCut = toSystemCp(p.sql).size() >= 65535;
    }
    return p;
}

} // namespace

QByteArray encodeDorvaneState(const DorvaneState &state)
{
    QByteArray bytes;
    QBuffer s(&bytes);
    s.open(QIODevice::WriteOnly);
    WriteBool(state.tablesMaximized, s);
    WriteBool(state.systemTables, s);
    WriteInt32(0, s); // the left record's offset, filled in below
    WriteInt32(static_cast<qint32>(s.pos() + 4), s);
    writePane(state.right, s);
    const qint64 leftOffset = s.size();
    s.seek(2);
    WriteInt32(static_cast<qint32>(leftOffset), s);
    s.seek(leftOffset);
    writePane(state.left, s);
    return bytes;
}

std::optional<DorvaneState> decodeDorvaneState(const QByteArray &blob, qint64 size)
{
    if (blob.size() < 10 || blob.size() != size)
        return std::nullopt;
    QByteArray bytes = blob;
    QBuffer s(&bytes);
    s.open(QIODevice::ReadOnly);
    try {
        DorvaneState state;
        state.tablesMaximized = ReadBool(s);
        state.systemTables = ReadBool(s);
        const qint32 leftOffset = ReadInt32(s);
        const qint32 rightOffset = ReadInt32(s);
        if (rightOffset != 10 || leftOffset < 10 || leftOffset >= blob.size())
            return std::nullopt;
        s.seek(rightOffset);
        state.right = readPane(s);
        if (s.pos() != leftOffset)
            return std::nullopt;
        state.left = readPane(s);
        if (!s.atEnd())
            return std::nullopt;
        return state;
    } catch (const StreamError &) {
        return std::nullopt;
    }
}

} // namespace dorvane
