#include "reportengine/paginator.h"

#include "reportengine/pagerecorder.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportprintable.h"

#include <QSet>

namespace dorvane {

using reportunits::mmToPx;

Paginator::Paginator(Report &report, PageStore &store, int pageCount, const QDateTime &now)
    : m_report(report), m_store(store), m_data(report.dataSet()), m_pageCount(pageCount), m_now(now)
{
    formatSettings = report.formatSettings;
    options = PaintOptions{reportunits::kDpi, true};

    const QSizeF page = report.pageSize();
    m_pageWidth = mmToPx(page.width());
    m_pageHeight = mmToPx(page.height());
    m_left = mmToPx(report.leftMargin);
    m_top = mmToPx(report.topMargin);
    m_usableWidth = mmToPx(report.leftMargin + report.usableWidth()) - m_left;
    m_columns = std::max(1, report.columns);
    m_columnWidth = mmToPx(report.columnWidth());
    m_columnStep = mmToPx(report.columnWidth() + report.columnSpace);
}

Paginator::~Paginator()
{
    if (m_painter.isActive())
        m_painter.end();
}

const Report *Paginator::report() const
{
    return &m_report;
}

int Paginator::recordCount() const
{
    return m_recordCount;
}

QVariant Paginator::fieldValue(const ReportData *data, int index) const
{
    if (!data || index < 0)
        return QVariant();
    if (m_usePrevious && data == m_data && index < m_previousValues.size())
        return m_previousValues.at(index);
    return data->fieldValue(index);
}

QString Paginator::fieldDisplayText(const ReportData *data, int index) const
{
    if (!data || index < 0)
        return QString();
    if (m_usePrevious && data == m_data && index < m_previousTexts.size())
        return m_previousTexts.at(index);
    return data->fieldDisplayText(index);
}

void Paginator::addTextRun(const QRect &area, const QString &text, Qt::Alignment alignment,
                           const QFont &font)
{
    if (!m_runTarget || text.isEmpty())
        return;
    TextRun run;
    run.rect = QRectF(area.translated(m_origin));
    run.text = text;
    run.alignment = int(alignment);
    run.fontPixelSize = font.pixelSize();
    run.bold = font.bold();
    m_runTarget->texts.append(run);
}

void Paginator::collectBands()
{
    for (ReportBand *b : m_report.bands()) {
        switch (b->bandType()) {
        case BandType::Title:
            if (!m_title)
                m_title = b;
            break;
        case BandType::PageHeader:
            if (!m_pageHeader)
                m_pageHeader = b;
            break;
        case BandType::PageFooter:
            if (!m_pageFooter)
                m_pageFooter = b;
            break;
        case BandType::ColumnHeader:
            if (!m_columnHeader)
                m_columnHeader = b;
            break;
        case BandType::Detail:
            if (!m_detail)
                m_detail = b;
            break;
        case BandType::Summary:
            if (!m_summary)
                m_summary = b;
            break;
        case BandType::GroupHeader: {
            Group g;
            g.header = b;
            g.expression = std::make_unique<ReportExpression>();
            g.expression->setText(b->expression());
            g.expression->bind(m_data, ReportExpression::FieldQualifiers::Any);
            m_groups.push_back(std::move(g));
            break;
        }
        default:
            break;
        }
    }
}

void Paginator::prepareControls()
{
    // Footers and the summary print after the data set has moved on; they
    // read the record that closed the group, kept here as a copy.  So do
    // group headers printed again when a footer moves to a new page.
    QSet<const ReportBand *> lateBands;
    for (const Group &g : m_groups) {
        for (const ReportBand *b = g.header->footerBand(); b && !lateBands.contains(b);
             b = b->childBand())
            lateBands.insert(b);
        if (g.header->reprintOnNewPage())
            lateBands.insert(g.header);
    }
    for (const ReportBand *b = m_summary; b && !lateBands.contains(b); b = b->childBand())
        lateBands.insert(b);
    for (ReportComponent *c : m_report.components()) {
        auto *p = qobject_cast<ReportPrintable *>(c);
        if (!p || !p->band())
            continue;
        m_controls.append(p);
        p->prepare(*this);
        if (qobject_cast<ReportDBText *>(p) && lateBands.contains(p->band()))
            m_snapshotTexts = true;
    }
}

bool Paginator::spansPage(const ReportBand *b) const
{
    return b->bandType() == BandType::Title || b->bandType() == BandType::PageHeader ||
           b->bandType() == BandType::PageFooter;
}

int Paginator::bandX(const ReportBand *b) const
{
    return spansPage(b) ? m_left : m_left + m_column * m_columnStep;
}

int Paginator::bandWidth(const ReportBand *b) const
{
    return spansPage(b) ? m_usableWidth : m_columnWidth;
}

int Paginator::linkedHeight(const ReportBand *band) const
{
    int h = 0;
    QSet<const ReportBand *> seen{band};
    for (const ReportBand *b = band->linkBand(); b && !seen.contains(b); b = b->linkBand()) {
        seen.insert(b);
        if (b->enabled())
            h += mmToPx(b->height());
    }
    return h;
}

void Paginator::startPage()
{
    m_page = Page();
    m_page.size = QSize(m_pageWidth, m_pageHeight);
    m_device = std::make_unique<PageRecorder>(&m_page);
    m_painter.begin(m_device.get());
    m_runTarget = &m_page;
    m_pageOpen = true;
    ++m_pageNumber;
    m_column = 0;
    m_y = m_top;
    const double footer = m_pageFooter && m_pageFooter->enabled() ? m_pageFooter->height() : 0;
    m_bodyBottom = mmToPx(m_report.pageSize().height() - m_report.bottomMargin - footer);
    if (m_pageHeader)
        printBand(m_pageHeader);
    if (m_pageNumber == 1 && m_title)
        printBand(m_title);
    m_columnTop = m_y;
    m_fresh = true;
    reprintHeaders();
}

void Paginator::finishPage()
{
    if (!m_pageOpen)
        return;
    if (m_pageFooter) {
        m_y = m_bodyBottom;
        // The footer's own height was kept free; it never breaks the page.
        const int saved = m_bodyBottom;
        m_bodyBottom = m_pageHeight;
        printBand(m_pageFooter);
        m_bodyBottom = saved;
    }
    m_painter.end();
    m_device.reset();
    m_pageOpen = false;
    m_runTarget = nullptr;
    m_store.addPage(std::move(m_page));
    m_page = Page();
    if (m_betweenPages && !m_betweenPages())
        throw GenerationStopped();
}

void Paginator::newPage()
{
    finishPage();
    startPage();
}

void Paginator::newColumn()
{
    if (m_column + 1 < m_columns) {
        ++m_column;
        m_y = m_columnTop;
        m_fresh = true;
        reprintHeaders();
    } else {
        newPage();
    }
}

void Paginator::reprintHeaders()
{
    if (m_columnHeader)
        printBand(m_columnHeader, true);
    for (Group &g : m_groups) {
        if (g.open && g.header->reprintOnNewPage())
            printBand(g.header, true);
    }
    m_fresh = true;
}

bool Paginator::printBand(ReportBand *band, bool reprint)
{
    if (!band || !band->enabled())
        return false;
    bool print = true;
    if (band->beforePrint)
        band->beforePrint(*band, print);
    if (!print) {
        if (band->afterPrint)
            band->afterPrint(*band, false);
        return false;
    }
    const bool column = !spansPage(band);
    if (column && !reprint && !m_fresh) {
        if (band->forceNewPage())
            newPage();
        else if (band->forceNewColumn())
            newColumn();
    }

    const bool savedReprint = this->reprint;
    this->reprint = reprint;
    QVector<ReportPrintable *> controls;
    for (ReportPrintable *p : band->printables()) {
        if (p->enabled())
            controls.append(p);
    }
    for (ReportPrintable *p : controls)
        p->beginPrint(*this);

    auto measure = [&] {
        int h = mmToPx(band->height());
        for (ReportPrintable *p : controls) {
            if (p->autoStretch()) {
                const QRect a = p->area();
                h = std::max(h, a.top() + p->stretchedHeight(*this, a));
            }
        }
        return h;
    };
    int height = measure();

    // A band that draws nothing (a spacer) at the foot of a column only
    // keeps distance to a band that goes to the next column anyway: it
    // takes what room is left and opens no column or page of its own.
    const bool blank = controls.isEmpty() && !band->frame().any() && !band->paintBackground &&
                       (band->color() == colors::clWhite || band->color() == colors::clNone);
    if (column && !m_fresh && blank && m_y + height + linkedHeight(band) > m_bodyBottom)
        height = std::max(0, m_bodyBottom - m_y);
    else if (column && !m_fresh && m_y + height + linkedHeight(band) > m_bodyBottom) {
        newColumn();
        // Page numbers and the like are worked out again for the new page.
        for (ReportPrintable *p : controls) {
            if (p->usesPageNumber())
                p->beginPrint(*this);
        }
        height = measure();
    }

    const int x = bandX(band);
    const int width = bandWidth(band);
    bool placed = true;
    if (m_y + height > m_bodyBottom && column)
        placed = printTallBand(band, x, width, height);
    else {
        drawBand(band, x, m_y, width, height);
        m_y += height;
    }
    // A band clipped away entirely leaves the page as empty as it was, so
    // the next band does not open a page of its own for nothing.
    if (column && !reprint && placed)
        m_fresh = false;
    for (ReportPrintable *p : controls)
        p->endPrint(*this);
    this->reprint = savedReprint;
    if (band->afterPrint)
        band->afterPrint(*band, true);
    if (ReportBand *child = band->childBand(); child && child != band)
        printBand(child, reprint);
    return true;
}

void Paginator::drawBand(ReportBand *band, int x, int y, int width, int height)
{
    m_origin = QPoint(x, y);
    m_painter.save();
    m_painter.translate(x, y);
    band->paint(m_painter, QRect(0, 0, width, height));
    this->painter = &m_painter;
    for (ReportPrintable *p : band->printables()) {
        if (!p->enabled())
            continue;
        QRect a = p->area();
        if (p->autoStretch())
            a.setHeight(p->stretchedHeight(*this, a));
        a = p->printArea(*this, a, width);
        p->print(*this, a);
    }
    m_painter.restore();
}

bool Paginator::printTallBand(ReportBand *band, int x, int width, int height)
{
    // The band is drawn once on a page of its own size and then shown slice
    // by slice, one slice per column or page, so its controls print (and
    // count) once.
    Page whole;
    whole.size = QSize(width, height);
    m_painter.end();
    {
        PageRecorder device(&whole);
        Page *target = m_runTarget;
        m_runTarget = &whole;
        m_painter.begin(&device);
        drawBand(band, 0, 0, width, height);
        m_painter.end();
        m_runTarget = target;
    }
    m_painter.begin(m_device.get());
    // Slivers of a page are not worth a slice: below this the band moves on
    // (or, on an empty page, the rest of it is clipped).
    const int minSlice = mmToPx(2.0);
    int offset = 0;
    bool placed = false;
    while (offset < height) {
        const int room = m_bodyBottom - m_y;
        if (room < std::min(minSlice, height - offset)) {
            if (m_fresh)
                break; // no room on an empty page: the rest is clipped
            newColumn();
            continue;
        }
        const int slice = std::min(room, height - offset);
        m_painter.save();
        m_painter.translate(x, m_y - offset);
        m_painter.setClipRect(QRect(0, offset, width, slice));
        whole.replay(m_painter);
        m_painter.restore();
        for (const TextRun &run : std::as_const(whole.texts)) {
            if (run.rect.top() >= offset && run.rect.top() < offset + slice) {
                TextRun r = run;
                r.rect.translate(x, m_y - offset);
                m_page.texts.append(r);
            }
        }
        m_y += slice;
        offset += slice;
        m_fresh = false;
        placed = true;
        if (offset < height)
            newColumn();
    }
    return placed;
}

void Paginator::printFooters(int fromLevel)
{
    m_usePrevious = true;
    for (int i = int(m_groups.size()) - 1; i >= fromLevel; --i) {
        Group &g = m_groups[size_t(i)];
        printBand(g.header->footerBand());
        g.open = false;
    }
    m_usePrevious = false;
}

void Paginator::takeSnapshot()
{
    const int n = m_data->fieldCount();
    m_previousValues.resize(n);
    for (int i = 0; i < n; ++i)
        m_previousValues[i] = m_data->fieldValue(i);
    if (m_snapshotTexts) {
        m_previousTexts.resize(n);
        for (int i = 0; i < n; ++i)
            m_previousTexts[i] = m_data->fieldDisplayText(i);
    }
}

void Paginator::reportProgress()
{
    if (m_recordCount <= 0)
        return;
    const int percent = int(qint64(m_detailNumber) * 99 / m_recordCount);
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        m_store.reportProgress(percent);
    }
}

void Paginator::run()
{
    collectBands();
    if (m_data) {
        m_data->first();
        m_recordCount = std::max(0, m_data->recordCount());
    }
    prepareControls();
    const bool empty = !m_data || m_data->eof();
    if (empty && !m_report.printIfEmpty)
        return;

    startPage();
    bool first = true;
    while (m_data && !m_data->eof()) {
        QVector<QVariant> values;
        values.reserve(qsizetype(m_groups.size()));
        for (const Group &g : m_groups)
            values.append(g.expression->evaluate(*this));
        int level = 0;
        if (!first) {
            level = int(m_groups.size());
            for (int i = 0; i < int(m_groups.size()); ++i) {
                if (values.at(i) != m_groups[size_t(i)].value) {
                    level = i;
                    break;
                }
            }
            if (level < int(m_groups.size()))
                printFooters(level);
        }
        for (int i = level; i < int(m_groups.size()); ++i) {
            Group &g = m_groups[size_t(i)];
            g.value = values.at(i);
            printBand(g.header);
            g.open = true;
        }
        ++m_detailNumber;
        for (ReportPrintable *p : std::as_const(m_controls))
            p->recordAdvanced(*this);
        printBand(m_detail);
        takeSnapshot();
        m_data->next();
        first = false;
        reportProgress();
    }
    if (!first)
        printFooters(0);
    m_usePrevious = !first;
    printBand(m_summary);
    m_usePrevious = false;
    finishPage();
}

} // namespace dorvane
