#pragma once

#include "designer/tablewindows.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace dorvane {

class TTolmarTable;

// One table on the designer's table area: a small grid of the table's
// fields under a title row.  The window moves by its title's number and
// name cells and sizes by its 5-pixel frame; a field dragged onto a field
// of another window, a double click and the keys are passed on to the
// designer through the signals.
class TTableGrid : public QWidget
{
    Q_OBJECT

public:
    TTableGrid(TTolmarTable *table, bool typesShown, QWidget *parent);

    TTolmarTable *table() const { return m_table; }
    // The field row chosen (1 for the first field); 0 for none.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    // How many field rows scrolled away above the first one shown.
    int topRow() const { return m_topRow; }
    bool typesShown() const { return m_typesShown; }
    void setTypesShown(bool shown);

    // The grid cell at a point of the window (row 0 the title); -1 when
    // none.
    int rowAt(int y) const;
    int columnAt(int x) const;
    QRect cellRect(int row, int column) const;
    tablewindow::Zone zoneAt(QPoint point) const;

    // Whether a field of the window is being dragged.
    bool dragging() const { return m_drag == Drag::Field; }
    // The designer says whether the field dragged may land where the mouse
    // is; the cursor shows it.
    void setDropAccepted(bool accepted);

signals:
    // Moved or sized by the user: the new bounds on the area.
    void boundsEdited(const QRect &bounds);
    void scrolled();
    void cellDoubleClicked(int row, int column);
    // Enter on a field (its column) or Ctrl+Enter (every field).
    void columnsRequested(bool all);
    void menuRequested(const QPoint &globalPos);
    void hovered(int row, int column);
    // The current field dragged over, or released at, a point of the screen.
    void fieldDragged(const QPoint &globalPos);
    void fieldDropped(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    enum class Drag { None, Pending, Field, Frame };
    int columnWidth(int column) const;
    int visibleFieldRows() const;
    void ensureVisible(int row);
    void updateCursor(QPoint point);

    TTolmarTable *m_table;
    bool m_typesShown;
    int m_currentRow = 0;
    int m_topRow = 0;
    Drag m_drag = Drag::None;
    tablewindow::Zone m_frameZone = tablewindow::Zone::Cell;
    QPoint m_pressGlobal;
    QRect m_pressBounds;
};

} // namespace dorvane
