/*
 * Runs the designer window without its widgets: it holds the document set (owned or borrowed), a
 * map from each shown table to its window bounds and type-column state, the tables combo list, and
 * a QBE grid controller. Each action changes the active document, marks it unsaved or in need of a
 * requery, rebuilds the grid where columns or tables changed, and emits tableAreaChanged,
 * captionChanged or activeDocumentChanged for the view. The context's OnTableGridCreated callback
 * points at this controller for its lifetime. Switching documents follows one order: reset the
 * union tab, rebuild the window map, reset the grid's shown mode, refresh union tabs, rebuild the
 * grid, then signal.
 */
#include "designer/designercontroller.h"

#include "common/errors.h"
#include "designer/designerlevels.h"
#include "designer/qbegrid.h"
#include "engine/database.h"
#include "engine/query.h"
#include "querydoc/printgroup.h"
#include "querydoc/querynames.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"
#include "report/powers.h"
#include "sqltext/asciiupper.h"

#include <algorithm>

namespace dorvane {

namespace {

// The tables combo drops down at most this many rows; see tablesDropDownCount.
constexpr int kMaxDropDown = 25;

// The context's table-name entries, or an empty list when the context has no list at all.
QStringList contextEntries(const TTransferClass &context)
{
    return context.TableNames ? *context.TableNames : QStringList();
}

} // namespace

// Owning constructor: builds its own document set on the context and starts with a new empty
// document made active.
DesignerController::DesignerController(TTransferClass *context, DesignerDialogs *dialogs,
                                       QObject *parent)
    : QObject(parent), m_context(context), m_dialogs(dialogs),
      m_ownedDocs(std::make_unique<TTolmarDocs>(context)), m_docs(m_ownedDocs.get())
{
    // The grid controller must exist before the first document switch, since SetActiveDocument
    // rebuilds through it.
    m_grid = std::make_unique<QbeGridController>(*this);
    // Cleared again in the destructor, so the context never calls back into a destroyed
    // controller.
    m_context->OnTableGridCreated = [this](TTolmarTable &table) { tableGridCreated(table); };
    SetActiveDocument(m_docs->NewDoc());
}

// Borrowing constructor. An already active document is refreshed here step by step, because
// SetActiveDocument returns early for the document that is already active.
DesignerController::DesignerController(TTolmarDocs &docs, DesignerDialogs *dialogs, QObject *parent)
    : QObject(parent), m_context(docs.Context), m_dialogs(dialogs), m_docs(&docs)
{
    m_grid = std::make_unique<QbeGridController>(*this);
    m_context->OnTableGridCreated = [this](TTolmarTable &table) { tableGridCreated(table); };
    if (TTolmarDoc *active = m_docs->ActiveDoc()) {
        active->UnionTab = -1;
        showTables();
        m_grid->resetShownMode();
        m_grid->RefreshUnionTabs(true);
        m_grid->RebuildGrid(nullptr);
    } else {
        // With no active document the first one becomes active, or a new one when the set is
        // empty.
        SetActiveDocument(m_docs->Count() > 0 ? m_docs->Items(0) : m_docs->NewDoc());
    }
}

DesignerController::~DesignerController()
{
    // Detached first, so the context no longer calls into this controller while the grid and
    // windows are torn down.
    m_context->OnTableGridCreated = nullptr;
    m_grid->Clear();
    m_windows.clear();
    // Only an owned document set is cleared; a borrowed one keeps its documents.
    if (m_ownedDocs)
        m_ownedDocs->Clear();
}

TTolmarDoc *DesignerController::activeDoc() const
{
    return m_docs->ActiveDoc();
}

// Showing and closing ----------------------------------------------------------

void DesignerController::ShowDesigner(bool reload)
{
    // On reload the combo and grid are rebuilt, and a document with neither tables nor columns
    // gets the context's flagged tables placed on it.
    if (reload) {
        FillTablesCombo();
        m_grid->RebuildGrid(nullptr);
        TTolmarDoc *doc = activeDoc();
        if (doc && doc->TableCount() == 0 && doc->ColumnCount() == 0)
            PlaceInitialTables();
    }
    emit captionChanged();
}

QStringList DesignerController::CloseDesigner()
{
    // Closes an out-of-date result query, then returns the active document's SQL lines; empty when
    // no document is active.
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return {};
    closeQueryWhenOutOfDate(doc);
    return doc->BuildSQL();
}

QStringList DesignerController::ResultingSql()
{
    TTolmarDoc *doc = activeDoc();
    return doc ? doc->BuildSQL() : QStringList();
}

void DesignerController::closeQueryWhenOutOfDate(TTolmarDoc *doc)
{
    Query *query = doc->ResultQuery();
    // Out of date when flagged for requery, or when the SQL joined by newlines differs from the
    // text the query was opened with; a BuildSQL that throws Error also counts. The flag is reset
    // whether or not a query was open.
    bool outOfDate = doc->NeedsRequery;
    if (!outOfDate) {
        try {
            outOfDate = doc->BuildSQL().join(u'\n') != doc->OpenedSQL;
        } catch (const Error &) {
            outOfDate = true;
        }
    }
    if (outOfDate) {
        if (query && query->isActive())
            query->close();
        doc->NeedsRequery = false;
    }
}

// Tables combo -----------------------------------------------------------------

void DesignerController::FillTablesCombo()
{
    m_comboItems.clear();
    Database *database = m_context->Database;
    // With no database the combo stays empty.
    if (!database)
        return;
    const QStringList names = database->tableNames(QStringLiteral("*.*"), true, false);
    // An absent or empty context list offers every database table; an existing but empty list is
    // filled with those names.
    if (!m_context->TableNames || m_context->TableNames->isEmpty()) {
        if (m_context->TableNames)
            *m_context->TableNames = names;
        m_comboItems = names;
    } else {
        // Otherwise each context entry picks at most one database table, compared in ASCII upper
        // case, and a table already picked is not added twice.
        for (const QString &entry : *m_context->TableNames) {
            const QString wanted = asciiUpper(TableNameEntry::parse(entry).name);
            const QString wantedShort = asciiUpper(tableShortName(wanted));
            // The exact name first, then the same name with another extension.
            auto found = std::find_if(names.begin(), names.end(),
                                      [&](const QString &n) { return asciiUpper(n) == wanted; });
            if (found == names.end())
                found = std::find_if(names.begin(), names.end(), [&](const QString &n) {
                    return asciiUpper(tableShortName(n)) == wantedShort;
                });
            if (found != names.end() && !m_comboItems.contains(*found))
                m_comboItems << *found;
        }
    }
    // Sorted case-insensitively whichever path filled the list.
    std::sort(m_comboItems.begin(), m_comboItems.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

int DesignerController::tablesDropDownCount() const
{
    // With 26 or more combo items the drop-down is capped at 25; otherwise its count is the number
    // of context entries, not of combo items.
    if (m_comboItems.size() >= kMaxDropDown + 1)
        return kMaxDropDown;
    return int(contextEntries(*m_context).size());
}

TTolmarTable *DesignerController::AddTableFromCombo(const QString &name)
{
    TTolmarDoc *doc = activeDoc();
    // Refuses a blank name and a table the document already holds; otherwise the table gets a
    // window placed beside the others and the document is marked unsaved.
    if (!doc || name.trimmed().isEmpty() || doc->FindTable(name))
        return nullptr;
    TTolmarTable *table = doc->AddTable(name);
    placeNewWindow(table);
    doc->Saved = false;
    emit tableAreaChanged();
    return table;
}

void DesignerController::PlaceInitialTables()
{
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return;
    const QStringList entries = contextEntries(*m_context);
    for (const QString &text : entries) {
        const TableNameEntry entry = TableNameEntry::parse(text);
        // Only entries whose flag is set and whose table the document lacks are added.
        if (!entry.flag || doc->FindTable(entry.name))
            continue;
        placeNewWindow(doc->AddTable(entry.name));
    }
    emit tableAreaChanged();
}

// Table windows ------------------------------------------------------------------

void DesignerController::placeNewWindow(TTolmarTable *table)
{
    // Collects the bounds of the other windows in document table order; last is the final one of
    // them, and nextPlace uses both to place the new window within the area width.
    std::vector<QRect> others;
    const QRect *last = nullptr;
    for (TTolmarTable *shown : tablesOnArea()) {
        if (shown == table)
            continue;
        others.push_back(m_windows[shown].bounds);
        last = &m_windows[shown].bounds;
    }
    const QSize size = tablewindow::fittedSize(*table, m_textWidth);
    SetWindowBounds(table, QRect(tablewindow::nextPlace(others, last, size, m_areaWidth), size));
}

void DesignerController::tableGridCreated(TTolmarTable &table)
{
    // Tables of other documents are ignored. A stored width or height of zero or less takes the
    // default width, or the height for the table's field count; the stored position is kept as is,
    // and any earlier window of the table is replaced.
    if (table.Doc != activeDoc())
        return;
    TableWindow window;
    window.bounds = QRect(
        table.GridLeft, table.GridTop, table.GridWidth > 0 ? table.GridWidth : tablewindow::kWidth,
        table.GridHeight > 0 ? table.GridHeight : tablewindow::height(table.FieldCount()));
    m_windows[&table] = window;
}

void DesignerController::showTables()
{
    // The window map is rebuilt from scratch for the active document.
    m_windows.clear();
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return;
    for (int i = 0; i < doc->TableCount(); ++i) {
        TTolmarTable *table = doc->Tables(i);
        tableGridCreated(*table);
        // A table whose stored geometry is all zero is moved to (10, 10), keeping the default size
        // just given.
        if (table->GridLeft == 0 && table->GridTop == 0 && table->GridWidth == 0 &&
            table->GridHeight == 0)
            m_windows[table].bounds.moveTo(10, 10);
        // A window narrowed by its type column keeps it hidden.
        if (table->GridWidth > 0 &&
            !tablewindow::typesShownAt(table->GridWidth,
                                       tablewindow::fittedSize(*table, m_textWidth).width()))
            m_windows[table].typesShown = false;
    }
}

std::vector<TTolmarTable *> DesignerController::tablesOnArea() const
{
    // Tables of the active document that have a window, in document order; a table whose window
    // was erased is left out.
    std::vector<TTolmarTable *> tables;
    TTolmarDoc *doc = activeDoc();
    for (int i = 0; doc && i < doc->TableCount(); ++i) {
        if (m_windows.count(doc->Tables(i)))
            tables.push_back(doc->Tables(i));
    }
    return tables;
}

const DesignerController::TableWindow *
DesignerController::tableWindow(const TTolmarTable *table) const
{
    // Null when the table has no window.
    const auto it = m_windows.find(table);
    return it == m_windows.end() ? nullptr : &it->second;
}

void DesignerController::SetWindowBounds(TTolmarTable *table, const QRect &bounds)
{
    m_windows[table].bounds = bounds;
    // Only a real change of the stored geometry marks the document unsaved, but tableAreaChanged
    // is emitted in either case.
    if (table->GridLeft != bounds.x() || table->GridTop != bounds.y() ||
        table->GridWidth != bounds.width() || table->GridHeight != bounds.height()) {
        table->GridLeft = bounds.x();
        table->GridTop = bounds.y();
        table->GridWidth = bounds.width();
        table->GridHeight = bounds.height();
        table->Doc->Saved = false;
    }
    emit tableAreaChanged();
}

void DesignerController::ToggleDataTypes(TTolmarTable *table)
{
    TableWindow &window = m_windows[table];
    QRect bounds = window.bounds;
    window.typesShown = !window.typesShown;
    // Showing types adds kTypeWidth to the width and hiding subtracts it; position and height
    // stay.
    bounds.setWidth(bounds.width() + (window.typesShown ? 1 : -1) * tablewindow::kTypeWidth);
    SetWindowBounds(table, bounds);
}

void DesignerController::HideTable(TTolmarTable *table)
{
    // The document is read before the table is removed by name, so afterwards the table pointer
    // serves only as the map key.
    TTolmarDoc *doc = table->Doc;
    doc->RemoveTable(table->TableName);
    m_windows.erase(table);
    doc->Saved = false;
    doc->NeedsRequery = true;
    m_grid->RebuildGrid(nullptr);
    emit tableAreaChanged();
}

// Relations ---------------------------------------------------------------------

bool DesignerController::CanRelate(const TTolmarTable &source, int sourceField,
                                   const TTolmarTable &target, int targetField) const
{
    // Both field indices must be in range; then the two fields' type codes must be compatible for
    // a relation.
    if (sourceField < 0 || sourceField >= source.FieldCount() || targetField < 0 ||
        targetField >= target.FieldCount())
        return false;
    return relationTypesCompatible(fieldTypeFromCode(source.Fields(sourceField)->DataType),
                                   fieldTypeFromCode(target.Fields(targetField)->DataType));
}

DesignerController::DropResult DesignerController::DropField(TTolmarTable *source, int sourceField,
                                                             TTolmarTable *target, int targetField)
{
    if (!source || !target || !CanRelate(*source, sourceField, *target, targetField))
        return DropResult::Refused;
    // Dropping a field onto another toggles the relation: an existing one from the source table to
    // the target table and field is deleted, otherwise one is added. Either way the document
    // becomes unsaved and needs a requery.
    const QString from = source->Fields(sourceField)->FieldName;
    const QString to = target->Fields(targetField)->FieldName;
    DropResult result = DropResult::Added;
    if (TMyRelation *existing = source->FindRelation(target->TableName, to, from)) {
        source->DeleteRelation(existing);
        result = DropResult::Removed;
    } else {
        source->AddRelation(target->TableName, to, from);
    }
    source->Doc->Saved = false;
    source->Doc->NeedsRequery = true;
    emit tableAreaChanged();
    return result;
}

int DesignerController::rowMiddle(const QRect &window, int row, int topRow)
{
    // Vertical middle of a row on screen: e.g. window top 100, row 3 with topRow 1 gives 100 + 2
    // pitches + half a pitch.
    return window.y() + tablewindow::kRowPitch * (row - topRow) + tablewindow::kRowPitch / 2;
}

std::vector<DesignerController::Arrow>
DesignerController::RelationArrows(const std::map<const TTolmarTable *, int> &topRows) const
{
    std::vector<Arrow> arrows;
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return arrows;
    // topRows gives each window's first shown row, 0 when a table is absent, so arrows follow a
    // scrolled list.
    const auto topOf = [&topRows](const TTolmarTable *t) {
        const auto it = topRows.find(t);
        return it == topRows.end() ? 0 : it->second;
    };
    // Field rows count from 1, the field's index plus one; -1 when no field name matches ignoring
    // ASCII case.
    const auto rowOf = [](const TTolmarTable *t, const QString &field) {
        for (int i = 0; i < t->FieldCount(); ++i) {
            if (asciiEqualsIgnoringCase(t->Fields(i)->FieldName, field))
                return i + 1;
        }
        return -1;
    };
    for (TTolmarTable *source : tablesOnArea()) {
        for (int r = 0; r < source->RelationCount(); ++r) {
            const TMyRelation *relation = source->Relations(r);
            TTolmarTable *target = doc->FindTable(relation->TargetTable);
            const TableWindow *from = tableWindow(source);
            const TableWindow *to = target ? tableWindow(target) : nullptr;
            // A relation to a table without a window, or naming a field the table no longer has,
            // draws no arrow.
            if (!from || !to)
                continue;
            const int sourceRow = rowOf(source, relation->SourceField);
            const int targetRow = rowOf(target, relation->TargetField);
            if (sourceRow < 0 || targetRow < 0)
                continue;
            Arrow arrow;
            arrow.source = source;
            arrow.target = target;
            arrow.relation = relation;
            // source == target marks a table related to itself.
            arrow.shape = relationArrow(
                from->bounds, rowMiddle(from->bounds, sourceRow, topOf(source)), to->bounds,
                rowMiddle(to->bounds, targetRow, topOf(target)), source == target);
            arrows.push_back(arrow);
        }
    }
    return arrows;
}

// Columns from a table window -------------------------------------------------------

namespace {

void setFieldStyles(TTolmarColumn &column, const TMyFieldDef &field)
{
    // Type codes 2 to 11 are right-aligned and every other code left; all three styles take the
    // field's default display format.
    const int code = field.DataType;
    const TextAlignment alignment =
        code >= 2 && code <= 11 ? TextAlignment::Right : TextAlignment::Left;
    for (TCellStyle *style :
         {&column.Style.TitleStyle, &column.Style.DataStyle, &column.Style.TotalStyle}) {
        style->ArtPower.Alignment = alignment;
        style->DisplayFormat = field.DefaultFormat;
    }
}

} // namespace

TTolmarColumn *DesignerController::AddFieldColumn(TTolmarTable *table, int field)
{
    // Returns null for a null table or an out-of-range field.
    if (!table || field < 0 || field >= table->FieldCount())
        return nullptr;
    TTolmarDoc *doc = table->Doc;
    const TMyFieldDef &def = *table->Fields(field);
    TTolmarColumn *column = doc->AddColumn();
    // With union tabs shown on a level above 0, the new column joins that level after the highest
    // LevelPos of its other columns; e.g. positions 0 and 2 give 3, and none gives 0.
    if (m_grid->unionTabsShown() && m_grid->unionLevel() > 0) {
        const int level = m_grid->unionLevel();
        int top = -1;
        for (int i = 0; i < doc->ColumnCount(); ++i) {
            const TTolmarColumn *other = doc->Columns(i);
            if (other != column && other->UnionLevel() == level)
                top = std::max(top, other->LevelPos);
        }
        column->SetUnionLevel(level);
        column->LevelPos = top + 1;
    }
    // A plain data column: visible, ungrouped, unsorted, sourced from the table's field with its
    // size and type, and no caption of its own.
    column->Visible = true;
    column->SetGrouping(0);
    column->SetSortMode(0);
    column->SetKind(TTolmarColumn::DataColumn);
    column->SetSourceField(table->TableName, def.FieldName);
    column->Size = def.Size;
    column->DataType = def.DataType;
    column->Caption.clear();
    setFieldStyles(*column, def);
    doc->Saved = false;
    doc->NeedsRequery = true;
    m_grid->ColumnAdded(column);
    return column;
}

void DesignerController::AddAllColumns(TTolmarTable *table)
{
    if (!table)
        return;
    // Each AddFieldColumn calls ColumnAdded with the grid's signals blocked; once unblocked,
    // ColumnAdded runs again for the last column so the grid's signals go out once.
    const QSignalBlocker quiet(m_grid.get());
    TTolmarColumn *last = nullptr;
    for (int i = 0; i < table->FieldCount(); ++i)
        last = AddFieldColumn(table, i);
    m_grid->blockSignals(false);
    if (last)
        m_grid->ColumnAdded(last);
}

// Documents ----------------------------------------------------------------------------

void DesignerController::SetActiveDocument(TTolmarDoc *doc)
{
    // Nothing happens for null or for the document already active.
    if (!doc || doc == activeDoc())
        return;
    // The record filter of the document left behind goes with it.
    if (TTolmarDoc *previous = activeDoc()) {
        if (Query *query = previous->ResultQuery(); query && query->isFiltered())
            query->setFiltered(false);
    }
    m_docs->SetActive(doc);
    // The new document starts on no union tab before its windows and grid are rebuilt.
    doc->UnionTab = -1;
    showTables();
    m_grid->resetShownMode();
    m_grid->RefreshUnionTabs(true);
    m_grid->RebuildGrid(nullptr);
    emit activeDocumentChanged();
    emit tableAreaChanged();
    emit captionChanged();
}

void DesignerController::WorkspaceLoaded()
{
    for (int d = 0; d < m_docs->Count(); ++d) {
        TTolmarDoc *doc = m_docs->Items(d);
        for (int i = 0; i < doc->TableCount(); ++i) {
            TTolmarTable *table = doc->Tables(i);
            // Negative stored window positions are clamped to 0 in every document.
            table->GridLeft = std::max(table->GridLeft, 0);
            table->GridTop = std::max(table->GridTop, 0);
        }
    }
    // An empty workspace gets a new document; otherwise the first becomes active if none is.
    if (m_docs->Count() == 0)
        m_docs->SetActive(m_docs->NewDoc());
    else if (!activeDoc())
        m_docs->SetActive(m_docs->Items(0));
    FillTablesCombo();
    // The same refresh as SetActiveDocument, done directly because the document may already be
    // active.
    activeDoc()->UnionTab = -1;
    showTables();
    m_grid->resetShownMode();
    m_grid->RefreshUnionTabs(true);
    m_grid->RebuildGrid(nullptr);
    emit activeDocumentChanged();
    emit tableAreaChanged();
    emit captionChanged();
}

DesignerButtons DesignerController::UpdateDesignerButtons() const
{
    DesignerButtons buttons;
    const TTolmarDoc *doc = activeDoc();
    buttons.changeActive = m_docs->Count() > 1;
    buttons.calcField = doc && doc->ColumnCount() > 0 && m_dialogs->hasForms();
    buttons.fieldOptions = m_dialogs->hasForms();
    buttons.visualProperties = m_dialogs->hasColumnStyle();
    buttons.sqlCalculated = m_dialogs->hasSqlDefinition();
    buttons.sqlScript = doc != nullptr;
    // createUnion needs a visible column, printGrouping a visible column that is also visible in
    // print.
    for (int i = 0; doc && i < doc->ColumnCount(); ++i) {
        const TTolmarColumn &column = *doc->Columns(i);
        buttons.createUnion = buttons.createUnion || column.Visible;
        buttons.printGrouping =
            buttons.printGrouping || (column.Visible && column.Style.PrintVisible);
    }
    buttons.databaseStructure = m_docs->Context && m_docs->Context->Database;
    buttons.setAllRelations = doc && doc->TableCount() > 0;
    buttons.relationsWindow = buttons.setRelations = buttons.databaseStructure;
    buttons.properties = doc != nullptr;
    return buttons;
}

void DesignerController::startEmptiedDocument(TTolmarDoc *doc)
{
    (void)doc;
    // Refreshes the area of a new or cleared document, clears the grid and places the context's
    // flagged tables.
    showTables();
    m_grid->Clear();
    m_grid->RefreshUnionTabs(true);
    PlaceInitialTables();
}

bool DesignerController::AddNewDocument()
{
    // A cancelled name dialog leaves the workspace unchanged. The caption is set after the switch,
    // so a second captionChanged carries the new name.
    const std::optional<QString> name = m_dialogs->askDocumentName();
    if (!name)
        return false;
    TTolmarDoc *doc = m_docs->NewDoc();
    SetActiveDocument(doc);
    doc->Props.Caption = *name;
    startEmptiedDocument(doc);
    emit captionChanged();
    return true;
}

bool DesignerController::DeleteActiveDocument()
{
    if (!m_dialogs->confirm(QStringLiteral("You chose to delete active document. Are you sure?"),
                            DesignerDialogs::BoxKind::Warning))
        return false;
    TTolmarDoc *doc = activeDoc();
    // A sole document is cleared and kept, so the workspace keeps one; otherwise it is deleted and
    // the first remaining one becomes active.
    if (m_docs->Count() <= 1) {
        doc->Clear();
        lastStoredName.clear();
        startEmptiedDocument(doc);
    } else {
        const bool wasActive = doc == activeDoc();
        m_grid->Clear();
        m_windows.clear();
        m_docs->Delete(m_docs->IndexOf(doc));
        if (wasActive)
            SetActiveDocument(m_docs->Items(0));
    }
    m_grid->RebuildGrid(nullptr);
    emit tableAreaChanged();
    emit captionChanged();
    return true;
}

bool DesignerController::DeleteAllDocuments()
{
    if (!m_dialogs->confirm(
            QStringLiteral("You are about to delete ALL Tolmar documents. Are You sure?"),
            DesignerDialogs::BoxKind::Information))
        return false;
    // The first document is kept and cleared while the rest are deleted from the end; activeness
    // is cleared first when the active document is about to be deleted.
    m_grid->Clear();
    m_windows.clear();
    TTolmarDoc *first = m_docs->Items(0);
    if (activeDoc() != first)
        m_docs->SetActive(nullptr);
    while (m_docs->Count() > 1)
        m_docs->Delete(m_docs->Count() - 1);
    first->Clear();
    lastStoredName.clear();
    m_docs->SetActive(first);
    first->UnionTab = -1;
    m_grid->resetShownMode();
    startEmptiedDocument(first);
    m_grid->RebuildGrid(nullptr);
    emit activeDocumentChanged();
    emit tableAreaChanged();
    emit captionChanged();
    return true;
}

bool DesignerController::ChangeActiveDocument()
{
    std::vector<TTolmarDoc *> documents;
    for (int i = 0; i < m_docs->Count(); ++i)
        documents.push_back(m_docs->Items(i));
    const std::optional<DesignerDialogs::ActiveDocumentAnswer> answer =
        m_dialogs->chooseActiveDocument(documents, activeDoc());
    if (!answer)
        return false;
    // The dialog may reorder the documents; the order is applied first, and the chosen document
    // must still be in the set, else Error is thrown.
    m_docs->Reorder(answer->order);
    if (m_docs->IndexOf(answer->chosen) < 0)
        throw Error(QStringLiteral("The chosen document is not in the workspace"));
    SetActiveDocument(answer->chosen);
    // After the switch, the chosen document's query is closed if its SQL changed since it was
    // opened.
    closeQueryWhenOutOfDate(answer->chosen);
    emit captionChanged();
    return true;
}

QString DesignerController::Caption() const
{
    const TTolmarDoc *doc = activeDoc();
    // E.g. stored name "sales" and caption "Q1" give "Tolmar Designer - sales [Q1]".
    return QStringLiteral("Tolmar Designer - ") + lastStoredName + QStringLiteral(" [") +
           (doc ? doc->Props.Caption : QString()) + u']';
}

// Print groups and union levels ---------------------------------------------------------

void DesignerController::AlignPrintGroups()
{
    if (TTolmarDoc *doc = activeDoc())
        designerlevels::alignPrintGroups(*doc);
}

void DesignerController::SetUnionLevel(TTolmarColumn *column, int level)
{
    designerlevels::setUnionLevel(column, level);
}

void DesignerController::LevelWindowClosed()
{
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return;
    // The union tab shown stays, or the first one when its level went.
    if (doc->UnionTab > doc->HighestLevel())
        doc->UnionTab = 0;
    // The grid is rebuilt whether or not the tab changed.
    m_grid->RebuildGrid(nullptr);
}

} // namespace dorvane
