// Delete all rows of the result.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "desktop/desktopcommands.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/recordwalk.h"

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
    // Cancel puts every row back: the rows go in one transaction.
    return walkResult(QStringLiteral("Deleting..."), [q](const RecordWalkProgress &progress) {
        return deleteAllRecords(*q, progress);
    });
}

} // namespace dorvane
