#pragma once

#include "controls/lookupgrid.h"

namespace dorvane {

class QbeGridController;

// The QBE grid's widget: the cells of the designer's grid controller shown
// as texts, colours and a check box in the visibility row.  Double click,
// F2 and Enter run a cell's edit; Delete runs the type row's (deletes the
// column); moving and sizing columns go back to the controller.
class TolmarGrid : public TLookupGrid
{
    Q_OBJECT

public:
    TolmarGrid(QbeGridController &grid, QWidget *parent);

    // Fills the widget from the controller: columns, rows, texts, colours
    // and widths, the controller's current column made current.
    void refill();

    // The last mouse release over the grid.
    QPoint lastMouseUp() const { return m_lastUp; }
    Qt::MouseButton lastButton() const { return m_lastButton; }

signals:
    // A double click (or F2/Enter) on a cell of the grid.
    void cellActivated(int column, int row);
    void deleteRequested(int column);
    void cellHovered(int column, int row);

protected:
    bool paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void sectionMoved(int logical, int oldVisual, int newVisual);
    void sectionResized(int logical, int oldSize, int newSize);
    void selectionToController();

    QbeGridController &m_grid;
    QPoint m_lastUp;
    Qt::MouseButton m_lastButton = Qt::NoButton;
    bool m_filling = false;
};

} // namespace dorvane
