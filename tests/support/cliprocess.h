#pragma once

// Running dorvane-cli (or any program) from a test as a script would: its
// exit status and what it wrote, and the rows `dump` prints of a table.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace dorvane::test {

struct CliRun
{
    int code = -1; // -1 when the program crashed or did not end in time
    QString out;
    QString err;
};

inline CliRun runProgram(const QString &program, const QStringList &args, int timeoutMs = 120000,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The rows of a table as `dump` writes them, without the header, sorted;
// the error when dump fails.
inline QStringList dumpedRows(const QString &program, const QString &alias, const QString &table)
{
    const CliRun r = runProgram(program, {QStringLiteral("dump"), alias, table});
    if (r.code != 0)
        return {QStringLiteral("dump failed: ") + r.err};
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts).mid(1);
    lines.sort();
    return lines;
}

} // namespace dorvane::test
