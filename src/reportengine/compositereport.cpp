#include "reportengine/compositereport.h"

#include "reportengine/pagestore.h"
#include "reportengine/report.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace dorvane {

CompositeReport::CompositeReport(QObject *parent) : QObject(parent) {}

CompositeReport::~CompositeReport() = default;

void CompositeReport::generate(PageStore &store)
{
    if (onAddReports)
        onAddReports(*this);
    store.clear();
    store.startGeneration();
    const int n = int(reports.size());
    for (int i = 0; i < n; ++i) {
        Report *r = reports.at(i);
        if (!r)
            continue;
        if (i == 0)
            store.title = r->title;
        PageStore part;
        // Progress over the whole list: each report is an equal share.
        connect(&part, &PageStore::progressChanged, &store,
                [&store, i, n](int p) { store.reportProgress((i * 100 + p) / n); });
        r->generate(part);
        for (int k = 0; k < part.pageCount(); ++k)
            store.addPage(part.page(k));
    }
    store.finishGeneration();
}

int CompositeReport::prepare()
{
    auto store = std::make_shared<PageStore>();
    generate(*store);
    m_store = store;
    return store->pageCount();
}

void CompositeReport::preview()
{
    auto store = std::make_shared<PageStore>();
    m_store = store;
    if (previewInterface)
        previewInterface(store);
    generate(*store);
}

QPrinter &CompositeReport::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (QPrinterInfo::availablePrinters().isEmpty())
            m_printer->setOutputFormat(QPrinter::PdfFormat);
    }
    return *m_printer;
}

bool CompositeReport::printerSetup(QWidget *parent)
{
    QPrintDialog dialog(&printer(), parent);
    m_setupCancelled = dialog.exec() != QDialog::Accepted;
    return !m_setupCancelled;
}

void CompositeReport::print()
{
    if (!m_store)
        prepare();
    m_store->print(printer());
}

} // namespace dorvane
