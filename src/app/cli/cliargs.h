#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>

namespace dorvane::cli {

// A command's arguments: positional ones in order, options with a value
// ("--index NAME" or "--index=NAME") and switches ("--system").  Throws
// dorvane::Error for an option the command does not take, a missing value
// or a wrong number of positional arguments.
struct CliArgs
{
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> switches;

    static CliArgs parse(const QStringList &args, const QString &usage, int positionalCount,
                         const QStringList &valueOptions = {},
                         const QStringList &switchOptions = {});

    QString value(const QString &option, const QString &fallback = QString()) const
    {
        return values.value(option, fallback);
    }
    bool isSet(const QString &option) const { return switches.contains(option); }
};

} // namespace dorvane::cli
