/*
 * Runs the desktop window's commands on the active document of a TTolmarDocs list. It works out
 * each toolbar button's visibility, enabled state and hint, opens the windows supplied in the
 * launcher's QueryWindows, loads and saves the workspace through the store callbacks, and runs
 * field edits and whole-result loops on the active document's result query. The window is reached
 * through m_ui, and checkedUi throws when none is set. Every change of active document ends in
 * rebindGrid, which drops grid-bound state (failed lookups, memo search, totals) and emits
 * gridRebound, buttonsChanged and captionChanged. Errors arrive as Error exceptions and are shown
 * through reportError instead of passing on.
 */
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "desktop/desktopcommands.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/recordwalk.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "queryreport/tolmarreportfactory.h"

#include <QBuffer>
#include <QScopeGuard>

namespace dorvane {

DesktopController::DesktopController(TTolmarDesktop &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher),
      m_docs(std::make_unique<TTolmarDocs>(&launcher.context())),
      m_factory(std::make_unique<TTolmarReportFactory>())
{
    // The shared context's RecalcAfterPost points at this controller's flag; the destructor resets
    // it only while it still points here.
    launcher.context().RecalcAfterPost = &m_recalcNow;
    m_docs->OnActiveChange = [this](TTolmarDocs &) { rebindGrid(); };
    // A new document is made active at once, so the controller starts with one document.
    m_docs->SetActive(m_docs->NewDoc());
}

DesktopController::~DesktopController()
{
    // Cleared only when it is still this controller's flag, so a pointer set by someone else
    // stays.
    if (m_launcher.context().RecalcAfterPost == &m_recalcNow)
        m_launcher.context().RecalcAfterPost = nullptr;
    // The callbacks are dropped and each result query closed, so nothing calls back into this
    // object after it is gone.
    m_docs->OnActiveChange = nullptr;
    for (int i = 0; i < m_docs->Count(); ++i) {
        TTolmarDoc *doc = m_docs->Items(i);
        doc->ResultQuery()->close();
        doc->OnFilterRecord = nullptr;
    }
}

TTolmarDoc *DesktopController::activeDoc() const
{
    return m_docs->ActiveDoc();
}

Query *DesktopController::query() const
{
    TTolmarDoc *doc = activeDoc();
    return doc ? doc->ResultQuery() : nullptr;
}

bool DesktopController::queryOpen() const
{
    const Query *q = query();
    return q && q->isActive();
}

DesktopUi &DesktopController::checkedUi() const
{
    // Every command that needs the window goes through here, so a missing window becomes an Error
    // instead of a null dereference.
    if (!m_ui)
        throw Error(QStringLiteral("The desktop window is not open"));
    return *m_ui;
}

void DesktopController::reportError(const QString &message)
{
    checkedUi().showError(message);
}

void DesktopController::loadWorkspace(const QByteArray &blob)
{
    // QBuffer needs a non-const array, hence the copy; the caller's blob is left as it was.
    QByteArray bytes = blob;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    m_docs->LoadFromStream(buffer);
    // SetActive is skipped when the first document is already active, so rebindGrid is called here
    // as well to refresh the grid either way.
    if (m_docs->Count() > 0 && m_docs->ActiveDoc() != m_docs->Items(0))
        m_docs->SetActive(m_docs->Items(0));
    rebindGrid();
    emit captionChanged();
}

// Buttons ----------------------------------------------------------------------

const std::vector<DesktopButtonDef> &DesktopController::toolBar()
{
    using B = DesktopButton;
    static const QString decision =
        QStringLiteral("Decision support system:\nYou can use it if fields from begging of dataset "
                       "all have GROUP BY clause and\nfields at the end of dataset have SUM or "
                       "COUNT clause.");
    // clang-format off
    static const std::vector<DesktopButtonDef> buttons{
        {B::EditQBE, "EditQBE", "Tolmar document creation", false},
        {B::Execute, "ExecuteBtn", "Open table", false},
        {B::Open, "OpenBtn", "Open document", true},
        {B::Save, "SaveBtn", "Save document", false},
        {B::Print, "PrintBtn", "Print preview", true},
        {B::ChangeActive, "ChangeActiveBtn", "Change of active document", false},
        {B::ReportEdit, "ReportEditBtn", "Report editor", false},
        {B::Group, "GroupBtn", "Print gruping", false},
        {B::PrintSetup, "PrintSetupBtn", "Printer setup", false},
        {B::Find, "findBtn", "Find", true},
        {B::MemoSearch, "MemoSearchBtn", "Search memo fields", false},
        {B::DeleteAll, "DeleteAllBtn", "Delete all rows from table", true},
        {B::Update, "UpdateBtn", "Massive update of table", false},
        {B::ExportDBF, "ExportDBFBtn", "Export data to Paradox or DBase table", false},
        {B::Decision, "DecisionBtn", decision, false},
        {B::ExecSQL, "ExecSQLBtn", "Execute SQL statement", false},
        {B::RecGridSwap, "RecGridSwapBtn", "Grid / Record view", true},
        {B::ExportToASCII, "ExportToASCIIBtn", "Export DB table to ASCII file", true},
        {B::ImportFromAscii, "ImportFromAsciiBtn", "Import ASCII file to the database", false},
        {B::Help, "HelpBtn", "Help", true},
        {B::Close, "CloseBtn", "End of work", false},
    };
    // clang-format on
    return buttons;
}

const DesktopButtonDef &DesktopController::buttonDef(DesktopButton button)
{
    // Indexed by the enum's value, so the entries of toolBar must follow DesktopButton's order;
    // at() throws for a value past the end.
    return toolBar().at(size_t(button));
}

bool DesktopController::storeAvailable() const
{
    const QueryWindows &windows = m_launcher.windows();
    // The store needs both callbacks plus a document alias and table name.
    return windows.storeOpen && windows.storeSave && !m_launcher.documentAlias().isEmpty() &&
           !m_launcher.documentTable().isEmpty();
}

bool DesktopController::Open()
{
    if (!storeAvailable())
        return false;
    bool opened = false;
    try {
        opened = m_launcher.windows().storeOpen(*this);
    } catch (const Error &e) {
        // The store replaces the workspace only when the stored one loaded:
        // the work on screen stays and only the error is shown.
        reportError(e.message());
        return false;
    }
    if (!opened)
        return false;
    // After a load there is always an active document: a new one when the list is empty, otherwise
    // the first.
    if (m_docs->Count() == 0)
        m_docs->SetActive(m_docs->NewDoc());
    else if (!m_docs->ActiveDoc())
        m_docs->SetActive(m_docs->Items(0));
    if (TTolmarDoc *doc = activeDoc()) {
        try {
            // Building the SQL here is best effort; a failure waits until the user runs the query.
            if (doc->ColumnCount() > 0)
                doc->BuildSQL();
        } catch (const Error &) {
            // Open table reports it when pressed.
        }
        // The union flag follows the document: set when any level is above 0.
        m_launcher.setUnionFlag(doc->HighestLevel() > 0);
    }
    rebindGrid();
    return true;
}

bool DesktopController::Save()
{
    if (!storeAvailable())
        return false;
    try {
        if (!m_launcher.windows().storeSave(*this))
            return false;
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    // Documents are marked saved only after the store reports success.
    m_docs->MarkAllSaved();
    emit captionChanged();
    return true;
}

bool DesktopController::canEdit() const
{
    const Query *q = query();
    // Editing needs an open, modifiable result and a launcher that is not read-only.
    return q && q->isActive() && q->canModify() && !m_launcher.readOnly();
}

DesktopButtonState DesktopController::button(DesktopButton which) const
{
    using B = DesktopButton;
    DesktopButtonState state;
    const TTolmarDoc *doc = activeDoc();
    const bool open = queryOpen();
    switch (which) {
    case B::EditQBE:
        state.visible = m_launcher.allowDesigner();
        state.enabled = true;
        break;
    case B::Execute:
        state.enabled = doc && doc->ColumnCount() > 0;
        break;
    case B::Open:
        state.visible = m_launcher.allowLoadDoc();
        state.enabled = storeAvailable();
        break;
    case B::Save:
        state.visible = m_launcher.allowSaveDoc();
        state.enabled = storeAvailable();
        break;
    case B::Print:
        state.visible = m_launcher.allowPrintDoc();
        state.enabled = open;
        break;
    case B::ChangeActive:
        state.enabled = m_docs->Count() > 1;
        break;
    case B::Find:
        // open implies an active query and so a document, so doc is dereferenced only when it
        // exists.
        state.enabled = open && doc->HighestLevel() <= 0;
        break;
    case B::MemoSearch:
        state.enabled = open && !memoFieldLabels().isEmpty();
        break;
    case B::DeleteAll:
        state.enabled = open && canEdit();
        break;
    case B::ExportDBF:
        state.enabled = open;
        break;
    case B::RecGridSwap:
        state.enabled = true;
        state.down = m_recordView;
        break;
    case B::Help:
    case B::Close:
        state.enabled = true;
        break;
    case B::ReportEdit:
    case B::PrintSetup:
    case B::Decision:
    case B::ExportToASCII:
        state.enabled = open;
        break;
    case B::Group:
        // Enabled as soon as any column is both visible and print-visible; with no document the
        // loop does not run.
        for (int i = 0; doc && i < doc->ColumnCount(); ++i)
            state.enabled =
                state.enabled || (doc->Columns(i)->Visible && doc->Columns(i)->Style.PrintVisible);
        break;
    case B::Update:
        state.enabled = open && canEdit();
        break;
    case B::ExecSQL:
        state.enabled = doc && m_launcher.context().Database;
        break;
    case B::ImportFromAscii:
        state.enabled = true;
        break;
    }
    state.hint = buttonDef(which).hint;
    // A missing window overrides every case above: the button is disabled and its hint says why.
    if (!hasWindow(which)) {
        state.enabled = false;
        state.hint += QStringLiteral("\n(this program has no window for it)");
    }
    return state;
}

bool DesktopController::hasWindow(DesktopButton which) const
{
    // The reports go to the host's events (the program's preview unless
    // the host set its own).
    if (which == DesktopButton::Print)
        return bool(m_launcher.BeforePrint) || bool(m_launcher.OnCreateReport);
    return hasWindow(m_launcher.windows(), which);
}

bool DesktopController::hasWindow(const QueryWindows &windows, DesktopButton which)
{
    using B = DesktopButton;
    switch (which) {
    case B::EditQBE:
        return bool(windows.designer);
    case B::Open:
        return bool(windows.storeOpen);
    case B::Save:
        return bool(windows.storeSave);
    case B::Print:
        return bool(windows.reportPreview);
    case B::ReportEdit:
        return bool(windows.reportDesigner);
    case B::Group:
        return bool(windows.sortAndGrouping);
    case B::PrintSetup:
        return bool(windows.printerSetup);
    case B::Update:
        return bool(windows.massUpdate);
    case B::Decision:
        return bool(windows.decisionSupport);
    case B::ExecSQL:
        return bool(windows.sqlScript);
    case B::ExportToASCII:
    case B::ImportFromAscii:
        return bool(windows.textFile);
    case B::ChangeActive:
        return bool(windows.activeDocument);
    case B::Find:
        return bool(windows.findDialog);
    case B::MemoSearch:
        return bool(windows.memoSearchDialog);
    case B::ExportDBF:
        return bool(windows.exportFileDialog);
    case B::Execute:
    case B::DeleteAll:
    case B::RecGridSwap:
    case B::Help:
    case B::Close:
        return true;
    }
    // Reached only for a value outside the enum.
    return false;
}

bool DesktopController::openWindow(DesktopButton which)
{
    using B = DesktopButton;
    // Going through button() means a disabled button, including one without a window, opens
    // nothing.
    if (!button(which).enabled)
        return false;
    const QueryWindows &windows = m_launcher.windows();
    TTolmarDoc *doc = activeDoc();
    bool done = true;
    try {
        switch (which) {
        case B::Print:
            // Print returns at once, without the button refresh below.
            return PrintReport();
        case B::ReportEdit:
            done = windows.reportDesigner(*this);
            break;
        case B::Group:
            done = windows.sortAndGrouping(*doc, false);
            break;
        case B::PrintSetup:
            done = windows.printerSetup(*this);
            break;
        case B::Update:
            done = windows.massUpdate(*this);
            break;
        case B::Decision:
            // These windows report no result, so done stays true.
            windows.decisionSupport(*this);
            break;
        case B::ExecSQL:
            windows.sqlScript(*m_launcher.context().Database, m_sqlScript);
            break;
        case B::ExportToASCII:
            windows.textFile(m_launcher, query());
            break;
        case B::ImportFromAscii:
            windows.textFile(m_launcher, nullptr);
            break;
        // Buttons not listed here are not opened by this method and give false.
        default:
            return false;
        }
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    // Buttons are refreshed after the window returns, since it may have changed the document or
    // the result.
    UpdateDesktopButtons();
    return done;
}

void DesktopController::UpdateDesktopButtons()
{
    emit buttonsChanged();
}

QString DesktopController::caption() const
{
    const TTolmarDoc *doc = activeDoc();
    // With lastStoredName "Sales" and a document captioned "Q1" this gives "Tolmar Desktop - Sales
    // [Q1]".
    return QStringLiteral("Tolmar Desktop - ") + lastStoredName + QStringLiteral(" [") +
           (doc ? doc->Props.Caption : QString()) + u']';
}

void DesktopController::rebindGrid()
{
    m_lookupFailed.clear();
    resetMemoSearch();
    clearTotals();
    // Marked stale rather than cleared; the find rows are rebuilt when next needed.
    m_findRowsStale = true;
    emit gridRebound();
    UpdateDesktopButtons();
    emit captionChanged();
}

void DesktopController::restyleColumns()
{
    // Unlike rebindGrid this keeps failed lookups, memo search state and totals.
    emit gridRebound();
}

void DesktopController::clearTotals()
{
    m_totals.clear();
    // The document's flag is reset too, so its totals are worked out again.
    if (TTolmarDoc *doc = activeDoc())
        doc->TotalsDone = false;
}

void DesktopController::EditQBE()
{
    // A copy: the window may hand the launcher other windows while it shows.
    const auto designer = m_launcher.windows().designer;
    if (!designer)
        return;
    TTolmarDoc *doc = activeDoc();
    // The filter is turned off and the requery flag reset before the designer sees the document.
    if (doc && queryOpen())
        doc->ResultQuery()->setFiltered(false);
    if (doc)
        doc->NeedsRequery = false;
    designer(*m_docs, m_launcher);
    clearTotals();
    rebindGrid();
}

void DesktopController::ChangeActiveDocument()
{
    // Totals are cleared for the document that is active before the choice; rebindGrid clears them
    // again for the one active after it.
    clearTotals();
    // A copy: the window may hand the launcher other windows while it shows.
    const auto choose = m_launcher.windows().activeDocument;
    if (m_docs->Count() < 2 || !choose)
        return;
    try {
        choose(*m_docs);
    } catch (const Error &e) {
        reportError(e.message());
    }
    // The grid is rebound even after an error or a cancelled choice.
    rebindGrid();
}

// Editing ----------------------------------------------------------------------------

bool DesktopController::CheckBoxClick(Field *field)
{
    TTolmarColumn *column = columnOf(field);
    Query *q = query();
    if (!column || !q || !column->Style.AsCheckBox || !canEdit() || field->isReadOnly())
        return false;
    try {
        // In Browse state the first click only puts the row into edit; the value flips on a later
        // click.
        if (q->state() == DataSetState::Browse) {
            q->edit();
            return true;
        }
        const QString first = column->Style.FalseValue;
        const QString second = column->Style.TrueValue;
        // FalseValue flips to TrueValue and anything else to FalseValue: with "N" and "Y", "N"
        // gives "Y", "Y" gives "N" and an empty value gives "N".
        field->setAsString(field->asString() == first ? second : first);
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    return true;
}

bool DesktopController::SpecialEdit(Field *field)
{
    TTolmarDoc *doc = activeDoc();
    Query *q = query();
    if (!field || !doc || !q || !q->isActive())
        return false;
    // A host handler takes the edit over entirely, before the canEdit and read-only checks.
    if (m_launcher.OnSpecialFieldEdit) {
        m_launcher.OnSpecialFieldEdit(&m_launcher, *doc, *field);
        return true;
    }
    if (!canEdit() || field->isReadOnly())
        return false;
    DesktopUi &ui = checkedUi();
    const FieldType type = field->dataType();
    bool edited = false;
    try {
        // Non-blob types and String go to the picture editor, memo blobs to the memo editor, every
        // other blob type to the picture editor.
        if (!isBlobType(type) || type == FieldType::String)
            edited = ui.editPictureField(*field);
        else if (isMemoType(type))
            edited = ui.editMemoField(*field, QStringLiteral("Tolmar - ") + field->displayLabel());
        else
            edited = ui.editPictureField(*field);
    } catch (const Error &e) {
        // A failed editor leaves no half-made edit: the row is cancelled before the error is
        // shown.
        if (q->state() == DataSetState::Edit || q->state() == DataSetState::Insert)
            q->cancel();
        reportError(e.message());
        return false;
    }
    if (!edited) {
        if (q->state() == DataSetState::Edit || q->state() == DataSetState::Insert)
            q->cancel();
        return false;
    }
    // The editor may already have posted the row or never entered edit; then there is nothing to
    // post.
    if (q->state() != DataSetState::Edit && q->state() != DataSetState::Insert)
        return true;
    try {
        q->post();
    } catch (const Error &e) {
        // A failed post is cancelled, so the row goes back to its stored values.
        q->cancel();
        reportError(e.message());
        return false;
    }
    return true;
}

// Closing ------------------------------------------------------------------------------

bool DesktopController::canClose()
{
    // Without a store there is nowhere to save, so closing is never held up.
    if (!storeAvailable() || m_docs->AllSaved())
        return true;
    switch (checkedUi().ask(QStringLiteral("Current work is not saved. Save?"), true)) {
    case DesktopUi::Answer::Cancel:
        return false;
    case DesktopUi::Answer::No:
        return true;
    case DesktopUi::Answer::Yes:
        // The window closes only when the work was saved.
        return Save();
    }
    // Reached only for an answer outside the enum.
    return false;
}

// Reads every row of the result a page at a time, behind the progress
// window, without moving the grid's current row.
void DesktopController::scanResult(Query &q, const QString &caption,
                                   const std::function<void(const Record &)> &each)
{
    // Unlike walkResult the window is optional here; without one the scan runs without progress.
    DesktopUi *ui = m_ui;
    if (ui)
        ui->progressStart(caption, q.recordCount());
    // The guard ends the progress even when a callback throws.
    const auto done = qScopeGuard([ui] {
        if (ui)
            ui->progressEnd();
    });
    std::vector<Record> page;
    qint64 first = 0;
    for (;;) {
        // Each read fetches up to kScanPage rows from first; 2500 rows take reads of 1024, 1024
        // and 452, and the short page ends the loop. Exactly 2048 rows need one more read that
        // returns 0.
        const qint64 read = q.readRecords(first, kScanPage, page);
        for (qint64 r = 0; r < read; ++r)
            each(page[size_t(r)]);
        first += read;
        if (ui)
            ui->progressStep(first);
        if (read < kScanPage)
            break;
    }
}

bool DesktopController::walkResult(const QString &caption,
                                   const std::function<bool(const RecordWalkProgress &)> &work)
{
    Query *q = query();
    DesktopUi &ui = checkedUi();
    bool done = false;
    // With no query the progress range is 0.
    ui.progressStart(caption, q ? q->recordCount() : 0);
    try {
        // The guard sits inside the try, so the progress window closes before the catch reports
        // the error.
        const auto end = qScopeGuard([&ui] { ui.progressEnd(); });
        // Only the position is passed on, and progressStep's answer goes back to the work as its
        // own result.
        done = work([&ui](qint64 position, qint64) { return ui.progressStep(position); });
    } catch (const Error &e) {
        // Totals are cleared on failure as on success, since rows may have changed either way.
        clearTotals();
        UpdateDesktopButtons();
        reportError(e.message());
        return false;
    }
    clearTotals();
    UpdateDesktopButtons();
    return done;
}

} // namespace dorvane
