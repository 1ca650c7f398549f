/*
 * Builds the PropItem values the property forms list, one builder per item kind, each starting
 * from make() and then setting the fields that kind needs, so the forms share widths, flags and
 * value formats. The file also converts colours to and from the "#rrggbb" text a colour item
 * holds. It turns a form's refusal text into an Error through raiseRefusal.
 */
#include "designer/propitems.h"

#include "common/errors.h"

#include <QRegularExpression>

namespace dorvane::propitems {

namespace {

// Sets only kind, name, caption and value; every other field keeps the default declared in
// PropItem.
PropItem make(PropItem::Kind kind, const QString &name, const QString &caption = QString(),
              const QString &value = QString())
{
    PropItem item;
    item.kind = kind;
    item.name = name;
    item.caption = caption;
    item.value = value;
    return item;
}

} // namespace

// The name is "Page" plus the caption with its spaces removed, so "Lookup options" gives
// "PageLookupoptions". The pages' names therefore stay apart from the item names.
PropItem page(const QString &caption)
{
    // Pages are named apart from their items: "Expression" is a page and
    // an edit of the group properties.
    return make(PropItem::Kind::Page, QStringLiteral("Page") + QString(caption).remove(u' '),
                caption);
}

PropItem check(const QString &name, const QString &caption, bool value)
{
    return make(PropItem::Kind::Check, name, caption,
                value ? QStringLiteral("1") : QStringLiteral("0"));
}

PropItem radio(const QString &name, const QString &caption, const QStringList &choices, int index)
{
    // The index is kept as text, so -1 (none selected) is stored as "-1". A radio is always
    // required.
    PropItem item = make(PropItem::Kind::Radio, name, caption, QString::number(index));
    item.choices = choices;
    item.required = true;
    return item;
}

PropItem combo(const QString &name, const QString &caption, const QStringList &choices,
               const QString &value, int editWidth)
{
    PropItem item = make(PropItem::Kind::Combo, name, caption, value);
    item.choices = choices;
    // A combo is limited to its choices but not required, so an empty value is left to
    // checkItems() to judge.
    item.limitToList = true;
    item.editWidth = editWidth;
    return item;
}

PropItem edit(const QString &name, const QString &caption, const QString &value, bool required,
              int editWidth)
{
    PropItem item = make(PropItem::Kind::Edit, name, caption, value);
    item.required = required;
    item.editWidth = editWidth;
    return item;
}

PropItem numberEdit(const QString &name, const QString &caption, double value, int decimals)
{
    // The text is written in fixed notation with the given decimals, so 2.5 with 2 decimals
    // becomes "2.50". Only digits and "." are allowed.
    PropItem item = edit(name, caption, QString::number(value, 'f', decimals), true);
    item.number = true;
    item.decimals = decimals;
    item.allowed = kDecimalDigits;
    return item;
}

PropItem integerEdit(const QString &name, const QString &caption, int value, int min, int max)
{
    // Only digits are allowed, so a minus sign is refused even when min is negative. The value
    // must also lie within min .. max.
    PropItem item = edit(name, caption, QString::number(value), true);
    item.allowed = kDigits;
    item.hasRange = true;
    item.min = min;
    item.max = max;
    return item;
}

PropItem spin(const QString &name, const QString &caption, int value, int min, int max)
{
    PropItem item = make(PropItem::Kind::Spin, name, caption, QString::number(value));
    item.hasRange = true;
    item.min = min;
    item.max = max;
    item.editWidth = 100;
    return item;
}

PropItem label(const QString &name, const QString &text, TColor color)
{
    PropItem item = make(PropItem::Kind::Label, name, text);
    item.color = color;
    return item;
}

PropItem line(int style)
{
    // A separator line has an empty name and holds no value.
    PropItem item = make(PropItem::Kind::Line, QString());
    item.lineStyle = style;
    return item;
}

PropItem memo(const QString &name, const QString &text, int lines)
{
    // The memo's text goes into value, not caption, so that it appears in dump() and can be
    // edited.
    PropItem item = make(PropItem::Kind::Memo, name, QString(), text);
    item.lines = lines;
    item.framed = true;
    return item;
}

PropItem listBox(const QString &name, const QStringList &lines, int height)
{
    // The list box lines are kept in choices; the item itself holds no value.
    PropItem item = make(PropItem::Kind::ListBox, name);
    item.choices = lines;
    item.height = height;
    return item;
}

PropItem button(const QString &name, const QString &caption, int width, int height, int glyph)
{
    PropItem item = make(PropItem::Kind::Button, name, caption);
    item.width = width;
    item.height = height;
    item.glyph = glyph;
    return item;
}

PropItem color(const QString &name, const QString &caption, TColor value)
{
    return make(PropItem::Kind::Color, name, caption, colorText(value));
}

PropItem stylePanel(const QString &name)
{
    PropItem item = make(PropItem::Kind::StylePanel, name);
    // The width of 275 matches the left of 275 that styleButton sets, and both are 50 high. The
    // "..." button therefore sits right after the panel on the same line.
    item.width = 275;
    item.height = 50;
    item.color = colors::clSilver;
    return item;
}

PropItem styleButton(const QString &name)
{
    PropItem item = button(name, QStringLiteral("..."), 25, 50, -1);
    item.flat = true;
    item.left = 275;
    return item;
}

QString colorText(TColor value)
{
    // QColor's HexRgb name gives "#rrggbb" in lower case, which is the form colorFromText accepts.
    return toQColor(value).name(QColor::HexRgb);
}

bool colorFromText(const QString &text, TColor *value)
{
    // The pattern takes exactly "#" and six hex digits, in either case. On a mismatch, *value is
    // left untouched and false is returned.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!pattern.match(text).hasMatch())
        return false;
    *value = fromQColor(QColor::fromString(text));
    return true;
}

void raiseRefusal(const QString &refusal)
{
    // An empty refusal raises nothing, so apply() can pass validate()'s result straight in.
    if (!refusal.isEmpty())
        throw Error(refusal);
}

} // namespace dorvane::propitems
