#pragma once

#include <QPageLayout>
#include <QString>

class QPrinter;
class QWidget;

namespace dorvane {

class StyleSheet;

// Prints a style sheet as one job in an orientation that holds for this
// job only: on a printer already set up (its own orientation), else on the
// printer the user picks, or into a PDF file the user names when the
// machine has no printer.  False when the user cancelled.
bool printStyleSheet(const StyleSheet &sheet, QPageLayout::Orientation orientation,
                     const QString &title, QWidget *parent, QPrinter *chosen = nullptr);

} // namespace dorvane
