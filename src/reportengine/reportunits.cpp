#include "reportengine/reportunits.h"

#include <algorithm>
#include <cstdlib>

namespace dorvane {

QFont reportFont(const FontSpec &font, double dpi)
{
    QFont f = font.toQFont();
    const double points =
        font.size() != 0 ? std::abs(font.size()) : std::abs(font.height()) * 72.0 / 96.0;
    f.setPixelSize(std::max(1, int(roundHalfEven(points * dpi / 72.0))));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace dorvane
