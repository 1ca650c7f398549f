#pragma once

#include <QString>

namespace dorvane {

// The program title shown on the splash, the main caption and the About
// window: the name and the version.
QString programTitle();
// The application title (task bar text).
QString applicationTitle();
// The version the build was made as (the project's version in CMake).
QString programVersion();

} // namespace dorvane
