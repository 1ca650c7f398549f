#pragma once

#include "engine/drivers/standard/dbf/dbfformat.h"
#include "engine/drivers/standard/tableformat.h"

#include <memory>
#include <vector>

namespace dorvane {

class DriverRegistry;

// The table formats of a directory database, in the order a table name
// without an extension is looked up in.  FoxPro databases hold .dbf tables
// only; standard ones every format.
std::vector<std::unique_ptr<TableFormat>> standardTableFormats(DbfFlavour flavour);

// Adds the directory drivers "STANDARD" and "FOXPRO".
void addDirectoryDrivers(DriverRegistry &registry);

} // namespace dorvane
