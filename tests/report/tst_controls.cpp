// The program's report controls: each drawn at a fixed resolution and
// compared with a stored picture (tests/data/report/*.png), and the rules
// of the text, decoder, check-box, frame, gradient and shadow controls.
// Run with DORVANE_UPDATE_GOLDEN=1 to write the pictures again after a
// deliberate change of the drawing; a missing picture fails.
#include "pictures.h"
#include "report/ovqrchart.h"
#include "report/ovqrcheckbox.h"
#include "report/ovqrimage.h"
#include "report/ovqrlabel.h"
#include "report/ovqrrichtext.h"
#include "report/ovqrshape.h"

#include "common/errors.h"
#include "reportengine/pagerecorder.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportframeprintable.h"
#include "reportengine/reportrunner.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMetaProperty>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

using namespace dorvane;

namespace {

using Builder = std::function<ReportPrintable *(Report &)>;

// The 96 dots per inch used by render() and by the design placeholder test.
const PaintOptions kScreen{96.0, false};

QImage render(ReportPrintable &control, const QSize &size, const QColor &under = Qt::white)
{
    // The image is filled with the under colour before painting, so the tests can count pixels of
    // a background the control leaves uncovered.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(under);
    QPainter p(&img);
    control.paint(p, QRect(QPoint(0, 0), size), kScreen);
    p.end();
    // Converted to RGB32 so that later pixel comparisons ignore alpha.
    return img.convertToFormat(QImage::Format_RGB32);
}

QString goldenPath(const QString &name)
{
    // If DORVANE_TEST_DATA is unset, the path is relative to the working directory.
    return QDir(qEnvironmentVariable("DORVANE_TEST_DATA"))
        .filePath(QStringLiteral("report/%1.png").arg(name));
}

using testpictures::differing;

// Compares only the low 24 bits, so a pixel's alpha never stops a match.
int countColor(const QImage &img, QRgb color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                ++n;
    return n;
}

QImage checker()
{
    QImage img(16, 12, QImage::Format_RGB32);
    // Squares of 4 by 4 pixels alternate between two colours. For example, (5,0) gives 5/4+0/4=1
    // and is blue, while (0,0) is yellow.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            img.setPixel(x, y, ((x / 4 + y / 4) % 2) ? qRgb(30, 90, 200) : qRgb(250, 200, 40));
    img.setPixel(0, 11, qRgb(0, 255, 0)); // the transparent key of a transparent picture
    return img;
}

void setFrame(TOvFrame &f, int width, TColor color = colors::clBlack)
{
    f.setWidth(width);
    f.setColor(color);
    f.setDrawLeft(true);
    f.setDrawRight(true);
    f.setDrawTop(true);
    f.setDrawBottom(true);
}

// All four sides of a control's frame drawn.
template <class Control> void frameAll(Control &c, int width, TColor color = colors::clBlack)
{
    // frame() is taken into a local value and changed there, so the control changes only once
    // setFrame stores it back.
    TOvFrame f = c.frame();
    setFrame(f, width, color);
    c.setFrame(f);
}

// Arial 12 in black on an opaque pale background, so the text and the control's area both show in
// the picture.
TOvQRLabel *label(Report &r, const QString &caption)
{
    auto *l = new TOvQRLabel(&r);
    l->setCaption(caption);
    {
        auto v = l->font();
        v.name = QStringLiteral("Arial");
        v.setSize(12);
        v.color = colors::clBlack;
        l->setFont(v);
    }
    l->setTransparent(false);
    l->setColor(0xE0FFFF);
    return l;
}

TOvQRShape *gradientShape(Report &r, TOvGradient::Style style)
{
    auto *s = new TOvQRShape(&r);
    s->setUseGradient(true);
    {
        auto v = s->gradient();
        v.setStyle(style);
        v.setLineSize(4);
        v.setLineAngle(30);
        s->setGradient(v);
    }
    // With the brush and pen cleared, only the gradient is drawn.
    s->setBrushStyle(BrushStyle::Clear);
    s->setPenStyle(PenStyle::Clear);
    return s;
}

} // namespace

class TestControls : public QObject
{
    Q_OBJECT

private slots:
    // Every setting of every control and band is a property the designer
    // can read and write by name: writing the value it holds signals
    // nothing, writing a new one reads back and signals one change.
    void settingsAreProperties()
    {
        Report r;
        ReportBand *band = r.createBand(BandType::GroupHeader);
        QList<ReportComponent *> components{band};
        // One band and fourteen controls, each created with the report as parent.
        components << new TOvQRLabel(&r) << new TOvQRDBText(&r) << new TOvQRSysData(&r)
                   << new TOvQRExpr(&r) << new TOvQRDBValueDecoder(&r) << new TOvQRShape(&r)
                   << new TOvQRShadowRect(&r) << new TOvQRDBCheckBox(&r) << new TOvQRImage(&r)
                   << new TOvQRDBImage(&r) << new TOvQRRichText(&r) << new TOvQRDBRichText(&r)
                   << new TOvQRChart(&r) << new ReportFramePrintable(&r);
        int checked = 0;
        for (ReportComponent *c : std::as_const(components)) {
            const QMetaObject *mo = c->metaObject();
            // Starts after QObject's own properties, so objectName is not written.
            for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
                const QMetaProperty p = mo->property(i);
                const QString where = c->className() + QLatin1Char('.') + p.name();
                const QVariant held = p.read(c);
                // Every property, writable or not, must read back a valid value.
                QVERIFY2(held.isValid(), qPrintable(where));
                if (!p.isWritable())
                    continue;
                QVERIFY2(p.hasNotifySignal(), qPrintable(where));
                // The spy is made after the read, so it counts only the two writes below.
                QSignalSpy spy(c, &ReportComponent::changed);
                QVERIFY2(p.write(c, held), qPrintable(where));
                // Writing back the value already held must not signal a change.
                QVERIFY2(spy.isEmpty(), qPrintable(where));
                QVariant other;
                switch (held.typeId()) {
                case QMetaType::Bool:
                    other = !held.toBool();
                    break;
                case QMetaType::Int:
                    other = held.toInt() + 3;
                    break;
                case QMetaType::Double:
                    other = held.toDouble() + 1.5;
                    break;
                case QMetaType::QString:
                    // Names are unique in the report.
                    other = held.toString() + QStringLiteral("x%1").arg(checked);
                    break;
                default:
                    // A property of another type is skipped and not counted in checked.
                    continue;
                }
                QVERIFY2(p.write(c, other), qPrintable(where));
                QCOMPARE(p.read(c), other);
                QVERIFY2(spy.size() == 1, qPrintable(where));
                // checked counts only properties that passed the full round trip, and more than 60
                // of them are needed across the fifteen components.
                ++checked;
            }
        }
        QVERIFY(checked > 60);

        // A pen mode a stored design could not hold is refused.
        auto *shape = new TOvQRShape(&r);
        // Both refused values throw Error, and the new shape keeps its pen mode of 4.
        QVERIFY_THROWS_EXCEPTION(Error, shape->setPenMode(16));
        QVERIFY_THROWS_EXCEPTION(Error, shape->setPenMode(-1));
        QCOMPARE(shape->penMode(), 4);
    }

    void looksMatchStoredPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Builder>("build");
        const QSize wide(160, 48);
        // Each row gives the picture name, the paint size and a builder that makes the control
        // inside the test's report.
        QTest::newRow("label") << "label" << wide << Builder([](Report &r) {
            auto *l = label(r, QStringLiteral("Label text"));
            frameAll(*l, 2, colors::clNavy);
            return l;
        });
        QTest::newRow("label right, clipped")
            << "label_right_clip" << wide << Builder([](Report &r) {
                   auto *l = label(r, QStringLiteral("Right aligned and clipped"));
                   l->setAlignment(Qt::AlignRight);
                   l->setTextClip(true);
                   {
                       auto v = l->frame();
                       v.setWidth(1);
                       v.setDrawRight(true);
                       l->setFrame(v);
                   }
                   return l;
               });
        QTest::newRow("label centred on a gradient")
            << "label_gradient" << wide << Builder([](Report &r) {
                   auto *l = label(r, QStringLiteral("Centre of two lines of text"));
                   l->setUseGradient(true);
                   l->setWordWrap(true);
                   l->setAlignment(Qt::AlignHCenter);
                   l->setVertAlignment(VertAlignment::tvAlignCenter);
                   {
                       auto v = l->font();
                       v.color = colors::clWhite;
                       l->setFont(v);
                   }
                   return l;
               });
        QTest::newRow("art text, shadow and raised")
            << "label_art" << wide << Builder([](Report &r) {
                   // UseArtPower is switched on with the default art style, while the next row
                   // sets the style flags itself.
                   auto *l = label(r, QStringLiteral("Art"));
                   {
                       auto v = l->font();
                       v.setSize(22);
                       v.bold = true;
                       v.color = colors::clRed;
                       l->setFont(v);
                   }
                   l->setUseArtPower(true);
                   l->setColor(colors::clSilver);
                   return l;
               });
        QTest::newRow("art text, outlined, gradient letters")
            << "label_art_gradient" << wide << Builder([](Report &r) {
                   auto *l = label(r, QStringLiteral("Grad"));
                   {
                       auto v = l->font();
                       v.setSize(24);
                       v.bold = true;
                       l->setFont(v);
                   }
                   l->setUseArtPower(true);
                   // The art styles are bit flags and can be combined.
                   l->setArtStyle(asOutlined | asGradient | asShadow);
                   l->setArtOutlineColor(colors::clBlack);
                   l->setAlignment(Qt::AlignHCenter);
                   l->setVertAlignment(VertAlignment::tvAlignCenter);
                   l->setTransparent(true);
                   return l;
               });
        QTest::newRow("system data placeholder") << "sysdata" << wide << Builder([](Report &r) {
            // Painted outside any run, so the picture shows the design form of the template rather
            // than a page number.
            auto *s = new TOvQRSysData(&r);
            s->setData(SysDataKind::PageNumber);
            s->setText(QStringLiteral("Page [sysdata] here"));
            {
                auto v = s->font();
                v.name = QStringLiteral("Arial");
                v.setSize(10);
                v.color = colors::clBlack;
                s->setFont(v);
            }
            return s;
        });
        QTest::newRow("value decoder placeholder")
            << "valuedecoder" << wide << Builder([](Report &r) {
                   auto *d = new TOvQRDBValueDecoder(&r);
                   {
                       auto v = d->font();
                       v.name = QStringLiteral("Arial");
                       v.setSize(12);
                       v.color = colors::clBlack;
                       d->setFont(v);
                   }
                   frameAll(*d, 1);
                   return d;
               });
        QTest::newRow("hatched dashed frame") << "frame_hatched" << wide << Builder([](Report &r) {
            auto *l = label(r, QStringLiteral("Hatched"));
            frameAll(*l, 8, colors::clGreen);
            {
                auto v = l->frame();
                v.setBrushStyle(BrushStyle::DiagCross);
                v.setPenStyle(PenStyle::Dash);
                l->setFrame(v);
            }
            return l;
        });
        QTest::newRow("circle shape, hatch, dotted frame")
            << "shape_circle" << QSize(90, 60) << Builder([](Report &r) {
                   auto *s = new TOvQRShape(&r);
                   s->setShape(ShapeKind::Circle);
                   s->setPenWidth(3);
                   s->setPenColor(colors::clMaroon);
                   s->setBrushColor(colors::clTeal);
                   s->setBrushStyle(BrushStyle::Cross);
                   s->setTransparent(false);
                   s->setColor(0xC0FFC0);
                   frameAll(*s, 2);
                   {
                       auto v = s->frame();
                       v.setBrushStyle(BrushStyle::Solid);
                       v.setPenStyle(PenStyle::Dot);
                       s->setFrame(v);
                   }
                   return s;
               });
        QTest::newRow("top and bottom lines")
            << "shape_lines" << QSize(90, 40) << Builder([](Report &r) {
                   auto *s = new TOvQRShape(&r);
                   s->setShape(ShapeKind::TopAndBottom);
                   s->setPenWidth(2);
                   return s;
               });
        QTest::newRow("shadow rectangle")
            << "shadowrect" << QSize(100, 50)
            << Builder([](Report &r) { return new TOvQRShadowRect(&r); });
        QTest::newRow("shadow rectangle, hatched shadow, square")
            << "shadowrect_hatched" << QSize(100, 50) << Builder([](Report &r) {
                   auto *s = new TOvQRShadowRect(&r);
                   s->setShadowStyle(BrushStyle::Cross);
                   s->setShadowWidth(8);
                   s->setRounded(false);
                   s->setBrushColor(0xFFE0E0);
                   s->setPenWidth(2);
                   return s;
               });
        QTest::newRow("image centred in a frame")
            << "image_center" << QSize(80, 50) << Builder([](Report &r) {
                   auto *i = new TOvQRImage(&r);
                   i->setPicture(Picture::fromImage(checker()));
                   i->setCenter(true);
                   i->setColor(colors::clSilver);
                   i->setTransparent(false);
                   frameAll(*i, 3, colors::clBlue);
                   return i;
               });
        QTest::newRow("transparent stretched image")
            << "image_transparent" << QSize(80, 50) << Builder([](Report &r) {
                   auto *i = new TOvQRImage(&r);
                   i->setPicture(Picture::fromImage(checker()));
                   i->setStretch(true);
                   i->setTransparent(true);
                   {
                       auto v = i->frame();
                       v.setWidth(4);
                       v.setDrawBottom(true);
                       v.setDrawRight(true);
                       i->setFrame(v);
                   }
                   return i;
               });
        QTest::newRow("rich text") << "richtext" << QSize(160, 60) << Builder([](Report &r) {
            auto *t = new TOvQRRichText(&r);
            t->setLines(
                {QStringLiteral(
                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red200\\green0\\blue0;}"),
                 QStringLiteral("\\f0\\fs20 Plain \\b bold\\b0  and \\cf1 red\\cf0.\\par"),
                 QStringLiteral("\\qc\\i centred line\\par}")});
            t->setTransparent(false);
            t->setColor(0xF0F0F0);
            frameAll(*t, 1);
            return t;
        });
        QTest::newRow("check box checked")
            << "checkbox_checked" << QSize(40, 24) << Builder([](Report &r) {
                   auto *c = new TOvQRCheckBox(&r);
                   c->setChecked(true);
                   c->setCheckColor(colors::clNavy);
                   c->setBackColor(0xE0FFE0);
                   return c;
               });
        QTest::newRow("check box tall, unchecked")
            << "checkbox_tall" << QSize(24, 40) << Builder([](Report &r) {
                   auto *c = new TOvQRCheckBox(&r);
                   frameAll(*c, 1, colors::clRed);
                   return c;
               });
        QTest::newRow("chart: bars and a line, gradient back, frame")
            << "chart_bars" << QSize(320, 200) << Builder([](Report &r) {
                   auto *c = new TOvQRChart(&r);
                   c->chart.gradientVisible = true;
                   c->chart.gradientStart = colors::clWhite;
                   c->chart.gradientEnd = 0xFFE0C0;
                   c->chart.bottomAxisTitle = QStringLiteral("Month");
                   ChartSeries *bars = c->chart.addSeries(SeriesType::Bar);
                   bars->title = QStringLiteral("Sales");
                   bars->color = 0x0080FF;
                   ChartSeries *line = c->chart.addSeries(SeriesType::Line);
                   line->title = QStringLiteral("Plan");
                   line->color = colors::clNavy;
                   line->pointerStyle = PointerStyle::Circle;
                   const double values[] = {12, 30, 22, 41};
                   const char *months[] = {"Jan", "Feb", "Mar", "Apr"};
                   for (int i = 0; i < 4; ++i) {
                       bars->add(values[i], QString::fromLatin1(months[i]));
                       line->add(values[i] * 0.9 + 4, QString::fromLatin1(months[i]));
                   }
                   frameAll(*c, 2, colors::clNavy);
                   return c;
               });
        QTest::newRow("chart: pie, biggest slice exploded, 3-D")
            << "chart_pie" << QSize(200, 160) << Builder([](Report &r) {
                   auto *c = new TOvQRChart(&r);
                   c->chart.legendVisible = false;
                   c->chart.view3D = true;
                   ChartSeries *pie = c->chart.addSeries(SeriesType::Pie);
                   pie->explodeBiggest = true;
                   pie->marksVisible = true;
                   pie->marksStyle = MarksStyle::Label;
                   pie->add(3, QStringLiteral("North"));
                   pie->add(7, QStringLiteral("South"));
                   pie->add(5, QStringLiteral("East"));
                   return c;
               });
        // One picture per gradient style, all at 90 by 50 on the shape from gradientShape.
        const std::pair<const char *, TOvGradient::Style> styles[] = {
            {"gradient_circle", TOvGradient::gsCircle},
            {"gradient_vertline", TOvGradient::gsVertLine},
            {"gradient_horzline", TOvGradient::gsHorzLine},
            {"gradient_rectangle", TOvGradient::gsRectangle},
            {"gradient_ellipse", TOvGradient::gsEllipse},
            {"gradient_angleline", TOvGradient::gsAngleLine}};
        for (const auto &[name, style] : styles) {
            // The style is copied into a named variable and captured by value, so each builder
            // keeps its own style after the loop.
            const TOvGradient::Style st = style;
            QTest::newRow(name) << QString::fromLatin1(name) << QSize(90, 50)
                                << Builder([st](Report &r) { return gradientShape(r, st); });
        }
    }
    void looksMatchStoredPictures()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(Builder, build);
        Report report;
        ReportPrintable *control = build(report);
        const QImage img = render(*control, size);
        const QString path = goldenPath(name);
        // In update mode the new picture replaces the stored one, and the row is skipped instead
        // of compared.
        if (qEnvironmentVariableIsSet("DORVANE_UPDATE_GOLDEN")) {
            QVERIFY(img.save(path));
            QSKIP("picture written");
        }
        // A missing file loads as a null image, which the next check reports with its path.
        const QImage stored = QImage(path).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!stored.isNull(), qPrintable(QStringLiteral("no stored picture %1").arg(path)));
        // The sizes must match first, because differing() walks the first image's size and reads
        // the second at the same points.
        QCOMPARE(stored.size(), img.size());
        const int bad = differing(img, stored);
        // Up to 1% of the pixels may differ. At 160 by 48 that is 7680/100=76 pixels. On failure
        // the drawn picture is saved to the temporary folder for inspection.
        if (bad > img.width() * img.height() / 100)
            img.save(QDir::temp().filePath(name + QStringLiteral("_actual.png")));
        QVERIFY2(bad <= img.width() * img.height() / 100,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(bad)));
    }

    // A control printed in a band and the same control painted at the
    // printer's resolution look the same (controls without a frame, whose
    // area rules differ between screen and paper by design).
    void screenAndPaperAgree_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::newRow("label") << Builder([](Report &r) {
            TOvQRLabel *l = label(r, QStringLiteral("Same on paper"));
            l->setUseGradient(true);
            return l;
        });
        QTest::newRow("art label") << Builder([](Report &r) {
            TOvQRLabel *l = label(r, QStringLiteral("Art"));
            l->setUseArtPower(true);
            return l;
        });
        QTest::newRow("shape") << Builder([](Report &r) {
            auto *s = new TOvQRShape(&r);
            s->setShape(ShapeKind::Circle);
            s->setBrushStyle(BrushStyle::DiagCross);
            return s;
        });
        QTest::newRow("square shadow rectangle") << Builder([](Report &r) {
            auto *s = new TOvQRShadowRect(&r);
            s->setRounded(false);
            return s;
        });
        QTest::newRow("check box") << Builder([](Report &r) {
            auto *c = new TOvQRCheckBox(&r);
            c->setChecked(true);
            return c;
        });
        QTest::newRow("rich text") << Builder([](Report &r) {
            auto *t = new TOvQRRichText(&r);
            t->setLines({QStringLiteral(
                "{\\rtf1 plain \\b bold\\b0 text that wraps onto a second line\\par}")});
            return t;
        });
        QTest::newRow("image") << Builder([](Report &r) {
            auto *i = new TOvQRImage(&r);
            i->setPicture(Picture::fromImage(checker()));
            i->setStretch(true);
            return i;
        });
    }
    void screenAndPaperAgree()
    {
        QFETCH(Builder, build);
        Report r;
        r.setPaperSize(QSizeF(60, 30));
        // With no margins and a 30-high title band, the band starts at the page origin and the
        // control's bounds are the same on paper and on screen.
        r.leftMargin = r.topMargin = r.rightMargin = r.bottomMargin = 0;
        ReportBand *band = r.createBand(BandType::Title);
        band->setHeight(30);
        ReportPrintable *control = build(r);
        control->setBand(band);
        control->setBounds(5, 5, 40, 15);
        ReportRunner run(&r);
        run.prepare();
        // The first page is drawn at the printer resolution reportunits::kDpi.
        const QImage page = renderPageImage(run.pageStore()->page(0), 100, reportunits::kDpi)
                                .convertToFormat(QImage::Format_RGB32);
        // area() gives the control's rectangle on the page, and both images are cut to it, so only
        // the control is compared.
        const QRect area = control->area();
        QImage screen(page.size(), QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::white);
        QPainter p(&screen);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        // The direct paint uses the same resolution as the page, so both paths draw at the same
        // size.
        control->paint(p, area, PaintOptions{reportunits::kDpi, false});
        p.end();
        const QImage a = page.copy(area),
                     b = screen.convertToFormat(QImage::Format_RGB32).copy(area);
        const int bad = differing(a, b);
        // The tolerance here is 0.5% of the area, tighter than for stored pictures. On failure
        // both crops are saved for inspection.
        if (bad > area.width() * area.height() / 200) {
            a.save(QDir::temp().filePath(QStringLiteral("paper.png")));
            b.save(QDir::temp().filePath(QStringLiteral("screen.png")));
        }
        QVERIFY2(bad <= area.width() * area.height() / 200,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(bad)));
    }

    // A right-aligned clipped label prints its caption and one blank; an
    // unclipped one ends 6 pixels before the box edge.
    void rightAlignedTextClip()
    {
        Report r;
        for (bool clip : {true, false}) {
            // A new label is made and deleted on each pass, so the second pass does not inherit
            // anything from the first.
            TOvQRLabel *l = label(r, QStringLiteral("Caption"));
            l->setAlignment(Qt::AlignRight);
            l->setTextClip(clip);
            Page page;
            page.size = QSize(400, 100);
            PageRecorder device(&page);
            QPainter p(&device);
            // The label is recorded into a Page at 300 dots per inch rather than rasterised, so
            // the text and its position can be read back from the recorded operations.
            l->paint(p, QRect(0, 0, 400, 100), PaintOptions{300, true});
            p.end();
            QString text;
            double right = 0;
            // The last text operation wins. Its right end is its baseline x plus the text's width
            // in the recorded font.
            for (const PageOp &op : page.ops) {
                if (const auto *t = std::get_if<pageop::Text>(&op)) {
                    text = t->text;
                    right = t->baseline.x() +
                            QFontMetricsF(page.fonts.at(t->font)).horizontalAdvance(t->text);
                }
            }
            // The box ends one pixel outside the area; the text rectangle is
            // inset by one pixel from it.
            QCOMPARE(text, clip ? QStringLiteral("Caption ") : QStringLiteral("Caption"));
            // Allows 1.5 pixels for font measuring.
            QVERIFY2(std::abs(right - (clip ? 400.0 : 394.0)) < 1.5,
                     qPrintable(QString::number(right)));
            delete l;
        }
    }

    // The text is a template: the value goes where it says "[SysData]", or
    // after it.  Printing changes only what prints, never the control's text,
    // so a preview leaves the design as it was.
    void sysDataTemplate_data()
    {
        QTest::addColumn<QString>("text");
        // The kind is stored as an int and cast back to SysDataKind in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("printed");
        QTest::newRow("caption and blank, page number")
            << "Orders " << int(SysDataKind::PageNumber) << "Orders 1";
        QTest::newRow("first tag replaced, any case")
            << "[sysdata] of [SysData]" << int(SysDataKind::PageNumber) << "1 of [SysData]";
        QTest::newRow("report title")
            << "Title: [SysData]" << int(SysDataKind::ReportTitle) << "Title: Sales";
        QTest::newRow("detail count prints its placeholder")
            << "" << int(SysDataKind::DetailCount) << "(Detail count)";
        QTest::newRow("detail number prints its placeholder")
            << "#[SysData]" << int(SysDataKind::DetailNo) << "#(Detail no)";
        // With the fixed clock of 5 March 2024 at 14:07:09, the short date is 3/5/2024 and the
        // time shows as 2:07 PM without seconds.
        QTest::newRow("date in the short format")
            << "[SysData]" << int(SysDataKind::Date) << "3/5/2024";
        QTest::newRow("date and time")
            << "[SysData]" << int(SysDataKind::DateTime) << "3/5/2024 2:07 PM";
    }
    void sysDataTemplate()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, printed);
        Report r;
        r.title = QStringLiteral("Sales");
        ReportRunner run(&r);
        // The clock is set before prepare, so dates print from it and not from the system time.
        run.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        ReportBand *b = r.createBand(BandType::Title);
        auto *s = r.createPrintable<TOvQRSysData>(b);
        s->setText(text);
        s->setData(SysDataKind(kind));
        // Made after setup, so only changes caused by the run are counted, and there must be none.
        QSignalSpy changes(s, &ReportComponent::changed);
        run.prepare();
        QCOMPARE(s->printedText(), printed);
        QCOMPARE(s->text(), text);
        QCOMPARE(changes.count(), 0);
    }

    void sysDataDesignPlaceholder()
    {
        Report r;
        TOvQRSysData s(&r);
        s.setData(SysDataKind::Time);
        // Nothing has printed yet, so the printed text is empty.
        QCOMPARE(s.printedText(), QString());
        s.setText(QStringLiteral("At "));
        // On screen the placeholder is appended but the text is not changed.
        QImage img(10, 10, QImage::Format_RGB32);
        QPainter p(&img);
        s.paint(p, QRect(0, 0, 10, 10), kScreen);
        QCOMPARE(s.text(), QStringLiteral("At "));
    }

    void valueDecoder_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("decoded");
        // Each line is a key, a semicolon and the decoded text.
        const QStringList numbers{"1;One", "2;Two"};
        QTest::newRow("second line") << numbers << false << "2"
                                     << "Two";
        QTest::newRow("no match") << numbers << false << "3"
                                  << "";
        QTest::newRow("case ignored") << QStringList{"a;One"} << false << "A"
                                      << "One";
        QTest::newRow("case kept") << QStringList{"a;One"} << true << "A"
                                   << "";
        QTest::newRow("first equal key wins") << QStringList{"x;First", "x;Second"} << false << "x"
                                              << "First";
        QTest::newRow("text after the first semicolon") << QStringList{"k;a;b"} << false << "k"
                                                        << "a;b";
        // "lonely" has no semicolon, so its key is empty, and as the first line with that key it
        // decodes to its empty text. ";Empty" is never reached.
        QTest::newRow("line without semicolon has an empty key")
            << QStringList{"lonely", ";Empty"} << false << ""
            << "";
        // 1200 characters after the key are cut to the first 1000.
        QTest::newRow("text cut to 1000 characters")
            << QStringList{"k;" + QString(1200, u'z')} << false << "k" << QString(1000, u'z');
    }
    void valueDecoder()
    {
        QFETCH(QStringList, list);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, field);
        QFETCH(QString, decoded);
        QCOMPARE(decodeValue(list, field, caseSensitive), decoded);
    }

    // The decoder in a running report: each record's code printed decoded.
    void valueDecoderPrints()
    {
        MemoryReportData data;
        data.addColumn(QStringLiteral("CODE"), FieldType::Integer);
        // The rows hold codes 2, 3 and 1, and 3 is not in the list.
        for (int v : {2, 3, 1})
            data.addRow({v});
        Report r;
        r.setDataSet(&data);
        ReportBand *d = r.createBand(BandType::Detail);
        auto *dec = r.createPrintable<TOvQRDBValueDecoder>(d);
        dec->setDataField(QStringLiteral("CODE"));
        // Before a value list is given, the caption shows the field name.
        QCOMPARE(dec->caption(), QStringLiteral("CODE"));
        dec->setValueList({QStringLiteral("1;One"), QStringLiteral("2;Two")});
        QStringList printed;
        // onPrint sees each record's text just before it prints, so printed collects one entry per
        // record.
        dec->onPrint = [&](ReportLabel &, QString &t) { printed << t; };
        ReportRunner run(&r);
        run.prepare();
        // Code 3 has no line in the list, so it prints as an empty string between the two decoded
        // values.
        QCOMPARE(printed, (QStringList{"Two", "", "One"}));
    }

    void dataCheckBox_data()
    {
        QTest::addColumn<QString>("trueValue");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<bool>>("checked");
        // The true value is matched without regard to case, so "t" matches "T" and "TRUE" matches
        // "True". "F", an empty value and "Yes" do not match.
        QTest::newRow("T matches t, not F or empty")
            << "T" << QStringList{"t", "F", ""} << QList<bool>{true, false, false};
        QTest::newRow("default True")
            << "True" << QStringList{"TRUE", "Yes"} << QList<bool>{true, false};
    }
    void dataCheckBox()
    {
        QFETCH(QString, trueValue);
        QFETCH(QStringList, values);
        QFETCH(QList<bool>, checked);
        MemoryReportData data;
        data.addColumn(QStringLiteral("FLAG"), FieldType::String);
        for (const QString &v : values)
            data.addRow({v});
        Report r;
        r.setDataSet(&data);
        ReportBand *d = r.createBand(BandType::Detail);
        auto *c = r.createPrintable<TOvQRDBCheckBox>(d);
        c->setDataField(QStringLiteral("FLAG"));
        c->setTrueValue(trueValue);
        QList<bool> seen;
        // After each detail band prints, the box's state for that record is stored.
        d->afterPrint = [&](ReportBand &, bool) { seen << c->checked(); };
        ReportRunner run(&r);
        run.prepare();
        QCOMPARE(seen, checked);

        // Without a field the box is checked.
        c->setDataField(QString());
        // The same runner is prepared again with no field, and each record must now leave the box
        // checked.
        seen.clear();
        run.prepare();
        QCOMPARE(seen, QList<bool>(values.size(), true));
    }

    void checkBoxSquare_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("box");
        // In each expected box the side is the shorter dimension less 5, inset 2 on the short axis
        // and centred on the long one. For 40 by 24, the side is 19, y is 2 and x is (40-19)/2=10.
        // For 30 by 20 at (10,10), the side is 15, y is 12 and x is 10+15/2=17.
        QTest::newRow("wider than high") << QRect(0, 0, 40, 24) << QRect(10, 2, 19, 19);
        QTest::newRow("higher than wide") << QRect(0, 0, 24, 41) << QRect(2, 11, 19, 19);
        QTest::newRow("odd free width rounds toward zero")
            << QRect(10, 10, 30, 20) << QRect(17, 12, 15, 15);
    }
    void checkBoxSquare()
    {
        QFETCH(QRect, area);
        QFETCH(QRect, box);
        QCOMPARE(TOvQRCustomCheckBox::boxIn(area), box);
    }

    void zeroWidthFrameDrawsNothing()
    {
        Report r;
        auto *s = new TOvQRShape(&r);
        // With pen and brush cleared, only the frame can put red pixels in the picture.
        s->setPenStyle(PenStyle::Clear);
        s->setBrushStyle(BrushStyle::Clear);
        frameAll(*s, 0, colors::clRed);
        QCOMPARE(countColor(render(*s, QSize(30, 20)), qRgb(255, 0, 0)), 0);
        {
            auto v = s->frame();
            v.setWidth(1);
            s->setFrame(v);
        }
        // The same frame one pixel wide does draw.
        QVERIFY(countColor(render(*s, QSize(30, 20)), qRgb(255, 0, 0)) > 0);
    }

    void whiteShapeKeepsItsBackground()
    {
        Report r;
        auto *s = new TOvQRShape(&r);
        s->setTransparent(false);
        s->setBrushStyle(BrushStyle::Clear);
        s->setColor(colors::clWhite);
        // Drawn over red: a white colour with a clear brush leaves more than 400 of the 600 pixels
        // red.
        const QImage white = render(*s, QSize(30, 20), Qt::red);
        QVERIFY(countColor(white, qRgb(255, 0, 0)) > 400);
        s->setColor(colors::clYellow);
        // A yellow colour covers every red pixel.
        QCOMPARE(countColor(render(*s, QSize(30, 20), Qt::red), qRgb(255, 0, 0)), 0);
    }

    void shadowWidthZeroHidesTheShadow()
    {
        Report r;
        auto *s = new TOvQRShadowRect(&r);
        s->setRounded(false);
        s->setShadowColor(colors::clRed);
        s->setShadowWidth(0);
        // With no shadow, no red may appear.
        QCOMPARE(countColor(render(*s, QSize(100, 50)), qRgb(255, 0, 0)), 0);
        s->setShadowWidth(4);
        // A shadow 4 pixels wide gives more than 100 red pixels on 100 by 50.
        QVERIFY(countColor(render(*s, QSize(100, 50)), qRgb(255, 0, 0)) > 100);
    }

    void gradientRules()
    {
        TOvGradient g;
        QCOMPARE(g.colorCount(), 5);
        QCOMPARE(g.color(0), TColor(0x9B0000));
        QCOMPARE(g.color(2), TColor(0xFFC0C0));
        QCOMPARE(g.style(), TOvGradient::gsVertLine);
        QCOMPARE(g.lineSize(), 2);
        QCOMPARE(g.lineAngle(), 45);
        // Returns the message of a thrown Error, or an empty string when the call throws nothing.
        const auto message = [](auto f) {
            try {
                f();
            } catch (const Error &e) {
                return e.message();
            }
            return QString();
        };
        QCOMPARE(message([&] { g.setColorCount(0); }), QStringLiteral("Color count must be>0"));
        QCOMPARE(message([&] { g.setColorCount(10000); }),
                 QStringLiteral("Color count must be<10000"));
        // The default count is 5, so 5 is the first index out of range.
        QCOMPARE(message([&] { g.color(5); }), QStringLiteral("Index out of range"));
        QCOMPARE(message([&] { g.setColor(-1, 0); }), QStringLiteral("Index out of range"));
        // 9999 is the largest count accepted.
        g.setColorCount(9999);
        QCOMPARE(g.colorCount(), 9999);
        // An angle of 0 reads back as 1 and 90 as 89, while 91 is kept as set.
        g.setLineAngle(0);
        QCOMPARE(g.lineAngle(), 1);
        g.setLineAngle(90);
        QCOMPARE(g.lineAngle(), 89);
        g.setLineAngle(91);
        QCOMPARE(g.lineAngle(), 91);
    }

    void frameAndGradientStreams()
    {
        TOvFrame f;
        setFrame(f, 3, 0x123456);
        f.setDrawTop(false);
        f.setPenStyle(PenStyle::DashDot);
        f.setBrushStyle(BrushStyle::BDiagonal);
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        f.write(buf);
        // Only the third of the four leading bytes is zero, matching the one side switched off.
        QCOMPARE(buf.size(), 16);
        QCOMPARE(buf.data().left(4), QByteArray("\x01\x01\x00\x01", 4));
        TOvGradient g;
        g.setColorCount(2);
        g.setColor(1, colors::clLime);
        g.setStyle(TOvGradient::gsEllipse);
        g.write(buf);
        // The buffer is rewound, and the frame and the gradient are read back in the order they
        // were written.
        buf.seek(0);
        TOvFrame f2;
        // A default frame differs from the written one, so the read below must restore every
        // value.
        QVERIFY(!(f2 == f));
        f2.read(buf);
        QVERIFY(f2 == f);
        TOvGradient g2;
        g2.read(buf);
        QVERIFY(g2 == g);
        // The line size takes part in the comparison.
        g2.setLineSize(7);
        QVERIFY(!(g2 == g));

        // A damaged colour count is refused before anything is allocated.
        QBuffer bad;
        bad.setData(QByteArray("\xff\xff\xff\x7f", 4));
        bad.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(StreamError, g2.read(bad));
    }

    void frameChangeNotifies()
    {
        TOvFrame f;
        int calls = 0;
        f.onChange = [&] { ++calls; };
        f.setWidth(1); // unchanged
        f.setWidth(2);
        f.setDrawLeft(true);
        // Only the two calls that change a value notify.
        QCOMPARE(calls, 2);
    }

    void imageAutoSize()
    {
        Report r;
        TOvQRImage i(&r);
        i.setPicture(Picture::fromImage(checker()));
        {
            auto v = i.frame();
            v.setWidth(2);
            v.setDrawLeft(true);
            v.setDrawBottom(true);
            i.setFrame(v);
        }
        i.setAutoSize(true);
        i.setBounds(1, 2, 50, 50);
        // The 16 by 12 picture plus a 2-pixel frame on the left and the bottom gives 18 by 14
        // pixels. These are converted to millimetres at 96 dots per inch, overriding the 50 by 50
        // bounds.
        QCOMPARE(i.width(), reportunits::pxToMm(18, 96));
        QCOMPARE(i.height(), reportunits::pxToMm(14, 96));
        // Auto size changes only the size, so the left edge stays where it was set.
        QCOMPARE(i.left(), 1.0);
    }
};

// QTEST_MAIN builds the QApplication that the painting and fonts need, then runs each private
// slot.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
