#include "widgets/editmask.h"

#include <QStringList>

namespace dorvane {

EditMask translateEditMask(const QString &mask, QChar dateSeparator, QChar timeSeparator)
{
    EditMask out;
    if (mask.isEmpty())
        return out;
    // The last two ';' sections, when present, are the save flag and the
    // blank character; a ';' escaped by '\' belongs to the mask.
    QString body = mask;
    QStringList tail;
    for (int pass = 0; pass < 2; ++pass) {
        const int semi = body.lastIndexOf(QLatin1Char(';'));
        if (semi < 0 || (semi > 0 && body.at(semi - 1) == QLatin1Char('\\')))
            break;
        tail.prepend(body.mid(semi + 1));
        body.truncate(semi);
    }
    if (!tail.isEmpty())
        out.saveLiterals = tail.first() != QLatin1String("0");
    if (tail.size() > 1 && !tail.at(1).isEmpty())
        out.blank = tail.at(1).at(0);

    auto literal = [](QChar c) {
        // Characters that mean something to Qt are escaped.
        static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
        return special.contains(c) ? QString(QLatin1Char('\\')) + c : QString(c);
    };
    QString q;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        switch (c.unicode()) {
        case '0': q += QLatin1Char('9'); break;
        case '9': q += QLatin1Char('0'); break;
        case '#': q += QLatin1Char('#'); break;
        case 'L': q += QLatin1Char('A'); break;
        case 'l': q += QLatin1Char('a'); break;
        case 'A': q += QLatin1Char('N'); break;
        case 'a': q += QLatin1Char('n'); break;
        case 'C': q += QLatin1Char('X'); break;
        case 'c': q += QLatin1Char('x'); break;
        case '>': q += QLatin1Char('>'); break;
        case '<':
            if (i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
                q += QLatin1Char('!');
                ++i;
            } else {
                q += QLatin1Char('<');
            }
            break;
        case '!': break;
        case '_': q += QLatin1Char(' '); break;
        case '/': q += literal(dateSeparator); break;
        case ':': q += literal(timeSeparator); break;
        case '\\':
            if (i + 1 < body.size())
                q += literal(body.at(++i));
            break;
        default: q += literal(c); break;
        }
    }
    q += QLatin1Char(';');
    q += out.blank;
    out.qtMask = q;
    return out;
}

} // namespace dorvane
