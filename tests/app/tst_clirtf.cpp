// `dorvane-cli rtf` run as the program itself: a word processor's RTF as
// plain text and as the RTF the rich text editor would store, what it
// leaves out on standard error, standard input, and files it cannot read.
#include "common/rtf.h"
#include "support/cliprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace dorvane;

namespace {

// As a word processor writes it: its own tables, a picture, a bulleted
// list and a table.
const QByteArray kWordProcessor =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
    "Calibri;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\qc\\b\\f0\\fs22\\lang9 Title\\b0\\par\r\n"
    "\\pard\\sa200\\sl276\\slmult1 Plain \\cf1 red\\cf0  and \\i italic\\i0  "
    "caf\\'e9.{\\pict\\wmetafile8\\picw10\\pich10 0100090000}\\par\r\n"
    "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
    "\\fi-360\\li720\\sa200\\sl276\\slmult1 one\\par\r\n"
    "{\\pntext\\f1\\'B7\\tab}two\\par\r\n"
    "\\pard\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row\r\n"
    "}\r\n";

} // namespace

class TestCliRtf : public QObject
{
    Q_OBJECT

    QString m_program;
    QTemporaryDir m_dir;
    QString m_file;

    // As from a login without a desktop session: no display and no runtime
    // folder, which the command does not need.
    static QProcessEnvironment sessionless()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    test::CliRun rtf(const QStringList &args) const
    {
        return test::runProgram(m_program, QStringList{QStringLiteral("rtf")} + args, 60000,
                                sessionless());
    }

private slots:
    void initTestCase()
    {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("letter.rtf"));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kWordProcessor);
    }

    void plainText()
    {
        const test::CliRun r = rtf({m_file});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("Title\nPlain red and italic café.\none\ntwo\na\tb\n"));
        QCOMPARE(r.err, QStringLiteral("dorvane-cli rtf: left out: pictures\n"
                                       "dorvane-cli rtf: left out: tables\n"));
        QCOMPARE(rtf({m_file, QStringLiteral("--text")}).out, r.out);
    }

    // The RTF the editor would store: its short lines, read back to the
    // same text with the looks kept.
    void storedRtf()
    {
        const test::CliRun r = rtf({m_file, QStringLiteral("--rtf")});
        QCOMPARE(r.code, 0);
        const QByteArray bytes = r.out.toLatin1();
        QVERIFY(isRtf(bytes));
        for (const QByteArray &line : bytes.split('\n'))
            QVERIFY(line.size() <= kRtfMaxLineBytes + 1);
        QTextDocument doc;
        QCOMPARE(readRtf(bytes, doc, 96), QStringList());
        QCOMPARE(plainTextOf(doc),
                 QStringLiteral("Title\nPlain red and italic café.\none\ntwo\na\tb"));
        QVERIFY(r.out.contains(QStringLiteral("\\qc")));
        QVERIFY(r.out.contains(QStringLiteral("\\pnlvlblt")));
        QVERIFY(r.out.contains(QStringLiteral("\\red255\\green0\\blue0;")));
    }

    void standardInput()
    {
        QProcess p;
        p.setProcessEnvironment(sessionless());
        p.start(m_program, {QStringLiteral("rtf"), QStringLiteral("-")});
        QVERIFY(p.waitForStarted());
        p.write("{\\rtf1 from \\b input\\par}");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("from input\n"));
    }

    void refusals()
    {
        const QString missing = m_dir.filePath(QStringLiteral("missing.rtf"));
        test::CliRun r = rtf({missing});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Cannot open file \"") + missing),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        r = rtf({m_file, QStringLiteral("--text"), QStringLiteral("--rtf")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("exclude each other")), qPrintable(r.err));
    }
};

QTEST_MAIN(TestCliRtf)
#include "tst_clirtf.moc"
