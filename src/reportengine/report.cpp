#include "reportengine/report.h"

#include "common/errors.h"
#include "reportengine/exports.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/paginator.h"
#include "reportengine/reportprintable.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace dorvane {

Report::Report(QObject *parent) : QObject(parent) {}

Report::~Report()
{
    m_destroying = true;
    // Bands take their printables with them; what is left are components
    // the report owns without being their parent.
    while (!m_bands.isEmpty())
        delete m_bands.takeLast();
    while (!m_components.isEmpty()) {
        ReportComponent *c = m_components.takeLast();
        if (!c->parent())
            delete c;
        else
            c->setOwner(nullptr);
    }
}

QSizeF Report::pageSize() const
{
    return m_orientation == Orientation::Landscape ? m_paper.transposed() : m_paper;
}

double Report::usableWidth() const
{
    return pageSize().width() - leftMargin - rightMargin;
}

double Report::columnWidth() const
{
    const int n = std::max(1, columns);
    return (usableWidth() - columnSpace * (n - 1)) / n;
}

ReportBand *Report::createBand(BandType type, const QString &name)
{
    auto *b = new ReportBand(this, type);
    if (!name.isEmpty())
        b->setName(name);
    insertBand(b);
    return b;
}

void Report::insertBand(ReportBand *band, int index)
{
    m_bands.removeOne(band);
    if (index < 0 || index > m_bands.size())
        index = int(m_bands.size());
    m_bands.insert(index, band);
    band->setParent(this);
}

void Report::removeBand(ReportBand *band)
{
    if (m_bands.removeOne(band))
        band->setParent(nullptr);
}

ReportComponent *Report::findComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (ReportComponent *c : m_components) {
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

bool Report::isNameFree(const QString &name, const ReportComponent *except) const
{
    if (name.isEmpty())
        return true;
    const ReportComponent *c = findComponent(name);
    return !c || c == except;
}

void Report::destroyComponent(ReportComponent *component)
{
    if (!component)
        return;
    if (auto *band = qobject_cast<ReportBand *>(component))
        removeBand(band);
    delete component;
}

void Report::registerComponent(ReportComponent *c)
{
    m_components.append(c);
}

void Report::unregisterComponent(ReportComponent *c)
{
    m_components.removeOne(c);
    if (m_destroying)
        return;
    // The component may be half destroyed: compare addresses only.
    m_bands.removeIf([c](ReportBand *b) { return static_cast<ReportComponent *>(b) == c; });
    for (ReportComponent *other : std::as_const(m_components))
        other->componentRemoved(c);
    emit componentRemoved(c);
}

namespace {

struct GeneratingFlag
{
    bool &flag;
    explicit GeneratingFlag(bool &f) : flag(f) { flag = true; }
    ~GeneratingFlag() { flag = false; }
};

} // namespace

void Report::generate(PageStore &store)
{
    if (m_generating)
        throw Error(QStringLiteral("The report is already being generated"));
    GeneratingFlag guard(m_generating);
    run(store);
}

void Report::run(PageStore &store)
{
    store.clear();
    store.title = title;
    store.startGeneration();

    bool needsCount = false;
    for (ReportComponent *c : std::as_const(m_components)) {
        if (auto *p = qobject_cast<ReportPrintable *>(c); p && p->band() && p->usesPageCount())
            needsCount = true;
    }
    int pageCount = -1;
    if (needsCount) {
        // A first pass only to learn the page count ("page 3 of 7").
        PageStore scratch;
        if (beforePrint)
            beforePrint(*this);
        Paginator(*this, scratch, -1).run();
        pageCount = scratch.pageCount();
    }
    if (beforePrint)
        beforePrint(*this);
    try {
        Paginator(*this, store, pageCount).run();
    } catch (...) {
        store.finishGeneration();
        throw;
    }
    store.finishGeneration();
}

int Report::prepare()
{
    auto store = std::make_shared<PageStore>();
    generate(*store);
    m_store = store;
    return store->pageCount();
}

void Report::preview()
{
    if (m_generating)
        throw Error(QStringLiteral("The report is already being generated"));
    // Busy from the moment the preview starts, so its window cannot start
    // another run from the preview event.
    GeneratingFlag guard(m_generating);
    auto store = std::make_shared<PageStore>();
    m_store = store;
    if (onPreview)
        onPreview(store);
    run(*store);
}

QPrinter &Report::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (QPrinterInfo::availablePrinters().isEmpty())
            m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setPageOrientation(m_orientation == Orientation::Landscape
                                          ? QPageLayout::Landscape
                                          : QPageLayout::Portrait);
        m_printer->setDocName(title);
    }
    return *m_printer;
}

bool Report::printerSetup(QWidget *parent)
{
    QPrintDialog dialog(&printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    m_setupCancelled = dialog.exec() != QDialog::Accepted;
    return !m_setupCancelled;
}

void Report::print()
{
    if (!m_store)
        prepare();
    m_store->print(printer());
}

void Report::exportCsv(const QString &fileName)
{
    PageStore store;
    generate(store);
    writeCsv(store, fileName);
}

void Report::exportHtml(const QString &fileName)
{
    PageStore store;
    generate(store);
    writeHtml(store, fileName);
}

} // namespace dorvane
