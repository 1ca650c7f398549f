#pragma once

#include <QImage>
#include <QScrollArea>
#include <memory>

namespace dorvane {

class PageStore;

// Shows one page of a page store at a zoom.  Pages can arrive while the
// report is still generating: each new page is announced (pageAvailable)
// and progress is passed on (progressUpdate).
class ReportPreview : public QScrollArea
{
    Q_OBJECT

public:
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    void setPageStore(std::shared_ptr<PageStore> store);
    std::shared_ptr<PageStore> pageStore() const { return m_store; }
    int pageCount() const;

    // 1-based; numbers outside 1..pageCount are ignored.
    int pageNumber() const { return m_page; }
    void setPageNumber(int page);

    // Percent of the page's real size on this screen; 1 to 500.
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    // The zoom at which the whole page, or the page's width, fits the view.
    void zoomToFit();
    void zoomToWidth();

    // The page as drawn at the current zoom (empty when there is none).
    QImage pageImage() const;

signals:
    void pageAvailable(int pageNumber);
    void progressUpdate(int percent);
    void pageChanged(int pageNumber);
    void zoomChanged(int percent);
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    class PageView;
    void refresh();
    QSize pageSizeOnScreen(int zoom) const;
    double screenDpi() const;

    std::shared_ptr<PageStore> m_store;
    PageView *m_view;
    int m_page = 0;
    int m_zoom = 100;
    mutable QImage m_cache;
    mutable int m_cachePage = -1;
    mutable int m_cacheZoom = -1;
};

} // namespace dorvane
