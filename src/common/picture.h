#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace dorvane {

// A picture held as the bytes of its own file format, the way pictures are
// stored in records and blob fields.  Bitmaps, JPEG images and icons decode
// through Qt's image readers; a metafile keeps its bytes untouched (so it
// round-trips) and draws as a placeholder frame.
class Picture
{
public:
    enum Kind { Bitmap = 0, Jpeg = 1, Icon = 2, Metafile = 3, Other = 4 };

    Picture() = default;
    Picture(Kind kind, QByteArray bytes);

    bool isEmpty() const { return m_empty; }
    Kind kind() const { return m_kind; }
    const QByteArray &bytes() const { return m_bytes; }
    void clear();

    // The kind a file image is, from its first bytes; Other when unknown.
    static Kind sniff(const QByteArray &bytes);

    // A picture from file bytes of any format Qt reads.  Bitmaps, JPEG
    // images, icons and metafiles keep their bytes; other formats (PNG, GIF,
    // ...) are converted to a bitmap so that nothing is lost when stored.
    // Returns an empty picture when the bytes are not a picture.
    static Picture fromFileBytes(const QByteArray &bytes);
    static Picture fromImage(const QImage &image); // stored as a bitmap

    // The decoded image; null for metafiles and undecodable bytes.
    QImage image() const;

    // Draws the picture into rect, stretched or fitted with its aspect kept.
    void draw(QPainter &painter, const QRectF &rect, bool keepAspect = true) const;

    bool operator==(const Picture &other) const
    {
        return m_empty == other.m_empty && m_kind == other.m_kind && m_bytes == other.m_bytes;
    }

private:
    bool m_empty = true;
    Kind m_kind = Bitmap;
    QByteArray m_bytes;
};

// A picture file read by Qt's image readers, its bytes kept as
// Picture::fromFileBytes keeps them; raises the message the user reads
// (naming the file) when it cannot be read or is no picture.
Picture readPictureFile(const QString &path);

} // namespace dorvane
