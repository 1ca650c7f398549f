#include "support/pdftext.h"

#include <QProcess>
#include <QTest>

namespace dorvane::support {

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QString failure;
    // A deadline for a hung tool, far beyond what a test's few pages take.
    if (!p.waitForStarted())
        failure = QStringLiteral("pdftotext could not be started: ") + p.errorString();
    else if (!p.waitForFinished(120000))
        failure = QStringLiteral("pdftotext did not finish");
    else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        failure = QStringLiteral("pdftotext could not read %1 (exit code %2): %3")
                      .arg(path)
                      .arg(p.exitCode())
                      .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    if (!failure.isEmpty()) {
        p.kill();
        p.waitForFinished();
        QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
        return QString();
    }
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Null stands for failure; a file without any text reads as empty.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

QStringList pdfPages(const QString &path)
{
    const QString text = pdfText(path);
    if (text.isNull())
        return QStringList();
    QStringList pages = text.split(u'\f');
    if (pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace dorvane::support
