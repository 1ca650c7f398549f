#pragma once

#include <QString>

namespace dorvane {

// A name in ASCII upper case: a-z become A-Z and every other character stays
// as it is, so that names compare the same whatever the locale (a dotless i
// does not become I).
inline QString asciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return out;
}

} // namespace dorvane
