#include "reportengine/reportcomponent.h"

#include "common/errors.h"
#include "reportengine/report.h"

namespace dorvane {

ReportComponent::ReportComponent(Report *owner)
{
    setOwner(owner);
}

ReportComponent::~ReportComponent()
{
    if (m_owner)
        m_owner->unregisterComponent(this);
}

void ReportComponent::setName(const QString &name)
{
    if (name.compare(objectName(), Qt::CaseInsensitive) != 0 && m_owner &&
        !m_owner->isNameFree(name, this))
        throw Error(QStringLiteral("A component named %1 already exists").arg(name));
    if (name == objectName())
        return;
    setObjectName(name);
    emit changed();
}

void ReportComponent::setOwner(Report *owner)
{
    if (owner == m_owner)
        return;
    if (owner && !owner->isNameFree(name(), this))
        throw Error(QStringLiteral("A component named %1 already exists").arg(name()));
    if (m_owner)
        m_owner->unregisterComponent(this);
    m_owner = owner;
    if (m_owner)
        m_owner->registerComponent(this);
}

} // namespace dorvane
