#include "engine/driverregistry.h"

namespace dorvane {

void DriverRegistry::add(std::unique_ptr<Driver> driver)
{
    for (auto &existing : m_drivers) {
        if (existing->name().compare(driver->name(), Qt::CaseInsensitive) == 0) {
            existing = std::move(driver);
            return;
        }
    }
    m_drivers.push_back(std::move(driver));
}

Driver *DriverRegistry::find(const QString &name) const
{
    for (const auto &driver : m_drivers) {
        if (driver->name().compare(name, Qt::CaseInsensitive) == 0)
            return driver.get();
    }
    return nullptr;
}

QStringList DriverRegistry::names() const
{
    QStringList names;
    for (const auto &driver : m_drivers)
        names.append(driver->name());
    return names;
}

} // namespace dorvane
