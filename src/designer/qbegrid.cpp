/*
 * QbeGridController presents the active document's columns as a query-by-example grid. Grid column
 * 0 holds the row labels, and columns 1 and up map to m_columns, the document columns that pass
 * the union-level and grouping-mode tab filters. Cell text, colour and hint are read from those
 * columns. Double clicks and the Delete key go through CellEdit to dialogs obtained from the
 * DesignerController. Each change ends in edited(), which marks the document unsaved and needing
 * requery and emits gridChanged. RebuildGrid re-collects m_columns after any structural change,
 * refreshing both tab sets first because passesFilter reads the tab indices they clamp.
 */
#include "designer/qbegrid.h"

#include "common/errors.h"
#include "dbaccess/fieldutils.h"
#include "designer/calcfieldtype.h"
#include "designer/designercontroller.h"
#include "designer/propforms.h"
#include "engine/database.h"
#include "engine/fieldtype.h"
#include "querydoc/columnstyleeditor.h"
#include "querydoc/printgroup.h"
#include "querydoc/querynames.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"

#include <algorithm>

namespace dorvane {

namespace {

// Cell background colours: sort and grouping cells of eligible columns, cells of columns that are
// not eligible, and an options cell whose column has options set.
constexpr TColor kEligibleColor = 0x00FDBFDE;
constexpr TColor kNotEligibleColor = 0x00EBC9B6;
constexpr TColor kOptionsSetColor = 0x00E7B4E9;

// The labels are indexed by grid row; a row past this list gets an empty label from rowLabel().
const QStringList &rowLabels()
{
    static const QStringList labels{"Field name",    "Table name",  "Field type",
                                    "Visible field", "Column name", "Options",
                                    "Sort",          "Grouping",    "Criteria:"};
    return labels;
}

// The hints are indexed by row like the labels. The table row's entry is empty because cellHint()
// builds that hint from the column's kind.
const QStringList &rowHints()
{
    static const QStringList hints{"Double click to change visible properties",
                                   QString(),
                                   "Double click to delete column",
                                   "Double click to change column visibility",
                                   "Double click to change column name",
                                   "Double click to set column properties",
                                   "Double click to change sort mode",
                                   "Double click to group fields",
                                   "Double click to set search criteria"};
    return hints;
}

// Grouping 0 means none and 1 means GROUP BY; 2 to 6 are the aggregate functions AVG, COUNT, MAX,
// MIN and SUM, in the order editGrouping offers them.
bool isAggregate(int grouping)
{
    return grouping >= 2 && grouping <= 6;
}

// "unique name:caption", only the parts that are there.
QString columnTitle(const TTolmarColumn &column)
{
    // For example, ColumnId "C1" and caption "Price" give "C1:Price"; with the id empty the result
    // is just "Price".
    QStringList parts;
    if (!column.ColumnId.isEmpty())
        parts << column.ColumnId;
    if (!column.Caption.isEmpty())
        parts << column.Caption;
    return parts.join(u':');
}

} // namespace

QbeGridController::QbeGridController(DesignerController &designer) : m_designer(designer) {}

TTolmarDoc *QbeGridController::doc() const
{
    return m_designer.activeDoc();
}

// The grid ---------------------------------------------------------------------------

int QbeGridController::rowCount() const
{
    // There is one row per line of the longest criteria list, plus a blank line for adding a new
    // criterion. The total is never below kFixedRows.
    int lines = 0;
    for (const TTolmarColumn *column : m_columns)
        lines = std::max(lines, int(column->CriteriaText().size()));
    return std::max(kFixedRows, CriteriaRow + lines + 1);
}

TTolmarColumn *QbeGridController::column(int gridColumn) const
{
    // Grid column 1 is m_columns[0]. Column 0 (the labels) and any index past the shown columns
    // give null.
    if (gridColumn < 1 || gridColumn > int(m_columns.size()))
        return nullptr;
    return m_columns[size_t(gridColumn - 1)];
}

int QbeGridController::gridColumnOf(const TTolmarColumn *column) const
{
    const auto it = std::find(m_columns.begin(), m_columns.end(), column);
    // Returns -1 for a column that is not shown, including null.
    return it == m_columns.end() ? -1 : int(it - m_columns.begin()) + 1;
}

void QbeGridController::setSelection(int left, int right)
{
    // The bounds are ordered, so a drag from right to left gives the same selection as one from
    // left to right.
    m_selLeft = std::min(left, right);
    m_selRight = std::max(left, right);
}

int QbeGridController::columnWidth(int gridColumn) const
{
    const TTolmarColumn *c = column(gridColumn);
    // A nonpositive stored width falls back to kDefaultWidth.
    return c && c->GridWidth > 0 ? c->GridWidth : kDefaultWidth;
}

QString QbeGridController::rowLabel(int row)
{
    return row >= 0 && row < rowLabels().size() ? rowLabels().at(row) : QString();
}

QString QbeGridController::cellText(int gridColumn, int row) const
{
    if (gridColumn == 0)
        return rowLabel(row);
    const TTolmarColumn *c = column(gridColumn);
    if (!c || row < 0)
        return QString();
    switch (row) {
    case FieldNameRow:
        return c->ColumnId;
    case TableNameRow:
        // A local calculated column shows "LOCAL". For an SQL calculated column, TableName() holds
        // its expression, as reference() also relies on.
        return c->Kind() == TTolmarColumn::LocalCalculated ? QStringLiteral("LOCAL")
                                                           : c->TableName();
    case FieldTypeRow: {
        QString text = FieldTypeName(c->DataType);
        // A string type with a size shows it, for example " (30)" appended to the type name.
        if (fieldTypeFromCode(c->DataType) == FieldType::String && c->Size > 0)
            text += QStringLiteral(" (%1)").arg(c->Size);
        return text;
    }
    case VisibleRow:
    case OptionsRow:
        // The visible row is drawn as a check box and the options row only by its colour, so
        // neither has text.
        return QString();
    case CaptionRow:
        return c->Caption;
    case SortRow:
        // QList::value returns an empty string for a mode with no name.
        return querynames::sortNames().value(c->SortMode());
    case GroupingRow:
        return querynames::groupingNames().value(c->Grouping());
    default:
        // Criteria row r shows line r - CriteriaRow of the column's criteria; a row past the list
        // shows nothing.
        return c->CriteriaText().value(row - CriteriaRow);
    }
}

bool QbeGridController::isCheckCell(int gridColumn, int row) const
{
    return row == VisibleRow && column(gridColumn) != nullptr;
}

bool QbeGridController::isChecked(int gridColumn) const
{
    const TTolmarColumn *c = column(gridColumn);
    return c && c->Visible;
}

// Only eligible columns can be sorted, grouped or given criteria. A local calculated column never
// is; any other column is eligible only when its type is scalar.
bool QbeGridController::isEligible(const TTolmarColumn &column)
{
    if (column.Kind() == TTolmarColumn::LocalCalculated)
        return false;
    return isScalarType(fieldTypeFromCode(column.DataType));
}

TColor QbeGridController::cellColor(int gridColumn, int row) const
{
    const TTolmarColumn *c = column(gridColumn);
    if (!c)
        return colors::clDefault;
    const bool eligible = isEligible(*c);
    // The field type row is silver whatever the eligibility, so this test comes before the
    // eligibility-based rows.
    if (row == FieldTypeRow)
        return colors::clSilver;
    if (row == SortRow || row == GroupingRow)
        return eligible ? kEligibleColor : kNotEligibleColor;
    if (row >= CriteriaRow)
        return eligible ? colors::clDefault : kNotEligibleColor;
    if (row == OptionsRow) {
        const TLookupProps &l = c->Lookup;
        // The options cell is coloured when any lookup or decoding flag is set, or when the
        // calculator has a local or SQL expression.
        bool set = l.Sum || l.Min || l.Max || l.Avg || l.Cnt || l.Null || l.Zero || l.DoDecode ||
                   l.DoLookup;
        if (const TTolmarCalculator *calc = c->Calculator())
            set = set || !calc->Expression().isEmpty() || !calc->SQLExpr().isEmpty();
        return set ? kOptionsSetColor : colors::clDefault;
    }
    return colors::clDefault;
}

QString QbeGridController::reference(const TTolmarColumn &column) const
{
    // An SQL calculated column is referred to by its expression as it stands; any other column by
    // its table-qualified field name.
    if (column.Kind() == TTolmarColumn::SqlCalculated)
        return column.TableName();
    return doc()->QualifiedName(column.TableName(), column.FieldName);
}

QString QbeGridController::cellHint(int gridColumn, int row) const
{
    const TTolmarColumn *c = column(gridColumn);
    // Only rows up to the first criteria row carry hints; the table row has one only for
    // calculated columns.
    if (!c || row < 0 || row > CriteriaRow)
        return QString();
    const QString ref = reference(*c);
    if (row == TableNameRow) {
        if (c->Kind() == TTolmarColumn::LocalCalculated)
            return QStringLiteral("Double click to change field data type ") + ref;
        if (c->Kind() == TTolmarColumn::SqlCalculated)
            return QStringLiteral("Double click to change Expression ") + ref;
        return QString();
    }
    return rowHints().at(row) + QStringLiteral("  ") + ref;
}

QString QbeGridController::criteriaFieldText(const TTolmarColumn &column) const
{
    QString expression = reference(column);
    // An aggregate wraps the reference, giving for instance "SUM(reference):type name"; plain and
    // GROUP BY columns give "reference:type name".
    if (isAggregate(column.Grouping()))
        expression = querynames::groupingNames().at(column.Grouping()) + u'(' + expression + u')';
    return expression + u':' + FieldTypeName(column.DataType);
}

QString QbeGridController::typeMenuCaption(int gridColumn) const
{
    const TTolmarColumn *c = column(gridColumn);
    // Data columns get no type menu item, since their type comes from the table.
    if (!c || c->Kind() == TTolmarColumn::DataColumn)
        return QString();
    return c->Kind() == TTolmarColumn::LocalCalculated
               ? QStringLiteral("Field data type...")
               : QStringLiteral("Expression of SQL calc. field...");
}

QString QbeGridController::menuCaption(int row)
{
    static const QStringList captions{
        "Visible properties...", "Field data type...", "Delete field", "Visible field",
        "Column name...",        "Options...",         "Sort...",      "Grouping...",
        "Search criteria..."};
    return captions.value(row);
}

// Cell edits ----------------------------------------------------------------------------

bool QbeGridController::canEdit(int gridColumn, int row) const
{
    // The row-label column allows only the sort and grouping rows, whose edits clear those
    // settings on every column. The table row is editable only for calculated columns, and for SQL
    // ones only when that button is enabled. Rows from sort down need an eligible column.
    const DesignerButtons buttons = m_designer.UpdateDesignerButtons();
    if (gridColumn == 0)
        return row == SortRow || row == GroupingRow;
    const TTolmarColumn *c = column(gridColumn);
    if (!c || row < 0)
        return false;
    switch (row) {
    case FieldNameRow:
        return buttons.visualProperties;
    case TableNameRow:
        return c->Kind() == TTolmarColumn::LocalCalculated ||
               (c->Kind() == TTolmarColumn::SqlCalculated && buttons.sqlCalculated);
    case FieldTypeRow:
    case VisibleRow:
    case CaptionRow:
        return true;
    case OptionsRow:
        return buttons.fieldOptions;
    default:
        return isEligible(*c);
    }
}

std::vector<TTolmarColumn *> QbeGridController::selected(int gridColumn,
                                                         bool applyToSelection) const
{
    // The clicked column comes first, then the rest of the selection without duplicates. The lower
    // bound is raised to 1 so the label column is never taken.
    std::vector<TTolmarColumn *> columns;
    if (TTolmarColumn *c = column(gridColumn))
        columns.push_back(c);
    if (!applyToSelection)
        return columns;
    for (int i = std::max(1, m_selLeft); i <= m_selRight; ++i) {
        TTolmarColumn *c = column(i);
        if (c && std::find(columns.begin(), columns.end(), c) == columns.end())
            columns.push_back(c);
    }
    return columns;
}

// Every edit ends here: the document becomes unsaved and needing requery, and the views are told
// to redraw.
void QbeGridController::edited()
{
    if (TTolmarDoc *d = doc()) {
        d->Saved = false;
        d->NeedsRequery = true;
    }
    emit gridChanged();
}

void QbeGridController::CellEdit(int gridColumn, int row, bool applyToSelection)
{
    // canEdit() is checked again here, so DeleteKey and DoubleClick cannot reach an edit the
    // buttons forbid.
    if (!doc() || !canEdit(gridColumn, row))
        return;
    if (gridColumn == 0) {
        editLabels(row);
        return;
    }
    switch (row) {
    case FieldNameRow:
        editStyle(gridColumn, applyToSelection);
        break;
    case TableNameRow:
        editTableRow(column(gridColumn));
        break;
    case OptionsRow:
        editOptions(column(gridColumn));
        break;
    case FieldTypeRow:
        // A double click on the field type row deletes the column, as the row's hint says.
        deleteColumns(gridColumn, applyToSelection);
        break;
    case VisibleRow:
        editVisible(gridColumn, applyToSelection);
        break;
    case CaptionRow:
        editCaption(gridColumn, applyToSelection);
        break;
    case SortRow:
        editSort(gridColumn, applyToSelection);
        break;
    case GroupingRow:
        editGrouping(gridColumn, applyToSelection);
        break;
    default:
        if (row >= CriteriaRow)
            editCriteria(gridColumn, row, applyToSelection);
        break;
    }
}

void QbeGridController::DoubleClick(int gridColumn, int row)
{
    TTolmarDoc *d = doc();
    if (!d || d->ColumnCount() == 0 || gridColumn < 0)
        return;
    // A click on the label column leaves the current column unchanged.
    if (gridColumn >= 1)
        m_current = gridColumn;
    // The edit spreads to the selection only when it spans more than two columns. With columns
    // 2..3 selected, 3 - 2 = 1, so only the clicked column changes; with 2..4 the difference is 2,
    // and all three change.
    CellEdit(gridColumn, row, m_selRight - m_selLeft > 1);
}

void QbeGridController::DeleteKey(int gridColumn)
{
    // The Delete key takes the same path as a double click on the field type row, including
    // canEdit() and the confirmation.
    if (column(gridColumn))
        CellEdit(gridColumn, FieldTypeRow, m_selRight - m_selLeft > 1);
}

void QbeGridController::editLabels(int row)
{
    DesignerDialogs *dialogs = m_designer.dialogs();
    TTolmarDoc *d = doc();
    // After confirmation, the reset covers every column of the document, not only those the tabs
    // show.
    if (row == SortRow) {
        if (!dialogs->confirm(QStringLiteral("You chose to clear all sort options. Are you sure?"),
                              DesignerDialogs::BoxKind::Warning))
            return;
        for (int i = 0; i < d->ColumnCount(); ++i)
            d->Columns(i)->SetSortMode(0);
    } else {
        if (!dialogs->confirm(
                QStringLiteral("You chose to delete all GROUP BY options. Are you sure?"),
                DesignerDialogs::BoxKind::Warning))
            return;
        for (int i = 0; i < d->ColumnCount(); ++i)
            d->Columns(i)->SetGrouping(0);
    }
    edited();
}

void QbeGridController::editStyle(int gridColumn, bool applyToSelection)
{
    TTolmarColumn *c = column(gridColumn);
    const std::vector<TTolmarColumn *> targets = selected(gridColumn, applyToSelection);
    // The targets are collected before the window opens. The window edits the clicked column's
    // style in place, and that style is then copied onto each target.
    if (!m_designer.dialogs()->editColumnStyle(c->Style, *doc()))
        return;
    // The clicked column's style as the window left it goes to the others.
    for (TTolmarColumn *target : targets)
        ColumnStyleEditor::copyTo(c->Style, *target);
    edited();
}

void QbeGridController::editTableRow(TTolmarColumn *c)
{
    DesignerDialogs *dialogs = m_designer.dialogs();
    if (c->Kind() == TTolmarColumn::LocalCalculated) {
        // For an existing column, the form's apply() sets its type and size, so nothing more is
        // done here.
        CalcTypeForm form(c);
        if (!dialogs->runForm(form))
            return;
    } else if (c->Kind() == TTolmarColumn::SqlCalculated) {
        const std::optional<QString> text = dialogs->defineSqlCalculated(*doc(), c->TableName());
        // A cancelled window or unchanged text leaves the column and document untouched.
        if (!text || *text == c->TableName())
            return;
        c->SetTableName(*text);
    } else {
        return;
    }
    doc()->NeedsRequery = true;
    edited();
}

void QbeGridController::editOptions(TTolmarColumn *c)
{
    // The document is marked edited only when the dialog run reports success.
    FieldPropsForm form(*c);
    if (m_designer.dialogs()->runForm(form))
        edited();
}

void QbeGridController::deleteColumns(int gridColumn, bool applyToSelection)
{
    TTolmarColumn *c = column(gridColumn);
    if (!m_designer.dialogs()->confirm(
            c->ColumnId + QStringLiteral(": You choose to delete field. Are you sure?"),
            DesignerDialogs::BoxKind::Warning))
        return;
    TTolmarDoc *d = doc();
    // The columns to delete are collected as pointers before any is deleted.
    const std::vector<TTolmarColumn *> doomed = selected(gridColumn, applyToSelection);
    // Whatever the model refuses on the way, the grid shows what is left.
    struct Rebuild
    {
        QbeGridController &grid;
        int at;
        int deleted = 0;
        // The destructor runs both after the loop and when DeleteColumn throws. After at least one
        // deletion, the grid is rebuilt and the current column kept within the shown columns. The
        // error still passes on.
        ~Rebuild()
        {
            if (deleted == 0)
                return;
            grid.RebuildGrid(nullptr);
            grid.m_current = std::min(at, grid.columnCount() - 1);
            grid.edited();
        }
    } rebuild{*this, gridColumn};
    for (TTolmarColumn *column : doomed) {
        d->DeleteColumn(column);
        ++rebuild.deleted;
    }
}

void QbeGridController::editVisible(int gridColumn, bool applyToSelection)
{
    TTolmarColumn *c = column(gridColumn);
    TTolmarDoc *d = doc();
    // The new state is the opposite of the clicked column's and is applied to every target.
    const bool visible = !c->Visible;
    const std::vector<TTolmarColumn *> columns = selected(gridColumn, applyToSelection);
    // Hiding is refused before anything changes if any currently visible target is used in a local
    // calculated column's program.
    if (!visible) {
        for (TTolmarColumn *each : columns) {
            if (!each->Visible)
                continue;
            if (const TTolmarColumn *user = d->ColumnUsedInProgram(each))
                throw Error(QStringLiteral("Polje %1 ne može biti nevidljivo jer koristi u izrazu "
                                           "Local calculated polja %2")
                                .arg(each->FieldName, user->FieldName));
        }
    }
    for (TTolmarColumn *each : columns)
        each->Visible = visible;
    // The grid is rebuilt only for a selection; a single column keeps its place.
    if (applyToSelection)
        RebuildGrid(c);
    edited();
}

void QbeGridController::editCaption(int gridColumn, bool applyToSelection)
{
    TTolmarColumn *c = column(gridColumn);
    const auto answer = m_designer.dialogs()->askCaption(columnTitle(*c), c->Caption, c->Comment);
    if (!answer)
        return;
    for (TTolmarColumn *each : selected(gridColumn, applyToSelection))
        each->Caption = answer->caption;
    // The caption goes to every target, but the description only to the clicked column.
    c->Comment = answer->description;
    edited();
}

void QbeGridController::editSort(int gridColumn, bool applyToSelection)
{
    TTolmarColumn *c = column(gridColumn);
    DesignerDialogs *dialogs = m_designer.dialogs();
    // The notice appears only when union tabs are shown and a level past the first is selected;
    // the sort is still stored.
    if (unionTabsShown() && unionLevel() > 0)
        dialogs->inform(QStringLiteral("Sorting will be ignored if Union level is>1!"));
    DesignerDialogs::ChoiceRequest request;
    request.formCaption = QStringLiteral("Sort mode");
    request.title = columnTitle(*c);
    request.itemName = QStringLiteral("OrderBy");
    request.itemCaption = QStringLiteral("Sort mode");
    request.choices = QStringList{"No sort", "Ascending order", "Descending order"};
    request.index = c->SortMode();
    const std::optional<int> answer = dialogs->askChoice(request);
    if (!answer)
        return;
    // The clicked column takes the answer whatever its kind; other selected columns take it only
    // when they are data columns.
    c->SetSortMode(*answer);
    for (TTolmarColumn *each : selected(gridColumn, applyToSelection)) {
        if (each->Kind() == TTolmarColumn::DataColumn)
            each->SetSortMode(*answer);
    }
    edited();
}

void QbeGridController::editGrouping(int gridColumn, bool applyToSelection)
{
    TTolmarColumn *c = column(gridColumn);
    DesignerDialogs::ChoiceRequest request;
    request.formCaption = QStringLiteral("Grouping mode");
    request.title = columnTitle(*c);
    request.itemName = QStringLiteral("GroupBy");
    request.itemCaption = QStringLiteral("Grouping mode");
    request.choices = QStringList{"Without grouping",
                                  "GROUP BY- Grouping of equal values",
                                  "AVG - Average value",
                                  "COUNT - Total row count",
                                  "MAX - Maximum value of the column",
                                  "MIN - Minimum value of the column",
                                  "SUM - Sum of column"};
    request.index = c->Grouping();
    const std::optional<int> answer = m_designer.dialogs()->askChoice(request);
    if (!answer)
        return;
    // GROUP BY is refused for an SQL calculated clicked column before any column changes.
    if (*answer == 1 && c->Kind() == TTolmarColumn::SqlCalculated)
        throw Error(QStringLiteral("Cannot apply GROUP BY clause on SQL calculated field!"));
    c->SetGrouping(*answer);
    for (TTolmarColumn *each : selected(gridColumn, applyToSelection)) {
        if (each->Kind() == TTolmarColumn::DataColumn)
            each->SetGrouping(*answer);
    }
    edited();
}

void QbeGridController::editCriteria(int gridColumn, int row, bool applyToSelection)
{
    TTolmarColumn *c = column(gridColumn);
    TTolmarDoc *d = doc();
    const TTransferClass &context = *d->Context;
    const int line = row - CriteriaRow;
    DesignerDialogs::CriteriaRequest request;
    // The condition window is offered every field of every table of the document, each with its
    // qualified name and type.
    for (int t = 0; t < d->TableCount(); ++t) {
        const TTolmarTable *table = d->Tables(t);
        for (int f = 0; f < table->FieldCount(); ++f) {
            const TMyFieldDef *field = table->Fields(f);
            request.fields.append({d->QualifiedName(table->TableName, field->FieldName),
                                   fieldTypeFromCode(field->DataType)});
        }
    }
    if (context.Database)
        request.databaseName = context.Database->databaseName();
    request.startQuote = context.startQuote();
    request.endQuote = context.endQuote();
    request.trueFalse = QStringLiteral("YES/NO");
    request.fieldText = criteriaFieldText(*c);
    request.currentText = c->CriteriaText().value(line);
    const auto reply = m_designer.dialogs()->editCriteria(request);
    if (!reply)
        return;
    // The condition window ends every piece with a blank; a stored criterion
    // does without the last one.
    const DesignerDialogs::CriteriaAnswer trimmed{reply->displayText.trimmed(),
                                                  reply->sqlText.trimmed()};
    const auto *answer = &trimmed;
    for (TTolmarColumn *each : selected(gridColumn, applyToSelection)) {
        // Columns that are not eligible in the selection are left as they are.
        if (!isEligible(*each))
            continue;
        QStringList text = each->CriteriaText();
        QStringList sql = each->CriteriaSQL();
        // The SQL list is padded to the display list's length so that one line index addresses
        // both.
        while (sql.size() < text.size())
            sql << QString();
        // An emptied condition deletes its line if it exists and is skipped otherwise. A line
        // inside the list is replaced. Any other line is appended at the end, whatever its index.
        if (answer->displayText.isEmpty()) {
            if (line >= text.size())
                continue;
            text.removeAt(line);
            sql.removeAt(line);
        } else if (line < text.size()) {
            text[line] = answer->displayText;
            sql[line] = answer->sqlText;
        } else {
            text << answer->displayText;
            sql << answer->sqlText;
        }
        each->SetCriteriaText(text);
        each->SetCriteriaSQL(sql);
    }
    edited();
}

// Rebuilding ---------------------------------------------------------------------------------

int QbeGridController::groupValue(const TTolmarColumn &column) const
{
    // The value is compared with the selected tab index: mode 1 uses the column's kind, 2 its grid
    // visibility, 3 its print visibility and 4 its print group.
    switch (groupingMode()) {
    case 1:
        return column.Kind();
    case 2:
        return column.Visible ? 1 : 0;
    case 3:
        return column.Style.PrintVisible ? 1 : 0;
    case 4:
        return column.PrintGroup;
    default:
        return 0;
    }
}

// A new column takes the value of the tab being shown, so it stays in the grid after the rebuild.
// Mode 1 is left alone because a column's kind is not set here.
void QbeGridController::setGroupValue(TTolmarColumn &column) const
{
    const int tab = groupTab();
    switch (groupingMode()) {
    case 2:
        column.Visible = tab == 1;
        break;
    case 3:
        column.Style.PrintVisible = tab == 1;
        break;
    case 4:
        column.PrintGroup = tab;
        break;
    default:
        break;
    }
}

bool QbeGridController::passesFilter(const TTolmarColumn &column) const
{
    // A union level of -1 means no union tabs are shown, so columns of every level pass. A
    // grouping mode outside 1..4 filters nothing.
    const int level = unionLevel();
    if (level != -1 && column.UnionLevel() != level)
        return false;
    const int mode = groupingMode();
    return mode < 1 || mode > 4 || groupValue(column) == groupTab();
}

void QbeGridController::Clear()
{
    m_columns.clear();
    m_current = 0;
    m_selLeft = m_selRight = 0;
    emit gridChanged();
}

void QbeGridController::RebuildGrid(TTolmarColumn *keep)
{
    // The current column is remembered as a pointer before m_columns is cleared, so it can be
    // found again after the rebuild.
    TTolmarColumn *current = keep ? keep : column(m_current);
    m_columns.clear();
    TTolmarDoc *d = doc();
    if (!d) {
        m_current = 0;
        emit gridChanged();
        return;
    }
    // The tabs are refreshed first because they clamp FilterTab and UnionTab, which passesFilter
    // reads.
    RefreshGroupTabs();
    RefreshUnionTabs(false);
    for (int i = 0; i < d->ColumnCount(); ++i) {
        TTolmarColumn *c = d->Columns(i);
        if (!passesFilter(*c))
            continue;
        // A column without a width is given the default, and the default is written into the
        // model.
        if (c->GridWidth <= 0)
            c->GridWidth = kDefaultWidth;
        m_columns.push_back(c);
    }
    const int at = gridColumnOf(current);
    // If the remembered column is still shown, it stays current. Otherwise the old index is kept,
    // clamped to columnCount() - 1. The selection collapses to the current column.
    m_current = at > 0 ? at : std::min(m_current, columnCount() - 1);
    m_selLeft = m_selRight = m_current;
    emit gridChanged();
}

void QbeGridController::MoveColumn(int from, int to)
{
    TTolmarDoc *d = doc();
    // Both grid indices must be real shown columns and must differ; any other move does nothing.
    if (!d || from < 1 || to < 1 || from >= columnCount() || to >= columnCount() || from == to)
        return;
    TTolmarColumn *moved = m_columns[size_t(from - 1)];
    m_columns.erase(m_columns.begin() + (from - 1));
    // For example, with shown columns A B C D, a move from 2 to 4 removes B, giving A C D, then
    // inserts it at index 3, giving A C D B.
    m_columns.insert(m_columns.begin() + (to - 1), moved);

    // The shown columns take their new order in the slots they held in the
    // document's list; the others stay where they are.
    std::vector<TTolmarColumn *> order;
    size_t next = 0;
    for (int i = 0; i < d->ColumnCount(); ++i) {
        TTolmarColumn *c = d->Columns(i);
        const bool shown = std::find(m_columns.begin(), m_columns.end(), c) != m_columns.end();
        // For example, with the document holding A X B C, X hidden, and the grid reordered to B A
        // C, the new list is B X A C.
        order.push_back(shown ? m_columns[next++] : c);
    }
    d->ReorderColumns(order);
    // Within each union level the SELECT order follows the list order.
    const int top = std::max(0, d->HighestLevel());
    for (int level = 0; level <= top; ++level) {
        std::vector<TTolmarColumn *> ofLevel;
        std::vector<int> positions;
        for (TTolmarColumn *c : order) {
            if (c->UnionLevel() == level) {
                ofLevel.push_back(c);
                positions.push_back(c->LevelPos);
            }
        }
        std::sort(positions.begin(), positions.end());
        for (size_t i = 0; i < ofLevel.size(); ++i)
            ofLevel[i]->LevelPos = positions[i];
    }
    // Only a current column that was itself moved follows the move; other current indices are left
    // as they were.
    if (m_current == from)
        m_current = to;
    d->Saved = false;
    d->NeedsRequery = true;
    emit gridChanged();
}

void QbeGridController::ResizeColumn(int gridColumn, int width)
{
    // The width is stored within 0 .. 32767; a width of 0 becomes the default at the next rebuild.
    if (TTolmarColumn *c = column(gridColumn))
        c->GridWidth = std::clamp(width, 0, 32767);
}

void QbeGridController::ColumnAdded(TTolmarColumn *column)
{
    if (groupTabsShown())
        setGroupValue(*column);
    RebuildGrid(column);
}

bool QbeGridController::AddCalculatedField()
{
    TTolmarDoc *d = doc();
    if (!d)
        return false;
    DesignerDialogs *dialogs = m_designer.dialogs();
    const DesignerButtons buttons = m_designer.UpdateDesignerButtons();
    // The column is made only once every question is answered, so a
    // cancel leaves the document and its numbering as they were.
    CalcTypeForm form(nullptr, buttons.sqlCalculated ? QList<int>{0, 1} : QList<int>{0});
    if (!dialogs->runForm(form))
        return false;
    const CalcTypeForm::Answer answer = form.answer();
    QString source = QStringLiteral("LOCAL");
    if (answer.kind == TTolmarColumn::SqlCalculated) {
        const std::optional<QString> text = dialogs->defineSqlCalculated(*d, QString());
        // An empty SQL expression counts as a cancel, and no column is made.
        if (!text || text->trimmed().isEmpty())
            return false;
        source = *text;
    }
    TTolmarColumn *c = d->AddColumn();
    // If any step of the setup throws, the new column is deleted again before the error passes on,
    // so the document never keeps a half-made column.
    try {
        c->DataType = answer.dataType;
        c->Size = answer.size;
        c->Visible = true;
        c->FieldName = QStringLiteral("CalcField");
        c->MakeColumnId();
        c->SetKind(answer.kind);
        calcfieldtype::applyTypeStyles(*c);
        c->SetTableName(source);
    } catch (...) {
        d->DeleteColumn(c);
        throw;
    }
    d->Saved = false;
    d->NeedsRequery = true;
    if (groupTabsShown())
        setGroupValue(*c);
    // Setting UnionTab to 0 and refreshing with firstTab selects the first union tab, where the
    // new column is shown.
    d->UnionTab = 0;
    RefreshUnionTabs(true);
    RebuildGrid(c);
    return true;
}

// Grouping tabs --------------------------------------------------------------------------

int QbeGridController::groupingMode() const
{
    const TTolmarDoc *d = doc();
    return d ? d->FilterMode : 0;
}

int QbeGridController::groupTab() const
{
    const TTolmarDoc *d = doc();
    return d ? d->FilterTab : 0;
}

void QbeGridController::SetGroupingMode(int mode)
{
    TTolmarDoc *d = doc();
    if (!d)
        return;
    // Choosing the active mode again switches grouping off. Any mode change starts again at the
    // first tab.
    d->FilterMode = mode == d->FilterMode ? 0 : mode;
    d->FilterTab = 0;
    RebuildGrid(nullptr);
}

void QbeGridController::SelectGroupTab(int index)
{
    if (TTolmarDoc *d = doc()) {
        d->FilterTab = index;
        RebuildGrid(nullptr);
    }
}

void QbeGridController::RefreshGroupTabs()
{
    TTolmarDoc *d = doc();
    m_groupTabs.clear();
    if (!d)
        return;
    switch (d->FilterMode) {
    case 1:
        m_groupTabs = QStringList{"Data", "Local Calc", "SQL Calc"};
        break;
    case 2:
        m_groupTabs = QStringList{"Invisible", "Visible"};
        break;
    case 3:
        m_groupTabs = QStringList{"Print invisible", "Print visible"};
        break;
    case 4:
        // In print group mode there is one tab per print group, numbered from 0.
        for (int i = 0; i < d->PrintGroupCount(); ++i)
            m_groupTabs << QStringLiteral("Print group %1").arg(i);
        break;
    default:
        break;
    }
    m_shownMode = d->FilterMode;
    // A tab index outside the current tabs falls back to the first tab.
    if (!m_groupTabs.isEmpty() && (d->FilterTab < 0 || d->FilterTab >= m_groupTabs.size()))
        d->FilterTab = 0;
}

// Union tabs -------------------------------------------------------------------------------

int QbeGridController::unionLevel() const
{
    const TTolmarDoc *d = doc();
    // -1 when no union tabs are shown, which passesFilter reads as any level.
    return d && unionTabsShown() ? d->UnionTab : -1;
}

void QbeGridController::SelectUnionTab(int index)
{
    if (TTolmarDoc *d = doc()) {
        d->UnionTab = index;
        RebuildGrid(nullptr);
    }
}

void QbeGridController::RefreshUnionTabs(bool firstTab)
{
    TTolmarDoc *d = doc();
    m_unionTabs.clear();
    if (!d)
        return;
    const int top = d->HighestLevel();
    // With fewer than two union levels there are no tabs, and UnionTab becomes -1.
    if (top < 1) {
        d->UnionTab = -1;
        return;
    }
    // Tabs are labelled from 1: level 0 is "Union level 1", so a highest level of 2 gives three
    // tabs.
    for (int i = 1; i <= top + 1; ++i)
        m_unionTabs << QStringLiteral("Union level %1").arg(i);
    if (firstTab || d->UnionTab < 0)
        d->UnionTab = 0;
    // UnionTab is kept within 0 .. top, so a tab of a removed level falls back to the last one.
    d->UnionTab = std::min(d->UnionTab, top);
}

} // namespace dorvane
