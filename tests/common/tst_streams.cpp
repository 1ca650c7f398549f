// The primitive encodings of every binary record, and how readers behave on
// damaged or truncated records.
#include "common/streams.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace dorvane;

namespace {

// Runs the callback against a write-only QBuffer over a fresh array and returns what it wrote, so
// each encoding can be checked as raw bytes. The buffer writes straight into the array, so the
// array is complete once the callback returns.
QByteArray written(const std::function<void(QIODevice &)> &write)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    write(buf);
    return bytes;
}

// A device that can only be read front to back and cannot tell its size,
// as a pipe or a socket.
class SequentialBytes : public QIODevice
{
public:
    // Opens itself read-only in the constructor so a test can read from it at once, starting at
    // offset zero.
    explicit SequentialBytes(QByteArray data) : m_data(std::move(data)) { open(ReadOnly); }
    // Reporting itself as sequential makes QIODevice treat this as a stream with no known size or
    // seek, so a reader cannot check a stated length against the bytes left.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // Copies at most what is left after m_pos; once all data is used n is 0, so a reader sees
        // an empty read rather than an error code.
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        memcpy(out, m_data.constData() + m_pos, n);
        m_pos += n;
        return n;
    }
    // Every write fails with -1; the device is only a source.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    // Read position, from 0 up to m_data.size().
    qint64 m_pos = 0;
};

// Encodes a 3 by 2 solid red image through Picture, so valuesReadBack can check both the size and
// a pixel colour after the round trip.
QByteArray bitmapBytes()
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    return Picture::fromImage(img).bytes();
}

// One record using every primitive, for the truncation test.
QByteArray sampleRecord()
{
    FontSpec font;
    font.name = QStringLiteral("Arial");
    font.setSize(10);
    font.bold = true;
    // The order here must match readSampleRecord and valuesReadBack field for field, since no
    // field carries a tag and each read starts where the previous one stopped.
    return written([&](QIODevice &s) {
        WriteByte(1, s);
        WriteInt16(-2, s);
        WriteInt32(123456, s);
        WriteDouble(3.25, s);
        WritePair({7, -8}, s);
        WriteShortStr(QStringLiteral("Name"), s);
        WriteLongStr(QStringLiteral("SELECT * FROM customer"), s);
        WriteStrings({QStringLiteral("A"), QString(), QStringLiteral("BC")}, s);
        WriteFont(font, s);
        WritePicture(Picture(Picture::Bitmap, bitmapBytes()), s);
        WriteBlock(QByteArray("tail"), s);
    });
}

// Reads the sampleRecord fields in the same order and drops the values; only whether a StreamError
// escapes matters. ReadBlock gets 4, the length of the written "tail".
void readSampleRecord(QIODevice &s)
{
    ReadByte(s);
    ReadInt16(s);
    ReadInt32(s);
    ReadDouble(s);
    ReadPair(s);
    ReadShortStr(s);
    ReadLongStr(s);
    QStringList list;
    ReadStrings(list, s);
    FontSpec font;
    ReadFont(font, s);
    Picture picture;
    ReadPicture(picture, s);
    ReadBlock(4, s);
}

} // namespace

class TestStreams : public QObject
{
    Q_OBJECT

private slots:
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expectedHex");
        QTest::newRow("byte") << written([](QIODevice &s) { WriteByte(0xAB, s); })
                              << QByteArray("ab");
        // -2 as a 16-bit value is 0xFFFE, stored low byte first as fe ff; every integer here is
        // little-endian.
        QTest::newRow("int16 negative")
            << written([](QIODevice &s) { WriteInt16(-2, s); }) << QByteArray("feff");
        // 0x01020304 comes out as 04 03 02 01, low byte first.
        QTest::newRow("int32") << written([](QIODevice &s) { WriteInt32(0x01020304, s); })
                               << QByteArray("04030201");
        // An IEEE 754 double stored low byte first; 1.0 is 0x3FF0000000000000.
        QTest::newRow("double 1.0")
            << written([](QIODevice &s) { WriteDouble(1.0, s); }) << QByteArray("000000000000f03f");
        QTest::newRow("pair") << written([](QIODevice &s) {
            // Two int32 values back to back, 1 as 01000000 and -1 as ffffffff.
            WritePair({1, -1}, s);
        }) << QByteArray("01000000ffffffff");
        // A short string is a one-byte length then its bytes, so empty is just 00; the long string
        // in the next row has a two-byte length, 0000.
        QTest::newRow("empty short string")
            << written([](QIODevice &s) { WriteShortStr(QString(), s); }) << QByteArray("00");
        QTest::newRow("empty long string")
            << written([](QIODevice &s) { WriteLongStr(QString(), s); }) << QByteArray("0000");
        // Length 02, then one byte per character: the accented letter takes a single byte in the
        // one-byte code page, not two as in UTF-8.
        QTest::newRow("short string in 1250")
            << written([](QIODevice &s) { WriteShortStr(QStringLiteral("Šk"), s); })
            << QByteArray("028a6b");
        QTest::newRow("string list") << written([](QIODevice &s) {
            // An int32 count of 3, then each item as a short string: 01 'A', 00 for the empty
            // item, 02 'B' 'C'.
            WriteStrings({QStringLiteral("A"), QString(), QStringLiteral("BC")}, s);
        }) << QByteArray("03000000014100024243");
        // A missing picture is the int32 -1 alone, with nothing after it.
        QTest::newRow("no picture")
            << written([](QIODevice &s) { WritePicture(Picture(), s); }) << QByteArray("ffffffff");
        QTest::newRow("unlisted picture class") << written([](QIODevice &s) {
            // The payload "xyz" does not appear in the output; only a header is written for this
            // kind.
            WritePicture(Picture(Picture::Other, QByteArray("xyz")), s);
        }) << QByteArray("030000000400");
        QTest::newRow("metafile keeps its bytes") << written([](QIODevice &s) {
            // The metafile payload d7cd follows its header unchanged.
            WritePicture(Picture(Picture::Metafile, QByteArray("\xD7\xCD", 2)), s);
        }) << QByteArray("020000000300d7cd");
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expectedHex);
        // Comparing hex text makes a failure print readable bytes.
        QCOMPARE(bytes.toHex(), expectedHex);
    }

    void valuesReadBack()
    {
        QByteArray bytes = sampleRecord();
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        QCOMPARE(ReadByte(buf), quint8(1));
        QCOMPARE(ReadInt16(buf), qint16(-2));
        QCOMPARE(ReadInt32(buf), 123456);
        QCOMPARE(ReadDouble(buf), 3.25);
        QCOMPARE(ReadPair(buf), std::make_pair(7, -8));
        QCOMPARE(ReadShortStr(buf), QStringLiteral("Name"));
        QCOMPARE(ReadLongStr(buf), QStringLiteral("SELECT * FROM customer"));
        // The preset entry shows that ReadStrings replaces the list's contents rather than
        // appending to them.
        QStringList list{QStringLiteral("old")};
        ReadStrings(list, buf);
        QCOMPARE(list, QStringList({QStringLiteral("A"), QString(), QStringLiteral("BC")}));
        FontSpec font;
        ReadFont(font, buf);
        QCOMPARE(font.name, QStringLiteral("Arial"));
        QCOMPARE(font.size(), 10);
        // The reader derives the height from the point size; for size 10 the expected height is
        // -13.
        QCOMPARE(font.height(), -13);
        QVERIFY(font.bold && !font.italic);
        Picture picture;
        ReadPicture(picture, buf);
        QCOMPARE(picture.kind(), Picture::Bitmap);
        QCOMPARE(picture.image().size(), QSize(3, 2));
        QCOMPARE(picture.image().pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(ReadBlock(4, buf), QByteArray("tail"));
        // atEnd proves every written byte was consumed, so no field left bytes behind for the next
        // reader.
        QVERIFY(buf.atEnd());
    }

    void longTextsAreCut()
    {
        // 300 characters as a short string, then an int32: 1 + 255 + 4 bytes,
        // and the next field still reads correctly.
        const QString text(300, QLatin1Char('x'));
        QByteArray bytes = written([&](QIODevice &s) {
            WriteShortStr(text, s);
            WriteInt32(7, s);
        });
        // 1 length byte + 255 kept bytes + 4 for the int32 = 260; the other 45 characters are not
        // written.
        QCOMPARE(bytes.size(), 260);
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        QCOMPARE(ReadShortStr(buf), text.left(255));
        QCOMPARE(ReadInt32(buf), 7);

        // A long string keeps 65,535 bytes; list items are cut one by one.
        bytes = written([&](QIODevice &s) {
            WriteLongStr(QString(70000, QLatin1Char('y')), s);
            WriteStrings({text, QStringLiteral("z")}, s);
        });
        // 2-byte length + 65535 kept bytes, then the 4-byte list count, then 1 + 255 for the cut
        // item and 1 + 1 for "z".
        QCOMPARE(bytes.size(), 2 + 65535 + 4 + 256 + 2);
        // The buffer is closed before it is pointed at the new array and reopened.
        buf.close();
        buf.setBuffer(&bytes);
        buf.open(QIODevice::ReadOnly);
        QCOMPARE(ReadLongStr(buf).size(), 65535);
        QStringList list;
        ReadStrings(list, buf);
        QCOMPARE(list, QStringList({text.left(255), QStringLiteral("z")}));
    }

    // Style letters set the matching flags in any order, an unknown letter such as X is ignored,
    // and an empty string sets none.
    void fontStyles_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikeOut");
        QTest::newRow("B I") << QStringLiteral("BI") << true << true << false << false;
        QTest::newRow("I B") << QStringLiteral("IB") << true << true << false << false;
        QTest::newRow("B I X") << QStringLiteral("BIX") << true << true << false << false;
        QTest::newRow("U S") << QStringLiteral("SU") << false << false << true << true;
        QTest::newRow("none") << QString() << false << false << false << false;
    }
    void fontStyles()
    {
        QFETCH(QString, letters);
        FontSpec source;
        source.color = 0x0000FF;
        source.setHeight(-16);
        source.pitch = FontSpec::Fixed;
        source.setSize(9); // the point size is the one that counts
        source.name = QStringLiteral("Courier New");
        // The fields are written by hand in the order ReadFont reads them: colour, height, pitch,
        // size, name, style letters.
        QByteArray bytes = written([&](QIODevice &s) {
            WriteInt32(source.color, s);
            WriteInt32(-40, s); // a height that disagrees with the size
            WriteInt32(source.pitch, s);
            WriteInt32(source.size(), s);
            WriteShortStr(source.name, s);
            WriteShortStr(letters, s);
        });
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        FontSpec font;
        font.underline = true; // cleared by the read unless the letters set it
        ReadFont(font, buf);
        QTEST(font.bold, "bold");
        QTEST(font.italic, "italic");
        QTEST(font.underline, "underline");
        QTEST(font.strikeOut, "strikeOut");
        QCOMPARE(font.size(), 9);
        // The -40 in the record is ignored; the height follows from size 9, giving -12.
        QCOMPARE(font.height(), -12);
        QCOMPARE(font.color, 0x0000FF);
        QCOMPARE(font.pitch, qint32(FontSpec::Fixed));
        QCOMPARE(font.name, QStringLiteral("Courier New"));
    }

    // The flags are set out of order, yet the style string must come out as B, I, S after its
    // length byte 3.
    void fontWritesStylesInOrder()
    {
        FontSpec font;
        font.italic = true;
        font.bold = true;
        font.strikeOut = true;
        const QByteArray bytes = written([&](QIODevice &s) { WriteFont(font, s); });
        QVERIFY(bytes.endsWith(QByteArray("\x03"
                                          "BIS")));
    }

    void pictureRecords()
    {
        const Picture old(Picture::Bitmap, bitmapBytes());
        // No picture (-1) and an unlisted class (kind 4) both keep what the
        // holder had; size 0 creates nothing.
        for (const QByteArray &record :
             {QByteArray::fromHex("ffffffff"), QByteArray::fromHex("030000000400"),
              QByteArray::fromHex("000000000100")}) {
            // A trailing 0x2A after each record proves ReadPicture consumed exactly the record,
            // neither stopping short nor reading into the next byte.
            QByteArray bytes = record + QByteArray("\x2A", 1);
            QBuffer buf(&bytes);
            buf.open(QIODevice::ReadOnly);
            // The holder starts as a copy of a real bitmap, so any overwrite by the read would
            // fail the comparison.
            Picture holder = old;
            ReadPicture(holder, buf);
            QCOMPARE(holder, old);
            QCOMPARE(ReadByte(buf), quint8(0x2A));
        }
        // JPEG and metafile pictures round-trip byte for byte.
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QByteArray jpeg;
        QBuffer jb(&jpeg);
        jb.open(QIODevice::WriteOnly);
        QVERIFY(img.save(&jb, "JPEG"));
        // fromFileBytes has to recognise the JPEG data itself; the metafile is built with its kind
        // given directly.
        for (const Picture &p : {Picture::fromFileBytes(jpeg),
                                 Picture(Picture::Metafile, QByteArray("\xD7\xCD\xC6\x9A", 4))}) {
            QByteArray bytes = written([&](QIODevice &s) { WritePicture(p, s); });
            QBuffer buf(&bytes);
            buf.open(QIODevice::ReadOnly);
            Picture back;
            ReadPicture(back, buf);
            QCOMPARE(back, p);
        }
        QCOMPARE(Picture::fromFileBytes(jpeg).kind(), Picture::Jpeg);
        QVERIFY(!Picture::fromFileBytes(jpeg).image().isNull());
        // A PNG has no kind of its own and is kept as a bitmap, not dropped.
        QByteArray png;
        QBuffer pb(&png);
        pb.open(QIODevice::WriteOnly);
        QVERIFY(img.save(&pb, "PNG"));
        // The PNG data is kept as a Bitmap and stays decodable, as the pixel check below shows.
        const Picture fromPng = Picture::fromFileBytes(png);
        QCOMPARE(fromPng.kind(), Picture::Bitmap);
        QCOMPARE(fromPng.image().pixelColor(1, 1), QColor(Qt::blue));
    }

    // Only 2 of the 4 bytes an int32 needs are present, so the read must throw with the read
    // message.
    void shortReadFails()
    {
        QByteArray bytes("\x01\x02", 2);
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        try {
            ReadInt32(buf);
            QFAIL("no error");
        } catch (const StreamError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot read data from stream!"));
        }
    }

    void writeFailureIsReported()
    {
        QByteArray bytes;
        QBuffer buf(&bytes);
        // Opened read-only, the buffer refuses writes, and WriteShortStr must report that as a
        // StreamError with the write message.
        buf.open(QIODevice::ReadOnly);
        try {
            WriteShortStr(QStringLiteral("abc"), buf);
            QFAIL("no error");
        } catch (const StreamError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot write data to stream!"));
        }
    }

    // Every prefix of a record fails with the read error, and never reads
    // past the end or crashes (this test also runs under AddressSanitizer).
    void truncatedAtEveryOffset()
    {
        const QByteArray record = sampleRecord();
        // cut runs from 0 to size - 1, so every proper prefix is tried, the empty one included.
        for (int cut = 0; cut < record.size(); ++cut) {
            QByteArray part = record.left(cut);
            QBuffer buf(&part);
            buf.open(QIODevice::ReadOnly);
            bool failed = false;
            try {
                readSampleRecord(buf);
            } catch (const StreamError &e) {
                // The random-access device must fail with exactly kStreamReadError, not some other
                // StreamError.
                failed = e.message() == QLatin1String(kStreamReadError);
            }
            QVERIFY2(failed, qPrintable(QStringLiteral("cut at %1").arg(cut)));
            // The same prefix through a device of unknown size tests readers that cannot weigh a
            // length against what remains; here any StreamError counts as failing.
            SequentialBytes seq(record.left(cut));
            failed = false;
            try {
                readSampleRecord(seq);
            } catch (const StreamError &) {
                failed = true;
            }
            QVERIFY2(failed, qPrintable(QStringLiteral("sequential cut at %1").arg(cut)));
        }
    }

    // Damaged lengths and counts are rejected before anything is allocated.
    void damagedLengthsRejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("what");
        // ffffff7f is the int32 0x7FFFFFFF given as the item count, with only one item's bytes
        // after it.
        QTest::newRow("huge list count") << QByteArray::fromHex("ffffff7f0141") << 0;
        // feffffff is the int32 -2 as the item count.
        QTest::newRow("negative list count") << QByteArray::fromHex("feffffff") << 0;
        QTest::newRow("huge picture size")
            << QByteArray::fromHex("ffffff7f0000") + QByteArray(10, 'x') << 1;
        QTest::newRow("negative picture size") << QByteArray::fromHex("feffffff0000") << 1;
        // A long-string length of 65535 with a single byte following.
        QTest::newRow("long string past the end") << QByteArray::fromHex("ffff41") << 2;
    }
    void damagedLengthsRejected()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, what);
        // Each row runs against both a QBuffer and SequentialBytes; both are built on each pass,
        // but only the selected one is read.
        for (bool sequential : {false, true}) {
            QBuffer buf(&bytes);
            buf.open(QIODevice::ReadOnly);
            SequentialBytes seq(bytes);
            QIODevice &dev = sequential ? static_cast<QIODevice &>(seq) : buf;
            QStringList list;
            Picture picture;
            // what picks the reader: 0 for a list, 1 for a picture, 2 for a long string. The
            // lambda is called at once inside the macro so that a throw surfaces there.
            QVERIFY_THROWS_EXCEPTION(StreamError, [&] {
                if (what == 0)
                    ReadStrings(list, dev);
                else if (what == 1)
                    ReadPicture(picture, dev);
                else
                    ReadLongStr(dev);
            }());
        }
    }
};

QTEST_MAIN(TestStreams)
#include "tst_streams.moc"
