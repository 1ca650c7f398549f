#pragma once

#include "engine/connection.h"

#include <memory>
#include <vector>

namespace dorvane {

// The drivers a session can connect with, by name (compared without regard
// to case).  The memory driver is always there; the SQL and directory
// drivers add themselves when the program starts.
class DriverRegistry
{
public:
    // Replaces a driver of the same name.
    void add(std::unique_ptr<Driver> driver);
    Driver *find(const QString &name) const;
    QStringList names() const;

private:
    std::vector<std::unique_ptr<Driver>> m_drivers;
};

} // namespace dorvane
