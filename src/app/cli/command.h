#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace dorvane::cli {

// One subcommand of dorvane-cli.  run() returns the exit status; errors are
// thrown as dorvane::Error and printed to stderr by main with status 1.
struct Command
{
    QString name;
    QString usage;   // arguments, e.g. "ALIAS TABLE [--format csv|tsv]"
    QString summary; // one line for --help
    QString example; // one typical call, for the manual page
    // Draws text and pictures (reports), which takes a GUI application;
    // the others run on a core application that asks nothing of the
    // desktop session.
    bool needsGui = false;
    // For a command that draws only with some arguments: whether these
    // (the arguments after the command's name) need the GUI application.
    std::function<bool(const QStringList &args)> needsGuiFor;
    // Draws charts, which Qt lays out in a graphics scene: that takes a
    // widget application (offscreen like the others).
    bool needsWidgets = false;
    std::function<int(const QStringList &args, QTextStream &out)> run;
};

// Thrown by a command of the quick program that finds it needs what only
// dorvane-cli-full carries (a template kept in the document store), before
// it has changed anything: main hands the whole call over.
struct NeedsFullProgram
{};

// Every subcommand the program has, in the order --help lists them.
const std::vector<Command> &commands();

} // namespace dorvane::cli
