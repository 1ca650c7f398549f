/*
 * Prints a StyleSheet by laying its pages out with TMyPrint into a PageStore, then rendering the
 * store to a printer or a PDF file. A printer passed by the caller is used as it is. With no
 * printers installed, the pages are laid out first and a save dialog asks for a PDF path.
 * Otherwise a print dialog, preset to the requested orientation, chooses the printer.
 */
#include "controls/styleprint.h"

#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/stylegrid/myprint.h"
#include "reportengine/stylegrid/stylesheet.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace dorvane {

bool printStyleSheet(const StyleSheet &sheet, QPageLayout::Orientation orientation,
                     const QString &title, QWidget *parent, QPrinter *chosen)
{
    TMyPrint job;
    PageStore store;
    store.title = title;
    // Page size and orientation come from the printer, so on a printer passed in, the orientation
    // argument is not used.
    auto printOn = [&](QPrinter &printer) {
        job.pageSize = printer.pageLayout().pageSize();
        job.PrintGrid(sheet, printer.pageLayout().orientation(), store);
        printPages(store, printer);
    };
    if (chosen) {
        printOn(*chosen);
        return true;
    }
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // In this branch job.pageSize is not set, so TMyPrint's default size is used.
        job.PrintGrid(sheet, orientation, store); // a refusal comes before the question
        QFileDialog dialog(parent, QStringLiteral("Print to PDF file"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        // The user's documents, not the folder the program was started in.
        dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // An empty title gives "template.pdf".
        dialog.selectFile((title.isEmpty() ? QStringLiteral("template") : title) +
                          QStringLiteral(".pdf"));
        // Cancelling, or accepting with no file, returns false and writes nothing.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        writePdf(store, dialog.selectedFiles().constFirst());
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageOrientation(orientation);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printOn(printer);
    return true;
}

} // namespace dorvane
