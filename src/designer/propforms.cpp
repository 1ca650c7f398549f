/*
 * Builds the property dialogs of a report document and writes their results back: global
 * properties, one print group's properties and one union level's distinct flag. Each form's
 * constructor reads the document into a list of PropItem entries, whose values are all strings,
 * and then calls remember() to snapshot every value-holding item. The dialog edits those strings.
 * validate() checks each item by its kind, then applies the form's own rules. apply() validates
 * again, writes the values into the document and clears its Saved flag. edited() compares against
 * the snapshot, so numeric fields the user left alone keep their exact stored values.
 */
#include "designer/propforms.h"

#include "common/errors.h"
#include "designer/propitems.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/fieldtype.h"
#include "engine/query.h"
#include "querydoc/printgroup.h"
#include "querydoc/settingcheck.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "reportengine/reportexpression.h"

#include <QLocale>
#include <cmath>
#include <utility>

namespace dorvane {

using namespace propitems;

// The form ------------------------------------------------------------------------------

namespace {

QString mustEnter(const PropItem &item)
{
    return QStringLiteral("You must enter value in \"%1\"").arg(item.caption);
}

// min and max are printed with QString::number, so a 0 to 200 range reads "between 0 and 200" with
// no trailing decimals.
QString rangeRefusal(const PropItem &item)
{
    return QStringLiteral("%1 must be between %2 and %3")
        .arg(item.caption, QString::number(item.min), QString::number(item.max));
}

// Parses with the C locale, so the decimal point is always '.', whatever the user's locale: "1,5"
// fails. Text such as "inf" may parse, but it is refused here by the isfinite test.
std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Base-10 parse; empty text, stray characters or a value outside int range give nullopt.
std::optional<int> readInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The refusal of one item's value; empty when the input dialog takes it.
QString checkItem(const PropItem &item)
{
    using Kind = PropItem::Kind;
    const QString &v = item.value;
    // Kinds with no case here, Memo among them, are never refused.
    switch (item.kind) {
    case Kind::Check:
        // Check items hold exactly "0" or "1"; "true" or " 1" is refused.
        if (v != u"0" && v != u"1")
            return QStringLiteral("\"%1\" takes 0 or 1, not %2").arg(item.caption, v);
        return QString();
    case Kind::Radio: {
        const auto index = readInteger(v);
        // -1 stands for no choice, so with three choices the accepted values are -1, 0, 1 and 2;
        // "3" is refused.
        if (!index || *index < -1 || *index >= item.choices.size())
            return QStringLiteral("\"%1\" takes a choice from 0 to %2, not %3")
                .arg(item.caption)
                .arg(item.choices.size() - 1)
                .arg(v);
        // A required radio must have a real choice, not -1.
        if (item.required && *index < 0)
            return mustEnter(item);
        return QString();
    }
    case Kind::Combo:
        if (v.isEmpty())
            return item.required ? mustEnter(item) : QString();
        // The match is exact and case-sensitive; without limitToList, any typed text passes.
        if (item.limitToList && !item.choices.contains(v))
            return QStringLiteral("\"%1\" is not a choice of \"%2\"").arg(v, item.caption);
        return QString();
    case Kind::Spin: {
        const auto value = readInteger(v);
        if (!value)
            return QStringLiteral("You must enter a whole number in \"%1\"").arg(item.caption);
        if (item.hasRange && (*value < item.min || *value > item.max))
            return rangeRefusal(item);
        return QString();
    }
    case Kind::Edit: {
        if (v.isEmpty())
            return item.required ? mustEnter(item) : QString();
        // The character filter runs before the numeric parse, so "1a" is refused for its 'a'
        // rather than as a non-number.
        if (!item.allowed.isEmpty()) {
            for (const QChar c : v) {
                if (!item.allowed.contains(c))
                    return QStringLiteral("\"%1\" takes only the characters %2, not \"%3\"")
                        .arg(item.caption, item.allowed, QString(c));
            }
        }
        // A plain edit with no numeric flag and no range accepts any non-empty text.
        if (!item.number && !item.hasRange)
            return QString();
        // Range-only edits must hold whole numbers. For example, a range of 1 to 30 with "2.5"
        // fails readInteger and gets the numeric-value message rather than the range message.
        const std::optional<double> value =
            item.number ? readNumber(v) : std::optional<double>(readInteger(v));
        if (!value)
            return QStringLiteral("You must enter a numeric value in \"%1\"").arg(item.caption);
        if (item.hasRange && (*value < item.min || *value > item.max))
            return rangeRefusal(item);
        return QString();
    }
    case Kind::Color: {
        // Only whether the text parses matters here; the parsed colour is thrown away.
        TColor ignored = 0;
        if (!propitems::colorFromText(v, &ignored))
            return QStringLiteral("\"%1\" takes a colour written #rrggbb, not \"%2\"")
                .arg(item.caption, v);
        return QString();
    }
    default:
        return QString();
    }
}

} // namespace

PropForm::PropForm(QString formCaption, QString title, QString keyPrefix)
    : m_formCaption(std::move(formCaption)), m_title(std::move(title)),
      m_keyPrefix(std::move(keyPrefix))
{}

PropForm::~PropForm() = default;

PropItem *PropForm::find(const QString &name)
{
    // Delegates to the const overload and casts constness away, which is sound because this object
    // is non-const here.
    return const_cast<PropItem *>(std::as_const(*this).find(name));
}

const PropItem *PropForm::find(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const PropItem &item : m_items) {
        // Names match case-insensitively and the first match wins, so a later item with a clashing
        // name can never be found.
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

QString PropForm::value(const QString &name) const
{
    const PropItem *item = find(name);
    // A name the form lacks throws rather than returning an empty value, so misspelled keys in
    // apply surface at once.
    if (!item)
        throw Error(QStringLiteral("%1 has no item %2").arg(m_formCaption, name));
    return item->value;
}

void PropForm::setValue(const QString &name, const QString &value)
{
    PropItem *item = find(name);
    if (!item)
        throw Error(QStringLiteral("%1 has no item %2").arg(m_formCaption, name));
    item->value = value;
}

// The base form does nothing when an item changes.
void PropForm::changed(const QString &) {}

std::optional<TextInsertion> PropForm::doubleClicked(const QString &, int,
                                                     const std::function<int(const QString &)> &)
{
    // The base form offers no text to insert on a double click.
    return std::nullopt;
}

// Kinds outside this list are layout only (pages, lines, labels, buttons, panels); dump and
// remember skip them.
bool PropForm::holdsValue(PropItem::Kind kind)
{
    using Kind = PropItem::Kind;
    switch (kind) {
    case Kind::Check:
    case Kind::Radio:
    case Kind::Combo:
    case Kind::Edit:
    case Kind::Spin:
    case Kind::Memo:
    case Kind::Color:
        return true;
    default:
        return false;
    }
}

QStringList PropForm::dump() const
{
    QStringList lines;
    for (const PropItem &item : m_items) {
        if (!holdsValue(item.kind))
            continue;
        QString text = item.value;
        // Backslashes are escaped before newlines. The other order would double the backslash just
        // written for each newline. A real newline becomes "\n", and a literal backslash followed
        // by n becomes "\\n".
        text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
        // The key is the form prefix, a dot and the item name, e.g. "group.2.ColGap=1.5".
        lines << m_keyPrefix + u'.' + item.name + u'=' + text;
    }
    return lines;
}

// Undoes dump's escaping on the text after '='. "\n" becomes a newline, any other escaped
// character stands for itself, and a lone trailing backslash is kept as it is.
QString PropForm::valueFromDump(const QString &text)
{
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            value += next == u'n' ? QChar(u'\n') : next;
        } else {
            value += c;
        }
    }
    return value;
}

PropItem &PropForm::add(PropItem item)
{
    m_items.push_back(std::move(item));
    // Constructors set extra fields through this reference straight away, before the next add.
    return m_items.back();
}

QString PropForm::checkItems() const
{
    // Items are checked in the order they were added, and only the first refusal is reported.
    for (const PropItem &item : m_items) {
        const QString refusal = checkItem(item);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

void PropForm::remember()
{
    // Keys are lowercased to match find's case-insensitive lookup. Each constructor calls this
    // last, after all its items exist.
    m_built.clear();
    for (const PropItem &item : m_items) {
        if (holdsValue(item.kind))
            m_built.insert(item.name.toLower(), item.value);
    }
}

bool PropForm::edited(const QString &name) const
{
    // An item missing from the snapshot compares against an empty string. An unknown name throws
    // from value().
    return m_built.value(name.toLower()) != value(name);
}

double PropForm::number(const QString &name) const
{
    // Text that does not parse reads as 0; validate is expected to have refused it already.
    return readNumber(value(name)).value_or(0);
}

int PropForm::integer(const QString &name) const
{
    return readInteger(value(name)).value_or(0);
}

void PropForm::takeEditedNumber(const QString &name, double &target) const
{
    // Untouched fields are skipped, so a stored double such as 12.345 is never replaced by the
    // text shown for it.
    if (edited(name))
        target = number(name);
}

namespace {

QString shortTextRefusal(const QString &name, const QString &text)
{
    // The setting name is held as Latin-1 bytes that live until refusalOf returns. A failure of
    // checkShortText becomes the returned refusal text.
    const QByteArray setting = name.toLatin1();
    return refusalOf([&] { querydoc::checkShortText(setting.constData(), text); });
}

} // namespace

// Global properties ------------------------------------------------------------------------

GlobalPropsForm::GlobalPropsForm(TTolmarDoc &doc)
    : PropForm(QStringLiteral("Global properties:"), doc.Props.Caption, QStringLiteral("global")),
      m_doc(doc)
{
    const TGeneralProps &p = doc.Props;
    QStringList dateColumns;
    // Collects each date or date-time column's field name once, as the choices for the
    // currency-date combo.
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        const TTolmarColumn *c = doc.Columns(i);
        const FieldType type = fieldTypeFromCode(c->DataType);
        if ((type == FieldType::Date || type == FieldType::DateTime) &&
            !dateColumns.contains(c->FieldName))
            dateColumns << c->FieldName;
    }
    // A stored choice stays a choice, so that confirming keeps it.
    if (!p.MoneyDate.isEmpty() && !dateColumns.contains(p.MoneyDate))
        dateColumns << p.MoneyDate;

    add(page(QStringLiteral("Common")));
    add(edit(QStringLiteral("Caption"), QStringLiteral("Document caption"), p.Caption, true, 150));
    add(line(1));
    add(combo(QStringLiteral("MoneyDate"), QStringLiteral("Foreign currency date"), dateColumns,
              p.MoneyDate, 120));
    add(line());
    add(check(QStringLiteral("CResize"), QStringLiteral("Permission for column move / resize"),
              p.CResize));
    add(integerEdit(QStringLiteral("RowCnt"), QStringLiteral("Row height"), p.RowCnt(), 1, 30));

    add(page(QStringLiteral("Report")));
    add(check(QStringLiteral("PageNum"), QStringLiteral("Show page number"), p.PageNum));
    add(check(QStringLiteral("DocHeader"), QStringLiteral("Show document header"), p.DocHeader));
    add(check(QStringLiteral("PageFooter"), QStringLiteral("Show page footer"), p.PageFooter));
    add(check(QStringLiteral("FinalTotal"), QStringLiteral("Show total of totals"), p.FinalTotal));
    add(check(QStringLiteral("Totalgraph"), QStringLiteral("Show final graph"), p.TotalGraph));
    add(check(QStringLiteral("InCompReport"), QStringLiteral("Report is part of composite report"),
              p.InCompReport));
    add(line());
    add(spin(QStringLiteral("ColCount"), QStringLiteral("Report column count"), p.ColCount(), 1,
             10));
    auto millimetres = [&](const QString &name, const QString &caption, double value) {
        // Margins and gaps accept only digits and '.', so a minus sign or an exponent is refused
        // before parsing. The value must also lie between 0 and 200.
        PropItem &item = add(numberEdit(name, caption, value, 2));
        item.allowed = QStringLiteral("0123456789.");
        item.hasRange = true;
        item.min = 0;
        item.max = 200;
    };
    millimetres(QStringLiteral("ColGap"), QStringLiteral("Column gap [mm]"), p.ColGap);
    add(line());
    millimetres(QStringLiteral("LMargin"), QStringLiteral("Left margin [mm]"), p.LMargin);
    millimetres(QStringLiteral("RMargin"), QStringLiteral("Right margin [mm]"), p.RMargin);
    millimetres(QStringLiteral("TMargin"), QStringLiteral("Top margin [mm]"), p.TMargin);
    millimetres(QStringLiteral("BMargin"), QStringLiteral("Bottom margin [mm]"), p.BMargin);
    // This snapshot is what edited() and takeEditedNumber compare against in apply.
    remember();
}

QString GlobalPropsForm::validate()
{
    QString refusal = checkItems();
    if (refusal.isEmpty())
        refusal = shortTextRefusal(QStringLiteral("Caption"), value(QStringLiteral("Caption")));
    return refusal;
}

void GlobalPropsForm::apply()
{
    // Validation runs again before anything is written, so apply never relies on the dialog having
    // called validate.
    raiseRefusal(validate());
    // Built on a copy and put in place whole: the setters check again.
    TGeneralProps p = m_doc.Props;
    p.Caption = value(QStringLiteral("Caption"));
    p.MoneyDate = value(QStringLiteral("MoneyDate"));
    p.CResize = checked(QStringLiteral("CResize"));
    p.SetRowCnt(integer(QStringLiteral("RowCnt")));
    p.PageNum = checked(QStringLiteral("PageNum"));
    p.DocHeader = checked(QStringLiteral("DocHeader"));
    p.PageFooter = checked(QStringLiteral("PageFooter"));
    p.FinalTotal = checked(QStringLiteral("FinalTotal"));
    p.TotalGraph = checked(QStringLiteral("Totalgraph"));
    p.InCompReport = checked(QStringLiteral("InCompReport"));
    p.SetColCount(integer(QStringLiteral("ColCount")));
    // Only the margins and gap the user changed are taken; the others keep their exact stored
    // doubles.
    for (const auto &[name, target] :
         {std::pair{"ColGap", &p.ColGap}, std::pair{"LMargin", &p.LMargin},
          std::pair{"RMargin", &p.RMargin}, std::pair{"TMargin", &p.TMargin},
          std::pair{"BMargin", &p.BMargin}})
        takeEditedNumber(QString::fromLatin1(name), *target);
    // The document's properties change only here, in one assignment. If a setter above throws,
    // m_doc.Props stays as it was.
    m_doc.Props = p;
    m_doc.Saved = false;
}

// Group properties ---------------------------------------------------------------------------

namespace {

TPrintGroup &printGroupOf(TTolmarDoc &doc, int index)
{
    // A bad index throws with both the index and the group count in the message, rather than
    // reaching PrintGroups.
    if (index < 0 || index >= doc.PrintGroupCount())
        throw Error(QStringLiteral("There is no print group %1: the document has %2")
                        .arg(index)
                        .arg(doc.PrintGroupCount()));
    return *doc.PrintGroups(index);
}

} // namespace

GroupPropsForm::GroupPropsForm(TTolmarDoc &doc, int index)
    : PropForm(QStringLiteral("Group properties:"), QStringLiteral("Group %1").arg(index),
               QStringLiteral("group.%1").arg(index)),
      m_doc(doc), m_index(index)
{
    const TPrintGroup &g = printGroupOf(doc, index);
    // The band and cell styles are copied into m_styles. The style buttons edit these copies, and
    // only apply writes them back into the group.
    m_styles.header.Assign(&g.TitleBand);
    m_styles.data.Assign(&g.DataBand);
    m_styles.totals.Assign(&g.TotalBand);
    m_styles.counterTitle.Assign(g.CounterTitleStyle);
    m_styles.counterData.Assign(g.CounterDataStyle);

    add(page(QStringLiteral("Common")));
    add(radio(QStringLiteral("Reset"), QStringLiteral("Reset after print"),
              {QStringLiteral("Cumulate"), QStringLiteral("Reset after print")}, g.Reset()));
    add(radio(
        QStringLiteral("GroupAl"), QStringLiteral("Group alignment"),
        {QStringLiteral("Left justify"), QStringLiteral("Right justify"), QStringLiteral("Center")},
        g.GroupAl()));
    add(line());
    // The stored width is rounded to a whole percent for the 5 to 100 spin. apply writes it back
    // only if edited, so an untouched 33.3 stays 33.3.
    add(spin(QStringLiteral("GroupW"), QStringLiteral("Useful group width %"),
             int(std::nearbyint(g.GroupW)), 5, 100));
    add(numberEdit(QStringLiteral("ColGap"), QStringLiteral("Column gap [mm]"), g.ColGap, 1));
    add(numberEdit(QStringLiteral("Indent"), QStringLiteral("Group indention [mm]"), g.Indent, 1));
    add(line());
    add(check(QStringLiteral("ForceNewPage"), QStringLiteral("Force new page"), g.ForceNewPage));
    add(check(QStringLiteral("ForceNewColumn"), QStringLiteral("Force new column"),
              g.ForceNewColumn));

    // Places the check box at x 110, width 190, so it sits on the same line as the label added
    // before it.
    auto besideLabel = [&](const QString &name, const QString &caption, bool value) {
        PropItem &item = add(check(name, caption, value));
        item.width = 190;
        item.left = 110;
    };
    auto styleOf = [&](const QString &panel, const QString &button) {
        add(stylePanel(panel));
        add(styleButton(button));
    };
    add(page(QStringLiteral("Numbering")));
    add(label(QStringLiteral("CounterLabel"), QStringLiteral("Numbering"), colors::clRed));
    besideLabel(QStringLiteral("Counter"), QStringLiteral("Show numbering"), g.Counter);
    // Under "Show numbering", at its x: on a line of its own.
    PropItem &asNext = add(check(QStringLiteral("AsNextField"),
                                 QStringLiteral("Style as neighboring field"), g.AsNextField));
    asNext.width = 190;
    styleOf(QStringLiteral("CounterHPanel"), QStringLiteral("CounterHButton"));
    styleOf(QStringLiteral("CounterDPanel"), QStringLiteral("CounterDButton"));

    add(page(QStringLiteral("Bands")));
    add(label(QStringLiteral("Title"), QStringLiteral("Title")));
    styleOf(QStringLiteral("HeaderPanel"), QStringLiteral("HeaderButton"));
    add(label(QStringLiteral("Data"), QStringLiteral("Data")));
    styleOf(QStringLiteral("DataPanel"), QStringLiteral("DataButton"));
    add(label(QStringLiteral("TotalLabel"), QStringLiteral("Totals")));
    besideLabel(QStringLiteral("Totals"), QStringLiteral("Show totals"), g.Totals);
    styleOf(QStringLiteral("TotalPanel"), QStringLiteral("TotalButton"));

    add(page(QStringLiteral("Graph")));
    add(check(QStringLiteral("ShowGraph"), QStringLiteral("Show graph"), g.ShowGraph));
    add(check(QStringLiteral("GraphReset"), QStringLiteral("Reset after print"), g.GraphReset));
    add(line());
    add(check(QStringLiteral("Graph3d"), QStringLiteral("3d graph"), g.Graph3d));
    add(check(QStringLiteral("ShowAxis"), QStringLiteral("Show coordinate axis"), g.ShowAxis));
    add(check(QStringLiteral("ShowLegend"), QStringLiteral("Show legend"), g.ShowLegend));
    add(line());
    add(numberEdit(QStringLiteral("GraphWidth"), QStringLiteral("Graph width [%]"), g.GraphWidth,
                   1));
    add(numberEdit(QStringLiteral("GraphHeight"), QStringLiteral("Graph height [%]"), g.GraphHeight,
                   1));
    add(line());
    add(check(QStringLiteral("ShowGrad"), QStringLiteral("Show gradient"), g.ShowGrad));
    add(color(QStringLiteral("GradColorFrom"), QStringLiteral("Start color"), g.GradColorFrom));
    add(color(QStringLiteral("GradColorTo"), QStringLiteral("End color"), g.GradColorTo));

    // The detail level groups nothing.
    if (index < doc.PrintGroupCount() - 1) {
        add(page(QStringLiteral("Expression")));
        add(check(QStringLiteral("UseDefaultEx"), QStringLiteral("Use standard expression"),
                  g.UseDefaultEx));
        add(edit(QStringLiteral("Expression"), QStringLiteral("Expression"), g.Expression, false,
                 150));
        add(button(QStringLiteral("ExprBtn"), QStringLiteral("Expression..."), 300, 25, 10));
    }
    remember();
}

std::optional<GroupPropsForm::StyleLook> GroupPropsForm::styleLook(const QString &button)
{
    // Button names match case-insensitively. Each look refers into the m_styles copies, never to
    // the group itself.
    const QString name = button.toUpper();
    auto band = [](TWGradientBand &style, const QString &panel) {
        return StyleLook{LookRefs::ofBandStyle(style), LookWindow::Gradient, panel};
    };
    auto cell = [](TCellStyle &style, const QString &panel) {
        return StyleLook{LookRefs::of(style), LookWindow::Text, panel};
    };
    if (name == u"COUNTERHBUTTON")
        return cell(m_styles.counterTitle, QStringLiteral("CounterHPanel"));
    if (name == u"COUNTERDBUTTON")
        return cell(m_styles.counterData, QStringLiteral("CounterDPanel"));
    if (name == u"HEADERBUTTON")
        return band(m_styles.header, QStringLiteral("HeaderPanel"));
    if (name == u"DATABUTTON")
        return band(m_styles.data, QStringLiteral("DataPanel"));
    if (name == u"TOTALBUTTON")
        return band(m_styles.totals, QStringLiteral("TotalPanel"));
    // Any other button has no style look.
    return std::nullopt;
}

QStringList GroupPropsForm::expressionFields() const
{
    QStringList names;
    // An open result query supplies its own field names, in field order.
    if (const Query *query = m_doc.ResultQuery(); query && query->isActive()) {
        for (int i = 0; i < query->fieldCount(); ++i)
            names << query->field(i)->fieldName();
        return names;
    }
    // A closed query has the fields its visible columns of the first
    // union level give it.
    for (int i = 0; i < m_doc.ColumnCount(); ++i) {
        const TTolmarColumn *c = m_doc.Columns(i);
        if (c->Visible && c->UnionLevel() == 0)
            names << c->ColumnId;
    }
    return names;
}

QString GroupPropsForm::validate()
{
    QString refusal = checkItems();
    // Only non-final groups have an Expression item, so the last group skips the expression
    // checks.
    if (!refusal.isEmpty() || !has(QStringLiteral("Expression")))
        return refusal;
    const QString text = value(QStringLiteral("Expression"));
    refusal = shortTextRefusal(QStringLiteral("Expression"), text);
    if (refusal.isEmpty())
        refusal = refusalOf([&] { ReportExpression().setText(text); });
    return refusal;
}

void GroupPropsForm::apply()
{
    raiseRefusal(validate());
    TPrintGroup &g = printGroupOf(m_doc, m_index);
    // A full copy of the group, taken before any field changes, so a failure midway can roll back.
    TPrintGroup saved;
    saved.Assign(g);
    try {
        g.ShowGrad = checked(QStringLiteral("ShowGrad"));
        g.SetReset(integer(QStringLiteral("Reset")));
        g.Totals = checked(QStringLiteral("Totals"));
        takeEditedNumber(QStringLiteral("ColGap"), g.ColGap);
        takeEditedNumber(QStringLiteral("Indent"), g.Indent);
        // GroupW is written only if the spin was changed, keeping any fractional stored width.
        if (edited(QStringLiteral("GroupW")))
            g.GroupW = integer(QStringLiteral("GroupW"));
        // The radio index goes through the setter, which sees it as an integer.
        g.SetGroupAl(integer(QStringLiteral("GroupAl")));
        g.ForceNewPage = checked(QStringLiteral("ForceNewPage"));
        g.ForceNewColumn = checked(QStringLiteral("ForceNewColumn"));
        g.ShowGraph = checked(QStringLiteral("ShowGraph"));
        g.GraphReset = checked(QStringLiteral("GraphReset"));
        g.Graph3d = checked(QStringLiteral("Graph3d"));
        g.ShowLegend = checked(QStringLiteral("ShowLegend"));
        g.ShowAxis = checked(QStringLiteral("ShowAxis"));
        takeEditedNumber(QStringLiteral("GraphWidth"), g.GraphWidth);
        takeEditedNumber(QStringLiteral("GraphHeight"), g.GraphHeight);
        g.Counter = checked(QStringLiteral("Counter"));
        g.AsNextField = checked(QStringLiteral("AsNextField"));
        if (has(QStringLiteral("Expression"))) {
            g.Expression = value(QStringLiteral("Expression"));
            g.UseDefaultEx = checked(QStringLiteral("UseDefaultEx"));
        }
        // A system colour read back as #rrggbb would lose what it names.
        for (auto [name, target] : {std::pair{QStringLiteral("GradColorFrom"), &g.GradColorFrom},
                                    {QStringLiteral("GradColorTo"), &g.GradColorTo}}) {
            // An untouched colour keeps its stored value; an edited one is parsed straight into
            // the group's field.
            if (edited(name))
                colorFromText(value(name), target);
        }
        // The edited style copies replace the group's bands and counter styles.
        g.TitleBand.Assign(&m_styles.header);
        g.DataBand.Assign(&m_styles.data);
        g.TotalBand.Assign(&m_styles.totals);
        g.CounterTitleStyle.Assign(m_styles.counterTitle);
        g.CounterDataStyle.Assign(m_styles.counterData);
    } catch (...) {
        // Any exception restores the whole group and is rethrown, leaving Saved unchanged.
        g.Assign(saved);
        throw;
    }
    m_doc.Saved = false;
}

// Union level --------------------------------------------------------------------------------

UnionLevelForm::UnionLevelForm(TTolmarDoc &doc, int level)
    : PropForm(QStringLiteral("Union properties:"), QStringLiteral("Level %1").arg(level),
               QStringLiteral("union.%1").arg(level)),
      m_doc(doc), m_level(level)
{
    // Negative levels are refused. A level beyond the current flags is allowed and added on apply.
    if (level < 0)
        throw Error(QStringLiteral("There is no union level %1").arg(level));
    // A level with no flag yet reads as not distinct.
    const bool distinct = size_t(level) < doc.UnionFlags.size() && doc.UnionFlags[size_t(level)];
    add(check(QStringLiteral("Distinct"), QStringLiteral("All distinct rows (SQL DISTINCT CLAUSE)"),
              distinct));
    remember();
}

QString UnionLevelForm::validate()
{
    return checkItems();
}

void UnionLevelForm::apply()
{
    raiseRefusal(validate());
    // One flag per level in use, and at least this level's.
    m_doc.SetUnionCount(std::max(m_doc.HighestLevel() + 1, m_level + 1));
    // The flag is stored as 1 or 0.
    m_doc.UnionFlags[size_t(m_level)] = checked(QStringLiteral("Distinct")) ? 1 : 0;
    m_doc.Saved = false;
}

} // namespace dorvane
