// The report built from query documents on a SQLite file, as text: each
// fixture document's layout dump against a golden file whose geometry was
// worked out by hand from the factory's rules (tests/data/queryreport).  A
// dump that differs is written beside the build for comparing.  Also the
// numbering column's units, the band names against the document's band
// roles, and the refusals that build nothing.
#include "common/errors.h"
#include "common/picture.h"
#include "querydoc/reportbands.h"
#include "querydoc/tolmarcalculator.h"
#include "queryreport/tolmarreportfactory.h"
#include "report/reportdump.h"
#include "reportengine/report.h"

#include "reportfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace dorvane;
using dorvane::test::DocFixture;
using dorvane::test::printed;

namespace {

using Setup = std::function<void(TTolmarDoc &, Picture &logo, double &logoHeight)>;

const QString kTable = QStringLiteral("SALES");

// One print group: the sales with QTY and PRICE summed.  A total of totals
// asked for makes no summary band with one group.
void oneGroup(TTolmarDoc &doc, Picture &, double &)
{
    doc.AddTable(kTable);
    doc.Props.Caption = QStringLiteral("All sales");
    doc.Props.FinalTotal = true;
    printed(doc, kTable, QStringLiteral("ID"), 0)->SetSortMode(1);
    printed(doc, kTable, QStringLiteral("ITEM"), 0);
    printed(doc, kTable, QStringLiteral("QTY"), 0)->Lookup.Sum = true;
    printed(doc, kTable, QStringLiteral("PRICE"), 0)->Lookup.Sum = true;
}

void twoGroups(TTolmarDoc &doc, Picture &, double &)
{
    test::salesByRegion(doc, kTable);
    doc.Props.FinalTotal = true;
}

Picture logoPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    return Picture::fromImage(image);
}

Setup withLogo(double height, Picture picture)
{
    return [height, picture](TTolmarDoc &doc, Picture &logo, double &logoHeight) {
        oneGroup(doc, logo, logoHeight);
        logo = picture;
        logoHeight = height;
    };
}

// The header style of ITEM is hidden: its title is not printed, its place
// stays.
void hiddenHeader(TTolmarDoc &doc, Picture &logo, double &logoHeight)
{
    oneGroup(doc, logo, logoHeight);
    doc.FindColumn(QStringLiteral("ITEM"))->Style.TitleStyle.Visible = false;
}

// A group indented by 5 mm paints its band styles on labels behind its
// cells.
void indented(TTolmarDoc &doc, Picture &logo, double &logoHeight)
{
    twoGroups(doc, logo, logoHeight);
    doc.PrintGroups(0)->Indent = 5;
    doc.Props.DocHeader = false;
}

// Column names with blanks and punctuation, and two that come out alike
// (local calculated columns: their names are not SQL names).
void oddNames(TTolmarDoc &doc, Picture &logo, double &logoHeight)
{
    oneGroup(doc, logo, logoHeight);
    doc.Props.DocHeader = false;
    doc.Props.PageFooter = false;
    int pos = 10;
    for (const QString &name : {QStringLiteral("Net price"), QStringLiteral("Tax-%"),
                                QStringLiteral("Tax__"), QStringLiteral("Tax _%")}) {
        TTolmarColumn *c = doc.AddColumn();
        c->ColumnId = name;
        c->Caption = name;
        c->Visible = true;
        c->GroupPos = pos++;
        c->SetKind(TTolmarColumn::LocalCalculated);
        c->DataType = int(FieldType::Float);
        TTolmarCalculator *calc = c->Calculator();
        calc->SetVars({QStringLiteral("Result")});
        calc->SetExpression(QStringLiteral("RESULT = 1;"));
    }
}

// Grid widths of 0: the fields' display widths count, and when those are
// 0 too every column counts as much as the others.
void zeroWidths(TTolmarDoc &doc, Picture &logo, double &logoHeight)
{
    oneGroup(doc, logo, logoHeight);
    doc.Props.DocHeader = false;
    for (int i = 0; i < doc.ColumnCount(); ++i)
        doc.Columns(i)->DisplayWidth = 0;
}

// Landscape, two report columns 10 mm apart, a group at 80 % on the right,
// numbering in both groups, a chart per region and the final graph.
void landscapeColumns(TTolmarDoc &doc, Picture &logo, double &logoHeight)
{
    test::salesChart(doc, kTable);
    doc.Props.SetOrientation(1);
    doc.Props.SetColCount(2);
    doc.Props.ColGap = 10;
    doc.Props.TotalGraph = true;
    doc.Props.PageNum = false;
    doc.PrintGroups(0)->GroupW = 80;
    doc.PrintGroups(0)->SetGroupAl(1);
    doc.PrintGroups(0)->Counter = true;
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestReportLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    QStringList sqliteParams() const { return {QStringLiteral("DATABASE NAME=") + m_file}; }

    static QString golden(const QString &name)
    {
        return QDir(qEnvironmentVariable("DORVANE_TEST_DATA"))
            .filePath(QStringLiteral("queryreport/%1.layout").arg(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("sales.sqlite"));
        QVERIFY(!test::makeSalesFile(m_file).isEmpty());
    }

    void layouts_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::newRow("one_group") << Setup(oneGroup);
        QTest::newRow("two_groups") << Setup(twoGroups);
        QTest::newRow("logo_30") << withLogo(30, logoPicture(40, 20));
        QTest::newRow("logo_8") << withLogo(8, logoPicture(40, 20));
        QTest::newRow("logo_height_0") << withLogo(0, logoPicture(40, 20));
        // A picture without a width and a height (here: one that does not
        // decode) is no logo.
        QTest::newRow("logo_undecodable") << withLogo(30, Picture(Picture::Bitmap, "BM"));
        QTest::newRow("hidden_header") << Setup(hiddenHeader);
        QTest::newRow("indent_5mm") << Setup(indented);
        QTest::newRow("names") << Setup(oddNames);
        QTest::newRow("display_widths_0") << Setup(zeroWidths);
        QTest::newRow("landscape_columns") << Setup(landscapeColumns);
    }

    void layouts()
    {
        QFETCH(Setup, setup);
        DocFixture f(QStringLiteral("SQLITE"), sqliteParams());
        Picture logo;
        double logoHeight = 0;
        setup(*f.doc, logo, logoHeight);
        test::run(*f.doc);
        if (QByteArray(QTest::currentDataTag()) == "display_widths_0") {
            for (int i = 0; i < f.doc->ColumnCount(); ++i)
                f.doc->Columns(i)->ResultField->setDisplayWidth(0);
        }
        TTolmarReportFactory factory;
        Report *report = factory.CreateReport(*f.doc, logo, logoHeight);
        QCOMPARE(f.doc->GeneratedReport(), report);
        const QString dump = dumpReport(*report);

        // The bands are the ones the document's roles name, in their order.
        const std::vector<ReportBandRole> roles = reportBandRoles(*f.doc);
        QStringList bandNames, roleNames;
        for (const ReportBand *b : report->bands())
            bandNames << b->name();
        for (size_t i = 0; i < roles.size(); ++i)
            roleNames << reportBandName(int(i));
        QCOMPARE(bandNames, roleNames);

        const QString name = QString::fromLatin1(QTest::currentDataTag());
        QFile file(golden(name));
        const QString want =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if (dump != want) {
            const QString out = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("%1.layout").arg(name));
            QFile actual(out);
            if (actual.open(QIODevice::WriteOnly))
                actual.write(dump.toUtf8());
            QFAIL(qPrintable(
                QStringLiteral("the layout differs from %1; it is in %2").arg(golden(name), out)));
        }
        factory.ReleaseReport(*f.doc);
        QVERIFY(!f.doc->GeneratedReport());
    }

    // 12345 records in portrait with 100 units of display width: 100 div 14
    // is 7, round(log10(12345)) + 2 is 6.  Fewer units make room for the
    // record count's digits; landscape divides by 20.
    void numberColumnUnits()
    {
        DocFixture f(QStringLiteral("SQLITE"), sqliteParams());
        f.database.connection()->execute(
            QStringLiteral("CREATE TABLE MANY AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n WHERE i < 12345) SELECT i AS ID FROM n"),
            {});
        f.doc->AddTable(QStringLiteral("MANY"));
        printed(*f.doc, QStringLiteral("MANY"), QStringLiteral("ID"), 0);
        test::run(*f.doc);
        TTolmarReportFactory factory;
        factory.CreateReport(*f.doc);
        QCOMPARE(factory.NumberColumnUnits(100), 7);
        QCOMPARE(factory.NumberColumnUnits(20), 6);
        f.doc->Props.SetOrientation(1);
        QCOMPARE(factory.NumberColumnUnits(200), 10);
        QCOMPARE(factory.NumberColumnUnits(100), 6);
        factory.ReleaseReport(*f.doc);
    }

    void routines()
    {
        QCOMPARE(TTolmarReportFactory::RoundToTenth(0.25), 0.2);
        QCOMPARE(TTolmarReportFactory::RoundToTenth(0.35), 0.4);
        QCOMPARE(TTolmarReportFactory::RoundToTenth(12.04), 12.0);
        QCOMPARE(TTolmarReportFactory::RoundToTenth(-0.25), -0.2);

        DocFixture f(QStringLiteral("SQLITE"), sqliteParams());
        Picture logo;
        double logoHeight = 0;
        oneGroup(*f.doc, logo, logoHeight);
        test::run(*f.doc);
        TTolmarReportFactory factory;
        factory.CreateReport(*f.doc);
        QCOMPARE(factory.UniqueName(QStringLiteral("H_Unit price")), QStringLiteral("H_Unitprice"));
        QCOMPARE(factory.UniqueName(QStringLiteral("D_Cena (Kč)")), QStringLiteral("D_Cena_K__"));
        QCOMPARE(factory.UniqueName(QStringLiteral("h_id")), QStringLiteral("h_id1"));
        QCOMPARE(factory.UniqueName(QStringLiteral("Band1")), QStringLiteral("Band11"));
        factory.ReleaseReport(*f.doc);
    }

    // Nothing is built when the query is closed or the layout has no room;
    // the message names the setting.
    void refusals_data()
    {
        QTest::addColumn<std::function<void(TTolmarDoc &)>>("change");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("message");
        using Change = std::function<void(TTolmarDoc &)>;
        QTest::newRow("closed") << Change([](TTolmarDoc &) {}) << false
                                << QStringLiteral("Query must be active");
        QTest::newRow("margins")
            << Change([](TTolmarDoc &d) {
                   d.Props.LMargin = 105;
                   d.Props.RMargin = 105;
               })
            << true
            << QStringLiteral("No room for the report: the left and right margins (105 mm "
                              "and 105 mm) take the whole page width of 210 mm.");
        QTest::newRow("column gaps")
            << Change([](TTolmarDoc &d) {
                   d.Props.SetColCount(4);
                   d.Props.ColGap = 70;
               })
            << true
            << QStringLiteral("No room for the report: 4 report columns with gaps of 70 mm "
                              "do not fit the 184.6 mm between the margins.");
        QTest::newRow("indent") << Change([](TTolmarDoc &d) {
            d.PrintGroups(0)->GroupW = 50;
            d.PrintGroups(0)->Indent = 92.3;
        }) << true
                                << QStringLiteral(
                                       "No room in print group 1: its indent of 92.3 mm takes the "
                                       "whole width it has (50 % of 184.6 mm).");
        QTest::newRow("top and bottom")
            << Change([](TTolmarDoc &d) {
                   d.Props.SetOrientation(1);
                   d.Props.TMargin = 200;
               })
            << true
            << QStringLiteral("No room for the report: the top and bottom margins (200 mm "
                              "and 15 mm) take the whole page height of 210 mm.");
    }

    void refusals()
    {
        QFETCH(std::function<void(TTolmarDoc &)>, change);
        QFETCH(bool, open);
        QFETCH(QString, message);
        DocFixture f(QStringLiteral("SQLITE"), sqliteParams());
        Picture logo;
        double logoHeight = 0;
        oneGroup(*f.doc, logo, logoHeight);
        change(*f.doc);
        if (open)
            test::run(*f.doc);
        TTolmarReportFactory factory;
        try {
            factory.CreateReport(*f.doc);
            QFAIL("a report was built");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        QVERIFY(!f.doc->GeneratedReport());
        QVERIFY(f.doc->Charts().empty());
    }
};

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
