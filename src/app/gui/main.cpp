// dorvane: the two-pane database commander.
#include "commander/dorvaneapplication.h"
#include "commander/dorvaneform.h"
#include "commander/helpwindow.h"
#include "commander/logoform.h"
#include "common/manpage.h"
#include "common/program.h"
#include "common/registrystore.h"
#include "programwindows.h"
#include "querydoc/documentstore.h"
#include "transfer/ascii/asciitemplates.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstring>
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

// What --help and the manual page say.
const char *const kUsage[] = {"dorvane [FILE | FOLDER]", "dorvane --help | --version"};
const char kDescription[] =
    "The two-pane database commander.  A dBASE (.dbf) or Paradox (.db) table opens in the left "
    "pane with its folder; a folder of tables, or a SQLite or Firebird database file, opens in "
    "the left pane; without an argument the panes open as they were left.  Qt's options "
    "(-platform NAME, ...) work too.  dorvane-cli works with the same databases from the shell.";

void printHelp(int argc, char **argv)
{
    // The help folder is found from the program's path, which a core
    // application knows without a display.
    QCoreApplication app(argc, argv);
    QString text = QStringLiteral("Usage: %1\n       %2\n\n").arg(kUsage[0], kUsage[1]);
    // Wrapped for a terminal of 80 columns.
    QString line;
    for (const QString &word : QString::fromUtf8(kDescription).split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > 78) {
            text += line + u'\n';
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    text += line + QStringLiteral("\n\nHelp pages: %1\n")
                       .arg(QDir(helpDirectory()).filePath(QStringLiteral("index.html")));
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

// dorvane(1), from the same texts as --help.
void printManPage()
{
    ManPage page(QStringLiteral("dorvane"), QStringLiteral("two-pane database commander"));
    page.section(QStringLiteral("SYNOPSIS"));
    for (const char *usage : kUsage)
        page.command(QString::fromUtf8(usage));
    page.section(QStringLiteral("DESCRIPTION"));
    page.paragraph(QString::fromUtf8(kDescription));
    page.section(QStringLiteral("OPTIONS"));
    page.item(QStringLiteral("--help, -h"),
              QStringLiteral("Print the usage and where the help pages are."));
    page.item(QStringLiteral("--version, -V"), QStringLiteral("Print the version."));
    page.item(QStringLiteral("--help-man"), QStringLiteral("Print this manual page."));
    page.section(QStringLiteral("EXIT STATUS"));
    page.paragraph(QStringLiteral("0 when the window was closed, 1 when no display could be "
                                  "reached."));
    page.section(QStringLiteral("ENVIRONMENT"));
    page.item(QStringLiteral("DORVANE_ALIASES"),
              QStringLiteral("The alias catalog file to use instead of the default one."));
    page.item(QStringLiteral("DORVANE_NO_SPLASH"),
              QStringLiteral("When set, the program starts without its splash window."));
    page.section(QStringLiteral("FILES"));
    page.item(QStringLiteral("~/.config/Harnwick/aliases.conf"),
              QStringLiteral("The alias catalog (under $XDG_CONFIG_HOME when that is set)."));
    page.item(QStringLiteral("share/dorvane/help"),
              QStringLiteral("The help pages F1 opens, in the installation's share folder."));
    page.section(QStringLiteral("SEE ALSO"));
    page.paragraph(QStringLiteral("dorvane-cli(1)"));
    std::fputs(page.text().toUtf8().constData(), stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printHelp(argc, argv);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help-man") == 0) {
        printManPage();
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
        std::printf("dorvane %s\n", programVersion().toLocal8Bit().constData());
        return 0;
    }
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
    // The menu entry this window belongs to (its icon on Wayland panels).
    DorvaneApplication::setDesktopFileName(QStringLiteral("dorvane"));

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
