#pragma once

#include "controls/lookupgrid.h"
#include "reportengine/stylegrid/stylesheet.h"

namespace dorvane {

// A string grid used as a small page: it shows a style sheet, each styled
// cell drawn by its style with its text running on over empty neighbours.
// A double click opens the style editor on the cell when the grid allows it
// at run time (_AllowRTStyleDef).  Rows are fitted to their texts when
// cells or styles change, never while painting.
class TStyleGrid : public TLookupGrid
{
    Q_OBJECT
    Q_PROPERTY(bool _AllowRTStyleDef READ allowRTStyleDef WRITE setAllowRTStyleDef)
public:
    explicit TStyleGrid(QWidget *parent = nullptr);

    StyleSheet &sheet() { return m_sheet; }
    const StyleSheet &sheet() const { return m_sheet; }
    // Takes a sheet made elsewhere in place of the grid's own.
    void setSheet(StyleSheet sheet);

    bool allowRTStyleDef() const { return m_allowStyleDef; }
    void setAllowRTStyleDef(bool on) { m_allowStyleDef = on; }

    // The grid's operations, on its sheet.
    TPrintStyle &FindStyle(const QString &name) const { return m_sheet.FindStyle(name); }
    int PutText(int column, int row, int width, const QString &styleName, const QString &text)
    {
        return m_sheet.PutText(column, row, width, styleName, text);
    }
    void PutStyled(int column, int row, const QString &styleName, const QString &text)
    {
        m_sheet.PutStyled(column, row, styleName, text);
    }
    void ClearCells() { m_sheet.ClearCells(); }
    void FitRows();
    void ShowFitted();
    int UsedColumns() const { return m_sheet.UsedColumns(); }

    // The sheet's sizes and counts brought to the grid (after changes
    // made to the sheet while its notifications were off).
    void syncFromSheet();

    // The style editor ("Style properties") on a cell, modal.
    void editCellStyle(int column, int row);

protected:
    bool paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void sheetChanged();
    void hookSheet();
    QRect rectOf(int column, int row) const;

    StyleSheet m_sheet;
    bool m_allowStyleDef = false;
    bool m_syncing = false;
};

} // namespace dorvane
