#include "engine/drivers/builtindrivers.h"

#include "engine/drivers/sql/sqldriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"

namespace dorvane {

void registerBuiltinDrivers(DriverRegistry &registry)
{
    addDirectoryDrivers(registry);
    addSqlDrivers(registry);
}

} // namespace dorvane
