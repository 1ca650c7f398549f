#pragma once

#include <QChar>
#include <QString>

namespace dorvane {

// Edit masks are written in the classic desktop form "mask;save;blank":
// the mask characters, an optional flag whether literal characters are kept
// in the value (0 or 1), and an optional blank character.  Qt line edits use
// a similar but not equal language; this translates one into the other.
//
//   ours  Qt   meaning
//   0     9    digit, required
//   9     0    digit, optional
//   #     #    digit or sign, optional
//   L     A    letter, required          l  a   letter, optional
//   A     N    letter or digit, required a  n   letter or digit, optional
//   C     X    any character, required   c  x   any character, optional
//   >  <  <>   upper case, lower case, case off (Qt "!")
//   \x         x as a literal            /  :   the date and time separators
//   _          a literal blank           !      (leading blanks trimmed; ignored)
struct EditMask
{
    QString qtMask; // for QLineEdit::setInputMask; empty for no mask
    bool saveLiterals = true;
    QChar blank = QLatin1Char('_');

    // The value an edit under this mask holds, from the text it shows (one
    // character per mask place, the blank character where nothing was
    // typed): literal characters kept only with saveLiterals, blanks read
    // as spaces, spaces at the end cut.  Empty when nothing was typed, so
    // that an emptied edit clears its field.
    QString valueOf(const QString &shown) const;
    // The text an edit shows for a value, written with or without the
    // literal characters: a value whose characters match the literals at
    // their places is laid out place by place, any other fills the input
    // places in order.  Spaces and missing characters show as blanks.
    QString shownOf(const QString &value) const;
    // Per mask place: the literal character, or a null QChar where the
    // user types.
    QString places() const;
    // Whether a character may go into a place (a literal place takes only
    // its own character).
    bool fits(int place, QChar c) const;
};

EditMask translateEditMask(const QString &mask, QChar dateSeparator = QLatin1Char('/'),
                           QChar timeSeparator = QLatin1Char(':'));

} // namespace dorvane
