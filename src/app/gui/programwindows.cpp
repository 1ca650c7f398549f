#include "programwindows.h"

#include "commander/desktopstore.h"
#include "commander/helpwindow.h"
#include "controls/relationform.h"
#include "designer/propforms.h"
#include "designer/ui/designerform.h"
#include "designer/ui/levelwindows.h"
#include "designer/ui/propformwindow.h"
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "desktop/ui/desktopdialogs.h"
#include "desktop/ui/desktopform.h"
#include "desktop/ui/dssform.h"
#include "desktop/ui/execsqlform.h"
#include "desktop/ui/querypopups.h"
#include "desktop/ui/updateform.h"
#include "engine/database.h"
#include "preview/expressionbuilderform.h"
#include "preview/previewdlg.h"
#include "querydoc/docrelations.h"
#include "querydoc/ui/workspacestorage.h"
#include "report/windows/columnstyleform.h"
#include "report/windows/lookform.h"
#include "reportdesigner/ui/reportdesignerform.h"
#include "transfer/ui/asciiimportform.h"
#include "widgets/windowhelpers.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace dorvane {

namespace {

QWidget *launcherWindow(const TTolmarDesktop &launcher)
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return qobject_cast<QWidget *>(launcher.parent());
}

// The text-file window on the launcher's session and store, exporting the
// given result or, without one, importing.
void showTextFileWindow(TTolmarDesktop &launcher, DataSet *source)
{
    Session *session = launcher.session();
    if (!session && launcher.context().Database)
        session = launcher.context().Database->session();
    if (!session)
        return;
    TAsciiImportForm window(*session, launcherWindow(launcher));
    if (!launcher.documentAlias().isEmpty() && !launcher.documentTable().isEmpty())
        window.setDocumentStore(launcher.documentAlias(), launcher.documentTable(),
                                storeUserOf(launcher.user()));
    if (source)
        window.setWindowTitle(QStringLiteral("Export DB table to ASCII file"));
    window.ShowWith(source);
}

} // namespace

TPreviewDlg &programPreview()
{
    // One for the program, as the main window would hold it, made on first
    // use and gone with the application.
    static QPointer<TPreviewDlg> preview;
    if (!preview) {
        preview = new TPreviewDlg(qApp);
        preview->setCtrlFont(QFont(QStringLiteral("Ms Sans Serif"), 8));
        preview->setAllowGraph(true);
        preview->setUseForeignMoney(true);
        preview->setVisibleFieldsOnly(true);
        preview->showHelp = showHelp;
    }
    return *preview;
}

QueryWindows programWindows()
{
    QueryWindows w;
    w.designer = [](TTolmarDocs &docs, TTolmarDesktop &launcher) {
        DesignerWindowOptions options;
        options.showHelp = showHelp;
        options.showClosingError = false; // the launcher reports it
        options.user = launcher.user();   // the document store's rights
        options.windows = launcher.windows();
        runDesignerWindow(docs, qobject_cast<QWidget *>(launcher.parent()), options);
    };
    // The desktop window shows the result; its Edit QBE opens the designer.
    w.desktop = [](DesktopController &controller) {
        DesktopWindowOptions options;
        options.showHelp = showHelp;
        runDesktopWindow(controller, qobject_cast<QWidget *>(controller.launcher().parent()),
                         options);
    };
    w.storeOpen = openFromDocumentStore;
    w.storeSave = saveToDocumentStore;
    w.paramPrompt = promptDocumentParams;
    w.lookupPopup = makeLookupPopup;
    w.textFile = showTextFileWindow;
    w.loadWarning = [](const QString &warning) {
        ConfirmBox(warning, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok,
                   QApplication::activeWindow());
    };
    addDesktopDialogs(w);
    w.activeDocument = [](TTolmarDocs &docs) {
        return runActiveDocumentWindow(docs, QApplication::activeWindow());
    };
    w.massUpdate = runMassUpdateWindow;
    w.decisionSupport = runDecisionSupport;
    // Referential integrity: from a pane without Set, from the designer
    // with Set applying the chosen rules to the document's tables.
    w.relations = [](Database &database, const QString &tableName, TTolmarDoc *doc) {
        RelationApply apply;
        if (doc)
            apply = [doc](const TDBRelations &relations, int first, int last) {
                DocumentRelations target(*doc);
                return applyRelations(relations, first, last, target);
            };
        return showRelationForm(database, tableName, apply, QApplication::activeWindow());
    };
    // The designer's Database structure: the tree alone, beside the designer.
    // With a place to insert names (the field properties' SQL expression)
    // it is the reduced window that inserts them.
    w.databaseStructure = [](Database &database, QWidget *parent,
                             std::function<void(const QString &)> insertName) -> QWidget * {
        const auto mode = insertName ? ExecSqlController::Mode::StructureForExpression
                                     : ExecSqlController::Mode::Structure;
        return TTolmarExecSQLForm::showStructure(database, mode, std::move(insertName), parent);
    };
    // Execute SQL: the script window, its scripts run by the script runner.
    w.sqlScript = [](Database &database, QString &script) {
        TTolmarExecSQLForm::execute(database, script, ExecSqlController::runScript,
                                    QApplication::activeWindow());
    };
    // The property dialogs: each form in an input dialog of their look,
    // its buttons reaching the program's other windows.
    w.propertyDialogs = [](PropForm &form) {
        return runPropForm(form, programWindows(), QApplication::activeWindow());
    };
    w.expressionBuilder = [](const QStringList &fields, const QString &text) {
        return runExpressionBuilder(fields, text, QApplication::activeWindow());
    };
    w.totalsDialog = [](TTolmarColumn &column, const QString &windowCaption) {
        TotalsForm form(column, windowCaption);
        return runPropForm(form, programWindows(), QApplication::activeWindow());
    };
    // Print grouping and Create union: the level editor over the document,
    // its levels' properties in the property dialogs.
    w.sortAndGrouping = [](TTolmarDoc &doc, bool unionLevels) {
        return runSortAndGrouping(doc, unionLevels, QApplication::activeWindow(),
                                  programWindows().propertyDialogs);
    };
    // The style windows: a column's style from the QBE grid, a look from
    // the print groups' properties and the report designer.
    w.columnStyle = [](TColStyle &style, TTolmarDoc &doc) {
        ColumnStyleOptions options;
        options.showHelp = showHelp;
        return TTolmarStyleForm::EditColumnStyle(style, doc, options, QApplication::activeWindow());
    };
    w.lookEditor = [](const LookRefs &refs, LookWindow window) {
        return editLook(refs, window, QApplication::activeWindow());
    };
    // A report the desktop made: no SQL lines to rewrite, shown when the
    // user presses Show.
    w.reportPreview = [](Report &report, DataSet &) {
        programPreview().PreviewReport(report, -1, -1, -1, false);
    };
    w.compositePreview = [](const QList<Report *> &reports) {
        programPreview().PreviewComposite(reports);
    };
    // Report editor: the report designer over the active document's report.
    w.reportDesigner = [](DesktopController &controller) {
        return controller.editReport([&controller](const ReportEditing &editing) {
            ReportDesignerOptions options;
            options.showHelp = showHelp;
            options.properties.expressionBuilder =
                controller.launcher().windows().expressionBuilder;
            options.properties.editLook = controller.launcher().windows().lookEditor;
            return editReportDesign(editing.doc, editing.report, {editing.save, editing.preview},
                                    options, QApplication::activeWindow());
        });
    };
    return w;
}

} // namespace dorvane
