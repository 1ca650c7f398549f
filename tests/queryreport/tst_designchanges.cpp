// Design changes of generated reports on a SQLite file: what the designer
// records against the generated report, how the list is replayed on the
// next generation after the document changed, the changed components'
// rows and their cancelling, and what counts as modified.  Also runs under
// AddressSanitizer (tst_designchanges_asan): a chart deleted in the
// designer must leave no trace the next previews could read.
#include "querydoc/reportbands.h"
#include "queryreport/changesmodel.h"
#include "queryreport/designchanges.h"
#include "queryreport/documentreport.h"
#include "queryreport/tolmarreportfactory.h"
#include "report/ovqrchart.h"
#include "report/ovqrlabel.h"
#include "report/reportdump.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportrunner.h"

#include "reportfixture.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace dorvane;
using dorvane::test::DocFixture;

namespace {

const QString kTable = QStringLiteral("SALES");

// The report designer's side, without its window: the report generated and
// snapshot, the list replayed, and at OK the list computed afresh.
struct Designer
{
    TTolmarReportFactory factory;
    ElementList snapshot;
    QByteArray held;
    Report *report = nullptr;

    Report &open(TTolmarDoc &doc)
    {
        report = factory.CreateReport(doc);
        TakeSnapshot(*report, snapshot);
        doc.RemapChanges();
        ApplyChanges(*report, doc.MutableChangeList(), true, true);
        held = ElementListBytes(doc.ChangeList());
        return *report;
    }

    // OK: the list is replaced by the changes against the snapshot.
    bool ok(TTolmarDoc &doc)
    {
        ElementList computed;
        ComputeChanges(*report, computed, snapshot);
        const bool modified = IsModified(computed, held);
        doc.MutableChangeList() = std::move(computed);
        doc.RememberChangeRoles();
        factory.ReleaseReport(doc);
        report = nullptr;
        return modified;
    }
};

template <class T> T *component(Report &r, const QString &name)
{
    return qobject_cast<T *>(r.findComponent(name));
}

QStringList names(const ElementList &list)
{
    QStringList out;
    for (const auto &e : list)
        out << QStringLiteral("%1:%2").arg(e->Name, ElementClassName(ElementKindOf(e.get())));
    return out;
}

// A text of the report's pages, all of them.
QString printed(Report &report)
{
    ReportRunner runner(&report);
    runner.clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 0)); };
    runner.prepare();
    QStringList texts;
    const PageStore &store = *runner.pageStore();
    for (int p = 0; p < store.pageCount(); ++p) {
        for (const TextRun &run : store.page(p).texts)
            texts << run.text;
    }
    return texts.join(u'|');
}

using Edit = std::function<void(Report &)>;
using Change = std::function<void(TTolmarDoc &)>;
using Check = std::function<void(Report &, const ElementList &, const ReplayNotes &)>;

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Check)

class TestDesignChanges : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    DocFixture *fixture()
    {
        auto *f =
            new DocFixture(QStringLiteral("SQLITE"), {QStringLiteral("DATABASE NAME=") + m_file});
        test::salesByRegion(*f->doc, kTable);
        test::run(*f->doc);
        return f;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("sales.sqlite"));
        QVERIFY(!test::makeSalesFile(m_file).isEmpty());
    }

    // Edit in the designer, OK, change the document, generate and replay
    // again.  The bands of the sales by region: Band1 title, Band2 region,
    // Band3 spacer, Band4 column titles, Band5 detail, Band6 its footer,
    // Band7 spacer, Band8 page footer, Band9 and Band10 the region footer
    // and its spacer.
    void replayed_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<Change>("change");
        QTest::addColumn<Check>("check");
        const Change nothing = [](TTolmarDoc &) {};

        // The label's name stays "H_" + the column's, so the caption
        // survives a new column.
        QTest::newRow("caption edit, extra column")
            << Edit([](Report &r) {
                   component<TOvQRLabel>(r, QStringLiteral("H_ITEM"))
                       ->setCaption(QStringLiteral("Article"));
               })
            << QStringList{QStringLiteral("H_ITEM:TWLabel")} << Change([](TTolmarDoc &d) {
                   test::printed(d, kTable, QStringLiteral("QTY"), 1)->ColumnId =
                       QStringLiteral("QTY_AGAIN");
               })
            << Check([](Report &r, const ElementList &list, const ReplayNotes &notes) {
                   QCOMPARE(component<TOvQRLabel>(r, QStringLiteral("H_ITEM"))->caption(),
                            QStringLiteral("Article"));
                   QVERIFY(r.findComponent(QStringLiteral("H_QTY_AGAIN")));
                   QCOMPARE(list.size(), size_t(1));
                   QVERIFY(notes.dropped.isEmpty() && notes.skipped.isEmpty());
               });
        QTest::newRow("deleted control")
            << Edit(
                   [](Report &r) { r.destroyComponent(r.findComponent(QStringLiteral("D_CITY"))); })
            << QStringList{QStringLiteral("D_CITY:TWBasicCtrl")} << nothing
            << Check([](Report &r, const ElementList &list, const ReplayNotes &) {
                   QVERIFY(!r.findComponent(QStringLiteral("D_CITY")));
                   QCOMPARE(list.size(), size_t(1));
               });
        // Made again in its band, first among its controls.
        QTest::newRow("added control")
            << Edit([](Report &r) {
                   auto *note = new TOvQRLabel(&r);
                   note->setName(QStringLiteral("Note1"));
                   note->setCaption(QStringLiteral("Checked by Ann"));
                   ReportBand *detail = qobject_cast<ReportBand *>(r.findComponent("Band5"));
                   detail->insertPrintable(note, 0);
               })
            << QStringList{QStringLiteral("Note1:TWLabel")} << nothing
            << Check([](Report &r, const ElementList &, const ReplayNotes &) {
                   auto *note = component<TOvQRLabel>(r, QStringLiteral("Note1"));
                   QVERIFY(note);
                   QCOMPARE(note->caption(), QStringLiteral("Checked by Ann"));
                   QCOMPARE(note->band()->name(), QStringLiteral("Band5"));
                   QCOMPARE(note->band()->printables().indexOf(note), 0);
               });
        QTest::newRow("added and deleted again")
            << Edit([](Report &r) {
                   auto *note = new TOvQRLabel(&r);
                   note->setName(QStringLiteral("Note1"));
                   note->setBand(qobject_cast<ReportBand *>(r.findComponent("Band5")));
                   r.destroyComponent(note);
               })
            << QStringList() << nothing
            << Check([](Report &, const ElementList &list, const ReplayNotes &) {
                   QVERIFY(list.empty());
               });
        // The page footer's band goes when the document has none.
        QTest::newRow("control of a band that goes")
            << Edit([](Report &r) {
                   component<ReportPrintable>(r, QStringLiteral("PageNum_FooterBand"))->setTop(1);
               })
            << QStringList{QStringLiteral("PageNum_FooterBand:TWSysData")}
            << Change([](TTolmarDoc &d) { d.Props.PageFooter = false; })
            << Check([](Report &r, const ElementList &list, const ReplayNotes &notes) {
                   QVERIFY(!r.findComponent(QStringLiteral("PageNum_FooterBand")));
                   QVERIFY(list.empty());
                   QCOMPARE(notes.dropped, QStringList{QStringLiteral("PageNum_FooterBand")});
               });
        // Names compare without regard to case: the renamed label is the
        // generated one.
        QTest::newRow("case only")
            << Edit([](Report &r) {
                   auto *label = component<TOvQRLabel>(r, QStringLiteral("H_ITEM"));
                   label->setName(QStringLiteral("h_item"));
                   label->setCaption(QStringLiteral("Article"));
               })
            << QStringList{QStringLiteral("h_item:TWLabel")} << nothing
            << Check([](Report &r, const ElementList &list, const ReplayNotes &) {
                   auto *label = component<TOvQRLabel>(r, QStringLiteral("H_ITEM"));
                   QCOMPARE(label->name(), QStringLiteral("h_item"));
                   QCOMPARE(label->caption(), QStringLiteral("Article"));
                   QCOMPARE(list.size(), size_t(1));
               });
        // Without the document header every band moves up by one; the
        // edits follow their bands.
        QTest::newRow("header toggled")
            << Edit([](Report &r) {
                   component<TOvQRLabel>(r, QStringLiteral("SUM_Band9"))
                       ->setCaption(QStringLiteral("Region total"));
                   auto *note = new TOvQRLabel(&r);
                   note->setName(QStringLiteral("Note1"));
                   note->setCaption(QStringLiteral("Confidential"));
                   note->setBand(qobject_cast<ReportBand *>(r.findComponent("Band8")));
                   qobject_cast<ReportBand *>(r.findComponent("Band6"))->setHeight(9);
               })
            << QStringList{QStringLiteral("Band6:TWBand"), QStringLiteral("SUM_Band9:TWLabel"),
                           QStringLiteral("Note1:TWLabel")}
            << Change([](TTolmarDoc &d) { d.Props.DocHeader = false; })
            << Check([](Report &r, const ElementList &list, const ReplayNotes &notes) {
                   QCOMPARE(component<TOvQRLabel>(r, QStringLiteral("SUM_Band8"))->caption(),
                            QStringLiteral("Region total"));
                   QCOMPARE(component<TOvQRLabel>(r, QStringLiteral("Note1"))->band()->name(),
                            QStringLiteral("Band7"));
                   QCOMPARE(qobject_cast<ReportBand *>(r.findComponent("Band5"))->height(), 9.0);
                   QCOMPARE(names(list),
                            (QStringList{"Band5:TWBand", "SUM_Band8:TWLabel", "Note1:TWLabel"}));
                   QVERIFY(notes.dropped.isEmpty());
               });
        // A third print group after the detail level: the footers of the
        // first two and the page footer get later numbers.
        QTest::newRow("group added")
            << Edit([](Report &r) {
                   component<TOvQRLabel>(r, QStringLiteral("SUM_Band9"))
                       ->setCaption(QStringLiteral("Region total"));
                   component<TOvQRLabel>(r, QStringLiteral("AVG_Band6"))
                       ->setCaption(QStringLiteral("Mean"));
               })
            << QStringList{QStringLiteral("AVG_Band6:TWLabel"), QStringLiteral("SUM_Band9:TWLabel")}
            << Change([](TTolmarDoc &d) {
                   d.AddPrintGroup()->Totals = false;
                   d.FindColumn(QStringLiteral("STATUS"))->PrintGroup = 2;
               })
            << Check([](Report &r, const ElementList &list, const ReplayNotes &) {
                   // Title, region, spacer, sales, spacer, status, detail, its footer,
                   // spacer, page footer, the sales' footer, spacer, the region's.
                   QCOMPARE(component<TOvQRLabel>(r, QStringLiteral("AVG_Band11"))->caption(),
                            QStringLiteral("Mean"));
                   QCOMPARE(component<TOvQRLabel>(r, QStringLiteral("SUM_Band13"))->caption(),
                            QStringLiteral("Region total"));
                   QCOMPARE(names(list), (QStringList{"AVG_Band11:TWLabel", "SUM_Band13:TWLabel"}));
               });
        // A generated control of a column that is no longer printed is not
        // made again; its edit waits for the column.
        QTest::newRow("hidden column")
            << Edit([](Report &r) {
                   component<ReportPrintable>(r, QStringLiteral("D_CITY"))->setWidth(40);
               })
            << QStringList{QStringLiteral("D_CITY:TWDBText")} << Change([](TTolmarDoc &d) {
                   d.FindColumn(QStringLiteral("CITY"))->Style.PrintVisible = false;
               })
            << Check([](Report &r, const ElementList &list, const ReplayNotes &notes) {
                   QVERIFY(!r.findComponent(QStringLiteral("D_CITY")));
                   QCOMPARE(names(list), QStringList{QStringLiteral("D_CITY:TWDBText")});
                   QCOMPARE(notes.skipped, QStringList{QStringLiteral("D_CITY")});
               });
    }

    void replayed()
    {
        QFETCH(Edit, edit);
        QFETCH(QStringList, list);
        QFETCH(Change, change);
        QFETCH(Check, check);
        std::unique_ptr<DocFixture> f(fixture());
        TTolmarDoc &doc = *f->doc;
        doc.RememberChangeRoles();
        Designer designer;
        edit(designer.open(doc));
        QCOMPARE(designer.ok(doc), !list.isEmpty());
        QCOMPARE(names(doc.ChangeList()), list);

        change(doc);
        test::run(doc);
        TTolmarReportFactory factory;
        ReplayNotes notes;
        Report *report = GenerateDocumentReport(factory, doc, Picture(), 0, &notes);
        check(*report, doc.ChangeList(), notes);
        factory.ReleaseReport(doc);
    }

    // The hidden column's edit is back with the column.
    void hiddenColumnShownAgain()
    {
        std::unique_ptr<DocFixture> f(fixture());
        TTolmarDoc &doc = *f->doc;
        Designer designer;
        component<ReportPrintable>(designer.open(doc), QStringLiteral("D_CITY"))->setWidth(40);
        designer.ok(doc);
        TTolmarColumn *city = doc.FindColumn(QStringLiteral("CITY"));
        TTolmarReportFactory factory;
        for (bool shown : {false, true}) {
            city->Style.PrintVisible = shown;
            Report *r = GenerateDocumentReport(factory, doc);
            auto *cell = component<ReportPrintable>(*r, QStringLiteral("D_CITY"));
            QCOMPARE(cell != nullptr, shown);
            if (cell)
                QCOMPARE(cell->width(), 40.0);
            factory.ReleaseReport(doc);
        }
    }

    // The designer opened and closed with OK changes nothing: the list is
    // the same bytes, nothing is modified.  An edit made and undone by hand
    // is no change either.
    void modified()
    {
        std::unique_ptr<DocFixture> f(fixture());
        TTolmarDoc &doc = *f->doc;
        Designer designer;
        component<TOvQRLabel>(designer.open(doc), QStringLiteral("H_ITEM"))
            ->setCaption(QStringLiteral("Article"));
        QVERIFY(designer.ok(doc));
        designer.open(doc);
        QVERIFY(!designer.ok(doc));
        Report &r = designer.open(doc);
        auto *city = component<ReportPrintable>(r, QStringLiteral("D_CITY"));
        const double width = city->width();
        city->setWidth(width + 5);
        city->setWidth(width);
        QVERIFY(!designer.ok(doc));
        QCOMPARE(names(doc.ChangeList()), QStringList{QStringLiteral("H_ITEM:TWLabel")});
    }

    // The changed components' rows: bands and their controls in report
    // order, then what was deleted; cancelling each kind puts the report
    // back as generated.
    void changesWindowRows()
    {
        std::unique_ptr<DocFixture> f(fixture());
        TTolmarDoc &doc = *f->doc;
        Designer designer;
        Report &r = designer.open(doc);
        component<TOvQRLabel>(r, QStringLiteral("H_ITEM"))->setCaption(QStringLiteral("Article"));
        r.destroyComponent(r.findComponent(QStringLiteral("D_CITY")));
        auto *note = new TOvQRLabel(&r);
        note->setName(QStringLiteral("Note1"));
        note->setBand(qobject_cast<ReportBand *>(r.findComponent("Band5")));
        qobject_cast<ReportBand *>(r.findComponent("Band4"))->setHeight(8);

        ElementList copy = CopyElements(designer.snapshot);
        ElementList changes;
        ComputeChanges(r, changes, copy);
        ChangesModel model(r, designer.snapshot, changes);
        QStringList rows;
        for (const ChangesModel::Row &row : model.rows())
            rows << row.text + u'|' + ChangesModel::stateText(row.state);
        QCOMPARE(rows, (QStringList{"Band4:TQRGroup|Changed", "       H_ITEM:TQRLabel|Changed",
                                    "       Note1:TQRLabel|New", "   D_CITY|Deleted"}));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Cancel changes"));
        QCOMPARE(model.data(model.index(2, 1), Qt::BackgroundRole).value<QColor>(),
                 toQColor(0xF4FB77));
        QCOMPARE(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(),
                 toQColor(0xFFA2A2));
        QCOMPARE(model.data(model.index(3, 1), Qt::BackgroundRole).value<QColor>(),
                 toQColor(0xBE7DFF));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

        for (int row : {1, 2, 3})
            model.toggleCancel(row);
        model.setData(model.index(0, 2), Qt::Checked, Qt::CheckStateRole);
        model.toggleCancel(0);
        QCOMPARE(model.data(model.index(0, 2), Qt::CheckStateRole).value<Qt::CheckState>(),
                 Qt::Unchecked);
        QCOMPARE(model.cancelNames(), (QStringList{"H_ITEM", "Note1", "D_CITY"}));
        RevertElements(r, designer.snapshot, model.cancelNames());
        QCOMPARE(component<TOvQRLabel>(r, QStringLiteral("H_ITEM"))->caption(),
                 QStringLiteral("Item"));
        QVERIFY(!r.findComponent(QStringLiteral("Note1")));
        auto *city = component<ReportPrintable>(r, QStringLiteral("D_CITY"));
        QVERIFY(city);
        QCOMPARE(city->band()->name(), QStringLiteral("Band5"));
        QVERIFY(designer.ok(doc));
        QCOMPARE(names(doc.ChangeList()), QStringList{QStringLiteral("Band4:TWGroup")});

        QCOMPARE(ChangesModel::cancelName(QStringLiteral("       H_ITEM:TQRLabel")),
                 QStringLiteral("H_ITEM"));
        QCOMPARE(ChangesModel::cancelName(QStringLiteral("   D_CITY")), QStringLiteral("D_CITY"));
    }

    // The document saved and loaded again makes the same report, edits
    // replayed; a caption edit follows its band through the document
    // header switched off and on, saves and loads on the way.
    void savedAndLoaded()
    {
        std::unique_ptr<DocFixture> f(fixture());
        Designer designer;
        Report &r = designer.open(*f->doc);
        component<TOvQRLabel>(r, QStringLiteral("SUM_Band9"))->setCaption(QStringLiteral("Total"));
        component<TOvQRLabel>(r, QStringLiteral("H_ITEM"))->setCaption(QStringLiteral("Article"));
        r.destroyComponent(r.findComponent(QStringLiteral("D_CITY")));
        designer.ok(*f->doc);

        auto regenerated = [](TTolmarDoc &doc) {
            test::run(doc);
            TTolmarReportFactory factory;
            const QString dump = dumpReport(*GenerateDocumentReport(factory, doc));
            factory.ReleaseReport(doc);
            return dump;
        };
        auto reloaded = [&](const QByteArray &bytes) {
            auto g = std::make_unique<DocFixture>(
                QStringLiteral("SQLITE"), QStringList{QStringLiteral("DATABASE NAME=") + m_file});
            g->context.KeepDatabase = true;
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            g->docs.LoadFromStream(buffer);
            return g;
        };
        const QString before = regenerated(*f->doc);
        QVERIFY(before.contains(QStringLiteral("caption \"Total\"")));
        auto g = reloaded(test::workspaceBytes(f->docs));
        TTolmarDoc &doc = *g->docs.Items(0);
        QCOMPARE(regenerated(doc), before);

        doc.Props.DocHeader = false;
        QVERIFY(regenerated(doc).contains(
            QStringLiteral("SUM_Band8 in Band8 at -7,0 size 7x2.8 "
                           "font \"MS Sans Serif\" 6 caption \"Total\"")));
        auto h = reloaded(test::workspaceBytes(g->docs));
        TTolmarDoc &again = *h->docs.Items(0);
        QCOMPARE(again.Props.DocHeader, false);
        QCOMPARE(names(again.ChangeList()),
                 (QStringList{"H_ITEM:TWLabel", "SUM_Band8:TWLabel", "D_CITY:TWBasicCtrl"}));
        again.Props.DocHeader = true;
        QCOMPARE(regenerated(again), before);
    }

    // A total recorded in another session names the query as it was named
    // then; the report's one data set answers for it.
    void totalOfAnotherSession()
    {
        std::unique_ptr<DocFixture> f(fixture());
        TTolmarDoc &doc = *f->doc;
        auto *total = static_cast<TWExpr *>(doc.AddChange(ElementKind::Expr));
        total->Name = QStringLiteral("SUM_QTY");
        total->ParentName = QStringLiteral("Band6");
        total->Expression = QStringLiteral("SUM(Query7.QTY) * 10");
        total->ResetAfterPrint = true;
        total->Width = 30;
        total->Height = 3;
        doc.RememberChangeRoles();
        TTolmarReportFactory factory;
        Report *report = GenerateDocumentReport(factory, doc);
        QVERIFY(doc.FindColumn(QStringLiteral("QTY"))->ResultField);
        // North sold 6, South 12.
        const QString pages = printed(*report);
        QVERIFY2(pages.contains(QStringLiteral("|60|")) && pages.contains(QStringLiteral("|120|")),
                 qPrintable(pages));
        factory.ReleaseReport(doc);
    }

    // An added control is made again only in a band: a parent that names a
    // control (or nothing) drops the element.
    void parentThatIsNoBand()
    {
        std::unique_ptr<DocFixture> f(fixture());
        TTolmarDoc &doc = *f->doc;
        for (const QString &parent : {QStringLiteral("H_ITEM"), QStringLiteral("Band99")}) {
            auto *note = static_cast<TWLabel *>(doc.AddChange(ElementKind::Label));
            note->Name = QStringLiteral("Note_") + parent;
            note->ParentName = parent;
        }
        TTolmarReportFactory factory;
        ReplayNotes notes;
        Report *report = GenerateDocumentReport(factory, doc, Picture(), 0, &notes);
        QVERIFY(!report->findComponent(QStringLiteral("Note_H_ITEM")));
        QVERIFY(doc.ChangeList().empty());
        QCOMPARE(notes.dropped, (QStringList{"Note_H_ITEM", "Note_Band99"}));
        factory.ReleaseReport(doc);
    }

    // A chart the designer deletes leaves the document's chart list; the
    // previews after it run over the list twice each (report start, footer
    // and chart band handlers) and print the same pages.
    void deletedChartThenTwoPreviews()
    {
        auto f = std::make_unique<DocFixture>(
            QStringLiteral("SQLITE"), QStringList{QStringLiteral("DATABASE NAME=") + m_file});
        TTolmarDoc &doc = *f->doc;
        test::salesChart(doc, kTable);
        test::run(doc);
        Designer designer;
        Report &r = designer.open(doc);
        QCOMPARE(doc.Charts().size(), size_t(1));
        const QString chart = doc.Charts().front()->name();
        QCOMPARE(chart, QStringLiteral("Graph_Band10"));
        r.destroyComponent(r.findComponent(chart));
        QVERIFY(doc.Charts().empty());
        designer.ok(doc);
        QCOMPARE(names(doc.ChangeList()), QStringList{chart + QStringLiteral(":TWBasicCtrl")});

        QString first;
        for (int preview = 0; preview < 2; ++preview) {
            TTolmarReportFactory factory;
            Report *report = GenerateDocumentReport(factory, doc);
            QVERIFY(!report->findComponent(chart));
            QVERIFY(doc.Charts().empty());
            const QString pages = printed(*report);
            QCOMPARE(printed(*report), pages);
            if (preview == 0)
                first = pages;
            QCOMPARE(pages, first);
            factory.ReleaseReport(doc);
        }
    }
};

QTEST_MAIN(TestDesignChanges)
#include "tst_designchanges.moc"
