#include "common/picture.h"

#include "common/errors.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace dorvane {

Picture::Picture(Kind kind, QByteArray bytes)
    : m_empty(false), m_kind(kind), m_bytes(std::move(bytes))
{}

void Picture::clear()
{
    m_empty = true;
    m_kind = Bitmap;
    m_bytes.clear();
}

Picture::Kind Picture::sniff(const QByteArray &b)
{
    auto at = [&](int i) { return static_cast<unsigned char>(b.at(i)); };
    if (b.size() >= 2 && b.startsWith("BM"))
        return Bitmap;
    if (b.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF)
        return Jpeg;
    // ICONDIR: reserved 0, type 1 (icon), count > 0.
    if (b.size() >= 6 && at(0) == 0 && at(1) == 0 && at(2) == 1 && at(3) == 0 &&
        (at(4) | at(5)) != 0)
        return Icon;
    // Placeable metafile key, a plain metafile header, or an enhanced one.
    if (b.size() >= 4 && at(0) == 0xD7 && at(1) == 0xCD && at(2) == 0xC6 && at(3) == 0x9A)
        return Metafile;
    if (b.size() >= 44 && at(0) == 1 && at(1) == 0 && at(2) == 0 && at(3) == 0 &&
        b.mid(40, 4) == QByteArray(" EMF"))
        return Metafile;
    if (b.size() >= 4 && (at(0) == 1 || at(0) == 2) && at(1) == 0 && at(2) == 9 && at(3) == 0)
        return Metafile;
    return Other;
}

Picture Picture::fromFileBytes(const QByteArray &bytes)
{
    const Kind k = sniff(bytes);
    if (k == Metafile)
        return Picture(k, bytes);
    QImage img = QImage::fromData(bytes);
    if (img.isNull())
        return Picture();
    if (k == Bitmap || k == Jpeg || k == Icon)
        return Picture(k, bytes);
    return fromImage(img);
}

Picture Picture::fromImage(const QImage &image)
{
    if (image.isNull())
        return Picture();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "BMP");
    if (!w.write(image))
        return Picture();
    return Picture(Bitmap, out);
}

QImage Picture::image() const
{
    if (m_empty || m_kind == Metafile || m_bytes.isEmpty())
        return QImage();
    const char *format = m_kind == Bitmap ? "BMP"
                         : m_kind == Jpeg ? "JPEG"
                         : m_kind == Icon ? "ICO"
                                          : nullptr;
    QImage img = QImage::fromData(m_bytes, format);
    if (img.isNull())
        img = QImage::fromData(m_bytes);
    return img;
}

void Picture::draw(QPainter &painter, const QRectF &rect, bool keepAspect) const
{
    if (m_empty)
        return;
    const QImage img = image();
    if (img.isNull()) {
        // A metafile or an unreadable picture: a frame with a cross.
        painter.save();
        painter.setPen(QPen(Qt::gray, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.topRight());
        painter.restore();
        return;
    }
    QRectF target = rect;
    if (keepAspect) {
        QSizeF s = QSizeF(img.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        target = QRectF(rect.topLeft(), s);
        target.moveCenter(rect.center());
    }
    painter.drawImage(target, img);
}

Picture readPictureFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the picture %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        throw Error(
            QStringLiteral("Cannot read the picture %1: %2").arg(path, reader.errorString()));
    Picture picture = Picture::fromFileBytes(bytes);
    if (picture.isEmpty())
        picture = Picture::fromImage(image);
    return picture;
}

} // namespace dorvane
