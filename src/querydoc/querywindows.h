#pragma once

#include "querydoc/transferclass.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace dorvane {

class Database;
class DataSet;
class DesktopController;
struct DesktopFindRow;
struct ExportDialogSettings;
struct LookRefs;
struct LookupPopupDescription;
struct MemoSearchRequest;
class PropForm;
class Report;
class TColStyle;
class TTolmarColumn;
class TTolmarDesktop;
class TTolmarDoc;
class TTolmarDocs;
enum class LookWindow : int;

// The windows of the query module as the program has them.  A window
// library never includes another's header: the program fills one of these
// (and dorvane-cli the entries it has), hands it to the launcher, and every
// window reaches the others through it.  An empty entry is a window the
// program does not have: its buttons stay disabled, with a hint that says so.
struct QueryWindows
{
    // The designer over a workspace, modal; returns when the user closed it.
    std::function<void(TTolmarDocs &docs, TTolmarDesktop &launcher)> designer;
    // The desktop window over a controller, modal.  Without it the launcher
    // shows the designer alone.
    std::function<void(DesktopController &controller)> desktop;
    // Open and Save of the document store on the controller's workspace:
    // whether they did (false: cancelled; errors pass on).
    std::function<bool(DesktopController &controller)> storeOpen;
    std::function<bool(DesktopController &controller)> storeSave;
    // The parameter prompt of a document's run (list mode).
    TTransferClass::SqlParamsPrompt paramPrompt;
    // The lookup pop-up a column describes (describeLookupControl), made
    // for the editor of field masterField in master (a grid, a record
    // view), owned by master's window; null for a popup of kind None.
    std::function<QObject *(const LookupPopupDescription &popup, QObject *master,
                            const QString &masterField)>
        lookupPopup;
    // The text-file window: an export of source, or without one an import.
    std::function<void(TTolmarDesktop &launcher, DataSet *source)> textFile;
    // A warning of a workspace that loaded (a column whose program no
    // longer compiles), told once, naming the column.
    std::function<void(const QString &warning)> loadWarning;

    // The desktop's dialogs.  "Local calculation": the totals switches of
    // a column, edited and applied (false: cancelled, nothing changed).
    std::function<bool(TTolmarColumn &column, const QString &windowCaption)> totalsDialog;
    // "Memo field search" among the memo fields' labels; request comes with
    // the last search and takes the new one (false: cancelled).
    std::function<bool(const QStringList &fieldLabels, MemoSearchRequest &request)>
        memoSearchDialog;
    // The find dialog over the controller's result with these rows
    // (rebuildRows: the result changed since the last Find); each condition
    // it makes goes to DesktopController::addFindCondition (false:
    // cancelled).
    std::function<bool(DesktopController &controller, const std::vector<DesktopFindRow> &rows,
                       bool rebuildRows)>
        findDialog;
    // The save dialog of Export: the path chosen, empty when cancelled.
    std::function<QString(const ExportDialogSettings &settings)> exportFileDialog;
    // The designer's Change of active document over a workspace: whether
    // the user chose one.
    std::function<bool(TTolmarDocs &docs)> activeDocument;

    // The preview of a ready report over its data, and of the reports of a
    // composite report shown as one; each returns when its window closed.
    // The launcher makes them its report events unless the host set its
    // own (Print preview is on only with one of them).
    std::function<void(Report &report, DataSet &data)> reportPreview;
    std::function<void(const QList<Report *> &reports)> compositePreview;

    // The report designer over the active document's report
    // (DesktopController::editReport): whether it recorded changes.
    std::function<bool(DesktopController &controller)> reportDesigner;

    // The windows later work brings.  Each takes what it needs from the
    // controller or the document it is given.
    std::function<bool(DesktopController &controller)> printerSetup;
    // A property dialog (column, print group, union level, document): the
    // form shown in the input dialog, applied on OK (true).
    std::function<bool(PropForm &form)> propertyDialogs;
    // Print grouping (union false) and union definition (union true).
    std::function<bool(TTolmarDoc &doc, bool unionLevels)> sortAndGrouping;
    std::function<bool(DesktopController &controller)> massUpdate;
    // The SQL script window on a database, with the text it starts with
    // and leaves behind.
    std::function<void(Database &database, QString &script)> sqlScript;
    // The designer's "Database structure": the database's tables and fields
    // in a window that stays open beside the designer (the window, which
    // deletes itself when closed).  With insertName set (the field
    // properties' SQL expression), a double click on a node with the
    // window's insert switch on hands the node's text to it.
    std::function<QWidget *(Database &database, QWidget *parent,
                            std::function<void(const QString &node)> insertName)>
        databaseStructure;
    // The report expression builder over these field names, starting from
    // text: the expression built, nothing when cancelled.
    std::function<std::optional<QString>(const QStringList &fields, const QString &text)>
        expressionBuilder;
    std::function<void(DesktopController &controller)> decisionSupport;
    // "Referential integrity" of a table of a database; with doc, its Set
    // applies the chosen rules to the document's tables.  True when any
    // relation was added.
    std::function<bool(Database &database, const QString &tableName, TTolmarDoc *doc)> relations;

    // "Column properties": a column's style, the document's columns
    // offered for the X axis; true when closed with OK, the style and the
    // document's X-axis column then holding the edits.
    std::function<bool(TColStyle &style, TTolmarDoc &doc)> columnStyle;
    // "Visual properties" on look references, in the window of text looks
    // or in the other one; true when closed with OK, the references then
    // holding the edits.
    std::function<bool(const LookRefs &refs, LookWindow window)> lookEditor;

    // Every entry by name, and whether it is filled: what a caller walks to
    // see which windows the program has.
    struct Entry
    {
        const char *name;
        bool filled;
    };
    std::vector<Entry> entries() const
    {
        // clang-format off
        return {
            {"designer", bool(designer)},
            {"desktop", bool(desktop)},
            {"storeOpen", bool(storeOpen)},
            {"storeSave", bool(storeSave)},
            {"paramPrompt", bool(paramPrompt)},
            {"lookupPopup", bool(lookupPopup)},
            {"textFile", bool(textFile)},
            {"loadWarning", bool(loadWarning)},
            {"totalsDialog", bool(totalsDialog)},
            {"memoSearchDialog", bool(memoSearchDialog)},
            {"findDialog", bool(findDialog)},
            {"exportFileDialog", bool(exportFileDialog)},
            {"activeDocument", bool(activeDocument)},
            {"reportPreview", bool(reportPreview)},
            {"compositePreview", bool(compositePreview)},
            {"reportDesigner", bool(reportDesigner)},
            {"printerSetup", bool(printerSetup)},
            {"propertyDialogs", bool(propertyDialogs)},
            {"sortAndGrouping", bool(sortAndGrouping)},
            {"massUpdate", bool(massUpdate)},
            {"sqlScript", bool(sqlScript)},
            {"databaseStructure", bool(databaseStructure)},
            {"expressionBuilder", bool(expressionBuilder)},
            {"decisionSupport", bool(decisionSupport)},
            {"relations", bool(relations)},
            {"columnStyle", bool(columnStyle)},
            {"lookEditor", bool(lookEditor)},
        };
        // clang-format on
    }
};

} // namespace dorvane
