/*
 * Displays one page of a PageStore in a scroll area. An inner PageView paints the page image
 * centred, with a grey margin and a drop shadow, and the scroll area sizes that view from the
 * page's on-screen size at the current zoom. The rendered image is cached per page and zoom, so
 * repaints and scrolling reuse it until either changes. Store signals drive the page number: the
 * first page to arrive is shown at once, and a clear resets it to page 1, or to 0 when the store
 * is empty.
 */
#include "preview/reportpreview.h"

#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportunits.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace dorvane {

namespace {
constexpr int kMargin = 8; // grey border around the page
}

class ReportPreview::PageView : public QWidget
{
public:
    explicit PageView(ReportPreview *owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Only what is exposed, and the page's shadow as two opaque strips:
        // blending a page-sized shadow and filling under the page cost more
        // than drawing the page itself.
        QPainter p(this);
        const QRect exposed = event->rect();
        const QColor background = palette().color(QPalette::Dark);
        const QImage img = m_owner->pageImage();
        if (img.isNull()) {
            p.fillRect(exposed, background);
            return;
        }
        // The page is centred horizontally and sits kMargin below the top of the view.
        const QRect page(QPoint((width() - img.width()) / 2, kMargin), img.size());
        // Only the exposed area outside the page gets the background, so page pixels are never
        // painted twice.
        const QRegion around = QRegion(exposed).subtracted(QRegion(page));
        for (const QRect &r : around)
            p.fillRect(r, background);
        const QColor shadow = background.darker(160);
        // The right strip is 3 px wide and shifted 3 px down, and the bottom strip is shifted 3 px
        // right; together they read as a drop shadow.
        p.fillRect(QRect(page.right() + 1, page.top() + 3, 3, page.height()).intersected(exposed),
                   shadow);
        p.fillRect(QRect(page.left() + 3, page.bottom() + 1, page.width(), 3).intersected(exposed),
                   shadow);
        const QRect shown = page.intersected(exposed);
        if (!shown.isEmpty())
            p.drawImage(shown, img, shown.translated(-page.topLeft()));
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // Double-clicks on the page reach this child rather than the scroll area, so it emits the
        // owner's signal itself.
        emit m_owner->doubleClicked();
        event->accept();
    }

private:
    ReportPreview *m_owner;
};

ReportPreview::ReportPreview(QWidget *parent) : QScrollArea(parent), m_view(new PageView(this))
{
    setWidget(m_view);
    // The view is not resizable because refresh sizes it, which lets pages larger than the
    // viewport scroll.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    refresh();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setPageStore(std::shared_ptr<PageStore> store)
{
    // Cut every connection from the old store first, so its signals can no longer move the page.
    if (m_store)
        m_store->disconnect(this);
    m_store = std::move(store);
    m_page = 0;
    m_cachePage = -1;
    if (m_store) {
        connect(m_store.get(), &PageStore::pageAdded, this, [this](int count) {
            // Only the first page to arrive switches from no page to page 1; later arrivals just
            // pass on the count and leave the user's page alone.
            if (m_page == 0 && count > 0) {
                m_page = 1;
                m_cachePage = -1;
                refresh();
                emit pageChanged(m_page);
            }
            emit pageAvailable(count);
        });
        connect(m_store.get(), &PageStore::progressChanged, this, &ReportPreview::progressUpdate);
        connect(m_store.get(), &PageStore::cleared, this, [this] {
            m_page = m_store->pageCount() > 0 ? 1 : 0;
            m_cachePage = -1;
            refresh();
        });
        if (m_store->pageCount() > 0)
            m_page = 1;
    }
    refresh();
}

int ReportPreview::pageCount() const
{
    return m_store ? m_store->pageCount() : 0;
}

void ReportPreview::setPageNumber(int page)
{
    // Numbers that are out of range or unchanged are ignored, and no pageChanged is emitted.
    if (page < 1 || page > pageCount() || page == m_page)
        return;
    m_page = page;
    refresh();
    emit pageChanged(m_page);
}

void ReportPreview::setZoom(int percent)
{
    if (percent < 1 || percent > 500 || percent == m_zoom)
        return;
    m_zoom = percent;
    refresh();
    emit zoomChanged(m_zoom);
}

double ReportPreview::screenDpi() const
{
    // Falls back to 96 when the screen reports no DPI.
    return logicalDpiX() > 0 ? logicalDpiX() : 96.0;
}

QSize ReportPreview::pageSizeOnScreen(int zoom) const
{
    if (!m_store || m_page < 1 || m_page > m_store->pageCount())
        return QSize();
    const QSize px = m_store->page(m_page - 1).size;
    // Converts report pixels (reportunits::kDpi per inch) into screen pixels at the zoom, rounding
    // up so the whole page fits.
    const double s = screenDpi() * zoom / 100.0 / reportunits::kDpi;
    return QSize(int(std::ceil(px.width() * s)), int(std::ceil(px.height() * s)));
}

void ReportPreview::zoomToFit()
{
    const QSize page = pageSizeOnScreen(100);
    if (page.isEmpty())
        return;
    const QSize room = viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
    // Example: a 600x800 viewport leaves 584x784 of room; a 400x1000 page gives ratios 1.46 and
    // 0.784, so the zoom is 78.
    const double z =
        std::min(double(room.width()) / page.width(), double(room.height()) / page.height());
    setZoom(std::clamp(int(std::floor(z * 100)), 1, 500));
}

void ReportPreview::zoomToWidth()
{
    const QSize page = pageSizeOnScreen(100);
    if (page.isEmpty())
        return;
    // Leave room for the vertical scroll bar the taller page will need.
    const int room = viewport()->width() - 2 * kMargin - verticalScrollBar()->sizeHint().width();
    setZoom(std::clamp(int(std::floor(double(room) / page.width() * 100)), 1, 500));
}

QImage ReportPreview::pageImage() const
{
    if (!m_store || m_page < 1 || m_page > m_store->pageCount())
        return QImage();
    // Renders only when the page or the zoom has changed since the cached image was made.
    if (m_cachePage != m_page || m_cacheZoom != m_zoom) {
        m_cache = renderPageImage(m_store->page(m_page - 1), m_zoom, screenDpi());
        m_cachePage = m_page;
        m_cacheZoom = m_zoom;
    }
    return m_cache;
}

void ReportPreview::refresh()
{
    const QSize page = pageSizeOnScreen(m_zoom);
    const QSize room = viewport()->size();
    // The view is at least the viewport's size, so the background fills it, and grows to the page
    // plus margins, so scroll bars appear when needed.
    m_view->resize(std::max(room.width(), page.width() + 2 * kMargin),
                   std::max(room.height(), page.height() + 2 * kMargin));
    m_view->update();
}

void ReportPreview::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked();
    event->accept();
}

} // namespace dorvane
