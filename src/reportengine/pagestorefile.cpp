// The page-store file.  Layout (little-endian, stream primitives):
//   "DVRP", int32 version, string title, int32 page count, pages.
//   page: int32 width, int32 height, int32 font count, fonts,
//         int32 op count, ops (byte kind + fields), int32 run count, runs.
//   string: int32 byte count + UTF-8 bytes; image: int32 byte count + PNG.
// Every count is checked against the bytes left before anything is
// allocated, so a damaged file fails with the stream error instead of
// reserving memory it does not describe.  Pictures are checked by their
// stated size before they are decoded, against a budget for the whole file:
// a small PNG can describe gigabytes of pixels.
#include "reportengine/pagestore.h"

#include "common/errors.h"
#include "common/streams.h"
#include "reportengine/exports.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>

namespace dorvane {

namespace {

constexpr char kMagic[4] = {'D', 'V', 'R', 'P'};
constexpr qint32 kVersion = 1;
constexpr qint32 kMaxPageSide = 200000; // logical pixels: over 16 metres
// The decoded pictures of one file together (32-bit pixels).
constexpr qint64 kPictureBudget = qint64(1) << 30;

[[noreturn]] void damaged()
{
    throwStreamReadError();
}

// ---- writing ---------------------------------------------------------------

void writeString(const QString &s, QIODevice &d)
{
    const QByteArray u = s.toUtf8();
    WriteInt32(qint32(u.size()), d);
    WriteBlock(u, d);
}

void writeColor(const QColor &c, QIODevice &d)
{
    WriteInt32(qint32(c.rgba()), d);
}

void writePoint(const QPointF &p, QIODevice &d)
{
    WriteDouble(p.x(), d);
    WriteDouble(p.y(), d);
}

void writeRect(const QRectF &r, QIODevice &d)
{
    WriteDouble(r.x(), d);
    WriteDouble(r.y(), d);
    WriteDouble(r.width(), d);
    WriteDouble(r.height(), d);
}

void writeTransform(const QTransform &t, QIODevice &d)
{
    for (double v :
         {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
        WriteDouble(v, d);
}

void writeImage(const QImage &image, QIODevice &d)
{
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QImageWriter w(&buf, "PNG");
        if (!w.write(image))
            throwStreamWriteError();
    }
    WriteInt32(qint32(bytes.size()), d);
    WriteBlock(bytes, d);
}

void writeBrush(const QBrush &b, QIODevice &d)
{
    WriteInt16(qint16(b.style()), d);
    writeColor(b.color(), d);
    writeTransform(b.transform(), d);
    if (const QGradient *g = b.gradient()) {
        WriteByte(quint8(g->type()), d);
        WriteByte(quint8(g->spread()), d);
        WriteByte(quint8(g->coordinateMode()), d);
        WriteByte(quint8(g->interpolationMode()), d);
        const QGradientStops stops = g->stops();
        WriteInt32(qint32(stops.size()), d);
        for (const auto &s : stops) {
            WriteDouble(s.first, d);
            writeColor(s.second, d);
        }
        switch (g->type()) {
        case QGradient::LinearGradient: {
            const auto *l = static_cast<const QLinearGradient *>(g);
            writePoint(l->start(), d);
            writePoint(l->finalStop(), d);
            break;
        }
        case QGradient::RadialGradient: {
            const auto *r = static_cast<const QRadialGradient *>(g);
            writePoint(r->center(), d);
            WriteDouble(r->centerRadius(), d);
            writePoint(r->focalPoint(), d);
            WriteDouble(r->focalRadius(), d);
            break;
        }
        case QGradient::ConicalGradient: {
            const auto *c = static_cast<const QConicalGradient *>(g);
            writePoint(c->center(), d);
            WriteDouble(c->angle(), d);
            break;
        }
        default:
            break;
        }
    } else if (b.style() == Qt::TexturePattern) {
        writeImage(b.textureImage(), d);
    }
}

void writePen(const QPen &p, QIODevice &d)
{
    WriteInt16(qint16(p.style()), d);
    WriteDouble(p.widthF(), d);
    writeBrush(p.brush(), d);
    WriteInt16(qint16(p.capStyle()), d);
    WriteInt16(qint16(p.joinStyle()), d);
    WriteDouble(p.miterLimit(), d);
    WriteBool(p.isCosmetic(), d);
    const QList<qreal> dashes = p.style() == Qt::CustomDashLine ? p.dashPattern() : QList<qreal>();
    WriteInt32(qint32(dashes.size()), d);
    for (qreal v : dashes)
        WriteDouble(v, d);
    WriteDouble(p.dashOffset(), d);
}

void writePath(const QPainterPath &path, QIODevice &d)
{
    WriteByte(quint8(path.fillRule()), d);
    WriteInt32(qint32(path.elementCount()), d);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        WriteByte(quint8(e.type), d);
        WriteDouble(e.x, d);
        WriteDouble(e.y, d);
    }
}

void writeFont(const QFont &f, QIODevice &d)
{
    writeString(f.family(), d);
    WriteInt32(f.pixelSize(), d);
    WriteDouble(f.pointSizeF(), d);
    WriteInt32(f.weight(), d);
    WriteBool(f.italic(), d);
    WriteBool(f.underline(), d);
    WriteBool(f.strikeOut(), d);
    WriteBool(f.fixedPitch(), d);
    WriteInt32(f.stretch(), d);
    WriteInt32(int(f.hintingPreference()), d);
    WriteInt32(int(f.styleStrategy()), d);
}

template <class T>
void writeList(const QVector<T> &items, QIODevice &d, void (*one)(const T &, QIODevice &))
{
    WriteInt32(qint32(items.size()), d);
    for (const T &item : items)
        one(item, d);
}

void writeLine(const QLineF &l, QIODevice &d)
{
    writePoint(l.p1(), d);
    writePoint(l.p2(), d);
}

struct OpWriter
{
    QIODevice &d;
    void operator()(const pageop::Transform &o) { writeTransform(o.transform, d); }
    void operator()(const pageop::Pen &o) { writePen(o.pen, d); }
    void operator()(const pageop::Brush &o) { writeBrush(o.brush, d); }
    void operator()(const pageop::BrushOrigin &o) { writePoint(o.origin, d); }
    void operator()(const pageop::Background &o)
    {
        WriteByte(quint8(o.mode), d);
        writeBrush(o.brush, d);
    }
    void operator()(const pageop::Clip &o)
    {
        WriteBool(o.enabled, d);
        WriteBool(o.hasPath, d);
        WriteByte(quint8(o.operation), d);
        if (o.hasPath)
            writePath(o.path, d);
    }
    void operator()(const pageop::Hints &o) { WriteInt32(o.hints, d); }
    void operator()(const pageop::Opacity &o) { WriteDouble(o.opacity, d); }
    void operator()(const pageop::Path &o) { writePath(o.path, d); }
    void operator()(const pageop::Polygon &o)
    {
        WriteByte(quint8(o.mode), d);
        writeList<QPointF>(QVector<QPointF>(o.points.begin(), o.points.end()), d, writePoint);
    }
    void operator()(const pageop::Rects &o) { writeList<QRectF>(o.rects, d, writeRect); }
    void operator()(const pageop::Lines &o) { writeList<QLineF>(o.lines, d, writeLine); }
    void operator()(const pageop::Ellipse &o) { writeRect(o.rect, d); }
    void operator()(const pageop::Points &o) { writeList<QPointF>(o.points, d, writePoint); }
    void operator()(const pageop::Image &o)
    {
        writeRect(o.target, d);
        writeRect(o.source, d);
        writeImage(o.image, d);
    }
    void operator()(const pageop::Tiled &o)
    {
        writeRect(o.target, d);
        writePoint(o.offset, d);
        writeImage(o.image, d);
    }
    void operator()(const pageop::Text &o)
    {
        writePoint(o.baseline, d);
        WriteInt32(o.font, d);
        writeString(o.text, d);
    }
};

// ---- reading ---------------------------------------------------------------

// What one load has read so far that is not bounded by the file's size.
struct Reader
{
    QIODevice &d;
    qint64 pictureBytes = 0;
};

// A count of items that each take at least minBytes in the file.
qint32 readCount(QIODevice &d, qint64 minBytes)
{
    const qint32 n = ReadInt32(d);
    if (n < 0)
        damaged();
    const qint64 left = bytesLeft(d);
    if (left >= 0 && qint64(n) * minBytes > left)
        damaged();
    return n;
}

// Room to reserve for a count: all of it when the device's size vouched for
// it, a little when a sequential device could not tell (the items are
// appended as they actually arrive).
qsizetype reserveFor(qint32 count, const QIODevice &d)
{
    return bytesLeft(d) >= 0 ? count : std::min<qint32>(count, 1024);
}

// A coordinate or factor: infinities and NaNs are no drawing.
double readFinite(QIODevice &d)
{
    const double v = ReadDouble(d);
    if (!std::isfinite(v))
        damaged();
    return v;
}

QString readString(QIODevice &d)
{
    const qint32 n = readCount(d, 1);
    return QString::fromUtf8(ReadBlock(n, d));
}

QColor readColor(QIODevice &d)
{
    return QColor::fromRgba(QRgb(quint32(ReadInt32(d))));
}

QPointF readPoint(QIODevice &d)
{
    const double x = readFinite(d);
    const double y = readFinite(d);
    return QPointF(x, y);
}

QRectF readRect(QIODevice &d)
{
    const double x = readFinite(d);
    const double y = readFinite(d);
    const double w = readFinite(d);
    const double h = readFinite(d);
    return QRectF(x, y, w, h);
}

QTransform readTransform(QIODevice &d)
{
    double m[9];
    for (double &v : m)
        v = readFinite(d);
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
}

QImage readImage(Reader &in)
{
    QIODevice &d = in.d;
    const qint32 n = readCount(d, 1);
    if (n == 0)
        return QImage();
    QByteArray bytes = ReadBlock(n, d);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, "PNG");
    const QSize size = r.size();
    if (size.isEmpty())
        damaged();
    in.pictureBytes += qint64(size.width()) * size.height() * 4;
    if (in.pictureBytes > kPictureBudget)
        damaged();
    QImage image = r.read();
    if (image.isNull() || image.size() != size)
        damaged();
    return image;
}

template <class E> E readEnum(qint64 value, qint64 last)
{
    if (value < 0 || value > last)
        damaged();
    return E(value);
}

QBrush readBrush(Reader &in)
{
    QIODevice &d = in.d;
    const auto style = readEnum<Qt::BrushStyle>(ReadInt16(d), Qt::ConicalGradientPattern);
    const QColor color = readColor(d);
    const QTransform transform = readTransform(d);
    QBrush brush;
    if (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern ||
        style == Qt::ConicalGradientPattern) {
        const auto type = readEnum<QGradient::Type>(ReadByte(d), QGradient::ConicalGradient);
        const auto spread = readEnum<QGradient::Spread>(ReadByte(d), QGradient::RepeatSpread);
        const auto mode = readEnum<QGradient::CoordinateMode>(ReadByte(d), QGradient::ObjectMode);
        const auto interpolation =
            readEnum<QGradient::InterpolationMode>(ReadByte(d), QGradient::ComponentInterpolation);
        const qint32 n = readCount(d, 12);
        QGradientStops stops;
        stops.reserve(reserveFor(n, d));
        for (qint32 i = 0; i < n; ++i) {
            const double pos = readFinite(d);
            if (!(pos >= 0 && pos <= 1))
                damaged();
            stops.append({pos, readColor(d)});
        }
        QGradient g;
        if (type == QGradient::LinearGradient) {
            const QPointF a = readPoint(d);
            g = QLinearGradient(a, readPoint(d));
        } else if (type == QGradient::RadialGradient) {
            const QPointF c = readPoint(d);
            const double r = readFinite(d);
            const QPointF f = readPoint(d);
            const double fr = readFinite(d);
            g = QRadialGradient(c, r, f, fr);
        } else if (type == QGradient::ConicalGradient) {
            const QPointF c = readPoint(d);
            g = QConicalGradient(c, readFinite(d));
        } else {
            damaged();
        }
        g.setSpread(spread);
        g.setCoordinateMode(mode);
        g.setInterpolationMode(interpolation);
        g.setStops(stops);
        brush = QBrush(g);
    } else if (style == Qt::TexturePattern) {
        brush = QBrush(readImage(in));
    } else {
        brush = QBrush(color, style);
    }
    brush.setTransform(transform);
    return brush;
}

QPen readPen(Reader &in)
{
    QIODevice &d = in.d;
    const auto style = readEnum<Qt::PenStyle>(ReadInt16(d), Qt::CustomDashLine);
    const double width = readFinite(d);
    const QBrush brush = readBrush(in);
    const qint16 cap = ReadInt16(d);
    if (cap != Qt::FlatCap && cap != Qt::SquareCap && cap != Qt::RoundCap)
        damaged();
    const qint16 join = ReadInt16(d);
    if (join != Qt::MiterJoin && join != Qt::BevelJoin && join != Qt::RoundJoin &&
        join != Qt::SvgMiterJoin)
        damaged();
    const double miter = readFinite(d);
    const bool cosmetic = ReadBool(d);
    const qint32 n = readCount(d, 8);
    QList<qreal> dashes;
    dashes.reserve(reserveFor(n, d));
    for (qint32 i = 0; i < n; ++i)
        dashes.append(readFinite(d));
    const double offset = readFinite(d);
    QPen pen(brush, width, style, Qt::PenCapStyle(cap), Qt::PenJoinStyle(join));
    pen.setMiterLimit(miter);
    pen.setCosmetic(cosmetic);
    if (style == Qt::CustomDashLine && !dashes.isEmpty())
        pen.setDashPattern(dashes);
    pen.setDashOffset(offset);
    return pen;
}

QPainterPath readPath(QIODevice &d)
{
    QPainterPath path;
    path.setFillRule(readEnum<Qt::FillRule>(ReadByte(d), Qt::WindingFill));
    const qint32 n = readCount(d, 17);
    // Curve data elements always come in pairs after their curve-to.
    for (qint32 i = 0; i < n; ++i) {
        const quint8 type = ReadByte(d);
        const QPointF p = readPoint(d);
        switch (type) {
        case QPainterPath::MoveToElement:
            path.moveTo(p);
            break;
        case QPainterPath::LineToElement:
            path.lineTo(p);
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= n)
                damaged();
            QPointF c[2];
            for (QPointF &cp : c) {
                if (ReadByte(d) != QPainterPath::CurveToDataElement)
                    damaged();
                cp = readPoint(d);
            }
            i += 2;
            path.cubicTo(p, c[0], c[1]);
            break;
        }
        default:
            damaged();
        }
    }
    return path;
}

QFont readFont(QIODevice &d)
{
    QFont f(readString(d));
    const qint32 pixel = ReadInt32(d);
    const double points = readFinite(d);
    if (pixel > 0 && pixel < 100000)
        f.setPixelSize(pixel);
    else if (points > 0 && points < 100000)
        f.setPointSizeF(points);
    else
        damaged();
    const qint32 weight = ReadInt32(d);
    if (weight < 1 || weight > 1000)
        damaged();
    f.setWeight(QFont::Weight(weight));
    f.setItalic(ReadBool(d));
    f.setUnderline(ReadBool(d));
    f.setStrikeOut(ReadBool(d));
    f.setFixedPitch(ReadBool(d));
    const qint32 stretch = ReadInt32(d);
    if (stretch < 0 || stretch > 4000)
        damaged();
    f.setStretch(stretch);
    f.setHintingPreference(
        readEnum<QFont::HintingPreference>(ReadInt32(d), QFont::PreferFullHinting));
    f.setStyleStrategy(QFont::StyleStrategy(ReadInt32(d) & 0xffff));
    return f;
}

template <class T> QVector<T> readList(QIODevice &d, qint64 minBytes, T (*one)(QIODevice &))
{
    const qint32 n = readCount(d, minBytes);
    QVector<T> out;
    out.reserve(reserveFor(n, d));
    for (qint32 i = 0; i < n; ++i)
        out.append(one(d));
    return out;
}

QLineF readLine(QIODevice &d)
{
    const QPointF a = readPoint(d);
    return QLineF(a, readPoint(d));
}

PageOp readOp(Reader &in, qsizetype fontCount)
{
    QIODevice &d = in.d;
    const quint8 kind = ReadByte(d);
    switch (kind) {
    case 0:
        return pageop::Transform{readTransform(d)};
    case 1:
        return pageop::Pen{readPen(in)};
    case 2:
        return pageop::Brush{readBrush(in)};
    case 3:
        return pageop::BrushOrigin{readPoint(d)};
    case 4: {
        const auto mode = readEnum<Qt::BGMode>(ReadByte(d), Qt::OpaqueMode);
        return pageop::Background{mode, readBrush(in)};
    }
    case 5: {
        pageop::Clip c;
        c.enabled = ReadBool(d);
        c.hasPath = ReadBool(d);
        c.operation = readEnum<Qt::ClipOperation>(ReadByte(d), Qt::IntersectClip);
        if (c.hasPath)
            c.path = readPath(d);
        return c;
    }
    case 6:
        return pageop::Hints{ReadInt32(d)};
    case 7:
        return pageop::Opacity{readFinite(d)};
    case 8:
        return pageop::Path{readPath(d)};
    case 9: {
        const int mode = readEnum<int>(ReadByte(d), 3);
        const QVector<QPointF> pts = readList<QPointF>(d, 16, readPoint);
        return pageop::Polygon{QPolygonF(pts), mode};
    }
    case 10:
        return pageop::Rects{readList<QRectF>(d, 32, readRect)};
    case 11:
        return pageop::Lines{readList<QLineF>(d, 32, readLine)};
    case 12:
        return pageop::Ellipse{readRect(d)};
    case 13:
        return pageop::Points{readList<QPointF>(d, 16, readPoint)};
    case 14: {
        const QRectF target = readRect(d);
        const QRectF source = readRect(d);
        return pageop::Image{target, readImage(in), source};
    }
    case 15: {
        const QRectF target = readRect(d);
        const QPointF offset = readPoint(d);
        return pageop::Tiled{target, readImage(in), offset};
    }
    case 16: {
        pageop::Text t;
        t.baseline = readPoint(d);
        t.font = ReadInt32(d);
        if (t.font < 0 || t.font >= fontCount)
            damaged();
        t.text = readString(d);
        return t;
    }
    default:
        damaged();
    }
}

TextRun readRun(QIODevice &d)
{
    TextRun r;
    r.rect = readRect(d);
    r.text = readString(d);
    r.alignment = ReadInt32(d);
    r.fontPixelSize = ReadInt32(d);
    r.bold = ReadBool(d);
    return r;
}

void writeRun(const TextRun &r, QIODevice &d)
{
    writeRect(r.rect, d);
    writeString(r.text, d);
    WriteInt32(r.alignment, d);
    WriteInt32(r.fontPixelSize, d);
    WriteBool(r.bold, d);
}

} // namespace

void PageStore::save(QIODevice &d) const
{
    WriteBlock(kMagic, 4, d);
    WriteInt32(kVersion, d);
    writeString(title, d);
    WriteInt32(qint32(m_pages.size()), d);
    for (const Page &page : m_pages) {
        WriteInt32(page.size.width(), d);
        WriteInt32(page.size.height(), d);
        writeList<QFont>(page.fonts, d, writeFont);
        WriteInt32(qint32(page.ops.size()), d);
        OpWriter w{d};
        for (const PageOp &op : page.ops) {
            WriteByte(quint8(op.index()), d);
            std::visit(w, op);
        }
        writeList<TextRun>(page.texts, d, writeRun);
    }
}

void PageStore::load(QIODevice &d)
{
    // A foreign file, one of a later format and a damaged one are told
    // apart by nothing but their bytes, and to the user they are all a
    // file this program cannot read.
    if (ReadBlock(4, d) != QByteArray(kMagic, 4))
        damaged();
    const qint32 version = ReadInt32(d);
    if (version < 1 || version > kVersion)
        damaged();
    const QString newTitle = readString(d);
    const qint32 pageCount = readCount(d, 20);
    Reader in{d};
    QVector<Page> pages;
    pages.reserve(reserveFor(pageCount, d));
    for (qint32 i = 0; i < pageCount; ++i) {
        Page page;
        const qint32 w = ReadInt32(d);
        const qint32 h = ReadInt32(d);
        if (w <= 0 || h <= 0 || w > kMaxPageSide || h > kMaxPageSide)
            damaged();
        page.size = QSize(w, h);
        // A font takes 36 bytes when its family name is empty.
        page.fonts = readList<QFont>(d, 36, readFont);
        const qint32 opCount = readCount(d, 1);
        page.ops.reserve(reserveFor(opCount, d));
        for (qint32 k = 0; k < opCount; ++k)
            page.ops.append(readOp(in, page.fonts.size()));
        page.texts = readList<TextRun>(d, 45, readRun);
        pages.append(std::move(page));
    }
    if (!d.atEnd())
        damaged();
    m_pages = std::move(pages);
    title = newTitle;
    emit cleared();
    emit pageAdded(pageCount);
    emit generationFinished();
}

void PageStore::save(const QString &fileName) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    save(buffer);
    writeFileWhole(fileName, bytes);
}

void PageStore::load(const QString &fileName)
{
    // Only a regular file: opening a pipe would wait for a writer, and a
    // device would never end.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        throw StreamError(QStringLiteral("Cannot open file \"%1\". It is not a file.")
                              .arg(QDir::toNativeSeparators(fileName)));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw StreamError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(fileName), f.errorString()));
    try {
        load(f);
    } catch (const StreamError &) {
        throw StreamError(
            QStringLiteral("%1 \"%2\"")
                .arg(QLatin1String(kStreamReadError), QDir::toNativeSeparators(fileName)));
    }
}

} // namespace dorvane
