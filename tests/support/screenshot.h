#pragma once

// Screenshots of windows driven offscreen: a shot must show something.

#include <QImage>
#include <QSet>

namespace dorvane::test {

// A picture of more than a few colours: the window's controls drew.
inline bool notBlank(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 3)
                return true;
        }
    }
    return false;
}

} // namespace dorvane::test
