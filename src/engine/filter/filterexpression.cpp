#include "engine/filter/filterexpression.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/filter/filterparser.h"
#include "engine/record.h"
#include "engine/valueconvert.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>

namespace dorvane {

using Kind = FilterNode::Kind;
using ValueKind = FilterNode::ValueKind;

void throwFilterError(int position, const QString &what)
{
    throw DatabaseError(QStringLiteral("Filter error at position %1: %2").arg(position).arg(what));
}

namespace {

bool isFieldLike(const FilterNode &n)
{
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
            throwFilterError(n.position, QStringLiteral("Expected a condition"));
        }
    }

private:
    void bindOperand(FilterNode &n)
    {
        if (n.kind == Kind::Field) {
            for (const FilterField &f : m_fields) {
                if (f.name.compare(n.name, Qt::CaseInsensitive) == 0) {
                    n.slot = f.slot;
                    n.fieldType = f.type;
                    return;
                }
            }
            throwFilterError(n.position, QStringLiteral("Field '%1' not found").arg(n.name));
        }
        if (n.kind == Kind::Upper || n.kind == Kind::Lower) {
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
        bindOperand(*n.left);
        bindOperand(*n.right);
        if (n.left->kind == Kind::Null || n.right->kind == Kind::Null) {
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

    void bindFieldLiteral(FilterNode &n, FieldType type, FilterNode &lit)
    {
        auto kind = kindOfType(type);
        if (!kind)
            throwFilterError(n.position,
                             QStringLiteral("%1 fields cannot be compared").arg(typeLabel(type)));
        const bool literalIsText = lit.value.metaType() == QMetaType::fromType<QString>();
        try {
            switch (*kind) {
            case ValueKind::Text: {
                QString text = literalText(lit);
                lit.name = text;
                if (literalIsText && text.endsWith(u'*') &&
                    (n.op == FilterOp::Equal || n.op == FilterOp::NotEqual)) {
                    n.partial = true;
                    text.chop(1);
                }
                lit.value = text;
                break;
            }
            case ValueKind::Integer:
                if (lit.value.metaType() == QMetaType::fromType<double>()) {
                    *kind = ValueKind::Float;
                } else if (literalIsText) {
                    bool ok = false;
                    const QString text = lit.value.toString();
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
            throwFilterError(lit.position, e.message());
        }
        n.valueKind = *kind;
    }

    const QList<FilterField> &m_fields;
    const FormatSettings &m_fs;
};

std::unique_ptr<FilterNode> cloneTree(const FilterNode *n)
{
    if (!n)
        return nullptr;
    auto copy = std::make_unique<FilterNode>();
    copy->kind = n->kind;
    copy->position = n->position;
    copy->op = n->op;
    copy->name = n->name;
    copy->value = n->value;
    copy->partial = n->partial;
    copy->slot = n->slot;
    copy->fieldType = n->fieldType;
    copy->valueKind = n->valueKind;
    copy->left = cloneTree(n->left.get());
    copy->right = cloneTree(n->right.get());
    return copy;
}

// Reading operands ---------------------------------------------------------

const QVariant &operandValue(const FilterNode &n, const Record &r)
{
    return n.kind == Kind::Field ? r.at(n.slot) : n.value;
}

// Text of an operand without copying when it is a field or a literal; the
// case functions build their result in temp.
bool textOperand(const FilterNode &n, const Record &r, QString &temp, QStringView &out)
{
    if (n.kind == Kind::Upper || n.kind == Kind::Lower) {
        QStringView inner;
        QString innerTemp;
        if (!textOperand(*n.left, r, innerTemp, inner))
            return false;
        temp = n.kind == Kind::Upper ? inner.toString().toUpper() : inner.toString().toLower();
        out = temp;
        return true;
    }
    const QVariant &v = operandValue(n, r);
    if (!v.isValid())
        return false;
    if (v.metaType() == QMetaType::fromType<QString>()) {
        out = *static_cast<const QString *>(v.constData());
        return true;
    }
    temp = v.toString();
    out = temp;
    return true;
}

double numberOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
        return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong:
        return double(*static_cast<const qint64 *>(v.constData()));
    case QMetaType::Double:
        return *static_cast<const double *>(v.constData());
    default:
        if (v.metaType() == QMetaType::fromType<Currency>())
            return static_cast<const Currency *>(v.constData())->toDouble();
        return v.toDouble();
    }
}

qint64 integerOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Int)
        return *static_cast<const int *>(v.constData());
    return v.toLongLong();
}

QDateTime dateTimeOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool applyOp(FilterOp op, int c)
{
    switch (op) {
    case FilterOp::Equal:
        return c == 0;
    case FilterOp::NotEqual:
        return c != 0;
    case FilterOp::Less:
        return c < 0;
    case FilterOp::Greater:
        return c > 0;
    case FilterOp::LessEqual:
        return c <= 0;
    case FilterOp::GreaterEqual:
        return c >= 0;
    }
    return false;
}

bool isNullOperand(const FilterNode &n, const Record &r)
{
    if (n.kind == Kind::Null)
        return true;
    if (n.kind == Kind::Upper || n.kind == Kind::Lower)
        return isNullOperand(*n.left, r);
    return !operandValue(n, r).isValid();
}

bool evalCompare(const FilterNode &n, const Record &r, const FilterOptions &options)
{
    const FilterNode &left = *n.left;
    const FilterNode &right = *n.right;
    if (left.kind == Kind::Null || right.kind == Kind::Null) {
        const bool isNull = isNullOperand(left.kind == Kind::Null ? right : left, r);
        return n.op == FilterOp::Equal ? isNull : !isNull;
    }
    if (n.valueKind == ValueKind::Text) {
        QString ta, tb;
        QStringView a, b;
        if (!textOperand(left, r, ta, a) || !textOperand(right, r, tb, b))
            return false;
        const Qt::CaseSensitivity cs =
            options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (n.partial) {
            const bool match =
                options.noPartialCompare ? a.compare(right.name, cs) == 0 : a.startsWith(b, cs);
            return n.op == FilterOp::Equal ? match : !match;
        }
        return applyOp(n.op, a.compare(b, cs));
    }
    if (isNullOperand(left, r) || isNullOperand(right, r))
        return false;
    const QVariant &a = operandValue(left, r);
    const QVariant &b = operandValue(right, r);
    int c = 0;
    switch (n.valueKind) {
    case ValueKind::Integer:
        c = threeWay(integerOf(a), integerOf(b));
        break;
    case ValueKind::Float:
        c = threeWay(numberOf(a), numberOf(b));
        break;
    case ValueKind::Currency:
        c = threeWay(a.value<Currency>(), b.value<Currency>());
        break;
    case ValueKind::Date:
        c = threeWay(a.toDate(), b.toDate());
        break;
    case ValueKind::Time:
        c = threeWay(a.toTime(), b.toTime());
        break;
    case ValueKind::DateTime:
        c = threeWay(dateTimeOf(a), dateTimeOf(b));
        break;
    case ValueKind::Bool:
        c = threeWay(a.toBool(), b.toBool());
        break;
    case ValueKind::Bytes:
        c = threeWay(a.toByteArray(), b.toByteArray());
        break;
    case ValueKind::Text:
        break;
    }
    return applyOp(n.op, c);
}

bool evalCondition(const FilterNode &n, const Record &r, const FilterOptions &options)
{
    switch (n.kind) {
    case Kind::And:
        return evalCondition(*n.left, r, options) && evalCondition(*n.right, r, options);
    case Kind::Or:
        return evalCondition(*n.left, r, options) || evalCondition(*n.right, r, options);
    case Kind::Not:
        return !evalCondition(*n.left, r, options);
    case Kind::Truth: {
        const QVariant &v = r.at(n.left->slot);
        return v.isValid() && v.toBool();
    }
    case Kind::Compare:
        return evalCompare(n, r, options);
    default:
        return false;
    }
}

} // namespace

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

FilterExpression FilterExpression::parse(const QString &text)
{
    FilterExpression e;
    e.m_parsed = parseFilterText(text);
    e.m_text = text;
    return e;
}

void FilterExpression::bind(const QList<FilterField> &fields, const FormatSettings &fs)
{
    if (!m_parsed) {
        m_bound.reset();
        return;
    }
    // Bind a copy of the parsed tree: binding converts values in place, a
    // later bind (new fields after a reopen) starts again from the text's
    // values, and a failure leaves this expression as it was.
    auto copy = cloneTree(m_parsed.get());
    Binder(fields, fs).bindCondition(*copy);
    m_bound = std::move(copy);
}

bool FilterExpression::matches(const Record &record, const FilterOptions &options) const
{
    return !m_bound || evalCondition(*m_bound, record, options);
}

} // namespace dorvane
