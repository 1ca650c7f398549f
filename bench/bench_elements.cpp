// A report of 100 bands and 2,000 controls of every kind: each component is
// recorded as an element (GetFromControl) and compared with the live report
// (SameAs), against the engine creating, naming and placing the same
// components in the same run.  Prints both times and their ratio (target:
// at most 1).
#include "report/reportelements.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace dorvane;

namespace {

constexpr int kBands = 100;
constexpr int kPerBand = 20;
// Every code of a printable control.
const int kCodes[] = {2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
const BandType kBandTypes[] = {BandType::Detail, BandType::GroupHeader, BandType::Child};

// Creates, names and places the components; returns the report.
std::unique_ptr<Report> build()
{
    auto report = std::make_unique<Report>();
    int n = 0;
    for (int b = 0; b < kBands; ++b) {
        ReportBand *band = report->createBand(kBandTypes[b % 3], QStringLiteral("Band%1").arg(b));
        band->setHeight(8);
        for (int c = 0; c < kPerBand; ++c, ++n) {
            auto *control = static_cast<ReportPrintable *>(
                CreateControlOfKind(report.get(), kCodes[n % std::size(kCodes)]));
            control->setName(QStringLiteral("Control%1").arg(n));
            control->setBounds(c * 9.5, 1, 9, 6);
            control->setBand(band);
        }
    }
    return report;
}

// Records every component and compares it with the element; returns how
// many compare equal (all of them).
int recordAndCompare(const Report &report, ElementList &elements)
{
    elements.clear();
    int same = 0;
    for (ReportComponent *c : report.components()) {
        std::unique_ptr<TWBasicCtrl> e = CreateElement(ElementKindOfControl(c));
        if (!e)
            continue;
        e->GetFromControl(c);
        same += e->SameAs(c) ? 1 : 0;
        elements.push_back(std::move(e));
    }
    return same;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    // Warm up once, then keep the best of five runs of each side.
    build();
    qint64 bestBuild = -1;
    qint64 bestElements = -1;
    int components = 0;
    int same = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        auto report = build();
        const qint64 built = t.nsecsElapsed();
        ElementList elements;
        t.restart();
        same = recordAndCompare(*report, elements);
        const qint64 recorded = t.nsecsElapsed();
        components = int(report->components().size());
        bestBuild = bestBuild < 0 ? built : std::min(bestBuild, built);
        bestElements = bestElements < 0 ? recorded : std::min(bestElements, recorded);
    }
    if (same != components) {
        std::fprintf(stderr, "bench_elements: %d of %d components compare equal\n", same,
                     components);
        return 1;
    }
    std::printf("bench_elements: %d bands, %d controls\n", kBands, kBands * kPerBand);
    std::printf("  engine creates, names and places: %8.2f ms\n", bestBuild / 1e6);
    std::printf("  record and compare elements:      %8.2f ms\n", bestElements / 1e6);
    std::printf("  ratio: %.2f (target at most 1)\n", double(bestElements) / double(bestBuild));
    return 0;
}
