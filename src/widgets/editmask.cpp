/*
 * Translates masks written in the desktop form into Qt input masks, then answers place-by-place
 * questions from the translated qtMask alone. placesOf parses qtMask back into places, dropping
 * case switches and unescaping literals, and places, fits, valueOf and shownOf all build on it.
 * valueOf and shownOf convert between the text an edit shows and the stored value, steered by the
 * saveLiterals and blank fields taken from the mask's tail.
 */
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
    // At most two sections are split off, right to left. For "99/99;1;_", the first pass gives
    // tail ["_"], the second tail ["1","_"], and body becomes "99/99".
    for (int pass = 0; pass < 2; ++pass) {
        const int semi = body.lastIndexOf(QLatin1Char(';'));
        // Only the single character before the ';' is checked for an escape.
        if (semi < 0 || (semi > 0 && body.at(semi - 1) == QLatin1Char('\\')))
            break;
        tail.prepend(body.mid(semi + 1));
        body.truncate(semi);
    }
    // With any tail, the first section is the save flag: only "0" turns it off, and an empty flag
    // keeps literals.
    if (!tail.isEmpty())
        out.saveLiterals = tail.first() != QLatin1String("0");
    // An empty blank section leaves the default '_'.
    if (tail.size() > 1 && !tail.at(1).isEmpty())
        out.blank = tail.at(1).at(0);

    auto literal = [](QChar c) {
        // Characters that mean something to Qt are escaped.
        static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{};");
        // Escaping stops a translated literal, such as a separator or a letter from "\x", from
        // being read by Qt as a mask character.
        return special.contains(c) ? QString(QLatin1Char('\\')) + c : QString(c);
    };
    QString q;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // one case per line, as a table
        // clang-format off
        switch (c.unicode()) {
        // The two digit codes swap: our required '0' is Qt's required '9', and our optional '9' is
        // Qt's optional '0'.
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
            // The pair "<>" becomes Qt's '!' and consumes both characters; a lone '<' stays lower
            // case.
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
        // A backslash at the very end has nothing to escape and is dropped.
        case '\\':
            if (i + 1 < body.size())
                q += literal(body.at(++i));
            break;
        default: q += literal(c); break;
        }
        // clang-format on
    }
    // "99/99;1;_" with '.' as the date separator gives "00.00;_".
    q += QLatin1Char(';');
    q += out.blank;
    out.qtMask = q;
    return out;
}

namespace {

// One place of a Qt input mask: its literal character, or the Qt mask
// character of a place the user types in.
struct Place
{
    QChar c;
    bool literal;
};

QList<Place> placesOf(const QString &qtMask)
{
    QList<Place> out;
    if (qtMask.isEmpty())
        return out;
    // qtMask always ends in ";" and the blank character.
    const QString body = qtMask.left(qtMask.size() - 2);
    static const QString inputs = QStringLiteral("AaNnXx90Dd#HhBb");
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 < body.size())
                out.append(Place{body.at(++i), true});
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            continue;
        } else {
            // An unescaped character that is no input code, such as the ' ' from '_' or an
            // unescaped separator, is a literal place too.
            out.append(Place{c, !inputs.contains(c)});
        }
    }
    return out;
}

} // namespace

// For "00.00;_", this gives null, null, '.', null, null.
QString EditMask::places() const
{
    QString out;
    for (const Place &p : placesOf(qtMask))
        out += p.literal ? p.c : QChar();
    return out;
}

bool EditMask::fits(int place, QChar c) const
{
    const QList<Place> all = placesOf(qtMask);
    if (place < 0 || place >= all.size())
        return false;
    const Place &p = all.at(place);
    if (p.literal)
        return c == p.c;
    // one case per line, as a table
    // clang-format off
    switch (p.c.unicode()) {
    case 'A':
    case 'a': return c.isLetter();
    case 'N':
    case 'n': return c.isLetterOrNumber();
    case 'X':
    // The blank character is refused so that typed data cannot look like an empty place.
    case 'x': return c.isPrint() && c != blank;
    case '9':
    case '0': return c.isNumber();
    case '#': return c.isNumber() || c == QLatin1Char('+') || c == QLatin1Char('-');
    // The other Qt codes (D, d, H, h, B, b) accept any character here.
    default: return true;
    }
    // clang-format on
}

// Under "00.00;_", the shown text "12.3_" gives "12.3 " and then "12.3"; without saveLiterals it
// gives "123"; "__.__" has nothing typed and gives an empty string.
QString EditMask::valueOf(const QString &shown) const
{
    if (qtMask.isEmpty())
        return shown;
    const QString at = places();
    QString out;
    bool typed = false;
    for (int i = 0; i < at.size(); ++i) {
        if (!at.at(i).isNull()) {
            if (saveLiterals)
                out += at.at(i);
            continue;
        }
        // Shown text shorter than the places is read as blanks.
        const QChar c = i < shown.size() ? shown.at(i) : blank;
        if (c == blank) {
            out += QLatin1Char(' ');
        } else {
            out += c;
            typed = true;
        }
    }
    if (!typed)
        return QString();
    int end = int(out.size());
    while (end > 0 && out.at(end - 1) == QLatin1Char(' '))
        --end;
    out.truncate(end);
    return out;
}

QString EditMask::shownOf(const QString &value) const
{
    if (qtMask.isEmpty())
        return value;
    const QString at = places();
    // A value shorter than a literal's position still counts as matching, because the check stops
    // at the end of the value.
    bool placeByPlace = true;
    for (int i = 0; i < at.size() && i < value.size(); ++i) {
        if (!at.at(i).isNull() && value.at(i) != at.at(i)) {
            placeByPlace = false;
            break;
        }
    }
    QString out;
    int next = 0;
    for (int i = 0; i < at.size(); ++i) {
        if (!at.at(i).isNull()) {
            out += at.at(i);
            if (placeByPlace)
                ++next;
            continue;
        }
        // Under "00.00", both "12.3" (matched place by place) and "123" (poured in order) show as
        // "12.3_".
        const QChar c = next < value.size() ? value.at(next) : QLatin1Char(' ');
        ++next;
        out += c == QLatin1Char(' ') ? blank : c;
    }
    return out;
}

} // namespace dorvane
