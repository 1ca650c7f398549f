// A report's design recorded as elements, stored in a file and replayed on
// a fresh copy of the report: the copy prints exactly like the original.
#include "common/errors.h"
#include "common/streams.h"
#include "report/ovqrchart.h"
#include "report/ovqrcheckbox.h"
#include "report/ovqrimage.h"
#include "report/ovqrlabel.h"
#include "report/ovqrrichtext.h"
#include "report/ovqrshape.h"
#include "report/reportelements.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportframeprintable.h"
#include "reportengine/reportrunner.h"
#include "support/requirement.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;

namespace {

// Control kind codes handed to CreateControlOfKind, one control per code; each control is named
// "C" plus its code, and edit() looks the controls up by those names.
const int kKinds[] = {2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Gives the report four columns and two rows, so the group band breaks once for each of the two
// NAME values and every data-bound control has a field to show.
void fill(MemoryReportData &data)
{
    data.addColumn(QStringLiteral("NAME"), FieldType::String);
    data.addColumn(QStringLiteral("AMOUNT"), FieldType::Float);
    data.addColumn(QStringLiteral("PAID"), FieldType::String);
    data.addColumn(QStringLiteral("NOTE"), FieldType::Memo);
    data.addRow({QStringLiteral("Smith"), 12.5, QStringLiteral("True"), QStringLiteral("First")});
    data.addRow({QStringLiteral("Jones"), 7.25, QStringLiteral("False"), QStringLiteral("Second")});
}

// A small solid-colour picture that is easy to tell apart in print.
QImage swatch(QRgb colour)
{
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// The report as a generator makes it: a title, a group, a detail band with
// one control of every kind, and a child band.  Names are fixed so that a
// recorded design finds its controls again.
std::unique_ptr<Report> generated(MemoryReportData &data)
{
    auto r = std::make_unique<Report>();
    r->setDataSet(&data);
    r->createBand(BandType::Title, QStringLiteral("Title"))->setHeight(12);
    ReportBand *group = r->createBand(BandType::GroupHeader, QStringLiteral("Group"));
    group->setExpression(QStringLiteral("NAME"));
    group->setHeight(8);
    ReportBand *detail = r->createBand(BandType::Detail, QStringLiteral("Detail"));
    detail->setHeight(14);
    ReportBand *child = r->createBand(BandType::Child, QStringLiteral("Child"));
    child->setHeight(6);
    detail->setChildBand(child);
    int n = 0;
    for (int code : kKinds) {
        // The cast assumes every code in kKinds yields a printable control.
        auto *c = static_cast<ReportPrintable *>(CreateControlOfKind(r.get(), code));
        c->setName(QStringLiteral("C%1").arg(code));
        // Lays the controls out in two rows of up to seven, 26 apart with 24 width: the first
        // seven get y 1, the other six get y 7.5. For example n = 8 gives x = 2 + 1 * 26 = 28 and
        // y = 7.5. Both rows end by 13, inside the detail band's height of 14.
        c->setBounds(2 + (n % 7) * 26, n < 7 ? 1 : 7.5, 24, 5.5);
        c->setBand(detail);
        ++n;
    }
    // Gives the text and data controls content, so a change to their looks has something to show
    // in print.
    static_cast<ReportLabel *>(r->findComponent(QStringLiteral("C9")))
        ->setCaption(QStringLiteral("Label"));
    static_cast<ReportDBText *>(r->findComponent(QStringLiteral("C10")))
        ->setDataField(QStringLiteral("NAME"));
    static_cast<ReportExpr *>(r->findComponent(QStringLiteral("C18")))
        ->setExpression(QStringLiteral("AMOUNT * 2"));
    static_cast<TOvQRDBCheckBox *>(r->findComponent(QStringLiteral("C13")))
        ->setDataField(QStringLiteral("PAID"));
    static_cast<ReportDBRichText *>(r->findComponent(QStringLiteral("C12")))
        ->setDataField(QStringLiteral("NOTE"));
    return r;
}

// What a user changes in the designer before the design is recorded.
void edit(Report &r)
{
    auto *label = static_cast<TOvQRLabel *>(r.findComponent(QStringLiteral("C9")));
    label->setCaption(QStringLiteral("Edited caption"));
    // The frame and font are taken as copies, changed, and set back whole.
    TOvFrame f = label->frame();
    f.setWidth(2);
    f.setColor(colors::clRed);
    f.setDrawLeft(true);
    f.setDrawBottom(true);
    label->setFrame(f);
    FontSpec font = label->font();
    font.bold = true;
    font.setSize(11);
    label->setFont(font);
    // Disabling C14 and later making it a circle means the circle must not print, whether or not
    // the shape change came through.
    static_cast<ReportPrintable *>(r.findComponent(QStringLiteral("C14")))->setEnabled(false);
    auto *shadow = static_cast<TOvQRShadowRect *>(r.findComponent(QStringLiteral("C8")));
    shadow->setBrushColor(colors::clYellow);
    // Negative shadow width and curve check that signed values survive the record and replay.
    shadow->setShadowWidth(-3);
    shadow->setCurve(-20);
    auto *text = static_cast<TOvQRDBText *>(r.findComponent(QStringLiteral("C10")));
    text->setUseArtPower(true);
    text->setArtStyle(asOutlined);
    // A picture as the art text image means picture data has to travel inside the recorded
    // elements.
    text->setArtTextImage(Picture::fromImage(swatch(qRgb(0, 128, 0))));
    auto *image = static_cast<TOvQRImage *>(r.findComponent(QStringLiteral("C16")));
    image->setPicture(Picture::fromImage(swatch(qRgb(0, 0, 255))));
    image->setStretch(true);
    auto *rtf = static_cast<TOvQRRichText *>(r.findComponent(QStringLiteral("C11")));
    rtf->setLines({QStringLiteral("Rich"), QStringLiteral("text")});
    auto *expr = static_cast<TOvQRExpr *>(r.findComponent(QStringLiteral("C18")));
    expr->setMask(QStringLiteral("0.00"));
    auto *sys = static_cast<TOvQRSysData *>(r.findComponent(QStringLiteral("C15")));
    sys->setData(SysDataKind::PageNumber);
    sys->setText(QStringLiteral("Page [SysData]"));
    auto *shape = static_cast<TOvQRShape *>(r.findComponent(QStringLiteral("C14")));
    shape->setShape(ShapeKind::Circle);
    auto *plain = static_cast<ReportFramePrintable *>(r.findComponent(QStringLiteral("C2")));
    ReportFrame pf;
    pf.drawTop = pf.drawLeft = true;
    pf.width = 3;
    pf.penStyle = PenStyle::Dot;
    plain->setFrame(pf);
    // Band settings are edited as well, so bands must be recorded along with the controls.
    auto *detail = static_cast<ReportBand *>(r.findComponent(QStringLiteral("Detail")));
    ReportFrame bf;
    bf.drawBottom = true;
    bf.width = 2;
    bf.penStyle = PenStyle::Dash;
    detail->setFrame(bf);
    detail->setColor(0xE0F0FF);
    detail->setHeight(16);
    // Disabling the child band removes it from print, which the copy shows only if the band's
    // enabled flag is replayed.
    static_cast<ReportBand *>(r.findComponent(QStringLiteral("Child")))->setEnabled(false);
}

// Records every component of the report as an element and returns the bytes WriteElements produces
// for the list.
QByteArray recorded(const Report &r)
{
    ElementList list;
    for (ReportComponent *c : r.components()) {
        // CreateElement gives no element for a kind it does not know, so components without an
        // element class are left out of the recording.
        std::unique_ptr<TWBasicCtrl> e = CreateElement(ElementKindOfControl(c));
        if (!e)
            continue;
        // Copies the control's current state, including the designer edits, into the element.
        e->GetFromControl(c);
        list.push_back(std::move(e));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteElements(list, buffer);
    return buffer.data();
}

// Reads the whole list before applying anything. A damaged stream makes ReadElements throw before
// any ApplyToControl call, so the report is left untouched.
void replay(Report &r, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ElementList list;
    ReadElements(list, 0, buffer);
    // Each element finds its control by name, which only works because generated() gives the copy
    // the same names as the original.
    for (const auto &e : list)
        e->ApplyToControl(r.findComponent(e->Name));
}

// The report printed to PDF and the PDF rendered back to a picture.
QImage printed(Report &r, const QString &pdf)
{
    // Lays out the pages into the runner's page store, which writePdf then writes out.
    ReportRunner run(&r);
    run.prepare();
    writePdf(*run.pageStore(), pdf);
    const QString png = pdf + QStringLiteral(".page");
    // pdftoppm with -singlefile renders only the first page and appends ".png" to the given
    // prefix, hence the name read below.
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, png});
    // A timeout or a non-zero exit gives a null image, which the callers check for.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QImage();
    // Converting to one format makes the image comparison depend only on the pixels.
    return QImage(png + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestElementReplay : public QObject
{
    Q_OBJECT

private slots:
    void replayedDesignPrintsTheSame()
    {
        DORVANE_REQUIRE_TOOL("pdftoppm");
        // Every PDF and image written goes into this directory, which is removed at the end of the
        // test.
        QTemporaryDir dir;
        MemoryReportData data;
        fill(data);
        auto original = generated(data);
        edit(*original);
        // The original is printed after its edits, giving the picture the replayed copy has to
        // match.
        const QImage wanted = printed(*original, dir.filePath(QStringLiteral("original.pdf")));
        QVERIFY(!wanted.isNull());

        // Stored in a file, as a document keeps its design changes.
        const QString file = dir.filePath(QStringLiteral("design.elements"));
        {
            // The scope closes the file, so the bytes are written out before the file is opened
            // again for reading.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(recorded(*original));
        }
        // A new report from the same generator starts with the generator's defaults, like a
        // document before its changes are loaded.
        auto copy = generated(data);
        const QImage before = printed(*copy, dir.filePath(QStringLiteral("before.pdf")));
        QVERIFY2(before != wanted, "the edits must show in print for the test to mean anything");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        replay(*copy, f.readAll());
        const QImage after = printed(*copy, dir.filePath(QStringLiteral("after.pdf")));
        // Comparing sizes first gives a clearer failure than the pixel comparison alone.
        QCOMPARE(after.size(), wanted.size());
        QVERIFY(after == wanted);

        // The edits themselves came through.
        auto *label = static_cast<TOvQRLabel *>(copy->findComponent(QStringLiteral("C9")));
        QCOMPARE(label->caption(), QStringLiteral("Edited caption"));
        QCOMPARE(label->frame().color(), colors::clRed);
        QVERIFY(
            !static_cast<ReportPrintable *>(copy->findComponent(QStringLiteral("C14")))->enabled());
        QCOMPARE(
            static_cast<TOvQRShadowRect *>(copy->findComponent(QStringLiteral("C8")))->brushColor(),
            colors::clYellow);
        QVERIFY(
            !static_cast<ReportBand *>(copy->findComponent(QStringLiteral("Child")))->enabled());
    }

    // A truncated design is refused whole: the stream error, and the report
    // prints as before.
    void truncatedDesignLeavesTheReport()
    {
        DORVANE_REQUIRE_TOOL("pdftoppm");
        QTemporaryDir dir;
        MemoryReportData data;
        fill(data);
        auto original = generated(data);
        edit(*original);
        // The bytes are complete here; each loop pass feeds only a prefix of them.
        const QByteArray bytes = recorded(*original);
        auto copy = generated(data);
        const QImage before = printed(*copy, dir.filePath(QStringLiteral("before.pdf")));
        // The cuts fall in the header, in the middle and one byte before the end. The same copy
        // receives all three, so no failed attempt may leave anything behind.
        for (qsizetype cut : {qsizetype(2), bytes.size() / 2, bytes.size() - 1}) {
            QVERIFY_THROWS_EXCEPTION(StreamError, replay(*copy, bytes.left(cut)));
        }
        // The print must equal the one made before any replay was tried.
        QVERIFY(printed(*copy, dir.filePath(QStringLiteral("after.pdf"))) == before);
    }
};

QTEST_MAIN(TestElementReplay)
#include "tst_elementreplay.moc"
