#include "command.h"

#include "common/errors.h"
#include "common/manpage.h"
#include "common/program.h"

#ifndef DORVANE_CLI_QUICK
#include <QApplication>
#include <QGuiApplication>
#endif
#include <QCoreApplication>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#ifdef DORVANE_CLI_QUICK
#include <unistd.h>
#endif

using namespace dorvane;

// What the program is for, in --help and the manual page.
static const char *const kIntro[] = {
    "Works with the databases of the alias catalog from the shell.",
    "Wherever a command takes ALIAS, a directory or a database file path works too.",
};

static void printHelp(QTextStream &out)
{
    out << "Usage: dorvane-cli COMMAND [ARGUMENTS]\n"
           "       dorvane-cli --help | --version\n\n"
        << kIntro[0] << '\n'
        << kIntro[1] << '\n';
    if (!cli::commands().empty()) {
        out << "\nCommands:\n";
        for (const auto &c : cli::commands())
            out << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
    }
}

#ifndef DORVANE_CLI_QUICK
// dorvane-cli(1), made from the same command table as --help.
static void printManPage(QTextStream &out)
{
    ManPage page(QStringLiteral("dorvane-cli"),
                 QStringLiteral("work with the databases of the alias catalog from the shell"));
    page.section(QStringLiteral("SYNOPSIS"));
    page.command(QStringLiteral("dorvane-cli COMMAND [ARGUMENTS]"));
    page.command(QStringLiteral("dorvane-cli COMMAND --help"));
    page.command(QStringLiteral("dorvane-cli --help | --version"));
    page.section(QStringLiteral("DESCRIPTION"));
    page.paragraph(QString::fromUtf8(kIntro[0]) + u' ' + QString::fromUtf8(kIntro[1]) +
                   QStringLiteral(" An alias is a name in the alias catalog (see FILES); "
                                  "dorvane-cli aliases lists them."));
    page.section(QStringLiteral("COMMANDS"));
    for (const auto &c : cli::commands()) {
        page.subsection(c.name);
        page.command(QStringLiteral("dorvane-cli ") + c.name + u' ' + c.usage);
        page.paragraph(c.summary.left(1).toUpper() + c.summary.mid(1) + u'.');
        if (!c.example.isEmpty()) {
            page.paragraph(QStringLiteral("Example:"));
            page.example({c.example});
        }
    }
    page.section(QStringLiteral("OPTIONS"));
    page.item(QStringLiteral("--help, -h"), QStringLiteral("List the commands; after a command, "
                                                           "print its usage."));
    page.item(QStringLiteral("--version, -V"), QStringLiteral("Print the version."));
    page.item(QStringLiteral("--help-man"), QStringLiteral("Print this manual page."));
    page.section(QStringLiteral("EXIT STATUS"));
    page.item(QStringLiteral("0"), QStringLiteral("The command did its work."));
    page.item(QStringLiteral("1"), QStringLiteral("An error, named on standard error."));
    page.item(QStringLiteral("2"), QStringLiteral("copy set records aside (see copy above)."));
    page.section(QStringLiteral("ENVIRONMENT"));
    page.item(QStringLiteral("DORVANE_ALIASES"),
              QStringLiteral("The alias catalog file to use instead of the default one."));
    page.section(QStringLiteral("FILES"));
    page.item(QStringLiteral("~/.config/Harnwick/aliases.conf"),
              QStringLiteral("The alias catalog (under $XDG_CONFIG_HOME when that is set): "
                             "one [NAME] section per alias with its DRIVER and parameters."));
    page.section(QStringLiteral("SEE ALSO"));
    page.paragraph(QStringLiteral("dorvane(1)"));
    out << page.text();
}
#endif

namespace {

const cli::Command *findCommand(const QString &name)
{
    for (const auto &c : cli::commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

// A GUI application looks up its settings when it starts, and on the way
// Qt asks for the session's runtime folder, warning when there is none (a
// login without a desktop session, a container).  A report drawn into a
// PDF file has no use for that folder, so the warning is dropped then.
QtMessageHandler g_previousHandler = nullptr;

void withoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext &context,
                                 const QString &message)
{
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    g_previousHandler(type, context, message);
}

#ifdef DORVANE_CLI_QUICK
// Hands the whole call to dorvane-cli-full, the program with every command,
// in the folder this program was started from; returns only on failure.
int runFullProgram(char **argv)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string full;
    if (length > 0) {
        self[length] = '\0';
        full = self;
        full.erase(full.rfind('/') + 1);
    }
    full += "dorvane-cli-full";
    execv(full.c_str(), argv);
    std::fprintf(stderr, "dorvane-cli: cannot start %s: %s\n", full.c_str(), std::strerror(errno));
    return 1;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // Only reports need a GUI application, and they draw into PDF files, so
    // they get the offscreen platform unless one is asked for.  Every other
    // command runs on a core application, which never touches the display,
    // the session bus or the runtime folder.
    const cli::Command *command = argc > 1 ? findCommand(QString::fromLocal8Bit(argv[1])) : nullptr;
#ifdef DORVANE_CLI_QUICK
    // The help lists every command, and the other commands are there.
    if (!command &&
        (argc < 2 || (std::strcmp(argv[1], "--version") != 0 && std::strcmp(argv[1], "-V") != 0)))
        return runFullProgram(argv);
#endif
    std::unique_ptr<QCoreApplication> app;
#ifndef DORVANE_CLI_QUICK
    QStringList commandArgs;
    for (int i = 2; i < argc; ++i)
        commandArgs << QString::fromLocal8Bit(argv[i]);
    if (command &&
        (command->needsGui || (command->needsGuiFor && command->needsGuiFor(commandArgs)))) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        g_previousHandler = qInstallMessageHandler(withoutRuntimeFolderWarning);
        if (command->needsWidgets)
            app = std::make_unique<QApplication>(argc, argv);
        else
            app = std::make_unique<QGuiApplication>(argc, argv);
        qInstallMessageHandler(g_previousHandler);
    } else
#endif
    {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("dorvane-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Harnwick"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        printHelp(err);
        return 1;
    }
    const QString first = args.takeFirst();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("help")) {
        printHelp(out);
        return 0;
    }
#ifndef DORVANE_CLI_QUICK
    if (first == QLatin1String("--help-man")) {
        printManPage(out);
        return 0;
    }
#endif
    if (first == QLatin1String("--version") || first == QLatin1String("-V")) {
        out << "dorvane-cli " << programVersion() << '\n';
        return 0;
    }
    if (!command) {
        err << "dorvane-cli: unknown command \"" << first << "\" (see dorvane-cli --help)\n";
        return 1;
    }
    if (args.contains(QLatin1String("--help")) || args.value(0) == QLatin1String("-h")) {
        out << "Usage: dorvane-cli " << command->name << ' ' << command->usage << "\n\n"
            << command->summary << '\n';
        return 0;
    }
    try {
        const int rc = command->run(args, out);
        out.flush();
        return rc;
#ifdef DORVANE_CLI_QUICK
    } catch (const cli::NeedsFullProgram &) {
        out.flush();
        app.reset();
        return runFullProgram(argv);
#endif
    } catch (const Error &e) {
        // What the command printed before it failed belongs to work that
        // was done (earlier statements of a script); the failure itself
        // prints nothing to standard output.
        out.flush();
        err << "dorvane-cli " << command->name << ": " << e.message() << '\n';
        return 1;
    }
}
