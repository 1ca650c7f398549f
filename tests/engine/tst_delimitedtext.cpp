// Delimited text: what the writer puts out the reader takes back, field
// for field, for texts that need quoting or escaping; and the reader
// takes what other tools write (CRLF, quoted line breaks, empty fields).
#include "common/errors.h"
#include "engine/text/delimitedtext.h"

#include <QBuffer>
#include <QtTest>

using namespace dorvane;

namespace {

// Texts that test quoting and escaping: separators, quotes, LF and CRLF, a tab, a backslash,
// non-ASCII letters, edge spaces, a lone quote and comma, and a backslash followed by t, which
// must not come back as a tab.
const QStringList kAwkward = {
    QStringLiteral("plain"),       QStringLiteral("a,b"),      QStringLiteral("say \"hi\""),
    QStringLiteral("two\nlines"),  QStringLiteral("cr\r\nlf"), QStringLiteral("tab\there"),
    QStringLiteral("back\\slash"), QStringLiteral("Plzeň ž"),  QStringLiteral(" spaced "),
    QStringLiteral("\""),          QStringLiteral(","),        QStringLiteral("\\t"),
};

} // namespace

class TestDelimitedText : public QObject
{
    Q_OBJECT

private slots:
    void writtenReadsBack_data()
    {
        // The format goes in as an int so the data column needs no registered enum type.
        QTest::addColumn<int>("format");
        QTest::newRow("CSV") << int(DelimitedFormat::Csv);
        QTest::newRow("TSV") << int(DelimitedFormat::Tsv);
    }
    void writtenReadsBack()
    {
        QFETCH(int, format);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // The writer is destroyed at the end of this block, before buffer.data() is read, so
            // the read sees everything it wrote.
            DelimitedWriter writer(buffer, format == int(DelimitedFormat::Csv)
                                               ? DelimitedWriter::Format::Csv
                                               : DelimitedWriter::Format::Tsv);
            writer.writeTexts(kAwkward);
            Record r(3);
            r[0] = QString();  // empty text
            r[1] = QVariant(); // null
            r[2] = QStringLiteral("x");
            // Writes the first three values of r as one row: empty text, null and x.
            writer.writeRecord(r, 3);
        }
        // The bytes are decoded as UTF-8, so the non-ASCII text in kAwkward round-trips only if
        // the writer emits UTF-8.
        const QList<QStringList> rows =
            readDelimited(QString::fromUtf8(buffer.data()), DelimitedFormat(format));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], kAwkward);
        QCOMPARE(rows[1].size(), 3);
        QVERIFY(rows[1][1].isNull());
        QCOMPARE(rows[1][2], QStringLiteral("x"));
        if (format == int(DelimitedFormat::Csv)) // only CSV tells empty from null
            QVERIFY(!rows[1][0].isNull() && rows[1][0].isEmpty());
    }

    void readsWhatOthersWrite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("CRLF rows") << "a,b\r\nc,d\r\n"
                                   << QList<QStringList>{{"a", "b"}, {"c", "d"}};
        // A last row without a line break is still returned, while a final line break, as in the
        // CRLF case, adds no empty row.
        QTest::newRow("no last line break") << "a,b\nc" << QList<QStringList>{{"a", "b"}, {"c"}};
        QTest::newRow("quoted line break") << "\"x\r\ny\",z\n"
                                           << QList<QStringList>{{"x\r\ny", "z"}};
        QTest::newRow("doubled quotes")
            << "\"a \"\"b\"\"\",c" << QList<QStringList>{{"a \"b\"", "c"}};
        QTest::newRow("empty fields") << ",,\n" << QList<QStringList>{{"", "", ""}};
        // A blank line in the middle is kept as a row with one empty field.
        QTest::newRow("blank line") << "a\n\nb\n" << QList<QStringList>{{"a"}, {""}, {"b"}};
    }
    void readsWhatOthersWrite()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(readDelimited(text, DelimitedFormat::Csv), rows);
    }

    void unclosedQuoteIsAnError()
    {
        try {
            // The quote opened before b runs to the end of the text; only DatabaseError is caught
            // here, so any other exception fails the test.
            readDelimited(u"a,\"b\nc"_qs, DelimitedFormat::Csv);
            QFAIL("no error");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().contains(u"never closed"_qs));
        }
    }

    void csvFieldQuotesOnlyWhenNeeded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("quoteEmpty");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "abc" << false << "abc";
        QTest::newRow("comma") << "a,b" << false << "\"a,b\"";
        // A quote inside is doubled and the whole field quoted: a"b becomes "a""b".
        QTest::newRow("quote") << "a\"b" << false << "\"a\"\"b\"";
        QTest::newRow("line break") << "a\nb" << false << "\"a\nb\"";
        QTest::newRow("empty") << "" << false << "";
        // With quoteEmpty set, an empty text is written as two quotes so it can be told from a
        // null.
        QTest::newRow("empty, told apart") << "" << true << "\"\"";
    }
    void csvFieldQuotesOnlyWhenNeeded()
    {
        QFETCH(QString, text);
        QFETCH(bool, quoteEmpty);
        QFETCH(QString, field);
        QCOMPARE(csvField(text, quoteEmpty), field);
    }
};

QTEST_GUILESS_MAIN(TestDelimitedText)
#include "tst_delimitedtext.moc"
