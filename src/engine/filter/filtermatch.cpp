#include "engine/filter/filtermatch.h"

#include "engine/currency.h"
#include "engine/record.h"
#include "engine/sourcerow.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstring>

namespace dorvane {

using Kind = FilterNode::Kind;
using ValueKind = FilterNode::ValueKind;

namespace {

template <typename Row> const QVariant &operandValue(const FilterNode &n, const Row &r)
{
    return n.kind == Kind::Field ? r.at(n.slot) : n.value;
}

// Text of an operand without copying when it is a field or a literal; the
// case functions build their result in temp.
template <typename Row>
bool textOperand(const FilterNode &n, const Row &r, QString &temp, QStringView &out)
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
    // Text first: a filter scan asks this of every row.
    if (v.metaType() == QMetaType::fromType<QString>()) {
        out = *static_cast<const QString *>(v.constData());
        return true;
    }
    if (!v.isValid())
        return false;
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

// The common case of a scan with a prefix, compared in place.
bool startsWith(QStringView text, QStringView prefix, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseInsensitive)
        return text.startsWith(prefix, cs);
    return text.size() >= prefix.size() &&
           std::memcmp(text.data(), prefix.data(), size_t(prefix.size()) * sizeof(QChar)) == 0;
}

// How many code units the character at i takes: two for a surrogate pair,
// which _ takes as the one character it is.
qsizetype charWidth(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

bool sameChar(QChar a, QChar b, Qt::CaseSensitivity cs)
{
    return a == b || (cs == Qt::CaseInsensitive && a.toCaseFolded() == b.toCaseFolded());
}

// Whether the whole text matches a LIKE pattern.  A % that fails to lead
// to a match lets the text go one character further and tries again from
// the last %: an earlier % need never give back what it took, so this
// ends after at most text length times pattern length steps.
bool likeMatch(QStringView text, QStringView pattern, Qt::CaseSensitivity cs)
{
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype afterPercent = -1; // pattern position after the last %
    qsizetype resumeAt = 0;      // where the text goes on when it fails
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar pc = pattern[p];
            if (pc == u'%') {
                afterPercent = ++p;
                resumeAt = t;
                continue;
            }
            if (pc == u'_') {
                t += charWidth(text, t);
                ++p;
                continue;
            }
            if (sameChar(pc, text[t], cs)) {
                ++t;
                ++p;
                continue;
            }
        }
        if (afterPercent < 0)
            return false;
        p = afterPercent;
        resumeAt += charWidth(text, resumeAt);
        t = resumeAt;
    }
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

bool applyOp(FilterOp op, int c)
{
    switch (op) {
    case FilterOp::Like:
    case FilterOp::NotLike:
        return false; // text only, see evalCompare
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

template <typename Row> bool isNullOperand(const FilterNode &n, const Row &r)
{
    if (n.kind == Kind::Null)
        return true;
    if (n.kind == Kind::Upper || n.kind == Kind::Lower)
        return isNullOperand(*n.left, r);
    return !operandValue(n, r).isValid();
}

template <typename Row>
bool evalCompare(const FilterNode &n, const Row &r, const FilterOptions &options)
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
        if (n.op == FilterOp::Like || n.op == FilterOp::NotLike)
            return likeMatch(a, b, cs) == (n.op == FilterOp::Like);
        if (n.partial) {
            const bool match =
                options.noPartialCompare ? a.compare(right.name, cs) == 0 : startsWith(a, b, cs);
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

template <typename Row>
bool evalCondition(const FilterNode &n, const Row &r, const FilterOptions &options)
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

bool matchFilterNode(const FilterNode &root, const Record &record, const FilterOptions &options)
{
    return evalCondition(root, record, options);
}

bool matchFilterNode(const FilterNode &root, const SourceRow &row, const FilterOptions &options)
{
    return evalCondition(root, row, options);
}

} // namespace dorvane
