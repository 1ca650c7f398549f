/*
 * Paints the static and data-bound rich text controls through one shared routine, passing each
 * control both as the text source and as its look.
 */
#include "report/ovqrrichtext.h"

#include "report/ovqrshape.h"

namespace dorvane {

void paintOvRichText(QPainter &p, const QRect &area, ReportRichText &control, const OvLook &look,
                     const PaintOptions &options)
{
    const QRect a = ovDrawingArea(area, look.frame(), options);
    look.paintBackground(p, a, control.color(), control.transparent());
    QPoint offset;
    if (options.printing) {
        // E.g. a frame of width 2 with left and top drawn moves the text by (3, 2); on screen the
        // offset stays (0, 0).
        if (look.frame().drawLeft())
            offset.setX(look.frame().width() + 1);
        if (look.frame().drawTop())
            offset.setY(look.frame().width());
    }
    control.drawRichText(p, a, options.dpi, offset);
    // The frame covers the original area and is drawn last, so the text cannot cover it.
    look.frame().paint(p, area, control.color(), control.transparent());
}

TOvQRRichText::TOvQRRichText(Report *owner) : ReportRichText(owner), OvLook(this) {}

void TOvQRRichText::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    paintOvRichText(p, area, *this, *this, options);
}

TOvQRDBRichText::TOvQRDBRichText(Report *owner) : ReportDBRichText(owner), OvLook(this) {}

void TOvQRDBRichText::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    paintOvRichText(p, area, *this, *this, options);
}

} // namespace dorvane
