#include "reportengine/report.h"

#include "common/errors.h"
#include "reportengine/reportprintable.h"

namespace dorvane {

Report::Report(QObject *parent) : QObject(parent) {}

Report::~Report()
{
    m_destroying = true;
    // Bands take their printables with them; what is left are components
    // the report owns without being their parent.
    while (!m_bands.isEmpty())
        delete m_bands.takeLast();
    while (!m_components.isEmpty()) {
        ReportComponent *c = m_components.takeLast();
        if (!c->parent())
            delete c;
        else
            c->setOwner(nullptr);
    }
}

QSizeF Report::pageSize() const
{
    return m_orientation == Orientation::Landscape ? m_paper.transposed() : m_paper;
}

double Report::usableWidth() const
{
    return pageSize().width() - leftMargin - rightMargin;
}

double Report::columnWidth() const
{
    const int n = std::max(1, columns);
    return (usableWidth() - columnSpace * (n - 1)) / n;
}

ReportBand *Report::createBand(BandType type, const QString &name)
{
    auto *b = new ReportBand(this, type);
    if (!name.isEmpty())
        b->setName(name);
    insertBand(b);
    return b;
}

void Report::insertBand(ReportBand *band, int index)
{
    m_bands.removeOne(band);
    if (index < 0 || index > m_bands.size())
        index = int(m_bands.size());
    m_bands.insert(index, band);
    band->setParent(this);
}

void Report::removeBand(ReportBand *band)
{
    if (m_bands.removeOne(band))
        band->setParent(nullptr);
}

ReportComponent *Report::findComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (ReportComponent *c : m_components) {
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

bool Report::isNameFree(const QString &name, const ReportComponent *except) const
{
    if (name.isEmpty())
        return true;
    const ReportComponent *c = findComponent(name);
    return !c || c == except;
}

void Report::destroyComponent(ReportComponent *component)
{
    if (!component)
        return;
    if (auto *band = qobject_cast<ReportBand *>(component))
        removeBand(band);
    delete component;
}

void Report::registerComponent(ReportComponent *c)
{
    m_components.append(c);
}

void Report::unregisterComponent(ReportComponent *c)
{
    m_components.removeOne(c);
    if (m_destroying)
        return;
    // The component may be half destroyed: compare addresses only.
    m_bands.removeIf([c](ReportBand *b) { return static_cast<ReportComponent *>(b) == c; });
    for (ReportComponent *other : std::as_const(m_components))
        other->componentRemoved(c);
    emit componentRemoved(c);
}

} // namespace dorvane
