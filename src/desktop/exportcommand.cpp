// Export of the result into a Paradox or dBASE table.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "desktop/desktopcommands.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/query.h"
#include "transfer/resultexport.h"

#include <QScopeGuard>

namespace dorvane {

// Export asks for a file only when a result is open and a file dialog is plugged in. An empty path
// from the dialog means the user cancelled. Both cases return false and change nothing.
bool DesktopController::Export()
{
    const auto &askFile = m_launcher.windows().exportFileDialog;
    if (!queryOpen() || !askFile)
        return false;
    const ExportDialogSettings dialog{
        QStringLiteral("Export of data"),
        {QStringLiteral("Paradox table (*.db)"), QStringLiteral("DBase table (*.dbf)")},
        QStringLiteral("DB")};
    const QString path = askFile(dialog);
    if (path.isEmpty())
        return false;
    return exportTo(path);
}

bool DesktopController::exportTo(const QString &path)
{
    Query *q = query();
    if (!q || !q->isActive())
        return false;
    DesktopUi &ui = checkedUi();
    // A non-empty name means the target table already exists. Only a Yes answer goes on, and the
    // same fact reaches exportResult as its replace flag.
    const QString existing = existingExportTable(path);
    if (!existing.isEmpty() &&
        ui.ask(QStringLiteral("The table %1 exists. Replace it?").arg(existing), false) !=
            DesktopUi::Answer::Yes)
        return false;
    ResultExportReport report;
    ui.progressStart(QStringLiteral("Exporting..."), 100);
    try {
        // The guard ends the progress display on the normal path and on a throw alike, before the
        // catch reports the error.
        const auto done = qScopeGuard([&ui] { ui.progressEnd(); });
        Session *session = q->database() ? q->database()->session() : nullptr;
        report = exportResult(session, *q, path, !existing.isEmpty(),
                              [&ui](int percent) { return ui.progressStep(percent); });
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    // Field changes exportResult had to make are shown together, one per line.
    if (!report.fieldChanges.isEmpty())
        ui.showInformation(report.fieldChanges.join(u'\n'));
    return true;
}

} // namespace dorvane
