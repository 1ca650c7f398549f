/*
 * Holds the find dialog's remembered rows and writes them to a device, or reads them back, in one
 * fixed record layout. save and load must stay in step field for field, or saved states stop
 * reading.
 */
#include "dbaccess/findstate.h"

#include "common/streams.h"

namespace dorvane {

void FindState::clear()
{
    rows = {};
    rowCount = 0;
}

void FindState::save(QIODevice &s) const
{
    WriteInt32(rowCount, s);
    for (int i = 0; i < rowCount; ++i) {
        const FindRowValues &r = rows[i];
        WriteShortStr(r.sqlText, s);
        WriteBool(r.advanced, s);
        if (r.advanced) {
            WriteShortStr(r.displayText, s);
        } else {
            WriteShortStr(r.operation, s);
            WriteShortStr(r.typedValue, s);
            WriteShortStr(r.shownValue, s);
        }
    }
}

void FindState::load(QIODevice &s)
{
    const qint32 count = ReadInt32(s);
    if (count < 0 || count > kMaxRows)
        throwStreamReadError();
    // Reading into a local array means a throw partway through leaves the current rows and count
    // as they were; the value-initialised array also blanks every row past the stored count.
    std::array<FindRowValues, kMaxRows> read{};
    for (int i = 0; i < count; ++i) {
        FindRowValues &r = read[i];
        r.sqlText = ReadShortStr(s);
        r.advanced = ReadBool(s);
        if (r.advanced) {
            r.displayText = ReadShortStr(s);
        } else {
            r.operation = ReadShortStr(s);
            r.typedValue = ReadShortStr(s);
            r.shownValue = ReadShortStr(s);
        }
    }
    rows = read;
    rowCount = count;
}

} // namespace dorvane
