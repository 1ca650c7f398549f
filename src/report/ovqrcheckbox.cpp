/*
 * Paints the check boxes and keeps their checked state. The base paint fills the background, then
 * draws a square outline and a tick inside the area ovDrawingArea leaves for the frame, and last
 * paints the frame over the full area. The data-bound box takes its state from a field: prepare
 * caches the field index, beginPrint sets the state for the printed record, and print flags itself
 * so paint keeps that state. On screen, paint reads the data set's current record each time.
 */
#include "report/ovqrcheckbox.h"

#include "report/ovqrshape.h"
#include "reportengine/printcontext.h"
#include "reportengine/reportdata.h"

#include <QPainter>
#include <cmath>

namespace dorvane {

TOvQRCustomCheckBox::TOvQRCustomCheckBox(Report *owner) : ReportPrintable(owner), OvLook(this) {}

// E.g. a 100x20 area at the origin gives a 15-pixel square at (42, 2). An area 5 pixels thick or
// less gives a width of zero or below, which paint skips.
QRect TOvQRCustomCheckBox::boxIn(const QRect &a)
{
    if (a.width() > a.height()) {
        const int side = a.height() - 5;
        return QRect(a.left() + (a.width() - side) / 2, a.top() + 2, side, side);
    }
    const int side = a.width() - 5;
    return QRect(a.left() + 2, a.top() + (a.height() - side) / 2, side, side);
}

void TOvQRCustomCheckBox::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    const QRect a = ovDrawingArea(area, frame(), options);
    paintBackground(p, a, backColor(), transparent());
    const QRect box = boxIn(a);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (drawFrame() && box.width() > 0) {
        p.setPen(QPen(toQColor(checkColor()), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    if (checked() && box.width() > 0) {
        const double l = box.left(), t = box.top(), s = box.width();
        auto pt = [](double x, double y) {
            return QPoint(int(std::lround(x)), int(std::lround(y)));
        };
        // For the 15-pixel box at (42, 2) the rounded points are (44, 11), (47, 16) and (56, 5).
        const QPoint tick[3] = {pt(l + s / 10, t + s * 4 / 7), pt(l + s / 3, t + s * 9 / 10),
                                pt(l + s * 9 / 10, t + s / 6)};
        p.setPen(QPen(toQColor(checkColor()), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawPolyline(tick, 3);
    }
    p.restore();
    frame().paint(p, area, backColor(), transparent());
}

TOvQRCheckBox::TOvQRCheckBox(Report *owner) : TOvQRCustomCheckBox(owner) {}

TOvQRDBCheckBox::TOvQRDBCheckBox(Report *owner) : TOvQRCustomCheckBox(owner) {}

void TOvQRDBCheckBox::prepare(PrintContext &context)
{
    TOvQRCustomCheckBox::prepare(context);
    const ReportData *d = effectiveData(dataSet());
    m_fieldIndex = d && !dataField().isEmpty() ? d->fieldIndex(dataField()) : -1;
}

void TOvQRDBCheckBox::beginPrint(PrintContext &context)
{
    const ReportData *d = effectiveData(dataSet());
    setPrintedState(!d || m_fieldIndex < 0 ||
                    isChecked(context.fieldDisplayText(d, m_fieldIndex), trueValue()));
}

void TOvQRDBCheckBox::print(PrintContext &context, const QRect &area)
{
    m_printing = true;
    paint(*context.painter, area, context.options);
    m_printing = false;
}

void TOvQRDBCheckBox::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    if (!m_printing) {
        // On screen the box follows the data set's current record.
        const ReportData *d = effectiveData(dataSet());
        // index is tested first, so d is read only when a field was found. At the end of the data
        // the text counts as empty, which checks the box only if trueValue is empty.
        const int index = d && !dataField().isEmpty() ? d->fieldIndex(dataField()) : -1;
        setPrintedState(index < 0 ||
                        isChecked(d->eof() ? QString() : d->fieldDisplayText(index), trueValue()));
    }
    TOvQRCustomCheckBox::paint(p, area, options);
}

} // namespace dorvane
