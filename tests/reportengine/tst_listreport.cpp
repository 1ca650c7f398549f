// The ready-made list report written to PDF: group sums, grand totals,
// column headers and "Page N of M" on every page, read back with pdftotext.
#include "reportfixture.h"

#include "common/errors.h"
#include "reportengine/listreport.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;

namespace {

// Text of a line without the runs of blanks the layout puts between columns.
QString squeezed(const QString &text)
{
    // QString::simplified trims both ends and turns each run of whitespace, newlines included,
    // into one space, so pdftotext's column padding cannot break the expected strings.
    return text.simplified();
}

} // namespace

class TestListReport : public QObject
{
    Q_OBJECT

private slots:
    // The tests that write a PDF read it back through pdftotext, so the tool has to be there
    // before any of them runs.
    void initTestCase() { DORVANE_REQUIRE_TOOL("pdftotext"); }

    void groupSumsAndGrandTotal()
    {
        MemoryReportData data;
        fixture::fillSales(data);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sales.pdf"));
        ListReportOptions o;
        o.title = QStringLiteral("Sales by region");
        // The field is given in lower case, yet the REGION column is grouped and shown in the
        // header, so field names match regardless of case.
        o.groupField = QStringLiteral("region");
        o.sumFields = {QStringLiteral("AMOUNT"), QStringLiteral("PRICE")};
        // The return value is the number of pages written; the sales rows fit on one.
        QCOMPARE(writeListReportPdf(data, o, pdf), 1);
        const QStringList pages = support::pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        const QString text = squeezed(pages.first());
        // The sums follow the data: N's amounts make 35 and S's make 8, so the grand total is 35 +
        // 8 = 43, and the prices give 4.50 + 10.50 = 15.00.
        for (const char *want : {"Sales by region", "REGION CITY AMOUNT PRICE", "REGION: N",
                                 "N A 10 1.25", "Total N 35 4.50", "REGION: S", "Total S 8 10.50",
                                 "Grand total 43 15.00", "Page 1 of 1"})
            QVERIFY2(text.contains(QLatin1String(want)),
                     qPrintable(want + QStringLiteral(" in ") + text));
        // Groups in data order: the N total comes before the S rows.
        QVERIFY(text.indexOf(QLatin1String("Total N")) < text.indexOf(QLatin1String("REGION: S")));
    }

    void headersAndPageNumbersOnEveryPage()
    {
        MemoryReportData data(QStringLiteral("Orders"));
        data.addColumn(QStringLiteral("Order no"), FieldType::Integer);
        data.addColumn(QStringLiteral("Customer"), FieldType::String);
        data.addColumn(QStringLiteral("Total"), FieldType::Currency);
        // 130 rows are more than one page holds, so the header and page-number checks below run
        // over several pages.
        for (int i = 1; i <= 130; ++i)
            data.addRow({i, QStringLiteral("Customer %1").arg(i % 7), double(i) * 1.5});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("orders.pdf"));
        ListReportOptions o;
        o.title = QStringLiteral("Orders");
        o.sumFields = {QStringLiteral("Total")};
        const int count = writeListReportPdf(data, o, pdf);
        QVERIFY(count >= 2);
        const QStringList pages = support::pdfPages(pdf);
        // The page count the writer reports must match the pages pdftotext finds.
        QCOMPARE(pages.size(), count);
        for (int i = 0; i < count; ++i) {
            const QString text = squeezed(pages.at(i));
            QVERIFY2(text.contains(QLatin1String("Order no Customer Total")), qPrintable(text));
            // Numbering is one-based: index 0 must read Page 1 of count.
            QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(count)));
        }
        // 1.5 * (1 + ... + 130) = 12,772.50
        QVERIFY(squeezed(pages.last()).contains(QLatin1String("Grand total 12,772.50")));
        // The grand total prints once, after the last row, so it must not appear on the first
        // page. The arithmetic above is 1.5 * 8515.
        QVERIFY(!squeezed(pages.first()).contains(QLatin1String("Grand total")));
    }

    // Columns too wide for the page together are narrowed, and a text
    // longer than its column wraps onto more lines instead of being cut.
    void longTextWraps()
    {
        MemoryReportData data;
        data.addColumn(QStringLiteral("CODE"), FieldType::Integer);
        for (const char *name : {"FIRST", "SECOND", "THIRD"})
            data.addColumn(QString::fromLatin1(name), FieldType::String);
        const QStringList words = {u"alpha"_qs,  u"bravo"_qs,    u"charlie"_qs, u"delta"_qs,
                                   u"echo"_qs,   u"foxtrot"_qs,  u"golf"_qs,    u"hotel"_qs,
                                   u"india"_qs,  u"juliett"_qs,  u"kilo"_qs,    u"lima"_qs,
                                   u"mike"_qs,   u"november"_qs, u"oscar"_qs,   u"papa"_qs,
                                   u"quebec"_qs, u"romeo"_qs,    u"sierra"_qs,  u"tango"_qs};
        const QString text = words.join(u' ');
        // One row whose two long texts, in lower and upper case, cannot sit side by side in full;
        // zulu in the last column checks that the end of the row still prints.
        data.addRow({4711, text, text.toUpper(), QStringLiteral("zulu")});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
        QCOMPARE(writeListReportPdf(data, ListReportOptions(), pdf), 1);
        // The page is not squeezed because each word is checked on its own; each word must appear
        // whole, which means the text wrapped between words.
        const QString page = support::pdfPages(pdf).value(0);
        for (const QString &word : words) {
            QVERIFY2(page.contains(word), qPrintable(word + u'\n' + page));
            QVERIFY2(page.contains(word.toUpper()), qPrintable(word + u'\n' + page));
        }
        QVERIFY2(page.contains(u"zulu"_qs), qPrintable(page));
    }

    void unknownFieldsRefused_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("sums");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("group") << "NOSUCH" << QStringList{} << QStringList{};
        // An empty group field means no grouping, so only the sum field is at fault in this row.
        QTest::newRow("sum") << "" << QStringList{"NOSUCH"} << QStringList{};
        QTest::newRow("column") << "" << QStringList{} << QStringList{"CITY", "NOSUCH"};
    }
    void unknownFieldsRefused()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, sums);
        QFETCH(QStringList, columns);
        MemoryReportData data;
        fixture::fillSales(data);
        ListReportOptions o;
        o.groupField = group;
        o.sumFields = sums;
        o.columns = columns;
        try {
            // The report is built without writing a file. Each data row names exactly one unknown
            // field, and the error message must name it.
            buildListReport(data, o);
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown field NOSUCH"));
        }
    }
};

QTEST_MAIN(TestListReport)
#include "tst_listreport.moc"
