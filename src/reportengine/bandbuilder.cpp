#include "reportengine/bandbuilder.h"

namespace dorvane {

QString BandBuilder::nextBandName() const
{
    return m_prefix.isEmpty() ? QString() : m_prefix + QString::number(m_bands + 1);
}

ReportBand *BandBuilder::band(BandType type, double height)
{
    ReportBand *b = m_report.createBand(type, nextBandName());
    ++m_bands;
    b->setHeight(height);
    return b;
}

ReportBand *BandBuilder::child(ReportBand *parent, double height)
{
    ReportBand *b = band(BandType::Child, height);
    if (parent)
        parent->setChildBand(b);
    return b;
}

ReportBand *BandBuilder::groupHeader(const QString &expression, double height,
                                     bool reprintOnNewPage)
{
    ReportBand *b = band(BandType::GroupHeader, height);
    b->setExpression(expression);
    b->setReprintOnNewPage(reprintOnNewPage);
    return b;
}

void BandBuilder::closeGroup(ReportBand *header, ReportBand *dataBand, ReportBand *footer)
{
    if (header)
        header->setFooterBand(footer);
    if (dataBand)
        dataBand->setLinkBand(footer);
}

QString BandBuilder::aggregateExpression(Aggregate aggregate, const QString &field)
{
    switch (aggregate) {
    case Aggregate::Sum:
        return QStringLiteral("SUM(") + field + u')';
    case Aggregate::Min:
        return QStringLiteral("MIN(") + field + u')';
    case Aggregate::Max:
        return QStringLiteral("MAX(") + field + u')';
    case Aggregate::Average:
        return QStringLiteral("AVERAGE(") + field + u')';
    case Aggregate::Count:
        break;
    }
    return QStringLiteral("COUNT");
}

ReportBand *BandBuilder::pageFooter(double height, int ruleWidth)
{
    ReportBand *b = band(BandType::PageFooter, height);
    if (ruleWidth > 0) {
        ReportFrame rule;
        rule.drawTop = true;
        rule.width = ruleWidth;
        b->setFrame(rule);
    }
    return b;
}

ColumnSlots::ColumnSlots(double origin, QVector<double> widths, double trailingGap,
                         bool lastTakesWholeSlot)
    : m_width(std::move(widths)), m_gap(trailingGap), m_lastWhole(lastTakesWholeSlot)
{
    m_left.reserve(m_width.size());
    double x = origin;
    for (double w : std::as_const(m_width)) {
        m_left.append(x);
        x += w;
    }
}

double ColumnSlots::cellEnd(int i) const
{
    const bool last = i == count() - 1;
    return m_width.at(i) - (last && m_lastWhole ? 0.0 : m_gap);
}

double ColumnSlots::end() const
{
    return m_left.isEmpty() ? 0.0 : m_left.last() + m_width.last();
}

} // namespace dorvane
