#pragma once

// Comparing drawn pictures in the report tests.

#include <QImage>
#include <cstdlib>

namespace dorvane::testpictures {

// Pixels whose channels differ by more than antialiasing of another font
// build would make them, as a count.
inline int differing(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                std::abs(qBlue(p) - qBlue(q)) > 40)
                ++n;
        }
    }
    return n;
}

} // namespace dorvane::testpictures
