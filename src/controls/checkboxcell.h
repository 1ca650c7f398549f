#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QRect>
#include <QStyle>

class QPainter;

namespace dorvane {

// The side of a box in a check-box cell, in pixels, frame included.
constexpr int kCheckBoxSize = 12;

// Where the box of a check-box cell sits: a kCheckBoxSize square centred
// vertically, 2 pixels in from the left or right edge or centred across,
// after the horizontal part of alignment (left when none is given).
QRect checkBoxRect(const QRect &cell, Qt::Alignment alignment);

// Draws a grid cell that shows a value as a check box: the cell filled with
// color, a sunken box placed by checkBoxRect and a cross inside it when
// checked.  A cell that is both selected and focused (State_Selected and
// State_HasFocus) is filled with the palette's highlight colour and gets a
// white cross; otherwise the cross takes the palette's text colour.
void drawCheckBoxCell(QPainter &canvas, const QRect &cell, QStyle::State state, bool checked,
                      const QColor &color, Qt::Alignment alignment,
                      const QPalette &palette = QGuiApplication::palette());

} // namespace dorvane
