#include "reportengine/pagerenderer.h"

#include "common/errors.h"
#include "reportengine/exports.h"
#include "reportengine/page.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportunits.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

namespace dorvane {

namespace {

QPageLayout layoutFor(const Page &page)
{
    const QSizeF mm(reportunits::pxToMm(page.size.width()),
                    reportunits::pxToMm(page.size.height()));
    // The size is given as printed; naming the orientation keeps viewers
    // from turning a landscape page.
    const bool landscape = mm.width() > mm.height();
    const QPageSize size(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF());
}

// Draws the pages on a paged device.  The first page's layout is set before
// painting starts; later pages set theirs before their new page.
template <class Device> void paintPages(const PageStore &store, Device &device, int from, int to)
{
    if (from > to)
        return;
    device.setPageLayout(layoutFor(store.page(from)));
    QPainter painter;
    if (!painter.begin(&device))
        throw StreamError(QStringLiteral("Cannot start printing"));
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            device.setPageLayout(layoutFor(store.page(i)));
            device.newPage();
        }
        paintPage(store.page(i), painter, device.resolution());
    }
    painter.end();
}

} // namespace

void paintPage(const Page &page, QPainter &painter, double deviceDpi)
{
    painter.save();
    const double s = deviceDpi / reportunits::kDpi;
    painter.scale(s, s);
    page.replay(painter);
    painter.restore();
}

QImage renderPageImage(const Page &page, double zoomPercent, double screenDpi)
{
    const double dpi = screenDpi * zoomPercent / 100.0;
    const double s = dpi / reportunits::kDpi;
    const QSize size(std::max(1, int(std::ceil(page.size.width() * s))),
                     std::max(1, int(std::ceil(page.size.height() * s))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintPage(page, painter, dpi);
    return image;
}

void writePdf(const PageStore &store, const QString &fileName)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(int(reportunits::kDpi));
        writer.setTitle(store.title);
        writer.setCreator(QStringLiteral("Dorvane"));
        if (store.pageCount() == 0) {
            // A PDF needs a page; an empty report gives one blank page.
            QPainter p(&writer);
        } else {
            paintPages(store, writer, 0, store.pageCount() - 1);
        }
    }
    writeFileWhole(fileName, bytes);
}

void printPages(const PageStore &store, QPrinter &printer)
{
    if (store.pageCount() == 0)
        return;
    int from = 0, to = store.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(0, printer.fromPage() - 1);
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() - 1 : to);
    }
    printer.setFullPage(true);
    paintPages(store, printer, from, to);
}

} // namespace dorvane
