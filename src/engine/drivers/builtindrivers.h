#pragma once

namespace dorvane {

class DriverRegistry;

// Adds every driver the program is built with (folders of dBASE and
// Paradox tables, the SQL servers and files through Qt SQL) to a session's
// registry; the memory driver is a session's own.  The commander and
// dorvane-cli both call it, so that neither names a driver.
void registerBuiltinDrivers(DriverRegistry &registry);

} // namespace dorvane
