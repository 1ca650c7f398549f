// dorvane: the two-pane database commander.
#include "commander/dorvaneapplication.h"
#include "commander/dorvaneform.h"
#include "commander/logoform.h"
#include "common/program.h"
#include "common/registrystore.h"

#include <QElapsedTimer>
#include <QThread>
#include <memory>

using namespace dorvane;

int main(int argc, char **argv)
{
    DorvaneApplication app(argc, argv);
    DorvaneApplication::setApplicationName(applicationTitle());
    DorvaneApplication::setApplicationDisplayName(applicationTitle());
    DorvaneApplication::setOrganizationName(QStringLiteral("Harnwick"));
    DorvaneApplication::setApplicationVersion(programVersion());

    // The splash stays up while the main window is built, and at least one
    // second in all.
    QElapsedTimer shown;
    auto splash = std::make_unique<TLogoForm>();
    if (qEnvironmentVariableIsEmpty("DORVANE_NO_SPLASH")) {
        splash->ShowSplash(programTitle());
        DorvaneApplication::processEvents();
        shown.start();
    }

    RegistryStore registry;
    TDorvaneForm form(registry);
    const QStringList args = DorvaneApplication::arguments();
    if (args.size() > 1)
        form.setStartArgument(args.at(1));
    app.setExceptionDlg(form.exceptionDlg());

    if (shown.isValid()) {
        const qint64 left = 1000 - shown.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
    }
    splash.reset();
    form.show();
    return app.exec();
}
