#include "report/ovlook.h"

#include "reportengine/reportcomponent.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportunits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace dorvane {

void OvLook::notifyHost()
{
    if (m_host)
        emit m_host->changed();
}

void OvTextLook::setArtTextImage(const Picture &v)
{
    if (m_artTextImage == v)
        return;
    m_artTextImage = v;
    m_artImage = v.image();
    notifyHost();
}

TColor shiftColor(TColor color, int amount)
{
    const QColor c = toQColor(color);
    return fromQColor(QColor(std::clamp(c.red() + amount, 0, 255),
                             std::clamp(c.green() + amount, 0, 255),
                             std::clamp(c.blue() + amount, 0, 255)));
}

void OvLook::paintBackground(QPainter &p, const QRect &area, TColor color, bool transparent) const
{
    if (transparent)
        return;
    if (m_useGradient)
        m_gradient.paint(p, area);
    else
        p.fillRect(area, toQColor(color));
}

void OvTextLook::drawText(QPainter &p, const QRect &area, const QString &text,
                          const ReportLabel &control, const PaintOptions &options) const
{
    // On screen the client area starts inside the drawn left and top sides.
    QRect a = area;
    if (!options.printing) {
        a.setLeft(a.left() + m_frame.leftWidth());
        a.setTop(a.top() + m_frame.topWidth());
    }
    if (m_useGradient && !control.transparent())
        m_gradient.paint(p, a);

    // The inner box: right and bottom edges move in over a drawn side (less
    // its last pixel) or out by one pixel.
    const int fw = m_frame.width();
    const int right = a.left() + a.width() + (m_frame.drawRight() ? -(fw - 1) : 1);
    const int bottom = a.top() + a.height() + (m_frame.drawBottom() ? -(fw - 1) : 1);
    const QRect box(a.left(), a.top(), right - a.left(), bottom - a.top());

    if (m_useArtPower)
        drawArtText(p, box, text, control, options);
    else
        drawPlainText(p, box, text, control, options);
    m_frame.paint(p, area, control.color(), control.transparent());
}

void OvTextLook::drawPlainText(QPainter &p, const QRect &box, const QString &text,
                               const ReportLabel &control, const PaintOptions &options) const
{
    if (!control.transparent() && !m_useGradient)
        p.fillRect(box, toQColor(control.color()));
    const QFont font = reportFont(control.font(), options.dpi);
    const Qt::Alignment h = control.alignment() & Qt::AlignHorizontal_Mask;
    const bool right = h & Qt::AlignRight;
    QRect r = box.adjusted(1, 1, -1, -1);
    QString t = text;
    if (m_textClip) {
        if (right)
            t += QLatin1Char(' ');
    } else if (right) {
        r.setRight(r.right() - 6);
    }
    int flags = int(h) | Qt::AlignTop;
    if (control.wordWrap())
        flags |= Qt::TextWordWrap;
    if (m_vertAlignment != VertAlignment::tvAlignTop) {
        const QFontMetricsF fm(font);
        const double measured = fm.boundingRect(QRectF(0, 0, std::max(1, box.width() - 2), 1e6),
                                                control.wordWrap() ? Qt::TextWordWrap : 0, t)
                                    .height();
        const int th = int(std::ceil(measured));
        const int free = r.height() - th;
        if (free > 0) {
            r.setTop(r.top() + (m_vertAlignment == VertAlignment::tvAlignCenter ? free / 2 : free));
            r.setHeight(th);
        }
    }
    p.save();
    p.setFont(font);
    p.setPen(toQColor(control.font().color));
    if (m_textClip)
        p.setClipRect(r, Qt::IntersectClip);
    p.drawText(r, flags, t);
    p.restore();
}

void OvTextLook::drawArtText(QPainter &p, const QRect &box, const QString &text,
                             const ReportLabel &control, const PaintOptions &options) const
{
    const QFont font = reportFont(control.font(), options.dpi);
    const QFontMetricsF fm(font);
    const double tw = fm.horizontalAdvance(text);
    const double th = fm.height();
    const int bw = box.width();
    const int bh = box.height();
    const Qt::Alignment h = control.alignment() & Qt::AlignHorizontal_Mask;
    double x = 3;
    if (h & Qt::AlignRight)
        x = bw - tw - 2;
    else if (h & Qt::AlignHCenter)
        x = std::max(0.0, (bw - tw) / 2);
    double y = 2;
    if (m_vertAlignment == VertAlignment::tvAlignCenter)
        y = std::max(0.0, (bh - th) / 2);
    else if (m_vertAlignment == VertAlignment::tvAlignBottom)
        y = bh - th - 2;
    QPainterPath path;
    path.addText(x, y + fm.ascent(), font, text);

    p.save();
    p.translate(box.topLeft());
    p.setClipRect(QRect(0, 0, bw, bh), Qt::IntersectClip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Transparent and gradient controls show through around the letters.
    if (!control.transparent() && !m_useGradient)
        p.fillRect(QRect(0, 0, bw, bh), toQColor(control.color()));
    if (m_artStyle & asShadow)
        p.fillPath(path.translated(m_artShadowLength, m_artShadowLength),
                   toQColor(m_artShadowColor));
    if (m_artStyle & asOutlined) {
        p.strokePath(path, QPen(toQColor(m_artOutlineColor), 2));
    } else if (m_artStyle & (as3DSunk | as3DRaise)) {
        const QColor light = toQColor(shiftColor(control.color(), 64));
        const QColor shade = toQColor(shiftColor(control.color(), -64));
        const bool sunk = m_artStyle & as3DSunk;
        p.fillPath(path.translated(-1, -1), sunk ? shade : light);
        p.fillPath(path.translated(1, 1), sunk ? light : shade);
    }
    QBrush fill(toQColor(control.font().color));
    if (m_artStyle & asGradient) {
        QImage img(std::max(1, bw), std::max(1, bh), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter gp(&img);
        m_artTextGradient.paint(gp, QRectF(0, 0, bw, bh));
        gp.end();
        fill = QBrush(img);
    } else if ((m_artStyle & asBitmapFit) && !m_artImage.isNull()) {
        fill = QBrush(m_artImage.scaled(std::max(1, bw), std::max(1, bh), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation));
    } else if ((m_artStyle & asBitmap) && !m_artImage.isNull()) {
        fill = QBrush(m_artImage);
    }
    p.fillPath(path, fill);
    p.restore();
}

} // namespace dorvane
