#pragma once

#include <QPageLayout>
#include <QString>

class QWidget;

namespace dorvane {

class StyleSheet;

// Prints a style sheet as one job in an orientation that holds for this
// job only: on the printer the user picks, or into a PDF file the user
// names when the machine has no printer.  False when the user cancelled.
bool printStyleSheet(const StyleSheet &sheet, QPageLayout::Orientation orientation,
                     const QString &title, QWidget *parent);

} // namespace dorvane
