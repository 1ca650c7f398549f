#include "reportengine/reportband.h"

#include "reportengine/report.h"
#include "reportengine/reportprintable.h"

#include <QPainter>

namespace dorvane {

ReportBand::ReportBand(Report *owner, BandType type) : ReportComponent(owner), m_type(type) {}

ReportBand::~ReportBand()
{
    // Printables are QObject children and go with the band; they must not
    // reach back into a half-destroyed band.
    for (ReportPrintable *p : std::as_const(m_printables))
        p->m_band = nullptr;
    if (m_child && m_child->m_parentBand == this)
        m_child->m_parentBand = nullptr;
    if (m_parentBand && m_parentBand->m_child == this)
        m_parentBand->m_child = nullptr;
}

QString ReportBand::className() const
{
    switch (m_type) {
    case BandType::GroupHeader:
        return QStringLiteral("ReportGroup");
    case BandType::Child:
        return QStringLiteral("ReportChildBand");
    default:
        return QStringLiteral("ReportBand");
    }
}

double ReportBand::width() const
{
    const Report *r = owner();
    if (!r)
        return 0;
    switch (m_type) {
    case BandType::Title:
    case BandType::PageHeader:
    case BandType::PageFooter:
        return r->usableWidth();
    default:
        return r->columnWidth();
    }
}

void ReportBand::setChildBand(ReportBand *child)
{
    if (m_child == child)
        return;
    if (m_child && m_child->m_parentBand == this)
        m_child->m_parentBand = nullptr;
    m_child = child;
    if (child) {
        if (child->m_parentBand && child->m_parentBand != this)
            child->m_parentBand->m_child = nullptr;
        child->m_parentBand = this;
    }
}

void ReportBand::insertPrintable(ReportPrintable *p, int index)
{
    if (p->m_band && p->m_band != this)
        p->m_band->removePrintable(p);
    m_printables.removeOne(p);
    if (index < 0 || index > m_printables.size())
        index = int(m_printables.size());
    m_printables.insert(index, p);
    p->m_band = this;
    p->setParent(this);
}

void ReportBand::removePrintable(ReportPrintable *p)
{
    if (m_printables.removeOne(p)) {
        p->m_band = nullptr;
        p->setParent(nullptr);
    }
}

void ReportBand::bringToFront(ReportPrintable *p)
{
    if (m_printables.removeOne(p))
        m_printables.append(p);
}

void ReportBand::sendToBack(ReportPrintable *p)
{
    if (m_printables.removeOne(p))
        m_printables.prepend(p);
}

void ReportBand::paint(QPainter &painter, const QRect &area) const
{
    if (paintBackground)
        paintBackground(painter, area);
    else if (m_color != colors::clWhite && m_color != colors::clNone)
        painter.fillRect(area, toQColor(m_color));
    m_frame.paint(painter, area);
}

void ReportBand::componentRemoved(ReportComponent *c)
{
    if (m_footer == c)
        m_footer = nullptr;
    if (m_link == c)
        m_link = nullptr;
    if (m_child == c)
        m_child = nullptr;
    if (m_parentBand == c)
        m_parentBand = nullptr;
}

} // namespace dorvane
