#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "datasetoutput.h"
#include "engine/query.h"

#include <QRegularExpression>

namespace dorvane::cli {

namespace {

// Statements that answer with rows; any other is run for its effect.
bool returnsRows(const QString &sql)
{
    static const QRegularExpression rows(
        QStringLiteral(R"(^[\s(]*(SELECT|WITH|VALUES|PRAGMA|SHOW|EXPLAIN|DESCRIBE)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return rows.match(sql).hasMatch();
}

} // namespace

// A statement on a database: its rows as CSV (or TSV), or for a statement
// without rows the number of rows it changed.
Command sqlCommand()
{
    Command c;
    c.name = QStringLiteral("sql");
    c.usage = QStringLiteral("ALIAS \"STATEMENT\" [--format csv|tsv]");
    c.summary = QStringLiteral("run a statement; rows go to standard output as CSV (or TSV)");
    c.run = [usage = QStringLiteral("dorvane-cli sql ") + c.usage](const QStringList &args,
                                                                   QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2, {QStringLiteral("--format")});
        const bool tsv = isTsv(a.value(QStringLiteral("--format")));
        CliSession cli;
        Query query;
        query.setDatabase(&cli.open(a.positional[0]));
        query.setSqlText(a.positional[1]);
        if (!returnsRows(a.positional[1])) {
            out << "Rows changed: " << query.execSql() << '\n';
            return 0;
        }
        query.open();
        writeDataSet(query, out, tsv);
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
