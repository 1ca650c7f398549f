#pragma once

// A database of the session connected through a driver with one
// parameter, for tests that make their own tables (header only: the test
// programs that use it link the engine).

#include "engine/database.h"

#include <memory>

namespace dorvane::support {

inline std::unique_ptr<Database> connectedDatabase(Session *session, const QString &driver,
                                                   const QString &param)
{
    auto db = std::make_unique<Database>(session);
    db->setDriverName(driver);
    db->setParams({param});
    db->connect();
    return db;
}

} // namespace dorvane::support
