#include "command.h"

#include "common/errors.h"
#include "common/program.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

using namespace dorvane;

static void printHelp(QTextStream &out)
{
    out << "Usage: dorvane-cli COMMAND [ARGUMENTS]\n"
           "       dorvane-cli --help | --version\n\n"
           "Works with the databases of the alias catalog from the shell.\n"
           "Wherever a command takes ALIAS, a directory or a database file path works too.\n";
    if (!cli::commands().empty()) {
        out << "\nCommands:\n";
        for (const auto &c : cli::commands())
            out << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
    }
}

int main(int argc, char **argv)
{
    // Reports draw text and pictures, which needs a GUI application even
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("dorvane-cli"));
    QGuiApplication::setOrganizationName(QStringLiteral("Harnwick"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QGuiApplication::arguments().mid(1);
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
    if (first == QLatin1String("--version") || first == QLatin1String("-V")) {
        out << "dorvane-cli " << programVersion() << '\n';
        return 0;
    }
    for (const auto &c : cli::commands()) {
        if (c.name != first)
            continue;
        try {
            const int rc = c.run(args, out);
            out.flush();
            return rc;
        } catch (const Error &e) {
            out.flush();
            err << "dorvane-cli " << c.name << ": " << e.message() << '\n';
            return 1;
        }
    }
    err << "dorvane-cli: unknown command \"" << first << "\" (see dorvane-cli --help)\n";
    return 1;
}
