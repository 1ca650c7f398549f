#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>

namespace dorvane::cli {

// A command's arguments: positional ones in order, options with a value
// ("--index NAME" or "--index=NAME") and switches ("--system").  Throws
// dorvane::Error for an option the command does not take, a missing value
// or a wrong number of positional arguments.  An option given more than
// once keeps every value, in order ("--sum A --sum B").
struct CliArgs
{
    QStringList positional;
    QHash<QString, QStringList> values;
    QSet<QString> switches;

    static CliArgs parse(const QStringList &args, const QString &usage, int positionalCount,
                         const QStringList &valueOptions = {},
                         const QStringList &switchOptions = {});

    QString value(const QString &option, const QString &fallback = QString()) const
    {
        const auto it = values.constFind(option);
        return it == values.constEnd() ? fallback : it->last();
    }
    QStringList all(const QString &option) const { return values.value(option); }
    bool isSet(const QString &option) const { return switches.contains(option); }
};

} // namespace dorvane::cli
