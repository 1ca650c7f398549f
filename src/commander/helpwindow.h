#pragma once

#include <QString>

class QWidget;

namespace dorvane {

// The folder of the HTML help pages, found from the program's own folder
// (bin/../share/dorvane/help), where the build puts a copy of docs/help
// as the installation does, so that a program never reads the sources.
QString helpDirectory();

// Opens the help window on a page (with an optional "#anchor").
void showHelp(QWidget *parent, const QString &page);

} // namespace dorvane
