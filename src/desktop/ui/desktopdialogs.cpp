/*
 * Implements the desktop's memo search, find, export-file and page setup dialogs over the
 * application's active window. addDesktopDialogs stores them in a QueryWindows, through whose
 * entries the controller calls them. Cancelling yields false or an empty path. The find dialog is
 * the only one kept between calls, as a direct child of the controller.
 */
#include "desktop/ui/desktopdialogs.h"

#include "common/colors.h"
#include "controls/finddlg.h"
#include "desktop/desktopcontroller.h"
#include "dialogs/dlgitems.h"
#include "dialogs/inputdlg.h"
#include "engine/query.h"
#include "querydoc/querywindows.h"
#include "querydoc/tolmardoc.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <algorithm>

namespace dorvane {

bool askMemoSearch(const QStringList &fieldLabels, MemoSearchRequest &request)
{
    TInputDLG d(QApplication::activeWindow());
    d.setFormCaption(QStringLiteral("Memo field search"));
    d.setCaption(QStringLiteral("Memo field search"));
    d.addLabel(QStringLiteral("MemoLabel"), QStringLiteral("Memo field for search in"),
               colors::clRed);
    // One label a line, whatever characters it holds.
    TListBoxItem *fields = d.addListBox(QStringLiteral("MemoField"), QString(), true, 40, 300, -1);
    d.setListItems(QStringLiteral("MemoField"), fieldLabels);
    // Preselects the label chosen last time. indexOf gives -1 for a label not in the list, which
    // max turns into the first item, e.g. labels Notes and Remarks with a previous Body select
    // Notes.
    fields->itemIndex = std::max(0, int(fieldLabels.indexOf(request.fieldLabel)));
    d.addEdit(QStringLiteral("SearchStr"), QStringLiteral("Find"), false, 200, 300, TDString,
              QString(), request.text);
    // request is written only when the user accepts, so a cancel leaves the previous label and
    // text for the next call.
    if (!d.execute())
        return false;
    request.text = d.asString(QStringLiteral("SearchStr"));
    // The label text is handed back, not its index, so callers match fields by label.
    request.fieldLabel = d.asString(QStringLiteral("MemoField"));
    return true;
}

bool runDesktopFind(DesktopController &controller, const std::vector<DesktopFindRow> &rows,
                    bool rebuildRows)
{
    // Reuse depends on the object name set below and on the dialog being a direct child; renaming
    // either side makes every call create a new dialog.
    auto *find =
        controller.findChild<TFindDlg *>(QStringLiteral("FindDlg"), Qt::FindDirectChildrenOnly);
    if (!find) {
        find = new TFindDlg(&controller);
        find->setObjectName(QStringLiteral("FindDlg"));
        find->setCaseSensitive(false);
        find->setForFiltering(false);
        find->setStartQuotationMark(QStringLiteral("\""));
        find->setEndQuotationMark(QStringLiteral("\""));
        find->setAllowFind(true);
        find->setAllowAdvancedFind(true);
        find->setLimitedFields(true);
        // The handler captures the controller by reference; the dialog is the controller's child
        // and is deleted with it, so the handler cannot outlive it. Errors go to the desktop
        // window while one is registered.
        find->errorHandler = [&controller](const QString &message) {
            if (DesktopUi *ui = controller.ui())
                ui->showError(message);
            else
                showError(message, QApplication::activeWindow());
        };
        // A new dialog has no rows yet, so its rows are built whatever the caller asked.
        rebuildRows = true;
    }
    if (rebuildRows) {
        find->ClearRows();
        for (const DesktopFindRow &r : rows) {
            TFindRow &row = find->AddRow();
            row.fieldName = r.fieldName;
            row.useLabels = true;
            row.labelName = r.label;
        }
    }
    // The data set and the condition callback are set on every call because the controller's query
    // can change between finds.
    find->setDataSet(controller.query());
    // Conditions the dialog creates are passed to the controller with the arguments reordered to
    // expression, operation, field name, plus the current case setting.
    find->onCreateCond = [&controller](TFindDlg &dialog, bool advanced, QString &fieldName,
                                       QString &operation, QString &expression) {
        controller.addFindCondition(advanced, expression, operation, fieldName,
                                    dialog.caseSensitive());
    };
    return find->Execute();
}

QString askExportFile(const ExportDialogSettings &settings, QFileDialog::Options options)
{
    QFileDialog dialog(QApplication::activeWindow(), settings.title);
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setOptions(options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(settings.filters);
    dialog.setDefaultSuffix(settings.defaultSuffix);
    // A cancelled dialog, or one accepted with no file, yields an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool runPageSetup(DesktopController &controller)
{
    const TTolmarDoc *doc = controller.activeDoc();
    if (!doc)
        return false;
    QPrinter printer;
    // Orientation 1 presets landscape; any other value presets portrait.
    printer.setPageOrientation(doc->Props.Orientation() == 1 ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Printer setup"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // On every accept the chosen orientation is passed back as 1 for landscape or 0 for portrait,
    // whether or not the user changed it.
    controller.setPageOrientation(printer.pageLayout().orientation() == QPageLayout::Landscape ? 1
                                                                                               : 0);
    return true;
}

void addDesktopDialogs(QueryWindows &windows)
{
    windows.printerSetup = runPageSetup;
    windows.memoSearchDialog = askMemoSearch;
    windows.findDialog = runDesktopFind;
    // The lambda supplies askExportFile's default options, which a plain function pointer to it
    // could not.
    windows.exportFileDialog = [](const ExportDialogSettings &settings) {
        return askExportFile(settings);
    };
}

} // namespace dorvane
