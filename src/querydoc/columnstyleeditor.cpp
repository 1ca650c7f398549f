/*
 * Edits one column's style on a working copy. The constructor copies the style, the document's
 * X-axis column and each minimum height as text. Which controls are on depends on the column's
 * data type and the copy's switches. graphItems describes the graph properties dialog for the
 * current type, and storeGraphValues reads the dialog back. validate finds the first refusal, and
 * commit writes everything back only when there is none. copyTo applies a style to other columns
 * while keeping switches their types forbid.
 */
#include "querydoc/columnstyleeditor.h"

#include "common/errors.h"
#include "engine/fieldtype.h"
#include "querydoc/settingcheck.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

#include <utility>

namespace dorvane {

namespace {

// Index of "Area" in graphTypeNames; Area has no graph property items.
constexpr int kArea = 1;

// The refusal a setting check raises, as text; empty when it passes.
template <class Check> QString refusalOf(Check check)
{
    // Runs the check and turns a raised Error into its message, so validate can gather refusals
    // without stopping; other exceptions pass through.
    try {
        check();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

QString shortTextRefusal(const QString &item, const QString &text)
{
    // The UTF-8 bytes are kept in name for the length of the check because checkShortText takes a
    // char pointer.
    const QByteArray name = item.toUtf8();
    return refusalOf([&] { querydoc::checkShortText(name.constData(), text); });
}

} // namespace

ColumnStyleEditor::ColumnStyleEditor(TColStyle &style, TTolmarDoc &doc, const FormatSettings &fs)
    : m_style(style), m_doc(doc), m_fs(fs), m_copy(style.Column)
{
    m_copy.Assign(style);
    m_xAxis = doc.Props.XAxisField;
    for (Cell cell : kCells) {
        // A MinHeight of 12.5 with a ',' separator shows as "12,50"; the shown text is also kept
        // so minHeightOf can tell whether the user changed it.
        m_minHeight[index(cell)] =
            QString::number(cellStyle(cell).MinHeight, 'f', 2).replace(u'.', m_fs.decimalSeparator);
        m_minHeightShown[index(cell)] = m_minHeight[index(cell)];
    }
}

const TCellStyle &ColumnStyleEditor::cellStyle(Cell cell) const
{
    switch (cell) {
    case Cell::Title:
        return m_copy.TitleStyle;
    case Cell::Data:
        return m_copy.DataStyle;
    case Cell::Total:
        // Total falls through to the final return, which also answers any value outside the
        // switch.
        break;
    }
    return m_copy.TotalStyle;
}

TCellStyle &ColumnStyleEditor::cellStyle(Cell cell)
{
    // The non-const overload reuses the const lookup; the reference it gets back is a member of
    // this non-const object.
    return const_cast<TCellStyle &>(std::as_const(*this).cellStyle(cell));
}

QString ColumnStyleEditor::cellName(Cell cell)
{
    switch (cell) {
    case Cell::Title:
        return QStringLiteral("Title");
    case Cell::Data:
        return QStringLiteral("Data");
    case Cell::Total:
        break;
    }
    return QStringLiteral("Total");
}

QString ColumnStyleEditor::windowCaption() const
{
    const TTolmarColumn *column = m_style.Column;
    if (!column)
        return QString();
    // Gives "C3:Price", or just "C3" when there is no caption; a style without a column gives an
    // empty caption.
    return column->Caption.isEmpty() ? column->ColumnId : column->ColumnId + u':' + column->Caption;
}

bool ColumnStyleEditor::canBeCheckBox(int fieldType)
{
    return isScalarType(fieldTypeFromCode(fieldType));
}

bool ColumnStyleEditor::canBeOnGraph(int fieldType)
{
    const FieldType type = fieldTypeFromCode(fieldType);
    return isNumericType(type) || isDateTimeType(type);
}

int ColumnStyleEditor::columnType() const
{
    // -1 only when there is no column; the callers test for the column first, so -1 is never
    // checked.
    return m_style.Column ? m_style.Column->DataType : -1;
}

bool ColumnStyleEditor::checkBoxAllowed() const
{
    // A style with no column allows the check box whatever its type.
    return !m_style.Column || canBeCheckBox(columnType());
}

bool ColumnStyleEditor::graphAllowed() const
{
    return !m_style.Column || canBeOnGraph(columnType());
}

bool ColumnStyleEditor::graphPropertiesEnabled() const
{
    // Area and graph types outside the list, kept from another version, have no property items, so
    // the button stays off for them.
    return graphControlsEnabled() && m_copy.GraphType() != kArea &&
           m_copy.GraphType() < int(TColStyle::graphTypeNames().size());
}

bool ColumnStyleEditor::minHeightEnabled(Cell cell) const
{
    return cellStyle(cell).UseMinHeight;
}

void ColumnStyleEditor::setEquidistant(bool on)
{
    m_copy.Equidistant = on;
    // Turning one switch on clears the other; turning it off leaves the other as it is.
    if (on)
        m_copy.XValueAsCnt = false;
}

void ColumnStyleEditor::setXValueAsCnt(bool on)
{
    m_copy.XValueAsCnt = on;
    if (on)
        m_copy.Equidistant = false;
}

void ColumnStyleEditor::setGraphType(int type)
{
    // Goes through the range-checked setter, so a type outside the list is refused here.
    m_copy.SetGraphType(type);
}

QStringList ColumnStyleEditor::xAxisCandidates() const
{
    QStringList names;
    for (int i = 0; i < m_doc.ColumnCount(); ++i) {
        const TTolmarColumn *c = m_doc.Columns(i);
        // Candidates are visible columns other than this one that pass the scalar-type test, in
        // document column order.
        if (c != m_style.Column && c->Visible && canBeCheckBox(c->DataType))
            names << c->ColumnId;
    }
    return names;
}

QStringList ColumnStyleEditor::xAxisChoices() const
{
    // With stored X axis "D" no longer a candidate and candidates {"A","B"}, the choices are {"",
    // "D", "A", "B"}.
    QStringList choices{QString()};
    const QStringList candidates = xAxisCandidates();
    if (!m_doc.Props.XAxisField.isEmpty() && !candidates.contains(m_doc.Props.XAxisField))
        choices << m_doc.Props.XAxisField;
    return choices + candidates;
}

void ColumnStyleEditor::setXAxis(const QString &name)
{
    // The empty entry is a choice, so clearing the X axis passes here; validate refuses it later
    // when graph controls are on.
    if (!xAxisChoices().contains(name))
        throw Error(QStringLiteral("%1 cannot feed the X axis: it is no visible column of the "
                                   "document that a graph can show")
                        .arg(name));
    m_xAxis = name;
}

QString ColumnStyleEditor::graphDialogCaption() const
{
    // value() gives an empty name for an out-of-list type, so the caption then ends after "Graph
    // properties: ".
    return QStringLiteral("Graph properties: ") +
           TColStyle::graphTypeNames().value(m_copy.GraphType());
}

std::vector<ColumnStyleEditor::GraphItem> ColumnStyleEditor::graphItems() const
{
    using K = GraphItem::Kind;
    const TColStyle &s = m_copy;
    // min stays 0, so every spin runs from 0 to its max.
    auto item = [](const QString &key, const QString &caption, K kind, const QVariant &value = {},
                   int max = 0, const QStringList &choices = {}) {
        GraphItem i;
        i.key = key;
        i.caption = caption;
        i.kind = kind;
        i.max = max;
        i.choices = choices;
        i.value = value;
        return i;
    };
    const GraphItem pointWidth = item(QStringLiteral("PointWidth"), QStringLiteral("Point width"),
                                      K::Spin, s.PointWidth, 50);
    const GraphItem pointStyleHeading =
        item(QStringLiteral("PointStyleLabel"), QStringLiteral("Point style"), K::Heading);
    const GraphItem pointStyle = item(QStringLiteral("PointStyle"), QString(), K::List,
                                      s.PointStyle(), 0, TColStyle::pointStyleNames());
    const QVariant pointColor = QVariant::fromValue(s.PointColor);
    // Area and any unknown type fall to default and get no items.
    switch (s.GraphType()) {
    case 0: // Line
        return {
            item(QStringLiteral("PointsVisible"), QStringLiteral("Visible points"), K::Check,
                 s.PointsVisible),
            pointWidth,
            item(QStringLiteral("PlineColor"), QStringLiteral("Point color"), K::Color, pointColor),
            pointStyleHeading, pointStyle};
    case 2: // Point
        return {
            pointWidth,
            item(QStringLiteral("PointColor"), QStringLiteral("Point color"), K::Color, pointColor),
            pointStyleHeading, pointStyle};
    case 3: // Bar
    case 4: // Horizontal bar
        return {
            item(QStringLiteral("BarStyleLabel"), QStringLiteral("Graph appearance"), K::Heading),
            item(QStringLiteral("BarStyle"), QString(), K::List, s.BarStyle(), 0,
                 TColStyle::barStyleNames())};
    case 5: // Pie
        return {item(QStringLiteral("ExplodeBiggest"),
                     QStringLiteral("Emphasize largest part for:"), K::Spin, s.ExplodeBiggest, 50)};
    default:
        return {};
    }
}

void ColumnStyleEditor::storeGraphValues(const QHash<QString, QVariant> &values)
{
    // Values go into a separate style first, so an Error partway through leaves the working copy
    // as it was.
    TColStyle next;
    next.Assign(m_copy);
    // Only the current type's items are read: other keys are ignored, and a missing key keeps the
    // copy's value.
    for (const GraphItem &item : graphItems()) {
        const auto it = values.constFind(item.key);
        if (it == values.constEnd() || item.kind == GraphItem::Kind::Heading)
            continue;
        // List items have no caption, so messages name them by key.
        const QString name = item.caption.isEmpty() ? item.key : item.caption;
        bool ok = true;
        const int n = it->toInt(&ok);
        // Check items skip the number test and are read with toBool below.
        if (item.kind != GraphItem::Kind::Check && !ok)
            throw Error(
                QStringLiteral("\"%1\" needs a number, not \"%2\"").arg(name, it->toString()));
        // A PointWidth of 60 against max 50 gives "\"Point width\" must be from 0 to 50, not 60".
        if (item.kind == GraphItem::Kind::Spin && (n < item.min || n > item.max))
            throw Error(QStringLiteral("\"%1\" must be from %2 to %3, not %4")
                            .arg(name)
                            .arg(item.min)
                            .arg(item.max)
                            .arg(n));
        if (item.key == u"PointsVisible")
            next.PointsVisible = it->toBool();
        else if (item.key == u"PointWidth")
            next.PointWidth = n;
        else if (item.key == u"PlineColor" || item.key == u"PointColor")
            next.PointColor = n;
        else if (item.key == u"PointStyle")
            next.SetPointStyle(n);
        else if (item.key == u"BarStyle")
            next.SetBarStyle(n);
        else if (item.key == u"ExplodeBiggest")
            next.ExplodeBiggest = n;
    }
    m_copy.Assign(next);
}

QString ColumnStyleEditor::minHeightRefusal(Cell cell) const
{
    const QString &text = m_minHeight[index(cell)];
    const QString item = QStringLiteral("\"Min.height [mm]\" of %1").arg(cellName(cell));
    // The text is trimmed and parsed with fs's separator: "abc" is refused as no number, "-1" as
    // below 0.
    const std::optional<double> value = parseFloat(text.trimmed(), m_fs);
    if (!value)
        return QStringLiteral("%1 needs a number, not \"%2\"").arg(item, text);
    if (*value < 0)
        return QStringLiteral("%1 must not be below 0").arg(item);
    return QString();
}

double ColumnStyleEditor::minHeightOf(Cell cell) const
{
    // A height shown rounded to two decimals keeps its own value unless the
    // user typed another.
    const TCellStyle &style = cellStyle(cell);
    // Untouched text keeps full precision: a stored 12.345 shown as "12,35" stays 12.345 instead
    // of becoming 12.35.
    if (m_minHeight[index(cell)] == m_minHeightShown[index(cell)])
        return style.MinHeight;
    // The fallback is only reached for unparseable text, which commit has already refused through
    // validate.
    return parseFloat(m_minHeight[index(cell)].trimmed(), m_fs).value_or(style.MinHeight);
}

QString ColumnStyleEditor::validate() const
{
    const TColStyle &s = m_copy;
    QString refusal;
    // Only the first refusal is kept, so the order of the checks decides which message the user
    // sees.
    auto first = [&refusal](const QString &next) {
        if (refusal.isEmpty())
            refusal = next;
    };
    // Both texts are checked for length even when the check box is off; only the empty false text
    // depends on it.
    first(shortTextRefusal(QStringLiteral("\"True\" value"), s.TrueValue));
    first(shortTextRefusal(QStringLiteral("\"False\" value"), s.FalseValue));
    if (checkTextsEnabled() && s.FalseValue.isEmpty())
        first(QStringLiteral("You must define the \"False\" value"));
    // A stale X axis that is still a choice but no longer a candidate is refused here.
    if (graphControlsEnabled() && (m_xAxis.isEmpty() || !xAxisCandidates().contains(m_xAxis)))
        first(QStringLiteral("You must choose field for the X axis"));
    // Every cell's minimum height is checked in Title, Data, Total order, whether or not its Use
    // group height is on.
    for (Cell cell : kCells) {
        const TCellStyle &style = cellStyle(cell);
        first(minHeightRefusal(cell));
        if (cell == Cell::Data) {
            first(shortTextRefusal(QStringLiteral("\"Display format\" of Data"),
                                   style.DisplayFormat));
            first(shortTextRefusal(QStringLiteral("\"Edit format\" of Data"), style.EditFormat));
        } else if (cell == Cell::Total) {
            first(shortTextRefusal(QStringLiteral("\"Format\" of Total"), style.DisplayFormat));
        }
    }
    return refusal;
}

void ColumnStyleEditor::commit()
{
    // Validation comes before any write, so a refusal leaves the style and the document untouched.
    const QString refusal = validate();
    if (!refusal.isEmpty())
        throw Error(refusal);
    // Heights go into the copy's cell styles first, so the Assign below carries them into the
    // style.
    for (Cell cell : kCells)
        cellStyle(cell).MinHeight = minHeightOf(cell);
    m_style.Assign(m_copy);
    // Written whatever was chosen, also when it is what the document had:
    // the window shows the choice it stores.
    m_doc.Props.XAxisField = m_xAxis;
}

void ColumnStyleEditor::copyTo(const TColStyle &from, TTolmarColumn &target)
{
    // Copying a style onto itself is skipped.
    if (&from == &target.Style)
        return;
    // The target's own switches are saved before Assign overwrites them.
    const bool asCheckBox = target.Style.AsCheckBox;
    const bool inGraph = target.Style.FieldInGraph;
    target.Style.Assign(from);
    // They are restored only when the target's type forbids them: a large-object target keeps its
    // AsCheckBox, while a scalar target takes the source's value.
    if (!canBeCheckBox(target.DataType))
        target.Style.AsCheckBox = asCheckBox;
    if (!canBeOnGraph(target.DataType))
        target.Style.FieldInGraph = inGraph;
}

} // namespace dorvane
