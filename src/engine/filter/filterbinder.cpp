/*
 * Binds a parsed filter tree to the data set's fields in place. Each field node gets its record
 * slot and type, each comparison a value kind, and each literal is converted to that kind under
 * the format settings. Binder walks the conditions recursively and puts comparisons in one shape,
 * with a field-like operand on the left. Every error, conversion failures included, is thrown
 * through throwFilterError at the position of the node concerned. cloneTree deep-copies a tree
 * with whatever binding it already carries.
 */
#include "engine/filter/filterbinder.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/valueconvert.h"

#include <optional>

namespace dorvane {

using Kind = FilterNode::Kind;
using ValueKind = FilterNode::ValueKind;

namespace {

bool isFieldLike(const FilterNode &n)
{
    // UPPER and LOWER count as field-like, so they stay on the left side and compare as text.
    return n.kind == Kind::Field || n.kind == Kind::Upper || n.kind == Kind::Lower;
}

// The type an operand has for comparison purposes; UPPER and LOWER give text.
FieldType operandType(const FilterNode &n)
{
    return n.kind == Kind::Field ? n.fieldType : FieldType::String;
}

QString typeLabel(FieldType type)
{
    return fieldTypeName(type);
}

std::optional<ValueKind> kindOfType(FieldType type)
{
    // Memos map to Text and the other large objects to Bytes; Unknown and Cursor have no kind.
    if (isTextType(type))
        return ValueKind::Text;
    if (isIntegerType(type))
        return ValueKind::Integer;
    if (isBinaryType(type))
        return ValueKind::Bytes;
    switch (type) {
    case FieldType::Float:
    case FieldType::BCD:
        return ValueKind::Float;
    case FieldType::Currency:
        return ValueKind::Currency;
    case FieldType::Date:
        return ValueKind::Date;
    case FieldType::Time:
        return ValueKind::Time;
    case FieldType::DateTime:
        return ValueKind::DateTime;
    case FieldType::Boolean:
        return ValueKind::Bool;
    default:
        return std::nullopt;
    }
}

std::optional<ValueKind> commonKind(FieldType a, FieldType b)
{
    auto ka = kindOfType(a);
    auto kb = kindOfType(b);
    if (!ka || !kb)
        return std::nullopt;
    // A shared kind is kept. Different numeric types compare as Float (Integer with Currency, for
    // example), and Date with DateTime compares as DateTime. Text against a number gives none.
    if (*ka == *kb)
        return ka;
    if (isNumericType(a) && isNumericType(b))
        return ValueKind::Float;
    const bool aDate = *ka == ValueKind::Date || *ka == ValueKind::DateTime;
    const bool bDate = *kb == ValueKind::Date || *kb == ValueKind::DateTime;
    if (aDate && bDate)
        return ValueKind::DateTime;
    return std::nullopt;
}

FilterOp mirrored(FilterOp op)
{
    // Swapping the sides reverses ordering operators (a < b becomes b > a); every other operator
    // stays as it is.
    switch (op) {
    case FilterOp::Less:
        return FilterOp::Greater;
    case FilterOp::Greater:
        return FilterOp::Less;
    case FilterOp::LessEqual:
        return FilterOp::GreaterEqual;
    case FilterOp::GreaterEqual:
        return FilterOp::LessEqual;
    default:
        return op;
    }
}

// The literal as text: quoted text as written, numbers as written.
QString literalText(const FilterNode &lit)
{
    if (lit.value.metaType() == QMetaType::fromType<QString>())
        return lit.value.toString();
    // For a non-text literal, the name, when set, holds its spelling.
    if (!lit.name.isEmpty())
        return lit.name;
    return valueToText(lit.value, FieldType::String, FormatSettings::standard());
}

class Binder
{
public:
    Binder(const QList<FilterField> &fields, const FormatSettings &fs) : m_fields(fields), m_fs(fs)
    {}

    void bindCondition(FilterNode &n)
    {
        switch (n.kind) {
        case Kind::And:
        case Kind::Or:
            bindCondition(*n.left);
            bindCondition(*n.right);
            return;
        case Kind::Not:
            bindCondition(*n.left);
            return;
        case Kind::Truth:
            bindOperand(*n.left);
            // A bare operand used as a condition must be a Boolean field; anything else reports
            // that a comparison was expected.
            if (n.left->kind != Kind::Field || n.left->fieldType != FieldType::Boolean) {
                throwFilterError(
                    n.position,
                    n.left->kind == Kind::Field
                        ? QStringLiteral("Expected a comparison for field '%1'").arg(n.left->name)
                        : QStringLiteral("Expected a comparison"));
            }
            return;
        case Kind::Compare:
            bindCompare(n);
            return;
        default:
            // Operands, NULL or literals where a condition belongs are rejected.
            throwFilterError(n.position, QStringLiteral("Expected a condition"));
        }
    }

private:
    void bindOperand(FilterNode &n)
    {
        if (n.kind == Kind::Field) {
            for (const FilterField &f : m_fields) {
                // The first field whose name matches without regard to case binds; an unknown name
                // throws.
                if (f.name.compare(n.name, Qt::CaseInsensitive) == 0) {
                    n.slot = f.slot;
                    n.fieldType = f.type;
                    return;
                }
            }
            throwFilterError(n.position, QStringLiteral("Field '%1' not found").arg(n.name));
        }
        if (n.kind == Kind::Upper || n.kind == Kind::Lower) {
            // The argument is bound first, and it must give text: a text field, a nested UPPER or
            // LOWER, or a quoted literal.
            bindOperand(*n.left);
            const FilterNode &arg = *n.left;
            const bool text = (arg.kind == Kind::Field && isTextType(arg.fieldType)) ||
                              arg.kind == Kind::Upper || arg.kind == Kind::Lower ||
                              (arg.kind == Kind::Literal &&
                               arg.value.metaType() == QMetaType::fromType<QString>());
            if (!text) {
                throwFilterError(n.position, QStringLiteral("%1 needs a text value")
                                                 .arg(n.kind == Kind::Upper ? u"UPPER" : u"LOWER"));
            }
        }
    }

    void bindCompare(FilterNode &n)
    {
        // Both sides are bound first, so the swap and the type checks below see the field types.
        bindOperand(*n.left);
        bindOperand(*n.right);
        // LIKE is handled before the swap, so its sides never move.
        if (n.op == FilterOp::Like || n.op == FilterOp::NotLike) {
            bindLike(n);
            return;
        }
        if (n.left->kind == Kind::Null || n.right->kind == Kind::Null) {
            // A comparison with NULL takes only = or <>, and it gets no value kind.
            if (n.op != FilterOp::Equal && n.op != FilterOp::NotEqual)
                throwFilterError(n.position,
                                 QStringLiteral("NULL can only be compared with = or <>"));
            return;
        }
        // Keep a literal on the right so that evaluation and drivers see one shape.
        if (!isFieldLike(*n.left) && isFieldLike(*n.right)) {
            std::swap(n.left, n.right);
            n.op = mirrored(n.op);
        }
        FilterNode &left = *n.left;
        FilterNode &right = *n.right;
        if (isFieldLike(left) && isFieldLike(right)) {
            auto kind = commonKind(operandType(left), operandType(right));
            if (!kind)
                throwFilterError(n.position, QStringLiteral("Cannot compare %1 with %2")
                                                 .arg(typeLabel(operandType(left)),
                                                      typeLabel(operandType(right))));
            n.valueKind = *kind;
            return;
        }
        if (isFieldLike(left)) {
            bindFieldLiteral(n, operandType(left), right);
            return;
        }
        // Two values: compare as numbers when both are numbers, else as text.
        const bool numbers = left.value.metaType() != QMetaType::fromType<QString>() &&
                             right.value.metaType() != QMetaType::fromType<QString>() &&
                             left.value.metaType() != QMetaType::fromType<bool>() &&
                             right.value.metaType() != QMetaType::fromType<bool>();
        if (numbers) {
            n.valueKind = ValueKind::Float;
            left.value = left.value.toDouble();
            right.value = right.value.toDouble();
        } else {
            n.valueKind = ValueKind::Text;
            left.value = literalText(left);
            right.value = literalText(right);
        }
    }

    // The text on the left, the pattern on the right as written: LIKE
    // never swaps its sides, and nothing but quoted text is a pattern.
    static void bindLike(FilterNode &n)
    {
        const FilterNode &text = *n.left;
        if (!isFieldLike(text) || !isTextType(operandType(text)))
            throwFilterError(n.position, QStringLiteral("LIKE needs a text field"));
        const FilterNode &pattern = *n.right;
        // The error points at the pattern, not at the operator.
        if (pattern.kind != Kind::Literal ||
            pattern.value.metaType() != QMetaType::fromType<QString>())
            throwFilterError(pattern.position, QStringLiteral("LIKE needs a quoted pattern"));
        n.valueKind = ValueKind::Text;
    }

    void bindFieldLiteral(FilterNode &n, FieldType type, FilterNode &lit)
    {
        auto kind = kindOfType(type);
        // Field types with no value kind (Unknown, Cursor) cannot be compared.
        if (!kind)
            throwFilterError(n.position,
                             QStringLiteral("%1 fields cannot be compared").arg(typeLabel(type)));
        const bool literalIsText = lit.value.metaType() == QMetaType::fromType<QString>();
        try {
            switch (*kind) {
            case ValueKind::Text: {
                QString text = literalText(lit);
                // The name keeps the full spelling, '*' included, before any trailing star is
                // removed.
                lit.name = text;
                // NAME = 'Sm*' becomes a partial match against "Sm". A star is a wildcard only
                // with = or <> and only in quoted text.
                if (literalIsText && text.endsWith(u'*') &&
                    (n.op == FilterOp::Equal || n.op == FilterOp::NotEqual)) {
                    n.partial = true;
                    text.chop(1);
                }
                lit.value = text;
                break;
            }
            case ValueKind::Integer:
                // A decimal literal against an integer field compares as Float, so 2.5 is not cut
                // to 2.
                if (lit.value.metaType() == QMetaType::fromType<double>()) {
                    *kind = ValueKind::Float;
                } else if (literalIsText) {
                    bool ok = false;
                    const QString text = lit.value.toString();
                    // '12' reads as the integer 12. Text that is not an integer but parses as a
                    // number under the settings, such as '1.5', makes the comparison Float.
                    // Anything else is a conversion error.
                    const qint64 v = text.trimmed().toLongLong(&ok);
                    if (ok) {
                        lit.value = v;
                    } else if (auto d = parseFloat(text, m_fs)) {
                        lit.value = *d;
                        *kind = ValueKind::Float;
                    } else {
                        throw ConvertError(
                            QStringLiteral("'%1' is not a valid integer value").arg(text));
                    }
                } else {
                    lit.value = valueToInteger(lit.value, m_fs);
                }
                break;
            case ValueKind::Float:
                lit.value = valueToFloat(lit.value, m_fs);
                break;
            case ValueKind::Currency:
                // Quoted text converts under the settings. A written number whose spelling parses
                // as a Currency is read from that spelling rather than from its converted value.
                lit.value = QVariant::fromValue(
                    literalIsText ? valueToCurrency(lit.value, m_fs)
                                  : (!lit.name.isEmpty() && Currency::fromString(lit.name)
                                         ? *Currency::fromString(lit.name)
                                         : valueToCurrency(lit.value, m_fs)));
                break;
            case ValueKind::Date:
                lit.value = toFieldValue(lit.value, FieldType::Date, m_fs);
                break;
            case ValueKind::Time:
                lit.value = toFieldValue(lit.value, FieldType::Time, m_fs);
                break;
            case ValueKind::DateTime:
                lit.value = toFieldValue(lit.value, FieldType::DateTime, m_fs);
                break;
            case ValueKind::Bool:
                lit.value = valueToBool(lit.value);
                break;
            case ValueKind::Bytes:
                lit.value = valueToBytes(lit.value);
                break;
            }
        } catch (const ConvertError &e) {
            // A conversion failure is reported at the literal's position.
            throwFilterError(lit.position, e.message());
        }
        // The stored kind can be Float where the field is an integer.
        n.valueKind = *kind;
    }

    // Held by reference; the fields and settings must outlive the Binder.
    const QList<FilterField> &m_fields;
    const FormatSettings &m_fs;
};

} // namespace

void bindFilterTree(FilterNode &root, const QList<FilterField> &fields, const FormatSettings &fs)
{
    // The tree is changed in place, and the first error throws with the nodes bound so far already
    // changed.
    Binder(fields, fs).bindCondition(root);
}

std::unique_ptr<FilterNode> cloneTree(const FilterNode *n)
{
    // A missing child clones to null, so leaf nodes copy without children.
    if (!n)
        return nullptr;
    auto copy = std::make_unique<FilterNode>();
    copy->kind = n->kind;
    copy->position = n->position;
    copy->op = n->op;
    copy->name = n->name;
    copy->value = n->value;
    copy->partial = n->partial;
    // Binding results (slot, type, kind, partial) are copied too, so a bound tree's copy needs no
    // new binding.
    copy->slot = n->slot;
    copy->fieldType = n->fieldType;
    copy->valueKind = n->valueKind;
    copy->left = cloneTree(n->left.get());
    copy->right = cloneTree(n->right.get());
    return copy;
}

} // namespace dorvane
