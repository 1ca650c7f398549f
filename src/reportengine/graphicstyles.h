#pragma once

#include "common/colors.h"

#include <QBrush>
#include <QPen>

namespace dorvane {

// Pen and brush styles in the order the program stores them.
enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class BrushStyle {
    Solid,
    Clear,
    Horizontal,
    Vertical,
    FDiagonal,
    BDiagonal,
    Cross,
    DiagCross
};

Qt::PenStyle toQtPenStyle(PenStyle style);
Qt::BrushStyle toQtBrushStyle(BrushStyle style);

// A pen of whole pixels of the target; width 0 draws one pixel as a
// cosmetic pen does.
QPen makePen(TColor color, int width, PenStyle style);
QBrush makeBrush(TColor color, BrushStyle style);

} // namespace dorvane
