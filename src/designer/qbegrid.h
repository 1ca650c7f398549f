#pragma once

#include "common/colors.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace dorvane {

class DesignerController;
class TTolmarColumn;
class TTolmarDoc;

// The query-by-example grid without its widget: one grid column per query
// column of the active document that the union and grouping tabs let
// through (grid column 0 holds the row labels), fixed rows for table,
// type, visibility, caption, options, sort, grouping and the criteria
// lines, and the edit each cell runs.
class QbeGridController : public QObject
{
    Q_OBJECT

public:
    enum Row {
        FieldNameRow = 0,
        TableNameRow = 1,
        FieldTypeRow = 2,
        VisibleRow = 3,
        CaptionRow = 4,
        OptionsRow = 5,
        SortRow = 6,
        GroupingRow = 7,
        CriteriaRow = 8, // and on: one criterion per row
    };
    static constexpr int kFixedRows = 9;
    static constexpr int kDefaultWidth = 80;

    explicit QbeGridController(DesignerController &designer);

    TTolmarDoc *doc() const;

    // The grid ---------------------------------------------------------------------
    // Fixed column included; 1 when no column is shown.
    int columnCount() const { return int(m_columns.size()) + 1; }
    // At least kFixedRows, and one free criteria row below the longest list.
    int rowCount() const;
    // The query column of a grid column; null for column 0 or outside.
    TTolmarColumn *column(int gridColumn) const;
    // The grid column of a query column; -1 when not shown.
    int gridColumnOf(const TTolmarColumn *column) const;
    int currentColumn() const { return m_current; }
    void setCurrentColumn(int gridColumn) { m_current = gridColumn; }
    // The grid's selected columns, left and right index.
    void setSelection(int left, int right);
    int selectionLeft() const { return m_selLeft; }
    int selectionRight() const { return m_selRight; }
    int columnWidth(int gridColumn) const;

    static QString rowLabel(int row);
    QString cellText(int gridColumn, int row) const;
    // Row 3: the cell is a check box, checked when the column is visible.
    bool isCheckCell(int gridColumn, int row) const;
    bool isChecked(int gridColumn) const;
    // clDefault: the grid's own colour.
    TColor cellColor(int gridColumn, int row) const;
    // The status hint over a cell, ending in the column's TABLE.FIELD.
    QString cellHint(int gridColumn, int row) const;

    // Sorting, grouping and criteria apply to the column.
    static bool isEligible(const TTolmarColumn &column);
    // The reference TABLE.FIELD of a data column as its SQL names it.
    QString reference(const TTolmarColumn &column) const;
    // What the condition window is given as the column: EXPR:TYPENAME, EXPR
    // wrapped in the aggregate when the column has one.
    QString criteriaFieldText(const TTolmarColumn &column) const;

    // The grid menu's type item for the column: hidden (empty) for a data
    // column, "Field data type..." for a local calculated column and
    // "Expression of SQL calc. field..." for an SQL calculated one.
    QString typeMenuCaption(int gridColumn) const;
    // The grid menu's items by row, "Visible properties..." to "Search
    // criteria...".
    static QString menuCaption(int row);

    // Whether a cell's edit can run at all (the windows of some edits are
    // not part of the program yet).
    bool canEdit(int gridColumn, int row) const;
    // The edit of a cell; with applyToSelection the selected columns take
    // the same change.  Refusals raise an Error and change nothing.
    void CellEdit(int gridColumn, int row, bool applyToSelection);
    // Double click at a cell: the edit, applied to the selection when it
    // still spans three or more columns.  Nothing without columns.
    void DoubleClick(int gridColumn, int row);
    // Delete in the grid: the type row's edit (delete the column).
    void DeleteKey(int gridColumn);

    // Empties the grid and fills it again from the document; keep stays (or
    // becomes) the current column when shown.
    void RebuildGrid(TTolmarColumn *keep = nullptr);
    // Empties the grid to its fixed column.
    void Clear();
    // A grid column dragged from one place to another (both above 0): the
    // document's columns take the grid's order.
    void MoveColumn(int from, int to);
    // A grid column sized: the column keeps its width.
    void ResizeColumn(int gridColumn, int width);

    // "Add calculated field": asks the kind and type; false when cancelled.
    bool AddCalculatedField();
    // A column just made from a field takes the shown tabs' values and
    // becomes current.
    void ColumnAdded(TTolmarColumn *column);

    // Grouping tabs ----------------------------------------------------------------
    // Choosing the mode shown clears it (0).
    void SetGroupingMode(int mode);
    int groupingMode() const;
    bool groupTabsShown() const { return !m_groupTabs.isEmpty(); }
    const QStringList &groupTabs() const { return m_groupTabs; }
    int groupTab() const;
    void SelectGroupTab(int index);
    void RefreshGroupTabs();
    // Another document is shown: its grouping tabs are made afresh.
    void resetShownMode() { m_shownMode = 255; }

    // Union tabs --------------------------------------------------------------------
    bool unionTabsShown() const { return !m_unionTabs.isEmpty(); }
    const QStringList &unionTabs() const { return m_unionTabs; }
    // The level shown, -1 for all.
    int unionLevel() const;
    void SelectUnionTab(int index);
    void RefreshUnionTabs(bool firstTab);

signals:
    // The grid's columns, rows or tabs changed: show it again.
    void gridChanged();

private:
    bool passesFilter(const TTolmarColumn &column) const;
    int groupValue(const TTolmarColumn &column) const;
    void setGroupValue(TTolmarColumn &column) const;
    std::vector<TTolmarColumn *> selected(int gridColumn, bool applyToSelection) const;
    void edited();
    void editLabels(int row);
    void editStyle(int gridColumn, bool applyToSelection);
    void editTableRow(TTolmarColumn *column);
    void editOptions(TTolmarColumn *column);
    void deleteColumns(int gridColumn, bool applyToSelection);
    void editVisible(int gridColumn, bool applyToSelection);
    void editCaption(int gridColumn, bool applyToSelection);
    void editSort(int gridColumn, bool applyToSelection);
    void editGrouping(int gridColumn, bool applyToSelection);
    void editCriteria(int gridColumn, int row, bool applyToSelection);

    DesignerController &m_designer;
    std::vector<TTolmarColumn *> m_columns;
    QStringList m_groupTabs;
    QStringList m_unionTabs;
    int m_shownMode = 255;
    int m_current = 0;
    int m_selLeft = 0;
    int m_selRight = 0;
};

} // namespace dorvane
