#include "reportengine/stylegrid/myprint.h"

#include "common/errors.h"
#include "common/rounding.h"
#include "reportengine/pagerecorder.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportunits.h"
#include "reportengine/stylegrid/stylesheet.h"

#include <QPainter>
#include <memory>
#include <unordered_map>

namespace dorvane {

QMarginsF TMyPrint::margins(QPageLayout::Orientation orientation)
{
    return orientation == QPageLayout::Landscape ? QMarginsF(15, 10, 15, 15)
                                                 : QMarginsF(10, 15, 15, 15);
}

bool TMyPrint::equalWidths(const StyleSheet &sheet)
{
    for (int c = 1; c < sheet.columnCount(); ++c)
        if (sheet.columnWidth(c) != sheet.columnWidth(0))
            return false;
    return true;
}

namespace {

using reportunits::mmToPx;

// One print job: the pages being laid out and where the next row goes.
class GridLayout
{
public:
    GridLayout(const TMyPrint &job, const StyleSheet &sheet, QPageLayout::Orientation orientation,
               PageStore &store)
        : m_job(job), m_sheet(sheet), m_store(store), m_paper(reportunits::kDpi)
    {
        const double dpi = reportunits::kDpi;
        const QSizeF paper = job.pageSize.size(QPageSize::Millimeter);
        QSize page(mmToPx(paper.width(), dpi), mmToPx(paper.height(), dpi));
        if (orientation == QPageLayout::Landscape)
            page.transpose();
        m_pageSize = page;
        const QMarginsF mm = TMyPrint::margins(orientation);
        m_left = mmToPx(mm.left(), dpi);
        m_top = mmToPx(mm.top(), dpi);
        m_width = page.width() - m_left - mmToPx(mm.right(), dpi);
        m_height = page.height() - m_top - mmToPx(mm.bottom(), dpi);
        m_total = sheet.totalWidth();
        // The columns share the printable width in proportion to their
        // widths on screen; a sheet of no width has nothing to share.
        if (m_total <= 0)
            throw Error(QStringLiteral("The grid has no column width to print"));
        if (m_width <= 0 || m_height <= 0)
            throw Error(QStringLiteral("The page has no room inside its margins"));
        m_equal = TMyPrint::equalWidths(sheet);
        m_paperWidths.reserve(sheet.columnCount());
        for (int c = 0; c < sheet.columnCount(); ++c)
            m_paperWidths.append(
                int(roundHalfEven(double(sheet.columnWidth(c)) * m_width / m_total)));
    }

    int run()
    {
        m_store.clear();
        m_store.startGeneration();
        startPage();
        bool breakPending = false;
        bool rowsOnPage = false;
        for (int r = 0; r < m_sheet.rowCount(); ++r) {
            const int h = rowHeight(r);
            // A page is ended only when a row follows, so that the last
            // row never leaves a page holding nothing but its footer.
            if (breakPending || (rowsOnPage && m_y + h > m_top + m_height)) {
                finishPage();
                startPage();
                breakPending = false;
            }
            breakPending = printRow(r, h);
            m_y += h + 1;
            rowsOnPage = true;
        }
        finishPage();
        m_store.finishGeneration();
        return m_store.pageCount();
    }

private:
    int rowHeight(int row) const
    {
        int h = 0;
        for (int c = 0; c < m_sheet.columnCount(); ++c)
            if (const TPrintStyle *s = m_sheet.style(c, row))
                h = std::max(h, int(roundHalfEven(1.2 * m_paper.textHeight(s->Font))));
        return h > 0 ? h : mmToPx(3, reportunits::kDpi);
    }

    // The paper width the text of (column, row) takes: it spreads over the
    // following columns until it fits on screen and on paper, never over a
    // styled neighbour.
    int spanWidth(int column, int row, const TPrintStyle &style) const
    {
        const QString &text = m_sheet.text(column, row);
        int onScreen = -1, onPaper = -1; // measured only when a free neighbour could take text
        int acc = 0, w = 0;
        for (int k = column; k < m_sheet.columnCount(); ++k) {
            acc += m_sheet.columnWidth(k);
            w += m_paperWidths[k];
            if (k + 1 >= m_sheet.columnCount() || m_sheet.style(k + 1, row))
                break;
            if (onScreen < 0) {
                onScreen = m_sheet.screen().textWidth(style.Font, text);
                onPaper = m_paper.textWidth(style.Font, text.trimmed());
            }
            if (acc >= onScreen && w >= onPaper)
                break;
            if (m_equal && (style.FrameStyle & FrameRight) && acc > onScreen)
                break;
        }
        return w;
    }

    // True when a form feed ended the row.
    bool printRow(int row, int h)
    {
        const bool clipped = h > m_height;
        if (clipped) {
            m_painter.save();
            m_painter.setClipRect(QRect(m_left, m_top, m_width, m_height));
        }
        bool formFeed = false;
        int x = 0;
        for (int c = 0; c < m_sheet.columnCount(); ++c) {
            const QString &text = m_sheet.text(c, row);
            if (text == QLatin1String("\f")) {
                formFeed = true;
                break;
            }
            if (const TPrintStyle *s = m_sheet.style(c, row))
                paintCell(*s, c, row, m_left + x, h, text);
            x += m_paperWidths[c];
        }
        if (clipped)
            m_painter.restore();
        return formFeed;
    }

    void paintCell(const TPrintStyle &style, int column, int row, int x, int h, const QString &text)
    {
        int w = 0, cellHeight = h + 1;
        if (!style.picture.isEmpty()) {
            w = mmToPx(style.Width, reportunits::kDpi) + 1;
            cellHeight = mmToPx(style.Height, reportunits::kDpi);
        } else {
            w = spanWidth(column, row, style);
        }
        const TPrintStyle &painted = m_job.blackAndWhite ? blackAndWhite(style) : style;
        painted.PaintCell(m_painter, m_paper, true, x, m_y, w - 1, cellHeight, text);
        const QString shown = text.trimmed();
        if (!shown.isEmpty() && style.picture.isEmpty()) {
            const QFont font = m_paper.font(style.Font);
            const int align = style.HAlignment == TPrintStyle::Right    ? Qt::AlignRight
                              : style.HAlignment == TPrintStyle::Center ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft;
            m_page.texts.append(TextRun{QRectF(x, m_y, w - 1, cellHeight), shown, align,
                                        font.pixelSize(), font.bold()});
        }
    }

    // The style's black and white copy, made once per job.
    const TPrintStyle &blackAndWhite(const TPrintStyle &style)
    {
        if (m_lastOriginal == &style)
            return *m_lastCopy;
        auto it = m_copies.find(&style);
        if (it == m_copies.end()) {
            auto copy = std::make_unique<TPrintStyle>(style);
            copy->CellColor = colors::clWhite;
            // A transparent frame stays without lines.
            if (copy->LineColor != TPrintStyle::kTransparent)
                copy->LineColor = colors::clBlack;
            copy->Font.color = colors::clBlack;
            it = m_copies.emplace(&style, std::move(copy)).first;
        }
        m_lastOriginal = &style;
        m_lastCopy = it->second.get();
        return *m_lastCopy;
    }

    void startPage()
    {
        m_page = Page();
        m_page.size = m_pageSize;
        m_device = std::make_unique<PageRecorder>(&m_page);
        m_painter.begin(m_device.get());
        m_painter.setPen(Qt::black);
        m_painter.setBrush(Qt::white);
        m_y = m_top;
    }

    void finishPage()
    {
        FontSpec footerFont;
        footerFont.name = QStringLiteral("Arial");
        footerFont.setSize(8);
        footerFont.bold = true;
        footerFont.italic = true;
        const QFont font = m_paper.font(footerFont);
        const QString footer = QStringLiteral("page ") + QString::number(m_store.pageCount() + 1);
        const int tw = m_paper.textWidth(footerFont, footer);
        const int right = m_left + m_width;
        const int top = m_top + m_height;
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        m_painter.drawText(QPoint(right - tw, top + m_paper.ascent(footerFont)), footer);
        m_page.texts.append(TextRun{QRectF(right - tw, top, tw, m_paper.textHeight(footerFont)),
                                    footer, Qt::AlignRight, font.pixelSize(), true});
        m_painter.end();
        m_device.reset();
        m_store.addPage(std::move(m_page));
        m_page = Page();
    }

    const TMyPrint &m_job;
    const StyleSheet &m_sheet;
    PageStore &m_store;
    StyleMeasurer m_paper;
    QSize m_pageSize;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0, m_total = 0;
    bool m_equal = false;
    QVector<int> m_paperWidths;
    Page m_page;
    std::unique_ptr<PageRecorder> m_device;
    QPainter m_painter;
    int m_y = 0;
    std::unordered_map<const TPrintStyle *, std::unique_ptr<TPrintStyle>> m_copies;
    const TPrintStyle *m_lastOriginal = nullptr;
    const TPrintStyle *m_lastCopy = nullptr;
};

} // namespace

int TMyPrint::PrintGrid(const StyleSheet &sheet, QPageLayout::Orientation orientation,
                        PageStore &store) const
{
    GridLayout layout(*this, sheet, orientation, store);
    return layout.run();
}

} // namespace dorvane
