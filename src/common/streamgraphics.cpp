// Fonts and pictures in the binary streams: apart from the other stream
// functions, so that a program that reads only text and numbers from
// streams does not load the image libraries.
#include "common/streams.h"

namespace dorvane {

void WriteFont(const FontSpec &font, QIODevice &s)
{
    WriteInt32(font.color, s);
    WriteInt32(font.height(), s);
    WriteInt32(font.pitch, s);
    WriteInt32(font.size(), s);
    WriteShortStr(font.name, s);
    WriteShortStr(font.styleLetters(), s);
}

void ReadFont(FontSpec &font, QIODevice &s)
{
    // Read the whole record before touching the font, so that a failed read
    // leaves it as it was.
    const qint32 color = ReadInt32(s);
    const qint32 height = ReadInt32(s);
    const qint32 pitch = ReadInt32(s);
    const qint32 size = ReadInt32(s);
    const QString name = ReadShortStr(s);
    const QString styles = ReadShortStr(s);
    font.color = color;
    font.setHeight(height);
    font.pitch = pitch;
    font.setSize(size); // the point size decides the final size
    font.name = name;
    font.setStyleLetters(styles);
}

void WritePicture(const Picture &picture, QIODevice &s)
{
    if (picture.isEmpty()) {
        WriteInt32(-1, s);
        return;
    }
    const QByteArray &bytes = picture.bytes();
    WriteInt32(static_cast<qint32>(bytes.size()), s);
    const Picture::Kind kind = picture.kind();
    if (kind == Picture::Other) {
        // An unlisted picture class: the size stays written, no bytes follow.
        WriteInt16(Picture::Other, s);
        return;
    }
    WriteInt16(static_cast<qint16>(kind), s);
    WriteBlock(bytes, s);
}

void ReadPicture(Picture &picture, QIODevice &s)
{
    const qint32 size = ReadInt32(s);
    if (size == -1)
        return;
    const qint16 kind = ReadInt16(s);
    if (size < -1)
        throwStreamReadError();
    if (size == 0)
        return;
    if (kind < 0 || kind > Picture::Metafile)
        return; // any other picture class: no bytes were stored
    QByteArray bytes = ReadBlock(size, s);
    picture = Picture(static_cast<Picture::Kind>(kind), std::move(bytes));
}

} // namespace dorvane
