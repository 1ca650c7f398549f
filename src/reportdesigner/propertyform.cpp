/*
 * Models the property dialog of one report band or control and turns the dialog's edited texts
 * into property changes. The constructor adds the Basic tab's items and then the class tab's items
 * from classItems through add, which reads each item's property from the component and records its
 * starting text in m_texts, or its colour in m_colors. changes converts only the texts that differ
 * from those starting texts, through valueOf, which throws Error with a message for bad input. It
 * drops values equal to the component's current ones, then merges the look window's changes from
 * lookChanges, which win for the same property. apply hands the result to the controller as one
 * named step.
 */
#include "reportdesigner/propertyform.h"

#include "common/errors.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "report/controlproperties.h"
#include "report/lookeditor.h"
#include "report/reportelements.h"
#include "reportdesigner/designnames.h"
#include "reportdesigner/reportdesignercontroller.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportexpression.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportshape.h"

#include <QMetaProperty>
#include <algorithm>

namespace dorvane {

namespace {

// The tab add gives any item that has none; only class-tab items get their own tab.
const QString kBasic = QStringLiteral("Basic");

QStringList brushStyles()
{
    // Captions are paired with enumValues<BrushStyle>(8) by position, so caption i stands for
    // BrushStyle(i).
    return {QStringLiteral("Solid"),    QStringLiteral("Clear"),     QStringLiteral("Horizontal"),
            QStringLiteral("Vertical"), QStringLiteral("FDiagonal"), QStringLiteral("BDiagonal"),
            QStringLiteral("Cross"),    QStringLiteral("DiagCross")};
}

template <class E> QVariantList enumValues(int count)
{
    // Gives E(0) up to E(count - 1) in order, to pair with a choice's captions at the same index.
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out << QVariant::fromValue(E(i));
    return out;
}

PropItem simple(const QString &key, const QString &caption, PropKind kind,
                const char *property = "")
{
    // An empty property means the item edits nothing: changes skips it, and add shows only the
    // text it is given.
    PropItem item;
    item.key = key;
    item.caption = caption;
    item.kind = kind;
    item.property = property;
    return item;
}

PropItem choice(const QString &key, const QString &caption, const char *property,
                const QStringList &choices, const QVariantList &values)
{
    PropItem item = simple(key, caption, PropKind::Choice, property);
    item.choices = choices;
    item.values = values;
    return item;
}

PropItem integer(const QString &key, const QString &caption, const char *property, int min, int max)
{
    // Integer ranges are kept as doubles and checked in valueOf before the value becomes an int.
    PropItem item = simple(key, caption, PropKind::Integer, property);
    item.min = min;
    item.max = max;
    return item;
}

PropItem number(const QString &key, const QString &caption, const char *property, double min,
                double max)
{
    PropItem item = simple(key, caption, PropKind::Number, property);
    item.min = min;
    item.max = max;
    return item;
}

// The items of a class's own tab, and the tab's caption.
std::vector<PropItem> classItems(int code, QString &tab)
{
    // Items shared by several classes are built once and copied into each case; the field item has
    // no caption.
    const PropItem field =
        simple(QStringLiteral("DataField"), QString(), PropKind::Field, "dataField");
    const PropItem alignment = choice(
        QStringLiteral("Align"), QStringLiteral("Alignment"), "alignment",
        {QStringLiteral("Left justify"), QStringLiteral("Right justify"), QStringLiteral("Center")},
        {QVariant::fromValue(Qt::Alignment(Qt::AlignLeft)),
         QVariant::fromValue(Qt::Alignment(Qt::AlignRight)),
         QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter))});
    // Inverted: checking "Limit text length" sets autoStretch to false.
    const PropItem limitLength =
        simple(QStringLiteral("AutoStretch"), QStringLiteral("Limit text length"),
               PropKind::InvertedCheck, "autoStretch");
    const PropItem center =
        simple(QStringLiteral("Center"), QStringLiteral("Center"), PropKind::Check, "center");
    const PropItem stretch =
        simple(QStringLiteral("Stretch"), QStringLiteral("Stretch"), PropKind::Check, "stretch");
    const PropItem mask =
        simple(QStringLiteral("Mask"), QStringLiteral("Format"), PropKind::Text, "mask");
    // Eight values for the eight brush captions and seven for the seven pen captions, paired by
    // position.
    const QVariantList brushValues = enumValues<BrushStyle>(8);
    const QStringList penStyles{QStringLiteral("Solid"),      QStringLiteral("Dash"),
                                QStringLiteral("Dot"),        QStringLiteral("DashDot"),
                                QStringLiteral("DashDotDot"), QStringLiteral("Clear"),
                                QStringLiteral("InsideFrame")};
    const QVariantList penValues = enumValues<PenStyle>(7);
    // An unknown code gives no class items and leaves tab untouched.
    switch (code) {
    case ElementKind::Label:
        tab = QStringLiteral("Label");
        return {
            simple(QStringLiteral("Caption"), QStringLiteral("Text"), PropKind::Text, "caption")};
    case ElementKind::DBText:
        tab = QStringLiteral("DB Text");
        return {
            simple(QStringLiteral("DBFieldHeading"), QStringLiteral("DB field"), PropKind::Heading),
            field, mask};
    case ElementKind::SysData:
        tab = QStringLiteral("Sys Data");
        return {
            choice(QStringLiteral("SysDataStyle"), QStringLiteral("Type"), "data",
                   {QStringLiteral("Time"), QStringLiteral("Date"), QStringLiteral("Date and time"),
                    QStringLiteral("Page number"), QStringLiteral("Report title"),
                    QStringLiteral("Detail Count"), QStringLiteral("Detail No")},
                   enumValues<SysDataKind>(7)),
            simple(QStringLiteral("Caption"), QStringLiteral("Text"), PropKind::Text, "text")};
    case ElementKind::Expr:
        tab = QStringLiteral("Expression");
        return {simple(QStringLiteral("ResetAfterPrint"), QStringLiteral("Reset after print"),
                       PropKind::Check, "resetAfterPrint"),
                mask,
                simple(QStringLiteral("Expr"), QStringLiteral("Expression"), PropKind::Expression,
                       "expression")};
    case ElementKind::DBRTF:
        tab = QStringLiteral("RichText");
        return {simple(QStringLiteral("FieldHeading"), QStringLiteral("Field"), PropKind::Heading),
                field, limitLength, alignment};
    case ElementKind::RTF:
        tab = QStringLiteral("RichText");
        return {
            limitLength, alignment,
            simple(QStringLiteral("RTFLines"), QStringLiteral("Text"), PropKind::Lines, "lines")};
    case ElementKind::Image:
        tab = QStringLiteral("Image");
        return {center, stretch,
                simple(QStringLiteral("AutoSize"), QStringLiteral("Auto size"), PropKind::Check,
                       "autoSize"),
                simple(QStringLiteral("ImageBtn"), QStringLiteral("Open picture"),
                       PropKind::Picture, "picture")};
    case ElementKind::DBImage:
        tab = QStringLiteral("DB Image");
        return {center, stretch,
                simple(QStringLiteral("FieldHeading"), QStringLiteral("Field"), PropKind::Heading),
                field};
    case ElementKind::Shape:
        tab = QStringLiteral("Shape");
        return {
            simple(QStringLiteral("C2"), QStringLiteral("Background color"), PropKind::Color,
                   "brushColor"),
            choice(QStringLiteral("BrushStyle"), QStringLiteral("Background style"), "brushStyle",
                   brushStyles(), brushValues),
            simple(QStringLiteral("C3"), QStringLiteral("Line color"), PropKind::Color, "penColor"),
            choice(QStringLiteral("PenStyle"), QStringLiteral("Line style"), "penStyle", penStyles,
                   penValues),
            choice(QStringLiteral("ShapeStyle"), QStringLiteral("Shape"), "shape",
                   {QStringLiteral("Rectangle"), QStringLiteral("Circle"),
                    QStringLiteral("Vert. line"), QStringLiteral("Horiz. line"),
                    QStringLiteral("Top and bottom line"), QStringLiteral("Right and left line")},
                   enumValues<ShapeKind>(6)),
            integer(QStringLiteral("PenW"), QStringLiteral("Line width"), "penWidth", 1, 10)};
    case ElementKind::ShadowRect:
        tab = QStringLiteral("Shadow rect");
        return {simple(QStringLiteral("C2"), QStringLiteral("Rectangle color"), PropKind::Color,
                       "brushColor"),
                choice(QStringLiteral("BrushStyle"), QStringLiteral("Rectangle style"),
                       "brushStyle", brushStyles(), brushValues),
                choice(QStringLiteral("PenStyle"), QStringLiteral("Rectangle line style"),
                       "penStyle", penStyles, penValues),
                integer(QStringLiteral("PenW"), QStringLiteral("Rectangle line width"), "penWidth",
                        1, 10),
                simple(QStringLiteral("C3"), QStringLiteral("Shadow color"), PropKind::Color,
                       "shadowColor"),
                choice(QStringLiteral("SHBrushStyle"), QStringLiteral("Shadow style"),
                       "shadowStyle", brushStyles(), brushValues),
                simple(QStringLiteral("C4"), QStringLiteral("Frame color"), PropKind::Color,
                       "penColor"),
                simple(QStringLiteral("SHRounded"), QStringLiteral("Rounded"), PropKind::Check,
                       "rounded"),
                integer(QStringLiteral("SHCurve"), QStringLiteral("Curve"), "curve", 0, 50),
                integer(QStringLiteral("SHSHWidth"), QStringLiteral("Shadow size"), "shadowWidth",
                        0, 50)};
    // All three band kinds share one Band tab with the same items.
    case ElementKind::Band:
    case ElementKind::Group:
    case ElementKind::Child: {
        tab = QStringLiteral("Band");
        // HasChild names no property, so changes never writes it; the constructor gives it "1" or
        // "0" from the band's childBand.
        PropItem child = simple(QStringLiteral("HasChild"), QStringLiteral("The child band exists"),
                                PropKind::Check);
        child.enabled = false;
        child.hint = QStringLiteral("Child bands come with the document's print settings");
        return {simple(QStringLiteral("Enabled"), QStringLiteral("Enabled"), PropKind::Check,
                       "enabled"),
                simple(QStringLiteral("ForceNewPage"), QStringLiteral("Force new page"),
                       PropKind::Check, "forceNewPage"),
                simple(QStringLiteral("ForceNewColumn"), QStringLiteral("Force new column"),
                       PropKind::Check, "forceNewColumn"),
                child};
    }
    case ElementKind::ChkBox:
        tab = QStringLiteral("DB CheckBox");
        return {simple(QStringLiteral("DrawFrame"), QStringLiteral("Frame"), PropKind::Check,
                       "drawFrame"),
                simple(QStringLiteral("C2"), QStringLiteral("Frame color"), PropKind::Color,
                       "checkColor"),
                simple(QStringLiteral("TrueValue"), QStringLiteral("\"TRUE\" value"),
                       PropKind::Text, "trueValue"),
                simple(QStringLiteral("FalseValue"), QStringLiteral("\"FALSE\" value"),
                       PropKind::Text, "falseValue"),
                simple(QStringLiteral("FieldHeading"), QStringLiteral("Field"), PropKind::Heading),
                field};
    // Any other code: no class items.
    default:
        return {};
    }
}

} // namespace

PropertyForm::PropertyForm(const ReportDesignerController &designer, ReportComponent &component,
                           const QStringList &fields, const FormatSettings &fs)
    : m_designer(designer), m_component(component), m_fs(fs)
{
    m_caption = designnames::listEntry(component);
    add(simple(QStringLiteral("CtrlName"), QStringLiteral("Name"), PropKind::Name, "name"));
    // Printables get an editable position and size; every other component, a band, gets a disabled
    // width and an editable height.
    if (qobject_cast<ReportPrintable *>(&component)) {
        add(simple(QStringLiteral("DimensionsHeading"), QStringLiteral("Dimensions [mm]"),
                   PropKind::Heading));
        add(number(QStringLiteral("SLeft"), QStringLiteral("X position"), "left", -1000, 1000));
        add(number(QStringLiteral("STop"), QStringLiteral("Y position"), "top", -1000, 1000));
        add(number(QStringLiteral("SWidth"), QStringLiteral("Width"), "width", 0.1, 1000));
        add(number(QStringLiteral("SHeight"), QStringLiteral("Height"), "height", 0.1, 1000));
    } else {
        PropItem width =
            number(QStringLiteral("BandWidth"), QStringLiteral("Width"), "width", 0, 0);
        width.enabled = false;
        width.hint = QStringLiteral("A band is as wide as the report's column");
        add(width);
        add(number(QStringLiteral("BandHeight"), QStringLiteral("Height"), "height", 0.1, 1000));
    }
    add(simple(QStringLiteral("VisualHeading"), QStringLiteral("Visual properties"),
               PropKind::Heading));
    add(simple(QStringLiteral("VPROPSPanel"), QString(), PropKind::Sample));
    add(simple(QStringLiteral("VPROPSBtn"), QStringLiteral("..."), PropKind::Look));
    // m_recorded keeps the look the component had when the form was made, and m_look is a copy for
    // the look window to edit; when CreateElement gives null, both stay empty and lookChanges
    // yields nothing.
    m_recorded = CreateElement(ElementKindOfControl(&component));
    if (m_recorded) {
        m_recorded->GetFromControl(&component);
        m_look = m_recorded->clone();
    }

    // classItems also fills m_classTab.
    std::vector<PropItem> own = classItems(ElementKindOfControl(&component), m_classTab);
    for (PropItem &item : own) {
        item.tab = m_classTab;
        // add does not read Field properties, so the current field name is read here and passed as
        // the text.
        if (item.kind == PropKind::Field) {
            item.choices = fields;
            QString current = controlprops::get<QString>(component, "dataField");
            // A check box may name its field with its data set's name first.
            if (ElementKindOfControl(&component) == ElementKind::ChkBox && current.contains(u'.'))
                current = current.section(u'.', 1);
            // A current name missing from the data's fields, compared case-insensitively, is put
            // first so the list can still show it.
            if (!current.isEmpty() && !item.choices.contains(current, Qt::CaseInsensitive))
                item.choices.prepend(current);
            add(item, current);
            continue;
        }
        if (item.key == QLatin1String("HasChild")) {
            const auto *band = qobject_cast<const ReportBand *>(&component);
            add(item, band && band->childBand() ? QStringLiteral("1") : QStringLiteral("0"));
            continue;
        }
        add(item);
    }
}

void PropertyForm::add(PropItem item, const QString &text)
{
    if (item.tab.isEmpty())
        item.tab = kBasic;
    // The given text is used only when the item has no property, is a Field, or the component
    // lacks that property.
    QString shown = text;
    if (!item.property.isEmpty() && item.kind != PropKind::Field &&
        controlprops::has(m_component, item.property.constData())) {
        const QVariant v = controlprops::read(m_component, item.property.constData());
        switch (item.kind) {
        case PropKind::Number:
            // For example, 12.5 with "," as the decimal separator shows as "12,500".
            shown = QString::number(v.toDouble(), 'f', 3).replace(u'.', m_fs.decimalSeparator);
            break;
        case PropKind::Integer:
            shown = QString::number(v.toInt());
            break;
        case PropKind::Check:
            shown = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case PropKind::InvertedCheck:
            shown = v.toBool() ? QStringLiteral("0") : QStringLiteral("1");
            break;
        case PropKind::Choice: {
            // Maps the value back to its caption; a value with no caption shows an empty text.
            const qsizetype at = item.values.indexOf(v);
            shown = at >= 0 ? item.choices.at(at) : QString();
            break;
        }
        case PropKind::Color:
            // Colours are held in m_colors, and the item's text stays the one passed in.
            m_colors.insert(item.key, v.value<TColor>());
            break;
        // Pictures and lines keep no text; changes uses m_picture and m_lines instead.
        case PropKind::Picture:
        case PropKind::Lines:
            break;
        default:
            shown = v.toString();
        }
    }
    m_texts.insert(item.key, shown);
    m_items.push_back(std::move(item));
}

// A linear, case-insensitive search on the key; the first match is returned.
const PropItem *PropertyForm::item(const QString &key) const
{
    for (const PropItem &item : m_items) {
        if (item.key.compare(key, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

QVariant PropertyForm::valueOf(const PropItem &item, const QString &text) const
{
    // The caption in quotes, to name the item in error messages.
    const QString name = u'"' + item.caption + u'"';
    switch (item.kind) {
    case PropKind::Number:
    case PropKind::Integer: {
        bool ok = false;
        double value = 0;
        if (item.kind == PropKind::Integer) {
            // Integers parse with toInt; numbers go through parseFloat with m_fs, so the dialog's
            // decimal separator applies.
            value = text.trimmed().toInt(&ok);
        } else if (const auto parsed = parseFloat(text.trimmed(), m_fs)) {
            value = *parsed;
            ok = true;
        }
        if (!ok)
            throw Error(QStringLiteral("%1 needs a number, not \"%2\"").arg(name, text));
        // For example, "0" for the width (0.1 to 1000) throws "\"Width\" must be from 0.1 to
        // 1000".
        if (value < item.min || value > item.max)
            throw Error(QStringLiteral("%1 must be from %2 to %3")
                            .arg(name, QString::number(item.min), QString::number(item.max)));
        return item.kind == PropKind::Integer ? QVariant(int(value)) : QVariant(value);
    }
    case PropKind::Check:
        // Any text other than "1" reads as false.
        return text == QLatin1String("1");
    case PropKind::InvertedCheck:
        return text != QLatin1String("1");
    case PropKind::Choice: {
        // An exact, case-sensitive caption match.
        const qsizetype at = item.choices.indexOf(text);
        if (at < 0)
            throw Error(QStringLiteral("%1 has no choice \"%2\"").arg(name, text));
        return item.values.at(at);
    }
    case PropKind::Name:
        // The controller's checkRename judges the new name before the text is returned as the
        // value.
        m_designer.checkRename(m_component, text);
        return text;
    case PropKind::Expression: {
        // The report's own parser decides, with its message and position.
        ReportExpression expression;
        expression.setText(text);
        // Fields are bound only when the component has an owner report with a data set.
        if (const Report *report = m_component.owner(); report && report->dataSet())
            expression.bind(report->dataSet(), ReportExpression::FieldQualifiers::Any);
        return text;
    }
    default:
        return text;
    }
}

LookWindow PropertyForm::lookWindow() const
{
    return LookEditor::windowFor(ElementKindOfControl(&m_component));
}

std::vector<PropertyChange> PropertyForm::lookChanges() const
{
    if (!m_look)
        return {};
    const int code = ElementKindOfControl(&m_component);
    // Both controls are fresh and have no owner, so they differ only by the two looks; a property
    // both looks set alike is ignored.
    const std::unique_ptr<ReportComponent> before(CreateControlOfKind(nullptr, code));
    const std::unique_ptr<ReportComponent> after(CreateControlOfKind(nullptr, code));
    if (!before || !after)
        return {};
    m_recorded->ApplyToControl(before.get());
    m_look->ApplyToControl(after.get());
    std::vector<PropertyChange> out;
    const QMetaObject *meta = after->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // Read-only properties and types without == are skipped because values are compared as
        // QVariants.
        if (!p.isWritable() || !p.metaType().isEqualityComparable())
            continue;
        const QVariant now = p.read(after.get());
        // The look window left this property as recorded.
        if (p.read(before.get()) == now)
            continue;
        const QVariant current = p.read(&m_component);
        // Only properties whose look value differs from the component's current one become
        // changes.
        if (current != now)
            out.push_back({QByteArray(p.name()), current, now});
    }
    return out;
}

std::vector<PropertyChange> PropertyForm::changes(const QHash<QString, QString> &typed) const
{
    std::vector<PropertyChange> out;
    for (const PropItem &item : m_items) {
        // Headings, buttons, the sample and disabled items (a band's width, HasChild) are skipped.
        if (item.property.isEmpty() || !item.enabled)
            continue;
        const char *property = item.property.constData();
        QVariant after;
        if (item.kind == PropKind::Color) {
            // A colour is always compared with the component, so an untouched colour yields no
            // change at the before/after check.
            after = QVariant::fromValue(m_colors.value(item.key));
        } else if (item.kind == PropKind::Picture) {
            // With no picture loaded, the image keeps its own.
            if (!m_picture)
                continue;
            after = QVariant::fromValue(*m_picture);
        } else if (item.kind == PropKind::Lines) {
            if (!m_lines)
                continue;
            after = *m_lines;
        } else {
            // An untyped item falls back to its starting text and is skipped, so only edited texts
            // reach valueOf and can throw.
            const QString text = typed.value(item.key, m_texts.value(item.key));
            if (text == m_texts.value(item.key))
                continue;
            after = valueOf(item, text);
        }
        const QVariant before = controlprops::read(m_component, property);
        // A text that differs but gives the same value, such as "1" typed for a width shown as
        // "1,000", yields nothing.
        if (before != after)
            out.push_back({item.property, before, after});
    }
    for (PropertyChange &look : lookChanges()) {
        // When both sides change the same property, the typed entry keeps its before value and
        // takes the look's after value.
        auto same = std::find_if(out.begin(), out.end(), [&look](const PropertyChange &typed) {
            return typed.property == look.property;
        });
        if (same != out.end())
            same->after = look.after;
        else
            out.push_back(std::move(look));
    }
    return out;
}

QStringList PropertyForm::lines() const
{
    if (m_lines)
        return *m_lines;
    return controlprops::has(m_component, "lines")
               ? controlprops::read(m_component, "lines").toStringList()
               : QStringList();
}

void PropertyForm::apply(ReportDesignerController &designer,
                         const QHash<QString, QString> &typed) const
{
    // changes throws before anything reaches the controller, so an error applies no part of the
    // edits.
    designer.setProperties(m_component, changes(typed),
                           QStringLiteral("Properties of %1").arg(m_component.name()));
}

QStringList PropertyForm::fieldChoices(const DataSet &data)
{
    QStringList out;
    for (int i = 0; i < data.fieldCount(); ++i) {
        const Field *f = data.field(i);
        const FieldType type = f->dataType();
        // Field types whose enum values lie from String to DateTime inclusive count, plus AutoInc.
        const bool printable = (type >= FieldType::String && type <= FieldType::DateTime) ||
                               type == FieldType::AutoInc;
        if (printable)
            out << f->fieldName();
    }
    return out;
}

} // namespace dorvane
