#pragma once

#include "common/colors.h"
#include "dbaccess/fieldutils.h"
#include "engine/record.h"
#include "engine/recordwalk.h"
#include "querydoc/lookupcontrol.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace dorvane {

class DataSet;
struct DocRunEvents;
struct QueryWindows;
class DesktopController;
class Field;
class Query;
class Report;
class TTolmarColumn;
class TTolmarDesktop;
class TTolmarDoc;
class TTolmarDocs;
class TTolmarReportFactory;

// The tool bar of the desktop window, left to right.
enum class DesktopButton {
    EditQBE,
    Execute,
    Open,
    Save,
    Print,
    ChangeActive,
    ReportEdit,
    Group,
    PrintSetup,
    Find,
    MemoSearch,
    DeleteAll,
    Update,
    ExportDBF,
    Decision,
    ExecSQL,
    RecGridSwap,
    ExportToASCII,
    ImportFromAscii,
    Help,
    Close,
};
constexpr int kDesktopButtonCount = int(DesktopButton::Close) + 1;

// One tool button as the window shows it.
struct DesktopButtonDef
{
    DesktopButton button;
    QString name; // the object name ("ExecuteBtn")
    QString hint;
    bool separatorBefore = false;
};

// What the window shows of one button now.
struct DesktopButtonState
{
    bool visible = true;
    bool enabled = false;
    bool down = false; // Grid / Record view while the record view shows
    // The button's hint; it says so when the program lacks the button's
    // window.
    QString hint;
};

// How the results grid shows one field of the active document's result.
struct DesktopGridColumn
{
    TTolmarColumn *column = nullptr;
    Field *field = nullptr;
    QString title;
    Qt::Alignment dataAlignment = Qt::AlignLeft;
    TColor dataColor = 0;
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    TColor titleColor = 0;
    int width = 0;               // pixels, always set (a stored -1 became the grid width)
    bool ellipsisButton = false; // memo, picture and other blob fields: SpecialEdit
    bool checkBox = false;       // drawn as a box; a click goes to CheckBoxClick
    QString checkedText;         // the style's second text: the box shows checked
    bool popup = false;          // decoded or looked-up values
    bool readOnly = false;
};

// What the grid as a whole takes from the document and the host.
struct DesktopGridSettings
{
    // The grid and the record view edit nothing: the host's ReadOnly, or a
    // result that cannot be modified.
    bool readOnly = false;
    int linesPerRow = 1;
    bool columnResize = true;
};

// The statistics of one numeric field over every row of the result.
struct FieldTotals
{
    double sum = 0;
    std::optional<double> min; // none when the field had no values
    std::optional<double> max;
    std::optional<double> avg; // over the values that are not null
    qint64 count = 0;          // every row, null or not
    qint64 nullCount = 0;
    qint64 zeroCount = 0;
};

// The switches of a column's totals (TLookupProps: Sum, Min, Max, Avg, Cnt;
// Null leaves nulls out of the count, Zero zeros out of count and average).
struct TotalsSwitches
{
    bool sum = false;
    bool min = false;
    bool max = false;
    bool avg = false;
    bool cnt = false;
    bool skipNulls = false;
    bool skipZeros = false;
};

// The memo search the user asked for: the search text and the display
// label of the memo field to search.
struct MemoSearchRequest
{
    QString text;
    QString fieldLabel;
};

// One row of the find dialog: a field of the result, its caption and, for a
// decoded or looked-up column, the second label.
struct DesktopFindRow
{
    QString fieldName;
    QString label;
    QString label2;
    bool lookup = false;
    TTolmarColumn *column = nullptr;
};

// The save dialog of Export: title, filters and default extension.
struct ExportDialogSettings
{
    QString title;
    QStringList filters;
    QString defaultSuffix;
};

// What Report editor hands the report designer: the active document, its
// report as the factory generated it (the document's recorded changes not
// yet replayed: the designer takes its snapshot first), the desktop's Save
// (none without a document store) and the preview through the launcher's
// report event (none without one).
struct ReportEditing
{
    TTolmarDoc &doc;
    Report &report;
    std::function<void()> save;
    std::function<void(Report &report)> preview;
};

// The window's side of the desktop: the questions, messages and progress
// the controller needs, and the window's own editors of a memo or picture
// cell.  The desktop window implements it; a caller without windows (a
// script) may answer it directly.  The dialogs the commands open (find,
// memo search, local calculation, the export file, Change of active
// document) come from the launcher's windows (QueryWindows).
class DesktopUi
{
public:
    virtual ~DesktopUi() = default;

    enum class Answer { Yes, No, Cancel };
    // A warning question: Yes and No (default No), with withCancel also
    // Cancel (default Yes).
    virtual Answer ask(const QString &text, bool withCancel) = 0;
    virtual void showError(const QString &message) = 0;
    virtual void showInformation(const QString &text) = 0;

    // A modal progress window over the desktop that blocks other input
    // while a loop over every row runs; a step gives false once the user
    // pressed its Cancel (loops that can stop, stop).
    virtual void progressStart(const QString &caption, qint64 maximum) = 0;
    virtual bool progressStep(qint64 position) = 0;
    virtual void progressEnd() = 0;
    // The bottom panel's progress bar (0..100) while a document runs.
    virtual void setProgressBar(int percent) = 0;
    // The totals hint at the last mouse position (260 x 75).
    virtual void showTotalsHint(const QString &text) = 0;

    // The window's editors of a special field: a memo in the rich text
    // editor (EditField, which stores before it closes), a picture in
    // EditPictureField.  False when cancelled (the row is then not posted).
    virtual bool editMemoField(Field &field, const QString &title) = 0;
    virtual bool editPictureField(Field &field) = 0;
};

// The query desktop without its window: the workspace and its active
// document's result, what every button does and may do now, the grid's
// columns, totals, find, memo search, delete all and export.  The window
// shows what this says and passes every click on; it asks its questions
// through DesktopUi.
//
// Errors of the commands are shown through DesktopUi::showError and the
// desktop stays open; the commands return whether they did their work.
class DesktopController : public QObject
{
    Q_OBJECT
public:
    // The launcher is the host's component (its properties and events) and
    // outlives the controller.  The workspace starts with one empty, active
    // document on the launcher's context.
    explicit DesktopController(TTolmarDesktop &launcher, QObject *parent = nullptr);
    ~DesktopController() override;

    // The window that answers the controller's questions, set while it is
    // shown (null again when it goes).  A command that needs to ask without
    // one raises an Error.
    void setUi(DesktopUi *ui) { m_ui = ui; }
    DesktopUi *ui() const { return m_ui; }

    TTolmarDesktop &launcher() const { return m_launcher; }
    TTolmarDocs &docs() const { return *m_docs; }
    TTolmarDoc *activeDoc() const;
    // The active document's result; null without an active document.
    Query *query() const;
    bool queryOpen() const;

    // Loads a stored workspace (the first document becomes active) and
    // rebinds the grid; errors pass on.
    void loadWorkspace(const QByteArray &blob);

    // Buttons -------------------------------------------------------------
    static const std::vector<DesktopButtonDef> &toolBar();
    static const DesktopButtonDef &buttonDef(DesktopButton button);
    // UpdateDesktopButtons: the state of every button now.
    DesktopButtonState button(DesktopButton button) const;
    // Whether the program has the window a button opens (the launcher's
    // windows): a button without one stays off.
    bool hasWindow(DesktopButton button) const;
    static bool hasWindow(const QueryWindows &windows, DesktopButton button);
    void UpdateDesktopButtons();
    // "Tolmar Desktop - " + the last stored name + " [" + active caption + "]".
    QString caption() const;
    QString lastStoredName;
    // A store is configured (document alias and table) and the program has
    // its windows: only then are Open and Save offered.
    bool storeAvailable() const;
    // Open document: the store loads a workspace; then the grid, caption
    // and buttons follow it.  On failure the workspace stays as it was and
    // the error is shown.
    bool Open();
    // Save document through the store (the window stores its grid layout
    // with saveGridLayout first).
    bool Save();

    // Grid ----------------------------------------------------------------
    // The grid's columns for a grid of gridWidth pixels: a stored width of
    // -1 takes gridWidth and stores it.
    std::vector<DesktopGridColumn> gridColumns(int gridWidth);
    DesktopGridSettings gridSettings() const;
    // The text a cell of a decoded or looked-up column shows for a value
    // (decodeText: decoding wins over lookup); any other field's display
    // text.  A lookup table that cannot be opened leaves the values as they
    // are, and the user is told once, with the column's name.
    QString cellText(Field *field, const QVariant &value);
    // The lookup pop-up editing a cell of the column opens
    // (describeLookupControl); kind None for a column without one, or one
    // whose lookup table cannot be opened (told once, as above).
    LookupPopupDescription lookupPopup(const DesktopGridColumn &column);
    // The record view's field column caption: "N Field(s)".
    QString recordViewFieldCaption() const;
    // The lines per row of the grid or record view's spin button.
    void setLinesPerRow(int lines);
    // The grid's column widths (field order, -1 for a field without a grid
    // column) stored in the document's columns.
    void saveGridLayout(const std::vector<int> &widths);
    // Grid / Record view.
    bool recordViewShown() const { return m_recordView; }
    void toggleRecordView();

    // Commands ------------------------------------------------------------
    // Open table: runs the active document (its SQL, parameters, local
    // calculated columns) into the grid.  False when it could not be built
    // or opened (the message was shown, the grid stays empty) or the prompt
    // was cancelled.
    bool RunActiveDocument();
    // The designer over the workspace (the launcher's designer window);
    // then the caption, buttons and Open table are brought up to date.
    void EditQBE();
    // Change of active document through the designer's question.
    void ChangeActiveDocument();
    // Right click on a cell of a numeric field: the totals text of its
    // column (computed over every row once per result), shown as the hint.
    // Empty (and nothing shown) for any other field.
    QString showTotals(Field *field);
    // The totals of a numeric field, computed once per result.
    const FieldTotals *totals(Field *field);
    // The text of the totals the switches ask for.
    static QString totalsText(const FieldTotals &totals, const TotalsSwitches &switches);
    static TotalsSwitches switchesOf(const TTolmarColumn &column);
    // Double click on the title of a numeric column: edits its switches.
    bool localCalculation(Field *field);
    // The "Recalculate now" check box.
    bool recalculateNow() const { return m_recalcNow; }
    void setRecalculateNow(bool on);

    // Memo search: asks, then keeps only the rows whose memo contains the
    // text (every row when none does).
    bool MemoSearch();
    // The same without asking.
    void memoSearchFor(const MemoSearchRequest &request);
    const MemoSearchRequest &lastMemoSearch() const { return m_memoRequest; }
    qsizetype memoMatchCount() const { return qsizetype(m_memoMatches.size()); }
    QStringList memoFieldLabels() const;

    // Find: the dialog's rows, then each condition it makes, then the
    // WHERE and HAVING additions put into the statement.
    bool Find();
    std::vector<DesktopFindRow> findRows() const;
    // A text field searched without regard to case (the dialog wrote the
    // value in capitals) is compared in capitals (FindConditions::sqlCompared).
    void addFindCondition(bool advanced, const QString &text, const QString &operation,
                          const QString &fieldName, bool caseSensitive);
    const QString &whereAddition() const { return m_where; }
    const QString &havingAddition() const { return m_having; }
    // Puts the additions into the statement the document last opened and
    // opens it; when that fails the document's own statement opens again
    // and the error is shown.
    bool applyFind();

    // Delete all rows of the result, in one transaction; Cancel in the
    // progress window puts them back.
    bool DeleteAll();
    // Massive update: the fields of the result it may set (the grid's
    // columns of data fields that are not blobs), and the pairs last run on
    // the active document (kept with it while the desktop lives, not
    // stored with the workspace).
    std::vector<GridFieldEntry> updateEntries() const;
    std::vector<FieldValue> updatePairs() const;
    // Sets the pairs on every row of the result from the first or the
    // current one, all in one transaction, under the progress window
    // "Updating..." whose Cancel puts every row back.  Needs the Update
    // button on (a modifiable result, not ReadOnly); errors are shown.
    // False when nothing changed.
    bool runMassUpdate(const std::vector<FieldValue> &pairs, bool fromFirst);

    // Export to a Paradox (.db) or dBASE (.dbf) table.
    bool Export();
    bool exportTo(const QString &path);

    // A click on a check-box cell of the current row.
    bool CheckBoxClick(Field *field);
    // The ellipsis button of a memo, picture or blob field.
    bool SpecialEdit(Field *field);
    // Whether the field may be edited in the grid or record view now.
    bool canEdit() const;

    // Closing: with unsaved work and a store, "Current work is not saved.
    // Save?"; Cancel, or Yes with a save that did not succeed, keeps the
    // window open.  False keeps it open.
    bool canClose();

    // Print preview and "Report of active document": the launcher's
    // BeforePrint when set, else the active document's report (generated,
    // its design changes replayed) handed to OnCreateReport and released
    // when that returns.  "Query must be active" when the result is closed.
    bool PrintReport();
    // "composite report": the report of every document marked "Report is
    // part of composite report" (a closed one is run first, without the
    // grid), all handed to OnCreateCompositeReport together and all
    // released afterwards, also when one fails.
    bool PrintComposite();
    // The print button offers both as a menu when the workspace holds two
    // or more documents; the composite report needs OnCreateCompositeReport.
    bool printMenuShown() const;
    bool compositeAvailable() const;
    // Printer setup's outcome: the active document's page orientation (0
    // portrait, 1 landscape), which its report takes.  The document becomes
    // unsaved only when the orientation changed; false when it did not (or
    // there is no active document).
    bool setPageOrientation(int orientation);

    // Report editor: the active document's report built (with the logo)
    // and handed to the designer, which answers whether it recorded changes
    // (closed with OK and the change list modified); the document is then
    // unsaved, otherwise it stays as saved as it was.  The report is
    // released on every way out; errors are shown.  "Query must be active"
    // when the result is closed.
    bool editReport(const std::function<bool(const ReportEditing &editing)> &designer);

    // The buttons whose windows come from the launcher's windows and take
    // the controller as they find it: Print preview, Report editor, Print
    // grouping, Printer setup, Massive update, Decision support, Execute
    // SQL and the text-file window's export and import.  False when the
    // button is off or its window did nothing.
    bool openWindow(DesktopButton button);

signals:
    // The grid shows another data set or other columns: read gridColumns().
    void gridRebound();
    void buttonsChanged();
    void captionChanged();
    void recordViewToggled(bool shown);

private:
    // What a run of the document is given: the progress bar, the record
    // filter, the launcher's events.
    DocRunEvents runEvents(TTolmarDoc &doc);
    // A walk over every row of the result (work, given its progress) in the
    // window's progress under caption; an error is shown, and the totals and
    // buttons follow the result afterwards.
    bool walkResult(const QString &caption,
                    const std::function<bool(const std::function<bool(qint64, qint64)> &)> &work);
    void scanResult(Query &q, const QString &caption,
                    const std::function<void(const Record &)> &each);
    void rebindGrid();
    void restyleColumns();
    void clearTotals();
    void resetMemoSearch();
    bool memoFilter(DataSet &data) const;
    void computeTotals(Field *asked);
    bool totalsByStatement(const std::vector<Field *> &fields, std::vector<FieldTotals> &totals);
    Field *memoFieldByLabel(const QString &label) const;
    void reportError(const QString &message);
    void lookupFailed(const TTolmarColumn &column, const QString &message);
    DesktopUi &checkedUi() const;

    TTolmarDesktop &m_launcher;
    DesktopUi *m_ui = nullptr;
    std::unique_ptr<TTolmarDocs> m_docs;
    std::unique_ptr<TTolmarReportFactory> m_factory;
    bool m_recordView = false;
    bool m_recalcNow = false;
    bool m_findRowsStale = true;
    QString m_where;
    QString m_having;
    MemoSearchRequest m_memoRequest;
    QString m_sqlScript;         // Execute SQL's text, kept between uses
    QSet<QString> m_memoMatches; // row identities of the rows that matched
    std::vector<std::pair<Field *, FieldTotals>> m_totals;
    QSet<const TTolmarColumn *> m_lookupFailed; // told once per result
    std::map<const TTolmarDoc *, std::vector<FieldValue>> m_updatePairs;
};

} // namespace dorvane
