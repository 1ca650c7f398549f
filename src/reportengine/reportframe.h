#pragma once

#include "common/colors.h"
#include "reportengine/graphicstyles.h"

#include <QRect>

class QPainter;

namespace dorvane {

// The plain frame of a band or plain printable: sides drawn as strips of
// the frame colour, Width pixels of the target thick; a dashed or dotted
// pen draws each side as a line of that pattern along the strip.
struct ReportFrame
{
    TColor color = colors::clBlack;
    int width = 1;
    bool drawTop = false;
    bool drawBottom = false;
    bool drawLeft = false;
    bool drawRight = false;
    PenStyle penStyle = PenStyle::Solid;

    bool any() const
    {
        return width > 0 && penStyle != PenStyle::Clear &&
               (drawTop || drawBottom || drawLeft || drawRight);
    }
    void paint(QPainter &painter, const QRect &area) const;
    bool operator==(const ReportFrame &) const = default;
};

} // namespace dorvane
