/*
 * Splits a command's arguments in one pass into positional ones, switches and option values,
 * checked against the option lists the command passes; the positional count is checked only after
 * every argument is read.
 */
#include "cliargs.h"

#include "common/errors.h"

namespace dorvane::cli {

CliArgs CliArgs::parse(const QStringList &args, const QString &usage, int positionalCount,
                       const QStringList &valueOptions, const QStringList &switchOptions)
{
    const Error usageError(QStringLiteral("usage: ") + usage);
    CliArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // A lone "--" is taken as a positional argument and does not stop option parsing.
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            parsed.positional.append(arg);
            continue;
        }
        const qsizetype eq = arg.indexOf(u'=');
        const QString name = eq < 0 ? arg : arg.left(eq);
        if (switchOptions.contains(name) && eq < 0) {
            parsed.switches.insert(name);
        } else if (valueOptions.contains(name)) {
            // The value comes after "=" or is the next argument, which is then skipped.
            if (eq >= 0)
                parsed.values[name].append(arg.mid(eq + 1));
            else if (i + 1 < args.size())
                parsed.values[name].append(args[++i]);
            else
                throw usageError;
        } else {
            throw Error(QStringLiteral("unknown option %1; usage: %2").arg(name, usage));
        }
    }
    if (parsed.positional.size() != positionalCount)
        throw usageError;
    return parsed;
}

} // namespace dorvane::cli
