#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

namespace dorvane {

class PageStore;
class StyleSheet;

// Lays a style sheet out on pages, in proportion to its on-screen column
// widths, into a page store that the preview, the printer and PDF replay.
// Rows never split: a row that does not fit the rest of a page starts the
// next one, and one taller than a page is cut at the page's bottom. A cell
// holding only a form feed ends its row and the page. Every page ends with
// "page N" at the bottom right of the printable area.
class TMyPrint
{
public:
    // Paints every styled cell white with black text and frame lines (on
    // copies of the styles: the sheet is not touched).
    bool blackAndWhite = true;
    QPageSize pageSize{QPageSize::A4};

    // Left, top, right and bottom margins in millimetres.
    static QMarginsF margins(QPageLayout::Orientation orientation);

    // Replaces the store's pages with the sheet's, in the orientation given
    // (for this job only); returns the number of pages.  Raises Error for a
    // sheet whose columns have no width.
    int PrintGrid(const StyleSheet &sheet, QPageLayout::Orientation orientation,
                  PageStore &store) const;

    // Whether every column is as wide as the first: then a style with a
    // right frame side keeps its text to the columns it needs.
    static bool equalWidths(const StyleSheet &sheet);
};

} // namespace dorvane
