/*
 * Helpers shared by the demo writers. One opens a connection of a built-in driver by name, and the
 * other appends rows to a table that already exists.
 */
#include "demo/demofolder.h"

#include "common/errors.h"
#include "engine/driverregistry.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/record.h"
#include "engine/recordsource.h"

namespace dorvane {

std::unique_ptr<Connection> connectDemoDatabase(const QString &driverName,
                                                const QStringList &params)
{
    // Each call uses a fresh registry holding only the built-in drivers; a name missing from it
    // ends in DatabaseError.
    DriverRegistry registry;
    registerBuiltinDrivers(registry);
    Driver *driver = registry.find(driverName);
    if (!driver)
        throw DatabaseError(QStringLiteral("The %1 driver is not available").arg(driverName));
    ConnectParams connect;
    connect.params = params;
    return driver->connect(connect);
}

void fillDemoTable(Connection &db, const QString &tableName, const std::vector<QVariantList> &rows)
{
    TableOpenOptions open;
    open.tableName = tableName;
    auto table = db.openTable(open);
    const int size = int(table->fieldDefs().size());
    for (const QVariantList &values : rows) {
        // Each row gets a record as wide as the table. Values beyond that width are dropped, and
        // fields without a value are left as Record constructs them.
        Record r(size);
        for (int i = 0; i < size && i < values.size(); ++i)
            r[i] = values[i];
        table->insertRow(r);
    }
}

} // namespace dorvane
