/*
 * Supplies a directory database with its table formats, in lookup order, and registers two
 * directory drivers that share one driver class and differ only in the .dbf flavour they pass.
 */
#include "engine/drivers/standard/sqlover/standardformats.h"

#include "engine/driverregistry.h"
#include "engine/drivers/standard/paradox/paradoxformat.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"

namespace dorvane {

std::vector<std::unique_ptr<TableFormat>> standardTableFormats(DbfFlavour flavour)
{
    std::vector<std::unique_ptr<TableFormat>> formats;
    // Placed first, so a table name without an extension finds a .dbf file before a Paradox .db
    // one.
    formats.push_back(std::make_unique<DbfFormat>(flavour));
    formats.push_back(makeParadoxFormat());
    return formats;
}

void addDirectoryDrivers(DriverRegistry &registry)
{
    registry.add(std::make_unique<DirectoryDriver>(QStringLiteral("STANDARD"), DbfFlavour::DBase));
    registry.add(std::make_unique<DirectoryDriver>(QStringLiteral("FOXPRO"), DbfFlavour::FoxPro));
}

} // namespace dorvane
