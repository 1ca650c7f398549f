// dorvane: the two-pane database commander.
#include "commander/dorvaneapplication.h"
#include "commander/dorvaneform.h"
#include "commander/helpwindow.h"
#include "commander/logoform.h"
#include "common/program.h"
#include "common/registrystore.h"
#include "programwindows.h"
#include "querydoc/documentstore.h"
#include "transfer/ascii/asciitemplates.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <memory>

using namespace dorvane;

namespace {

// Whether a window system can be reached, or a platform was named (xcb,
// offscreen...) through QT_QPA_PLATFORM or -platform.  Without one Qt would
// abort with a long message about plugins.
bool hasDisplay(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        if (arg == "-platform" || arg == "--platform" || arg.startsWith("-platform=") ||
            arg.startsWith("--platform="))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (!hasDisplay(argc, argv)) {
        std::fputs("dorvane: needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "without one, run it as: xvfb-run dorvane\n",
                   stderr);
        return 1;
    }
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

    // Stores of earlier versions keep the text-file templates among the
    // workspaces; the store windows sort them out by their layout.
    DocumentStore::setTemplateRecognizer(&AsciiTemplates::isLayout);

    RegistryStore registry;
    TDorvaneForm form(registry);
    // The Tolmar button opens the query desktop on the pane's database.
    form.setQueryWindows(programWindows());
    const QStringList args = DorvaneApplication::arguments();
    if (args.size() > 1)
        form.setStartArgument(args.at(1));

    if (shown.isValid()) {
        const qint64 left = 1000 - shown.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
    }
    splash.reset();
    form.show();
    return app.exec();
}
