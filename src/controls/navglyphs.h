#pragma once

#include "controls/navbuttons.h"

#include <QPixmap>

namespace dorvane {

// The 13 x 12 glyph of a navigator button, drawn on a transparent ground.
QPixmap navButtonGlyph(TMyNavBtn button);

} // namespace dorvane
