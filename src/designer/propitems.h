#pragma once

#include "common/errors.h"
#include "designer/propforms.h"

#include <QString>
#include <QStringList>

// The kinds of property form items with the settings the forms share, so
// that each form lists its items one line each.
namespace dorvane::propitems {

// The characters a number edit takes: digits, then "." (the form's
// decimal separator; the window shows the user's).
inline const QString kDigits = QStringLiteral("1234567890");
inline const QString kDecimalDigits = QStringLiteral("1234567890.");

PropItem page(const QString &caption);
PropItem check(const QString &name, const QString &caption, bool value);
PropItem radio(const QString &name, const QString &caption, const QStringList &choices, int index);
// Not required and limited to its list.
PropItem combo(const QString &name, const QString &caption, const QStringList &choices,
               const QString &value, int editWidth);
PropItem edit(const QString &name, const QString &caption, const QString &value, bool required,
              int editWidth = 100);
// Required; value in fixed notation with decimals; "." and digits.
PropItem numberEdit(const QString &name, const QString &caption, double value, int decimals);
// Required, digits only, within min .. max.
PropItem integerEdit(const QString &name, const QString &caption, int value, int min, int max);
PropItem spin(const QString &name, const QString &caption, int value, int min, int max);
PropItem label(const QString &name, const QString &text, TColor color = colors::clDefault);
PropItem line(int style = 0);
PropItem memo(const QString &name, const QString &text, int lines);
PropItem listBox(const QString &name, const QStringList &lines, int height = 0);
PropItem button(const QString &name, const QString &caption, int width, int height, int glyph);
PropItem color(const QString &name, const QString &caption, TColor value);
// A style panel and its "..." button, placed on the panel's line; the
// button opens the look window of the style the panel shows.
PropItem stylePanel(const QString &name);
PropItem styleButton(const QString &name);

// A colour as a colour item holds it ("#rrggbb") and back; false for
// another text.
QString colorText(TColor value);
bool colorFromText(const QString &text, TColor *value);

// Raises Error with a form's refusal; nothing when it is empty.
void raiseRefusal(const QString &refusal);

// The refusal a model's check raises (a setter's ConvertError), as text;
// empty when check passes.
template <typename Check> QString refusalOf(Check check)
{
    try {
        check();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace dorvane::propitems
