#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "datasetoutput.h"
#include "engine/query.h"
#include "sqltext/sqltokens.h"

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

// A statement as an error message names it: on one line, shortened.
QString shortText(const QString &sql)
{
    const QString line = sql.simplified();
    return line.size() <= 60 ? line : line.left(57) + QStringLiteral("...");
}

} // namespace

// Statements on a database, run one by one in the order given: the rows of
// each as CSV (or TSV), or for a statement without rows the number of rows
// it changed.  The first that fails stops the run; what ran before it
// stays done.
Command sqlCommand()
{
    Command c;
    c.name = QStringLiteral("sql");
    c.usage = QStringLiteral(
        "ALIAS \"STATEMENT[; STATEMENT]...\" [--format csv|tsv] [--blobs hex|base64]");
    c.summary = QStringLiteral(
        "run statements in order, stopping at the first that fails; rows go to standard "
        "output as CSV (or TSV), blobs as their size unless --blobs asks for their bytes, "
        "and a last line counts the rows all statements changed; BEGIN, COMMIT, ROLLBACK, "
        "SAVEPOINT and RELEASE work on table folders too");
    c.run = [usage = QStringLiteral("dorvane-cli sql ") + c.usage](const QStringList &args,
                                                                   QTextStream &out) {
        const CliArgs a =
            CliArgs::parse(args, usage, 2, {QStringLiteral("--format"), QStringLiteral("--blobs")});
        const bool tsv = isTsv(a.value(QStringLiteral("--format")));
        const DelimitedWriter::Binary binary = binaryOutput(a.value(QStringLiteral("--blobs")));
        const QStringList statements = splitSqlStatements(a.positional[1]);
        if (statements.isEmpty())
            throw Error(QStringLiteral("no statement to run"));
        CliSession cli;
        Database &db = cli.open(a.positional[0]);
        // One count for the script: what its statements changed, together.
        qint64 changed = 0;
        bool counted = false;
        for (qsizetype i = 0; i < statements.size(); ++i) {
            const QString &sql = statements[i];
            try {
                Query query;
                query.setDatabase(&db);
                query.setSqlText(sql);
                if (returnsRows(sql)) {
                    query.open();
                    writeDataSet(query, out, tsv, binary);
                } else {
                    changed += query.execSql();
                    counted = true;
                }
                out.flush();
                CliSession::printWarnings(db, QStringLiteral("sql"));
            } catch (const Error &e) {
                if (statements.size() == 1)
                    throw;
                throw Error(QStringLiteral("statement %1 of %2 failed (%3): %4")
                                .arg(i + 1)
                                .arg(statements.size())
                                .arg(shortText(sql), e.message()));
            }
        }
        if (counted)
            out << "Rows changed: " << changed << '\n';
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
