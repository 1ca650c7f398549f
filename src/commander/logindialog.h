#pragma once

#include "engine/database.h"

#include <optional>

class QWidget;

namespace dorvane {

// The login prompt of a database: user name and password, asked in a small
// modal window.  The password is handed to the connect call and not kept
// here (the edit is cleared when the window closes).
std::optional<LoginCredentials> askLogin(QWidget *parent, const Database &database,
                                         const QString &userName);

} // namespace dorvane
