/*
 * Defines the "relations" command, which opens ALIAS, asks its connection for the
 * referential-integrity rules of TABLE, and prints each rule as one tab-separated line. A missing
 * result means the database cannot tell its rules, and that is an error. An empty list instead
 * produces a notice on standard error and exit 0, so standard output stays empty.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "engine/connection.h"

#include <QTextStream>
#include <cstdio>

namespace dorvane::cli {

// The referential-integrity rules of a table, one per line, masters first:
// kind, name, other table, modify and delete actions, this table's and the
// other table's fields (each list joined by ';'), tab-separated.
Command relationsCommand()
{
    Command c;
    c.name = QStringLiteral("relations");
    c.usage = QStringLiteral("ALIAS TABLE");
    c.summary = QStringLiteral("show the referential-integrity rules of a table");
    c.example = QStringLiteral("dorvane-cli relations ~/demo/dorvane_demo.sqlite ORDERS");
    c.run = [usage = QStringLiteral("dorvane-cli relations ") + c.usage](const QStringList &args,
                                                                         QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2, {});
        CliSession cli;
        Connection *connection = cli.open(a.positional[0]).connection();
        const QString &table = a.positional[1];
        // A null result is distinct from an empty one: null means the driver gives no rules at
        // all, while empty means the table has none.
        const auto rules = connection->referentialRules(table);
        if (!rules)
            throw Error(QStringLiteral("The database of %1 does not tell its "
                                       "referential-integrity rules")
                            .arg(a.positional[0]));
        // The notice goes to standard error, so a script reading standard output sees no lines for
        // a table without relations.
        if (rules->isEmpty()) {
            std::fprintf(
                stderr, "%s\n",
                qPrintable(QStringLiteral("Table %1 has no defined relations").arg(table)));
            return 0;
        }
        for (const ReferentialRule &r : *rules) {
            // Any kind other than Master or Dependant prints as "other".
            const char *kind = r.kind == ReferentialRule::Kind::Master      ? "master"
                               : r.kind == ReferentialRule::Kind::Dependant ? "dependant"
                                                                            : "other";
            // Joining an empty field list gives an empty string, so every line has exactly seven
            // tab-separated columns.
            out << kind << '\t' << r.name << '\t' << r.otherTable << '\t'
                << referentialActionWord(r.modifyRule) << '\t'
                << referentialActionWord(r.deleteRule) << '\t' << r.fields.join(u';') << '\t'
                << r.otherFields.join(u';') << '\n';
        }
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
