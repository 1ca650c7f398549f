#pragma once

#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace dorvane {

class Page;
class PageStore;

// Renderers replay recorded pages onto a device.  All of them scale from the
// report's logical resolution, so a page looks the same on each.

// The page as an image at a zoom (percent) of a screen resolution.
QImage renderPageImage(const Page &page, double zoomPercent, double screenDpi = 96.0);

// Draws a page scaled to fill a painter whose device has the given
// resolution; the painter's origin is the page's top-left corner.
void paintPage(const Page &page, QPainter &painter, double deviceDpi);

// Every page into a PDF file; raises StreamError when the file cannot be
// written.
void writePdf(const PageStore &store, const QString &fileName);

// Every page (or the printer's page range) onto a printer.
void printPages(const PageStore &store, QPrinter &printer);

} // namespace dorvane
