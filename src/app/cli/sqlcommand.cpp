#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "datasetoutput.h"
#include "engine/query.h"
#include "sqltext/sqltokens.h"
#include "sqltext/sqltransaction.h"

namespace dorvane::cli {

namespace {

// A statement as an error message names it: on one line, shortened.
QString shortText(const QString &sql)
{
    const QString line = sql.simplified();
    return line.size() <= 60 ? line : line.left(57) + QStringLiteral("...");
}

} // namespace

// Statements on a database, run one by one in the order given: the rows of
// each as CSV (or TSV), and at the end the number of rows the statements
// changed for good.  The first that fails stops the run; what ran and was
// committed before it stays done.  A transaction the script leaves open
// (or a failure leaves open) is rolled back, said on standard error, and
// the run fails.
Command sqlCommand()
{
    Command c;
    c.name = QStringLiteral("sql");
    c.usage = QStringLiteral(
        "ALIAS \"STATEMENT[; STATEMENT]...\" [--format csv|tsv] [--blobs hex|base64] "
        "[--code-page CP]");
    c.summary = QStringLiteral(
        "run statements in order, stopping at the first that fails; rows go to standard "
        "output as CSV (or TSV), blobs as their size unless --blobs asks for their bytes, "
        "and a last line counts the rows all statements changed; BEGIN, COMMIT, ROLLBACK, "
        "SAVEPOINT and RELEASE work on table folders too");
    c.example = QStringLiteral("dorvane-cli sql ~/demo/dorvane_demo.sqlite \"SELECT CUSTNO, "
                               "SUM(AMOUNT) FROM ORDERS GROUP BY 1\"");
    c.run = [usage = QStringLiteral("dorvane-cli sql ") + c.usage](const QStringList &args,
                                                                   QTextStream &out) {
        const CliArgs a = CliArgs::parse(
            args, usage, 2,
            {QStringLiteral("--format"), QStringLiteral("--blobs"), QStringLiteral("--code-page")});
        const bool tsv = isTsv(a.value(QStringLiteral("--format")));
        const DelimitedWriter::Binary binary = binaryOutput(a.value(QStringLiteral("--blobs")));
        const QStringList statements = splitSqlStatements(a.positional[1]);
        if (statements.isEmpty())
            throw Error(QStringLiteral("no statement to run"));
        CliSession cli;
        Database &db = cli.open(a.positional[0], a.value(QStringLiteral("--code-page")));
        // One count for the script: what its statements changed, together,
        // where it was committed.
        SqlScriptCounter changes;
        bool counted = false;
        // A transaction left open is rolled back before the connection
        // goes, and the user hears of it.
        auto rollBackOpen = [&] {
            if (!changes.transactionOpen())
                return false;
            try {
                Query rollback;
                rollback.setDatabase(&db);
                rollback.setSqlText(QStringLiteral("ROLLBACK"));
                rollback.execSql();
            } catch (const Error &) {
                // Closing the connection rolls it back as well.
            }
            QTextStream(stderr) << "dorvane-cli sql: transaction left open: rolled back\n";
            return true;
        };
        for (qsizetype i = 0; i < statements.size(); ++i) {
            const QString &sql = statements[i];
            try {
                Query query;
                query.setDatabase(&db);
                query.setSqlText(sql);
                if (answersWithRows(sql)) {
                    query.open();
                    writeDataSet(query, out, tsv, binary);
                    changes.ran(sql, 0);
                } else {
                    changes.ran(sql, query.execSql());
                    counted = true;
                }
                out.flush();
                CliSession::printWarnings(db, QStringLiteral("sql"));
            } catch (const Error &e) {
                rollBackOpen();
                if (statements.size() == 1)
                    throw;
                throw Error(QStringLiteral("statement %1 of %2 failed (%3): %4")
                                .arg(i + 1)
                                .arg(statements.size())
                                .arg(shortText(sql), e.message()));
            }
        }
        const bool leftOpen = rollBackOpen();
        if (counted)
            out << "Rows changed: " << changes.committed() << '\n';
        return leftOpen ? 1 : 0;
    };
    return c;
}

} // namespace dorvane::cli
