/*
 * Runs the print dialog modally on the runner's own printer and records in the runner whether the
 * user cancelled it.
 */
#include "preview/printdialogs.h"

#include "reportengine/reportrunner.h"

#include <QPrintDialog>

namespace dorvane {

bool runPrinterSetup(ReportRunner &runner, QWidget *parent)
{
    QPrintDialog dialog(&runner.printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    runner.setPrinterSetupCancelled(!accepted);
    return accepted;
}

} // namespace dorvane
