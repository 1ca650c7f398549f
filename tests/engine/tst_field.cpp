/*
 * Exercises Field conversion and formatting on a MemoryTable that has one field of each type and a
 * freshly appended record, so every test starts with all values null. Currency is checked on its
 * own first: text and doubles become a 64-bit count of ten-thousandths, rounded half to even, with
 * range errors. The other tests set values through setText, setValue, blob streams, line lists and
 * assign, and read them back as values, display text or edit text. Failures are compared through
 * errorText, which yields an empty string when nothing is thrown.
 */
#include "common/errors.h"
#include "engine/contract/testsupport.h"
#include "engine/currency.h"
#include "engine/memory/memorytable.h"

#include <QTest>

using namespace dorvane;
using namespace dorvane::test;

namespace {} // namespace

class TestField : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_table.reset(); }

    void currencyText_data();
    void currencyText();
    void currencyLimits();
    void setText_data();
    void setText();
    void displayText_data();
    void displayText();
    void editText();
    void textIsCutToSize();
    void blobStreamsAndLines();
    void assignConverts();

private:
    // Looks a field up by Latin-1 name in the current table.
    Field *field(const char *name) { return m_table->fieldByName(QString::fromLatin1(name)); }
    std::unique_ptr<MemoryTable> m_table;
};

void TestField::init()
{
    m_table = std::make_unique<MemoryTable>();
    m_table->setFieldDefs({FieldDef("S", FieldType::String, 5), FieldDef("I", FieldType::Integer),
                           FieldDef("SI", FieldType::SmallInt), FieldDef("F", FieldType::Float),
                           FieldDef("C", FieldType::Currency), FieldDef("D", FieldType::Date),
                           FieldDef("T", FieldType::Time), FieldDef("DT", FieldType::DateTime),
                           FieldDef("B", FieldType::Boolean), FieldDef("M", FieldType::Memo),
                           FieldDef("G", FieldType::Graphic), FieldDef("BY", FieldType::Bytes, 4)});
    m_table->createTable();
    m_table->open();
    // Appending leaves the record in insert mode, which opening a blob for writing needs, as
    // blobStreamsAndLines shows after post.
    m_table->append();
}

void TestField::currencyText_data()
{
    QTest::addColumn<QString>("text");
    // raw is the value times 10000: 12 becomes 120000 and -0.0001 becomes -1.
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("shortest");
    QTest::newRow("whole") << "12" << qint64(120000) << "12";
    QTest::newRow("decimals") << "-0.0001" << qint64(-1) << "-0.0001";
    QTest::newRow("trailing zeros") << "3.1400" << qint64(31400) << "3.14";
    // 0.00005 is half a raw unit and rounds to the even 0; 0.00015 is 1.5 units and rounds up to
    // the even 2; 1.000051 is 10000.51 units and becomes 10001.
    QTest::newRow("half to even, down") << "0.00005" << qint64(0) << "0";
    QTest::newRow("half to even, up") << "0.00015" << qint64(2) << "0.0002";
    QTest::newRow("above half") << "1.000051" << qint64(10001) << "1.0001";
    QTest::newRow("blanks and plus") << " +7.5 " << qint64(75000) << "7.5";
    // The limits are the int64 range read with four decimals.
    QTest::newRow("largest") << "922337203685477.5807" << qint64(9223372036854775807LL)
                             << "922337203685477.5807";
    QTest::newRow("smallest") << "-922337203685477.5808" << qint64(-9223372036854775807LL - 1)
                              << "-922337203685477.5808";
}

void TestField::currencyText()
{
    QFETCH(QString, text);
    QFETCH(qint64, raw);
    QFETCH(QString, shortest);
    const std::optional<Currency> c = Currency::fromString(text);
    QVERIFY(c);
    QCOMPARE(c->raw(), raw);
    QCOMPARE(c->toString(), shortest);
    // The shortest text must parse back to the same raw value.
    QCOMPARE(Currency::fromString(shortest)->raw(), raw);
}

void TestField::currencyLimits()
{
    // Rejected: empty or sign-only text, two points, an exponent, trailing letters, one unit past
    // the largest value, and a comma when it is not the decimal separator.
    for (const char *bad : {"", "-", "1.2.3", "1e5", "12a", "922337203685477.5808", "1,000"})
        QVERIFY2(!Currency::fromString(QString::fromLatin1(bad)), bad);
    // With ',' as the decimal separator, 1,5 is 1.5, raw 15000.
    QCOMPARE(Currency::fromString(u"1,5", u',')->raw(), 15000);
    QCOMPARE(Currency::fromDouble(0.1).raw(), 1000);
    QCOMPARE(Currency::fromDouble(2.00005).raw(), 20000); // the double is just below the half
    QCOMPARE(errorText([] { Currency::fromDouble(1e300); }),
             QStringLiteral("Currency value out of range"));
    // top is the largest whole value, so top + top passes the int64 range and must throw, while
    // top - top is 0.
    const Currency top = *Currency::fromString(u"922337203685477");
    QCOMPARE(errorText([&] { (void)(top + top); }), QStringLiteral("Currency value out of range"));
    QCOMPARE((top - top).raw(), 0);
}

void TestField::setText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("error");

    // Leading and trailing blanks are ignored.
    QTest::newRow("integer") << "I"
                             << " 42 " << QVariant(42) << "";
    QTest::newRow("integer, not a number")
        << "I"
        << "4x" << QVariant() << "'4x' is not a valid integer value";
    // Three billion parses as a number but does not fit a 32-bit integer, so the message names
    // that range.
    QTest::newRow("integer, too large")
        << "I"
        << "3000000000" << QVariant() << "3000000000 is out of range (-2147483648 to 2147483647)";
    QTest::newRow("small integer") << "SI"
                                   << "-7" << QVariant(-7) << "";
    // Float text accepts the thousands separator.
    QTest::newRow("float with thousands") << "F"
                                          << "1,234.5" << QVariant(1234.5) << "";
    QTest::newRow("float, not a number")
        << "F"
        << "abc" << QVariant() << "'abc' is not a valid floating point value";
    // Currency text parses exactly to raw 1000, with no binary rounding.
    QTest::newRow("currency exact") << "C"
                                    << "0.1" << QVariant::fromValue(Currency::fromRaw(1000)) << "";
    QTest::newRow("date") << "D"
                          << "3/5/2001" << QVariant(QDate(2001, 3, 5)) << "";
    QTest::newRow("date, ISO") << "D"
                               << "2001-03-05" << QVariant(QDate(2001, 3, 5)) << "";
    // February 30 is rejected, not rolled over into March.
    QTest::newRow("date, impossible")
        << "D"
        << "2/30/2001" << QVariant() << "'2/30/2001' is not a valid date";
    QTest::newRow("time") << "T"
                          << "2:05:09 PM" << QVariant(QTime(14, 5, 9)) << "";
    QTest::newRow("time, bad") << "T"
                               << "25:00" << QVariant() << "'25:00' is not a valid time";
    QTest::newRow("date and time")
        << "DT"
        << "3/5/2001 8:30:00 AM" << QVariant(QDateTime(QDate(2001, 3, 5), QTime(8, 30))) << "";
    // A date-time given as a date alone gets midnight.
    QTest::newRow("date-time from a date")
        << "DT"
        << "3/5/2001" << QVariant(QDateTime(QDate(2001, 3, 5), QTime(0, 0))) << "";
    QTest::newRow("boolean") << "B"
                             << "yes" << QVariant(true) << "";
    QTest::newRow("boolean, bad") << "B"
                                  << "maybe" << QVariant()
                                  << "'maybe' is not a valid boolean value";
    // Empty text sets the field to null without an error.
    QTest::newRow("empty clears") << "I"
                                  << "" << QVariant() << "";
}

void TestField::setText()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);
    Field *f = m_table->fieldByName(field);
    // errorText is empty when setText succeeds; on failure the value is still null, so a bad text
    // leaves the fresh field unchanged.
    QCOMPARE(errorText([&] { f->setText(text); }), error);
    QCOMPARE(f->value(), stored);
}

void TestField::displayText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");

    QTest::newRow("null") << "I" << QVariant() << ""
                          << "";
    QTest::newRow("integer") << "I" << QVariant(-5) << ""
                             << "-5";
    // Display masks: 000 pads 5 to 005, and #,##0.00 adds grouping and two decimals.
    QTest::newRow("integer mask") << "I" << QVariant(5) << "000"
                                  << "005";
    QTest::newRow("float general") << "F" << QVariant(0.5) << ""
                                   << "0.5";
    QTest::newRow("float mask") << "F" << QVariant(1234.5) << "#,##0.00"
                                << "1,234.50";
    // Currency with no format shows grouping and two decimals: raw 12345000 is 1234.5, shown as
    // 1,234.50.
    QTest::newRow("currency default")
        << "C" << QVariant::fromValue(Currency::fromRaw(12345000)) << ""
        << "1,234.50";
    QTest::newRow("date default") << "D" << QVariant(QDate(2001, 3, 5)) << ""
                                  << "3/5/2001";
    QTest::newRow("date mask") << "D" << QVariant(QDate(2001, 3, 5)) << "yyyy-mm-dd"
                               << "2001-03-05";
    QTest::newRow("time default") << "T" << QVariant(QTime(14, 5, 9)) << ""
                                  << "2:05:09 PM";
    QTest::newRow("boolean default") << "B" << QVariant(false) << ""
                                     << "False";
    // With a Yes;No format, the text before the semicolon stands for true.
    QTest::newRow("boolean words") << "B" << QVariant(true) << "Yes;No"
                                   << "Yes";
    // Memo and graphic fields show a tag, not their contents; the memo tag is upper case with a
    // value and lower case when null.
    QTest::newRow("memo") << "M" << QVariant("text") << ""
                          << "(MEMO)";
    QTest::newRow("memo, null") << "M" << QVariant() << ""
                                << "(memo)";
    // Storing kMemoFileMissing as the text shows a missing-file note instead of the memo tag.
    QTest::newRow("memo, its file missing")
        << "M" << QVariant(QString::fromUtf16(kMemoFileMissing)) << ""
        << "(memo file missing)";
    QTest::newRow("graphic") << "G" << QVariant(QByteArray("x")) << ""
                             << "(GRAPHIC)";
}

void TestField::displayText()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    Field *f = m_table->fieldByName(field);
    f->setDisplayFormat(format);
    f->setValue(value);
    // text() formats the field's own value and displayText formats the value given; both must
    // agree.
    QCOMPARE(f->text(), text);
    QCOMPARE(f->displayText(value), text);
}

void TestField::editText()
{
    Field *f = field("F");
    f->setValue(1234.5);
    f->setDisplayFormat(QStringLiteral("#,##0.00"));
    // The display format does not shape edit text: with no edit format it is the plain number,
    // without grouping.
    QCOMPARE(f->editText(), QStringLiteral("1234.5"));
    f->setEditFormat(QStringLiteral("0.000"));
    QCOMPARE(f->editText(), QStringLiteral("1234.500"));
    // What editText shows, setText reads back.
    f->setText(f->editText());
    QCOMPARE(f->asFloat(), 1234.5);
    // Numbers align right and strings left; the display width of S equals its size of 5.
    QCOMPARE(field("I")->alignment(), Qt::AlignRight);
    QCOMPARE(field("S")->alignment(), Qt::AlignLeft);
    QCOMPARE(field("S")->displayWidth(), 5);
}

void TestField::textIsCutToSize()
{
    // S holds 5 characters, so the value is cut when it is set, before any post, and stays cut
    // after it.
    field("S")->setValue(QStringLiteral("abcdefgh"));
    QCOMPARE(field("S")->asString(), QStringLiteral("abcde"));
    m_table->post();
    QCOMPARE(field("S")->asString(), QStringLiteral("abcde"));
}

void TestField::blobStreamsAndLines()
{
    {
        // The write stream lives only inside this block; the size is checked once it is gone.
        auto stream = field("G")->openBlob(QIODevice::WriteOnly);
        stream->write("\x89PNG", 4);
        stream->write(QByteArray(100000, 'x'));
    }
    QCOMPARE(field("G")->asBytes().size(), 100004);
    auto reader = field("G")->openBlob(QIODevice::ReadOnly);
    QCOMPARE(reader->read(4), QByteArray("\x89PNG"));

    field("M")->setAsLines({QStringLiteral("first"), QStringLiteral("second")});
    // setAsLines joins the lines with CRLF, and asLines splits on it again.
    QCOMPARE(field("M")->asString(), QStringLiteral("first\r\nsecond"));
    QCOMPARE(field("M")->asLines(), QStringList({"first", "second"}));
    m_table->post();
    QCOMPARE(field("M")->asLines(), QStringList({"first", "second"}));
    // After post the record is no longer being edited or inserted, so opening a blob for writing
    // throws.
    QCOMPARE(errorText([&] { field("G")->openBlob(QIODevice::WriteOnly); }),
             QStringLiteral("Dataset not in edit or insert mode"));
}

void TestField::assignConverts()
{
    field("S")->setValue(QStringLiteral("12"));
    // assign converts between types: the string 12 becomes integer 12, and below, float 2.5
    // becomes currency raw 25000.
    field("I")->assign(*field("S"));
    QCOMPARE(field("I")->value(), QVariant(12));
    field("F")->setValue(2.5);
    field("C")->assign(*field("F"));
    QCOMPARE(field("C")->asCurrency(), Currency::fromRaw(25000));
    // D was never set, so its null carries over and S becomes null.
    field("S")->assign(*field("D"));
    QVERIFY(field("S")->isNull());
    // Bytes cannot become an integer, so assign throws with both type names in the message.
    QCOMPARE(errorText([&] {
                 field("BY")->setValue(QByteArray("ab"));
                 field("I")->assign(*field("BY"));
             }),
             QStringLiteral("Could not convert variant of type (QByteArray) into type (Integer)"));
}

QTEST_GUILESS_MAIN(TestField)
#include "tst_field.moc"
