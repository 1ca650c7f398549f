#pragma once

#include <QString>

namespace dorvane {

// A name in ASCII upper case: a-z become A-Z and every other character stays
// as it is, so that names compare the same whatever the locale (a dotless i
// does not become I).
inline QString asciiUpper(const QString &text)
{
    // A name already in capitals is shared, not copied.
    qsizetype first = 0;
    while (first < text.size() && !(text[first] >= u'a' && text[first] <= u'z'))
        ++first;
    if (first == text.size())
        return text;
    QString out = text;
    QChar *c = out.data();
    for (qsizetype i = first; i < out.size(); ++i) {
        if (c[i] >= u'a' && c[i] <= u'z')
            c[i] = QChar(c[i].unicode() - (u'a' - u'A'));
    }
    return out;
}

// Whether two names are the same in ASCII upper case, without making either.
inline bool asciiEqualsIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - (u'a' - u'A'));
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

} // namespace dorvane
