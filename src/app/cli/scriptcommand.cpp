#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "datasetoutput.h"
#include "dbaccess/sqlscriptrunner.h"
#include "engine/database.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace dorvane::cli {

namespace {

// Small enough that a block's text stays below the size from which the C
// library maps fresh pages for every allocation: a script is read block by
// block, and those pages cost more than the reading.
constexpr qsizetype kBlock = 16 * 1024;

// Whether the file is UTF-8: a byte order mark, or bytes that decode
// cleanly (read block by block, so that nothing is held).
bool isUtf8File(QFile &file)
{
    if (file.peek(3) == QByteArrayLiteral("\xEF\xBB\xBF"))
        return true;
    QStringDecoder check(QStringDecoder::Utf8);
    bool valid = true;
    while (valid && !file.atEnd()) {
        const QString text = check.decode(file.read(kBlock));
        valid = !check.hasError();
    }
    file.seek(0);
    return valid;
}

} // namespace

// The statements of an SQL file run on a database in order, read in blocks
// so that only the statement being read is held: rows as the sql command
// writes them, each failure on standard error as FILE:LINE: message, and a
// last line on standard error counting statements, changed rows and
// failures.
Command scriptCommand()
{
    Command c;
    c.name = QStringLiteral("script");
    c.usage = QStringLiteral("ALIAS FILE.sql [--stop-on-error]");
    c.summary = QStringLiteral(
        "run the statements of an SQL file (UTF-8, else Windows-1250) in order, going on past "
        "failures unless --stop-on-error; rows go to standard output as CSV, each failure to "
        "standard error as FILE:LINE: message, then a line counting statements, rows changed "
        "and failures; exits 1 when any failed");
    c.example =
        QStringLiteral("dorvane-cli script ~/demo/dorvane_demo.sqlite changes.sql --stop-on-error");
    c.run = [usage = QStringLiteral("dorvane-cli script ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2, {}, {QStringLiteral("--stop-on-error")});
        const QString path = a.positional[1];
        QFile file(path);
        if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("cannot read %1: %2")
                            .arg(path, QFileInfo(path).isDir() ? QStringLiteral("a folder")
                                                               : file.errorString()));
        const bool utf8 = isUtf8File(file);
        if (utf8 && file.peek(3) == QByteArrayLiteral("\xEF\xBB\xBF"))
            file.read(3);

        CliSession cli;
        Database &db = cli.open(a.positional[0]);
        SqlScriptRunner runner(db);
        runner.setStopOnError(a.isSet(QStringLiteral("--stop-on-error")));
        QTextStream err(stderr);
        const QString name = QFileInfo(path).fileName();
        runner.setErrorHandler([&](int line, const QString &message) {
            out.flush();
            err << name << ':' << line << ": " << message << '\n';
            err.flush();
        });
        runner.setRowsHandler([&](DataSet &rows) { writeDataSet(rows, out, false); });

        SqlScriptSplitter splitter(runner.dialect());
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The script's last line, where a transaction left open is told.
        int lines = 0;
        bool lineOpen = false;
        auto runAll = [&](const QList<SqlScriptStatement> &pieces) {
            for (const SqlScriptStatement &piece : pieces) {
                runner.run(piece);
                out.flush();
                CliSession::printWarnings(db, QStringLiteral("script"));
                if (runner.stopped())
                    return false;
            }
            return true;
        };
        bool going = true;
        while (going && !file.atEnd()) {
            const QByteArray block = file.read(kBlock);
            if (block.isEmpty() && file.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
            const QString text = utf8 ? decoder.decode(block) : CodePage::system().decode(block);
            lines += int(text.count(u'\n'));
            if (!text.isEmpty())
                lineOpen = !text.endsWith(u'\n');
            going = runAll(splitter.add(text));
        }
        if (going)
            runAll(splitter.finish());
        runner.finish(lineOpen ? lines + 1 : qMax(lines, 1));
        err << runner.statements() << " statements, " << runner.rowsChanged() << " rows changed, "
            << runner.failed() << " failed\n";
        return runner.failed() == 0 ? 0 : 1;
    };
    return c;
}

} // namespace dorvane::cli
