#include "commander/desktopstore.h"

#include "common/errors.h"
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "querydoc/ui/iodialog.h"
#include "querydoc/ui/workspacestorage.h"

#include <QApplication>
#include <QGuiApplication>
#include <functional>

namespace dorvane {

namespace {

using StoreAction = std::function<bool(WorkspaceStorage &storage, const QString &caption)>;

// Runs one Open or Save with a dialog set up from the launcher; the
// controller's stored name follows the document the store last handled.
bool withStorage(DesktopController &controller, const StoreAction &action)
{
    TTolmarDesktop &launcher = controller.launcher();
    Session *session = launcher.session();
    const TTransferClass *context = controller.docs().Context;
    if (!session && context && context->Database)
        session = context->Database->session();
    if (!session)
        throw Error(QStringLiteral("The document store needs a database session"));
    TIODialog dialog(*session);
    WorkspaceStorage storage(dialog, controller.docs());
    storage.configure(launcher.documentAlias(), launcher.documentTable(),
                      storeUserOf(launcher.user()), launcher.usersShareData());
    dialog.ShortDescription = controller.lastStoredName;
    const TTolmarDoc *active = controller.docs().ActiveDoc();
    const QString caption = controller.lastStoredName + QStringLiteral(" [") +
                            (active ? active->Props.Caption : QString()) + u']';
    // Unsaved work saved before an Open that was then cancelled keeps the
    // name it was saved under.
    const int before = controller.docs().DocID();
    const bool done = action(storage, caption);
    if (done || controller.docs().DocID() != before)
        controller.lastStoredName = storage.lastStoredName();
    return done;
}

} // namespace

bool openFromDocumentStore(DesktopController &controller)
{
    return withStorage(controller, [](WorkspaceStorage &storage, const QString &caption) {
        return storage.open(caption, QApplication::activeWindow());
    });
}

bool saveToDocumentStore(DesktopController &controller)
{
    // Read at the click, before any window comes up.
    const bool chooseAlias = QGuiApplication::keyboardModifiers() == Qt::ShiftModifier;
    return withStorage(controller,
                       [chooseAlias](WorkspaceStorage &storage, const QString &caption) {
                           return storage.save(caption, chooseAlias, QApplication::activeWindow());
                       });
}

} // namespace dorvane
