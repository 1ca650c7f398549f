#include "engine/builtindrivers.h"

#include "engine/drivers/sql/sqldriver.h"
#include "engine/drivers/standard/standardformats.h"

namespace dorvane {

void registerBuiltinDrivers(DriverRegistry &registry)
{
    addDirectoryDrivers(registry);
    addSqlDrivers(registry);
}

} // namespace dorvane
