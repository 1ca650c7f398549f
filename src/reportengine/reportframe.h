#pragma once

#include "common/colors.h"

#include <QRect>

class QPainter;

namespace dorvane {

// The plain frame of a band: sides drawn as strips of the frame colour,
// Width pixels of the target thick.
struct ReportFrame
{
    TColor color = colors::clBlack;
    int width = 1;
    bool drawTop = false;
    bool drawBottom = false;
    bool drawLeft = false;
    bool drawRight = false;

    bool any() const { return width > 0 && (drawTop || drawBottom || drawLeft || drawRight); }
    void paint(QPainter &painter, const QRect &area) const;
    bool operator==(const ReportFrame &) const = default;
};

} // namespace dorvane
