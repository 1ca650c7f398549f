/*
 * Supplies the default printing steps for a control in a band: the designed height stays as is,
 * the area can be moved within the band's width, and printing paints through the context's
 * painter; derived controls override only the steps they change. Band membership goes through the
 * band's insert and remove calls, except in the destructor, which takes the control out of its
 * band's list directly.
 */
#include "reportengine/reportprintable.h"

#include "reportengine/printcontext.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"

#include <QPainter>

namespace dorvane {

ReportPrintable::ReportPrintable(Report *owner) : ReportComponent(owner) {}

ReportPrintable::~ReportPrintable()
{
    // Uses the band's friend access so that a destroyed control never stays in its band's list.
    if (m_band)
        m_band->m_printables.removeOne(this);
}

void ReportPrintable::setBand(ReportBand *band)
{
    // Passing null when the control has no band does nothing.
    if (band)
        band->insertPrintable(this);
    else if (m_band)
        m_band->removePrintable(this);
}

void ReportPrintable::setBounds(double left, double top, double width, double height)
{
    setLeft(left);
    setTop(top);
    setWidth(width);
    setHeight(height);
}

QRect ReportPrintable::area(double dpi) const
{
    return reportunits::mmRectToPx(m_left, m_top, m_width, m_height, dpi);
}

void ReportPrintable::prepare(PrintContext &context)
{
    Q_UNUSED(context)
}

int ReportPrintable::stretchedHeight(PrintContext &context, const QRect &area)
{
    Q_UNUSED(context)
    return area.height();
}

QRect ReportPrintable::printArea(PrintContext &context, const QRect &area, int bandWidth)
{
    Q_UNUSED(context)
    QRect r = area;
    // Only the horizontal position changes; the top and the size stay. With a band width of 800
    // and a width of 200, right alignment gives a left of 600 and centre gives 300. Right is
    // tested first, so it wins when both bits are set.
    if (m_alignToBand) {
        if (m_alignment & Qt::AlignRight)
            r.moveLeft(bandWidth - r.width());
        else if (m_alignment & Qt::AlignHCenter)
            r.moveLeft((bandWidth - r.width()) / 2);
        else
            r.moveLeft(0);
    }
    return r;
}

void ReportPrintable::print(PrintContext &context, const QRect &area)
{
    paint(*context.painter, area, context.options);
}

const ReportData *ReportPrintable::effectiveData(const ReportData *own) const
{
    if (own)
        return own;
    // Null when the control has neither its own data set nor an owner.
    return owner() ? owner()->dataSet() : nullptr;
}

} // namespace dorvane
