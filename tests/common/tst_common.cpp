// Colours, rounding, code pages and the registry store.
#include "common/codepage.h"
#include "common/colors.h"
#include "common/registrystore.h"
#include "common/rounding.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;

class TestCommon : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a packed integer with the colour it must give; red is the low byte and blue
    // the high byte, so 0x563412 gives red 0x12, green 0x34 and blue 0x56.
    void colorRoundTrip_data()
    {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("red is the low byte") << qint32(0x0000FF) << QColor(255, 0, 0);
        QTest::newRow("blue is the high byte") << qint32(0xFF0000) << QColor(0, 0, 255);
        QTest::newRow("mixed") << qint32(0x563412) << QColor(0x12, 0x34, 0x56);
        // The colour the commander marks required columns with.
        QTest::newRow("12699478") << qint32(12699478) << QColor(0x56, 0xC7, 0xC1);
    }
    // Both directions are checked for each row, so toQColor and fromQColor must be exact inverses
    // on these values.
    void colorRoundTrip()
    {
        QFETCH(qint32, value);
        QFETCH(QColor, color);
        QCOMPARE(toQColor(value), color);
        QCOMPARE(fromQColor(color), value);
    }

    // Distinct made-up colours in three palette roles show which role each system constant is read
    // from: clBtnFace from Button, clHighlight from Highlight and clWindow from Base.
    void systemColorsComeFromPalette()
    {
        QPalette p;
        p.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
        p.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
        p.setColor(QPalette::Active, QPalette::Base, QColor(7, 8, 9));
        QVERIFY(isSystemColor(colors::clBtnFace));
        // Pins the constant's number, so a change to the numbering of system colours fails here.
        QCOMPARE(quint32(colors::clBtnFace), 0x8000000Fu);
        QCOMPARE(toQColor(colors::clBtnFace, p), QColor(1, 2, 3));
        QCOMPARE(toQColor(colors::clHighlight, p), QColor(4, 5, 6));
        QCOMPARE(toQColor(colors::clWindow, p), QColor(7, 8, 9));
        // The application palette is the default source.
        QCOMPARE(toQColor(colors::clBtnFace),
                 QGuiApplication::palette().color(QPalette::Active, QPalette::Button));
    }

    // Known colours turn into their names and other colours into a dollar-prefixed eight-digit hex
    // form. Parsing accepts a name in any case and the hex form, and it returns false for text
    // that is neither.
    void colorNames()
    {
        QCOMPARE(colorToString(colors::clLime), QStringLiteral("clLime"));
        QCOMPARE(colorToString(colors::clInfoBk), QStringLiteral("clInfoBk"));
        QCOMPARE(colorToString(0x123456), QStringLiteral("$00123456"));
        TColor c = 0;
        QVERIFY(colorFromString(QStringLiteral("clbtnface"), &c));
        QCOMPARE(c, colors::clBtnFace);
        QVERIFY(colorFromString(QStringLiteral("$00123456"), &c));
        QCOMPARE(c, 0x123456);
        // On failure only the return value is checked; c is not examined.
        QVERIFY(!colorFromString(QStringLiteral("purple-ish"), &c));
    }

    // The rows cover exact halves of both signs, which go to the even neighbour (2.5 to 2, -3.5 to
    // -4). They also cover values just off a half, which round as usual.
    void roundingHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("0.5") << 0.5 << qint64(0);
        QTest::newRow("1.5") << 1.5 << qint64(2);
        QTest::newRow("2.5") << 2.5 << qint64(2);
        QTest::newRow("-2.5") << -2.5 << qint64(-2);
        QTest::newRow("-3.5") << -3.5 << qint64(-4);
        // Slightly above the half, so it goes up to 3 even though 2 is even.
        QTest::newRow("2.500001") << 2.500001 << qint64(3);
        QTest::newRow("7.49") << 7.49 << qint64(7);
    }
    void roundingHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        QCOMPARE(roundHalfEven(value), expected);
    }

    // roundToTenthHalfEven applies the same rule at one decimal place. scaleHalfEven(v, m, d)
    // yields v*m/d rounded half to even; for example, 6*3/4 = 4.5 gives 4, and 100*120/96 = 125 is
    // exact.
    void roundingTenthsAndScaling()
    {
        // 2.5 tenths goes to the even 2.
        QCOMPARE(roundToTenthHalfEven(0.25), 0.2);
        QCOMPARE(roundToTenthHalfEven(0.35), 0.4); // 3.5 tenths -> 4
        QCOMPARE(roundToTenthHalfEven(12.34), 12.3);
        QCOMPARE(scaleHalfEven(100, 120, 96), 125);
        QCOMPARE(scaleHalfEven(6, 3, 4), 4);  // 4.5 -> 4
        QCOMPARE(scaleHalfEven(10, 3, 4), 8); // 7.5 -> 8
    }

    // toSystemCp and fromSystemCp use the system code page, which this test expects to be
    // Windows-1250.
    void windows1250RoundTrip()
    {
        // Czech and Polish letters live in the upper half of Windows-1250.
        const QString text = QStringLiteral("Žluťoučký kůň; Łódź €");
        const QByteArray bytes = toSystemCp(text);
        // Equal sizes show that each character became exactly one byte and none was dropped.
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(quint8(bytes.at(0)), quint8(0x8E));                // Ž
        QCOMPARE(quint8(bytes.at(bytes.size() - 1)), quint8(0x80)); // €
        QCOMPARE(fromSystemCp(bytes), text);
    }

    // Each character that cannot be encoded becomes exactly one '?'.
    void unmappableBecomesQuestionMark()
    {
        // Cyrillic is not in Windows-1250; a character outside the basic
        // plane is one character and one '?'.
        QCOMPARE(toSystemCp(QStringLiteral("aЖb")), QByteArray("a?b"));
        // The middle character lies outside the basic plane, so it is two UTF-16 units, yet it
        // still yields a single '?'.
        QCOMPARE(toSystemCp(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    }

    // Each row names a single-byte code page, together with bytes and the text those bytes must
    // decode to.
    void otherCodePages_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("437 box and accents")
            << 437 << QByteArray("\x80\x81\xC9") << QStringLiteral("Çü╔");
        QTest::newRow("852 Czech") << 852 << QByteArray("\xA6\xD8") << QStringLiteral("Žě");
        QTest::newRow("866 Cyrillic") << 866 << QByteArray("\x80\xAF") << QStringLiteral("Ап");
        QTest::newRow("1251 Cyrillic") << 1251 << QByteArray("\xC0\xFF") << QStringLiteral("Ая");
        QTest::newRow("1252 Western") << 1252 << QByteArray("\xE9\x80") << QStringLiteral("é€");
    }
    // Decoding and then encoding, so each row must round-trip exactly.
    void otherCodePages()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // byNumber returns null for a page it does not know, and the QVERIFY ends the row before
        // any dereference.
        const CodePage *cp = CodePage::byNumber(number);
        QVERIFY(cp);
        QVERIFY(cp->isSingleByte());
        QCOMPARE(cp->decode(bytes), text);
        QCOMPARE(cp->encode(text), bytes);
    }

    // 932 is known to byNumber but is not single-byte, unlike the pages above.
    void unknownCodePage()
    {
        QVERIFY(!CodePage::byNumber(12345));
        QVERIFY(CodePage::byNumber(932));
        QVERIFY(!CodePage::byNumber(932)->isSingleByte());
    }

    // encodeTruncated limits by bytes, not characters: 300 one-byte characters are cut to 255
    // bytes, which decode back to 255 characters.
    void truncationCountsBytes()
    {
        const QString text(300, QChar(0x010D)); // č, one byte in Windows-1250
        const QByteArray cut = CodePage::system().encodeTruncated(text, 255);
        QCOMPARE(cut.size(), 255);
        QCOMPARE(fromSystemCp(cut), QString(255, QChar(0x010D)));
        // A surrogate pair is one character and never split by the cut.
        const QString pairs = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
        // With a one-byte limit, the first character outside the basic plane becomes a single '?'
        // and the second is dropped whole.
        QCOMPARE(CodePage::system().encodeTruncated(pairs, 1), QByteArray("?"));
    }

    // The inner block destroys the first store before the file is reopened, so the reads below
    // show that values survive a reopen and are found under paths and names in another case.
    void registryStore()
    {
        // Tests run with their own XDG_CONFIG_HOME; make sure of it.
        QVERIFY(RegistryStore::defaultFileName().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Harnwick/registry.conf"));
        const QString key = QStringLiteral("Software\\harnwick\\Dorvane");
        {
            RegistryStore reg(file);
            // Missing values read as an empty string, zero or an empty byte array.
            QCOMPARE(reg.readString(key, QStringLiteral("Missing")), QString());
            QCOMPARE(reg.readInteger(key, QStringLiteral("Missing")), 0);
            QVERIFY(reg.readBinary(key, QStringLiteral("Missing")).isEmpty());
            QVERIFY(!reg.valueExists(key, QStringLiteral("Size")));

            reg.writeInteger(key, QStringLiteral("Size"), 16);
            // The bytes include a zero, so the length of four is given explicitly.
            reg.writeBinary(key, QStringLiteral("DorvaneState"), QByteArray("\x00\x01\xFF\x0A", 4));
            reg.writeString(QStringLiteral("Software\\Harnwick\\dorvane"),
                            QStringLiteral("UserName"), QStringLiteral("Šárka"));
            const QString dims = QStringLiteral("Software\\Harnwick\\dims\\dorvane\\DorvaneForm:"
                                                "TDorvaneForm\\1280\\GridSplitter:TRxSplitter");
            reg.writeInteger(dims, QStringLiteral("Left"), 312);
        }
        RegistryStore reg(file);
        QCOMPARE(reg.readInteger(key, QStringLiteral("Size")), 16);
        QCOMPARE(reg.readBinary(key, QStringLiteral("DorvaneState")),
                 QByteArray("\x00\x01\xFF\x0A", 4));
        // Key paths and value names ignore case, as registry keys do.
        QCOMPARE(
            reg.readInteger(QStringLiteral("SOFTWARE\\HARNWICK\\DORVANE"), QStringLiteral("size")),
            16);
        // The string was written under a differently cased path, so reading it here shows that
        // both writes went to one key.
        QCOMPARE(reg.readString(QStringLiteral("Software\\harnwick\\Dorvane"),
                                QStringLiteral("username")),
                 QStringLiteral("Šárka"));
        // A trailing backslash on the key path still reaches the same key.
        QCOMPARE(
            reg.readInteger(
                QStringLiteral("Software\\Harnwick\\dims\\dorvane\\DorvaneForm:TDorvaneForm\\1280\\"
                               "GridSplitter:TRxSplitter\\"),
                QStringLiteral("Left")),
            312);
        // A parent key counts as existing even though only its subkeys hold values.
        QVERIFY(reg.keyExists(QStringLiteral("Software\\Harnwick\\dims")));
        // Deleting one value leaves the key's other values in place.
        reg.deleteValue(key, QStringLiteral("Size"));
        QVERIFY(!reg.valueExists(key, QStringLiteral("Size")));
        QVERIFY(reg.valueExists(key, QStringLiteral("DorvaneState")));
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every private slot in
// declaration order.
QTEST_MAIN(TestCommon)
#include "tst_common.moc"
