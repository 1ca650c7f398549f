// The line reader of text imports over real files: line ends, the last
// line, the old end-of-file mark, NUL characters, lines far longer than
// its buffer up to the longest it reads, and the code page it picks.

#include "common/errors.h"
#include "transfer/ascii/asciireader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;

Q_DECLARE_METATYPE(dorvane::AsciiEncoding)

namespace {

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

QStringList readAll(TAsciiReader &reader)
{
    QStringList lines;
    while (!reader.Eof())
        lines << reader.ReadLine();
    return lines;
}

} // namespace

class TestAsciiReader : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void offsetsAndRawBytes();
    void codePageFromTheFirstBlock();
    void longestLine();
    void missingFile();
};

void TestAsciiReader::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<AsciiEncoding>("wanted");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<AsciiEncoding>("readAs");
    const auto autoCp = AsciiEncoding::Auto;
    const auto utf8 = AsciiEncoding::Utf8;
    const auto cp1250 = AsciiEncoding::Cp1250;
    const QString longLine(100000, u'x');

    QTest::newRow("CR LF") << QByteArray("a\r\nbb\r\n") << autoCp << QStringList{"a", "bb"} << utf8;
    QTest::newRow("LF") << QByteArray("a\nbb\n") << autoCp << QStringList{"a", "bb"} << utf8;
    QTest::newRow("both") << QByteArray("a\r\nb\nc\r\n") << autoCp << QStringList{"a", "b", "c"}
                          << utf8;
    QTest::newRow("no final line end")
        << QByteArray("a\r\nlast") << autoCp << QStringList{"a", "last"} << utf8;
    QTest::newRow("CR at the very end")
        << QByteArray("a\r\nb\r") << autoCp << QStringList{"a", "b"} << utf8;
    QTest::newRow("^Z after the last line")
        << QByteArray("a\r\nb\r\n\x1A") << autoCp << QStringList{"a", "b"} << utf8;
    QTest::newRow("^Z ending the last line")
        << QByteArray("a\r\nb\x1A") << autoCp << QStringList{"a", "b"} << utf8;
    QTest::newRow("^Z inside a line is text") << QByteArray("a\x1A"
                                                            "b\r\nc\r\n")
                                              << autoCp
                                              << QStringList{"a\x1A"
                                                             "b",
                                                             "c"}
                                              << utf8;
    QTest::newRow("only ^Z") << QByteArray("\x1A") << autoCp << QStringList() << utf8;
    QTest::newRow("empty file") << QByteArray() << autoCp << QStringList() << utf8;
    QTest::newRow("empty lines") << QByteArray("\r\n\n\r\n") << autoCp << QStringList{"", "", ""}
                                 << utf8;
    QTest::newRow("NUL reads as a blank")
        << QByteArray("a\0b\0\r\n", 6) << autoCp << QStringList{"a b "} << utf8;
    QTest::newRow("100,000 characters") << (longLine.toLatin1() + "\r\nnext\r\n") << autoCp
                                        << QStringList{longLine, "next"} << utf8;
    QTest::newRow("100,000 characters, no line end")
        << ("a\r\n" + longLine.toLatin1()) << autoCp << QStringList{"a", longLine} << utf8;
    QTest::newRow("UTF-8") << QStringLiteral("Šipka\r\nčaj\r\n").toUtf8() << autoCp
                           << QStringList{"Šipka", "čaj"} << utf8;
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Đak\r\n").toUtf8() << autoCp
        << QStringList{"Đak"} << utf8;
    // 0x8A Š and 0xE8 č are no UTF-8.
    QTest::newRow("Windows-1250") << QByteArray("\x8Aipka\r\n\xE8"
                                                "aj\r\n")
                                  << autoCp << QStringList{"Šipka", "čaj"} << cp1250;
    QTest::newRow("Windows-1250 asked for")
        << QStringLiteral("Č\r\n").toUtf8() << cp1250 << QStringList{"ÄŚ"} << cp1250;
    QTest::newRow("UTF-8 asked for")
        << QStringLiteral("Č\r\n").toUtf8() << utf8 << QStringList{"Č"} << utf8;
}

void TestAsciiReader::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(AsciiEncoding, wanted);
    QFETCH(QStringList, expected);
    QFETCH(AsciiEncoding, readAs);
    QTemporaryDir dir;
    TAsciiReader reader(writeFile(dir, bytes), wanted);
    // The smallest buffer: long lines grow it, the rest refill it.
    reader.setBufferSize(0);
    QCOMPARE(reader.bufferSize(), 2048);
    reader.Reset();
    QCOMPARE(reader.encoding(), readAs);
    const QStringList lines = readAll(reader);
    QCOMPARE(lines.size(), expected.size());
    QCOMPARE(lines, expected);
    QCOMPARE(reader.LinesRead(), qint64(expected.size()));
    QCOMPARE(reader.ReadLine(), QString());
    QVERIFY(reader.Eof());
    // Reset reads the same lines again.
    reader.Reset();
    QCOMPARE(readAll(reader), expected);
}

// Where each line starts, as the problem file reads again from there, and
// its bytes as the file holds them.
void TestAsciiReader::offsetsAndRawBytes()
{
    QTemporaryDir dir;
    const QByteArray filler(3000, 'f');
    const QByteArray bytes = "\xEF\xBB\xBF"
                             "one\r\n" +
                             filler + QByteArray("\n\x8A\0x\r\nlast", 10);
    TAsciiReader reader(writeFile(dir, bytes), AsciiEncoding::Cp1250);
    reader.Reset();
    // Asked for Windows-1250, the three bytes of the mark are text.
    QCOMPARE(reader.ReadLine(), QStringLiteral("ď»żone"));
    QCOMPARE(reader.lineStart(), 0);
    QCOMPARE(reader.ReadLine().size(), 3000);
    QCOMPARE(reader.lineStart(), 8);
    QCOMPARE(reader.ReadLine(), QStringLiteral("Š x"));
    QCOMPARE(reader.lineStart(), 3009);
    QCOMPARE(reader.lastLineBytes(), QByteArray("\x8A\0x", 3));
    QCOMPARE(reader.position(), 3014);
    QVERIFY(!reader.Eof());
    QCOMPARE(reader.ReadLine(), QStringLiteral("last"));
    QCOMPARE(reader.lastLineBytes(), QByteArray("last"));
    QCOMPARE(reader.position(), bytes.size());

    // From a line's start.
    TAsciiReader again(dir.filePath(QStringLiteral("in.txt")));
    again.Reset(3009);
    QCOMPARE(again.encoding(), AsciiEncoding::Utf8); // the mark decides
    QCOMPARE(again.ReadLine(), QString::fromUtf8(QByteArray("\xEF\xBF\xBD x")));
    QCOMPARE(again.ReadLine(), QStringLiteral("last"));
    QVERIFY(again.Eof());

    // Read as UTF-8, the mark is no text.
    TAsciiReader utf8(dir.filePath(QStringLiteral("in.txt")));
    utf8.Reset();
    QCOMPARE(utf8.ReadLine(), QStringLiteral("one"));
    QCOMPARE(utf8.lineStart(), 3);
    QVERIFY(utf8.hasByteOrderMark());
}

// The first 64 KiB decide; a character cut at their end is still UTF-8.
void TestAsciiReader::codePageFromTheFirstBlock()
{
    QTemporaryDir dir;
    QByteArray bytes(65535, 'a');
    bytes += QStringLiteral("č\r\n").toUtf8(); // its two bytes straddle the 64 KiB mark
    {
        TAsciiReader reader(writeFile(dir, bytes));
        reader.Reset();
        QCOMPARE(reader.encoding(), AsciiEncoding::Utf8);
        QVERIFY(readAll(reader).first().endsWith(QStringLiteral("aač")));
    }
    // The same two bytes at the end of a file are a cut character.
    {
        TAsciiReader reader(writeFile(dir, QByteArray("ab\xC4")));
        reader.Reset();
        QCOMPARE(reader.encoding(), AsciiEncoding::Cp1250);
        QCOMPARE(readAll(reader), QStringList{"abÄ"});
    }
    // Overlong forms and surrogates are no UTF-8.
    for (const char *bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        TAsciiReader reader(writeFile(dir, QByteArray("x") + bad + "\r\n"));
        reader.Reset();
        QCOMPARE(reader.encoding(), AsciiEncoding::Cp1250);
    }
}

// A line of the longest length reads whole, CR LF and all; one byte more
// is refused, naming the line, instead of growing the buffer without end.
void TestAsciiReader::longestLine()
{
    QTemporaryDir dir;
    const QByteArray longest(TAsciiReader::kMaxLineBytes, 'x');
    TAsciiReader reader(writeFile(dir, "first\r\n" + longest + "\r\nlast\r\n"));
    reader.Reset();
    QCOMPARE(readAll(reader), (QStringList{"first", QString::fromLatin1(longest), "last"}));

    TAsciiReader over(writeFile(dir, "first\r\n" + longest + "x\r\nlast\r\n"));
    over.Reset();
    QCOMPARE(over.ReadLine(), QStringLiteral("first"));
    try {
        over.ReadLine();
        QFAIL("read a line longer than the longest");
    } catch (const Error &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Line 2 of ")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QString::number(TAsciiReader::kMaxLineBytes)),
                 qPrintable(e.message()));
    }
}

void TestAsciiReader::missingFile()
{
    QTemporaryDir dir;
    TAsciiReader reader(dir.filePath(QStringLiteral("none.txt")));
    QVERIFY_THROWS_EXCEPTION(Error, reader.Reset());
    QVERIFY(reader.Eof());
}

QTEST_GUILESS_MAIN(TestAsciiReader)
#include "tst_asciireader.moc"
