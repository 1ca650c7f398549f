#pragma once

#include <QString>

class QWidget;

namespace dorvane {

// The folder of the HTML help pages: next to the program when installed,
// else the source tree's docs/help.
QString helpDirectory();

// Opens the help window on a page (with an optional "#anchor").
void showHelp(QWidget *parent, const QString &page);

} // namespace dorvane
