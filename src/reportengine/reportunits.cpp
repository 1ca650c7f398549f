#include "reportengine/reportunits.h"

#include <algorithm>
#include <cstdlib>

namespace dorvane {

QFont reportFont(const FontSpec &spec, double dpi)
{
    QFont f = spec.toQFont();
    const double points =
        spec.size() != 0 ? std::abs(spec.size()) : std::abs(spec.height()) * 72.0 / 96.0;
    f.setPixelSize(std::max(1, int(roundHalfEven(points * dpi / 72.0))));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace dorvane
