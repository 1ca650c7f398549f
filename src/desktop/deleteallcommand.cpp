// Delete all rows of the result.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "desktop/desktopcommands.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/recordwalk.h"

#include <QScopeGuard>

namespace dorvane {

bool DesktopController::DeleteAll()
{
    Query *q = query();
    if (!q || !q->isActive() || !canEdit())
        return false;
    DesktopUi &ui = checkedUi();
    if (ui.ask(QStringLiteral("You choose to delete all rows. Are you sure?"), false) !=
        DesktopUi::Answer::Yes)
        return false;
    bool done = false;
    ui.progressStart(QStringLiteral("Deleting..."), q->recordCount());
    try {
        const auto end = qScopeGuard([&ui] { ui.progressEnd(); });
        // Cancel puts every row back: the rows go in one transaction.
        done = deleteAllRecords(*q,
                                [&ui](qint64 deleted, qint64) { return ui.progressStep(deleted); });
    } catch (const Error &e) {
        clearTotals();
        UpdateDesktopButtons();
        reportError(e.message());
        return false;
    }
    clearTotals();
    UpdateDesktopButtons();
    return done;
}

} // namespace dorvane
