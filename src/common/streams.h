#pragma once

// The primitive encodings every binary record of the program is built from:
// the commander's saved state, ASCII layouts, the workspace stream, report
// elements and grid layouts.  All numbers are little-endian; text is
// single-byte text in the system code page.  Each routine writes or reads at
// the device's current position and moves it on.  Failures raise
// StreamError with "Cannot read data from stream!" or
// "Cannot write data to stream!".

#include "common/errors.h"
#include "common/fontspec.h"
#include "common/picture.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <utility>

namespace dorvane {

inline const char *const kStreamReadError = "Cannot read data from stream!";
inline const char *const kStreamWriteError = "Cannot write data to stream!";

[[noreturn]] void throwStreamReadError();
[[noreturn]] void throwStreamWriteError();

void WriteByte(quint8 value, QIODevice &stream);
quint8 ReadByte(QIODevice &stream);
inline void WriteBool(bool value, QIODevice &stream)
{
    WriteByte(value ? 1 : 0, stream);
}
inline bool ReadBool(QIODevice &stream)
{
    return ReadByte(stream) != 0;
}

void WriteInt16(qint16 value, QIODevice &stream);
qint16 ReadInt16(QIODevice &stream);

void WriteInt32(qint32 value, QIODevice &stream);
qint32 ReadInt32(QIODevice &stream);

void WriteDouble(double value, QIODevice &stream);
double ReadDouble(QIODevice &stream);

void WritePair(std::pair<qint32, qint32> value, QIODevice &stream);
std::pair<qint32, qint32> ReadPair(QIODevice &stream);

// A block of raw bytes whose length the surrounding record knows.
void WriteBlock(const QByteArray &block, QIODevice &stream);
void WriteBlock(const char *data, qint64 length, QIODevice &stream);
QByteArray ReadBlock(qint64 length, QIODevice &stream);

// One length byte, then at most 255 bytes of text; a longer text is cut.
void WriteShortStr(const QString &text, QIODevice &stream);
QString ReadShortStr(QIODevice &stream);

// A 16-bit length, then at most 65,535 bytes of text; a longer text is cut.
void WriteLongStr(const QString &text, QIODevice &stream);
QString ReadLongStr(QIODevice &stream);

// An int32 count, then each item as a short string.
void WriteStrings(const QStringList &list, QIODevice &stream);
void ReadStrings(QStringList &list, QIODevice &stream);

void WriteFont(const FontSpec &font, QIODevice &stream);
void ReadFont(FontSpec &font, QIODevice &stream);

void WritePicture(const Picture &picture, QIODevice &stream);
void ReadPicture(Picture &picture, QIODevice &stream);

// Bytes the device can still deliver, or -1 when a sequential device cannot
// tell.
qint64 bytesLeft(const QIODevice &stream);

} // namespace dorvane
