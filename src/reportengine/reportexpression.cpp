#include "reportengine/reportexpression.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "reportengine/reportdata.h"

#include <cmath>

namespace dorvane {

namespace {

enum class Kind { Literal, Field, Unary, Binary, Aggregate, Call, PageNumber, PageCount, DetailNo };
enum class Agg { Sum, Average, Count, Min, Max };

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return v.metaType() == QMetaType::fromType<Currency>();
    }
}

bool isIntegral(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Currency and the narrow integer types become double and qint64, the two
// number types expressions compute with.
QVariant normalised(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    if (isIntegral(v))
        return QVariant(v.toLongLong());
    if (v.metaType().id() == QMetaType::Float)
        return QVariant(v.toDouble());
    return v;
}

bool truthOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return false;
}

int compareValues(const QVariant &a, const QVariant &b)
{
    if (isNumber(a) && isNumber(b)) {
        if (isIntegral(a) && isIntegral(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.metaType() == b.metaType() && a.metaType().id() != QMetaType::QString) {
        const QPartialOrdering o = QVariant::compare(a, b);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        if (o == QPartialOrdering::Equivalent)
            return 0;
    }
    return a.toString().compare(b.toString());
}

} // namespace

struct ReportExpression::Node
{
    Kind kind = Kind::Literal;
    QVariant literal;
    QString name;  // field name or function name
    int start = 0; // where a field's name stands in the text
    int end = 0;
    int fieldIndex = -1;
    const ReportData *data = nullptr;
    QChar op; // unary and binary operators, as one letter
    std::vector<std::unique_ptr<Node>> args;

    // Aggregate state.
    Agg agg = Agg::Sum;
    qint64 count = 0;
    qint64 intSum = 0;
    double floatSum = 0;
    bool floatMode = false;
    QVariant extreme;

    QVariant eval(const ExpressionContext &c) const;
    void accumulate(const ExpressionContext &c);
    void reset();
    bool any(Kind k) const
    {
        if (kind == k)
            return true;
        for (const auto &a : args)
            if (a->any(k))
                return true;
        return false;
    }
    void bind(const ReportData *d, bool anyQualifier);
};

namespace {

// Operator letters used in the tree: + - * / & (and) | (or) ! (not)
// = # (<>) < > l (<=) g (>=), n (negation).
struct Token
{
    enum Type { End, Number, String, Ident, Op, LParen, RParen, Comma } type = End;
    QString text;
    QVariant value;
    int pos = 0;
    int end = 0;
    bool bracketed = false; // a name with a part in brackets
};

// The functions: what the parser calls and checks, and what the builder
// offers.
struct FunctionSpec
{
    const char *name;
    Kind kind;
    Agg agg;
    int minArgs;
    int maxArgs;
    const char *arguments; // as the builder inserts them
    bool offered;          // false for an alias
};

const FunctionSpec kFunctions[] = {
    {"SUM", Kind::Aggregate, Agg::Sum, 1, 1, "(expression)", true},
    {"AVERAGE", Kind::Aggregate, Agg::Average, 1, 1, "(expression)", true},
    {"AVG", Kind::Aggregate, Agg::Average, 1, 1, "(expression)", false},
    {"COUNT", Kind::Aggregate, Agg::Count, 0, 1, "", true},
    {"MIN", Kind::Aggregate, Agg::Min, 1, 1, "(expression)", true},
    {"MAX", Kind::Aggregate, Agg::Max, 1, 1, "(expression)", true},
    {"IF", Kind::Call, Agg::Sum, 3, 3, "(condition, value, otherwise)", true},
    {"STR", Kind::Call, Agg::Sum, 1, 1, "(value)", true},
    {"UPPER", Kind::Call, Agg::Sum, 1, 1, "(text)", true},
    {"LOWER", Kind::Call, Agg::Sum, 1, 1, "(text)", true},
    {"INT", Kind::Call, Agg::Sum, 1, 1, "(number)", true},
    {"DATE", Kind::Call, Agg::Sum, 0, 0, "", true},
    {"TIME", Kind::Call, Agg::Sum, 0, 0, "", true},
    {"PAGENUMBER", Kind::PageNumber, Agg::Sum, 0, 0, "", true},
    {"PAGECOUNT", Kind::PageCount, Agg::Sum, 0, 0, "", true},
    {"DETAILNO", Kind::DetailNo, Agg::Sum, 0, 0, "", true},
};

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) { advance(); }

    std::unique_ptr<ReportExpression::Node> parse()
    {
        auto n = parseOr();
        if (m_tok.type != Token::End)
            fail();
        return n;
    }

private:
    using NodePtr = std::unique_ptr<ReportExpression::Node>;

    [[noreturn]] void fail() const
    {
        const int end = int(std::min(std::max(qsizetype(m_tok.end), m_pos), m_text.size()));
        throw ReportExpressionError(
            QStringLiteral("Syntax error in expression \"%1\" at position %2")
                .arg(m_text)
                .arg(m_tok.pos + 1),
            m_tok.pos, std::max(end, m_tok.pos));
    }

    void advance()
    {
        scan();
        m_tok.end = int(m_pos);
    }

    void scan()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_tok = Token();
        m_tok.pos = int(m_pos);
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text.at(m_pos);
        if (c.isDigit() ||
            (c == u'.' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1).isDigit())) {
            qsizetype e = m_pos;
            bool isFloat = false;
            while (e < m_text.size() && (m_text.at(e).isDigit() || m_text.at(e) == u'.')) {
                isFloat |= m_text.at(e) == u'.';
                ++e;
            }
            if (e < m_text.size() && (m_text.at(e) == u'e' || m_text.at(e) == u'E')) {
                qsizetype f = e + 1;
                if (f < m_text.size() && (m_text.at(f) == u'+' || m_text.at(f) == u'-'))
                    ++f;
                if (f < m_text.size() && m_text.at(f).isDigit()) {
                    isFloat = true;
                    e = f;
                    while (e < m_text.size() && m_text.at(e).isDigit())
                        ++e;
                }
            }
            const QString t = m_text.mid(m_pos, e - m_pos);
            bool ok = false;
            m_tok.type = Token::Number;
            if (isFloat)
                m_tok.value = t.toDouble(&ok);
            else {
                m_tok.value = t.toLongLong(&ok);
                if (!ok)
                    m_tok.value = t.toDouble(&ok);
            }
            if (!ok)
                fail();
            m_pos = e;
            return;
        }
        if (c == u'\'' || c == u'"') {
            QString s;
            qsizetype i = m_pos + 1;
            for (;;) {
                if (i >= m_text.size()) {
                    m_tok.end = int(m_text.size());
                    fail();
                }
                if (m_text.at(i) == c) {
                    if (i + 1 < m_text.size() && m_text.at(i + 1) == c) {
                        s += c;
                        i += 2;
                        continue;
                    }
                    break;
                }
                s += m_text.at(i++);
            }
            m_tok.type = Token::String;
            m_tok.value = s;
            m_pos = i + 1;
            return;
        }
        if (c.isLetter() || c == u'_' || c == u'[') {
            // A name: letters, digits, "_" and "."; parts in brackets may
            // hold any character but "]" ("Query.[Unit price]").
            QString name;
            qsizetype e = m_pos;
            while (e < m_text.size()) {
                const QChar ch = m_text.at(e);
                if (ch == u'[') {
                    const qsizetype close = m_text.indexOf(u']', e + 1);
                    if (close < 0) {
                        m_tok.end = int(m_text.size());
                        fail();
                    }
                    name += m_text.mid(e + 1, close - e - 1);
                    m_tok.bracketed = true;
                    e = close + 1;
                } else if (ch.isLetterOrNumber() || ch == u'_' || ch == u'.') {
                    name += ch;
                    ++e;
                } else {
                    break;
                }
            }
            m_tok.type = Token::Ident;
            m_tok.text = name;
            m_pos = e;
            return;
        }
        ++m_pos;
        switch (c.unicode()) {
        case '(':
            m_tok.type = Token::LParen;
            return;
        case ')':
            m_tok.type = Token::RParen;
            return;
        case ',':
            m_tok.type = Token::Comma;
            return;
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
            m_tok.type = Token::Op;
            m_tok.text = c;
            return;
        case '<':
        case '>':
            m_tok.type = Token::Op;
            m_tok.text = c;
            if (m_pos < m_text.size() &&
                (m_text.at(m_pos) == u'=' || (c == u'<' && m_text.at(m_pos) == u'>')))
                m_tok.text += m_text.at(m_pos++);
            return;
        default:
            fail();
        }
    }

    bool isKeyword(const char *k) const
    {
        return m_tok.type == Token::Ident &&
               m_tok.text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
    }
    bool isOp(const char *o) const
    {
        return m_tok.type == Token::Op && m_tok.text == QLatin1String(o);
    }

    static NodePtr binary(QChar op, NodePtr a, NodePtr b)
    {
        auto n = std::make_unique<ReportExpression::Node>();
        n->kind = Kind::Binary;
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    NodePtr parseOr()
    {
        auto n = parseAnd();
        while (isKeyword("OR")) {
            advance();
            n = binary(u'|', std::move(n), parseAnd());
        }
        return n;
    }
    NodePtr parseAnd()
    {
        auto n = parseNot();
        while (isKeyword("AND")) {
            advance();
            n = binary(u'&', std::move(n), parseNot());
        }
        return n;
    }
    NodePtr parseNot()
    {
        if (isKeyword("NOT")) {
            advance();
            auto n = std::make_unique<ReportExpression::Node>();
            n->kind = Kind::Unary;
            n->op = u'!';
            n->args.push_back(parseNot());
            return n;
        }
        return parseCompare();
    }
    NodePtr parseCompare()
    {
        auto n = parseAdd();
        static const std::pair<const char *, char16_t> ops[] = {
            {"=", u'='}, {"<>", u'#'}, {"<", u'<'}, {">", u'>'}, {"<=", u'l'}, {">=", u'g'}};
        for (const auto &[text, letter] : ops) {
            if (isOp(text)) {
                advance();
                return binary(QChar(letter), std::move(n), parseAdd());
            }
        }
        return n;
    }
    NodePtr parseAdd()
    {
        auto n = parseMul();
        while (isOp("+") || isOp("-")) {
            const QChar op = m_tok.text.at(0);
            advance();
            n = binary(op, std::move(n), parseMul());
        }
        return n;
    }
    NodePtr parseMul()
    {
        auto n = parseUnary();
        while (isOp("*") || isOp("/")) {
            const QChar op = m_tok.text.at(0);
            advance();
            n = binary(op, std::move(n), parseUnary());
        }
        return n;
    }
    NodePtr parseUnary()
    {
        if (isOp("-") || isOp("+")) {
            const bool neg = isOp("-");
            advance();
            auto inner = parseUnary();
            if (!neg)
                return inner;
            auto n = std::make_unique<ReportExpression::Node>();
            n->kind = Kind::Unary;
            n->op = u'n';
            n->args.push_back(std::move(inner));
            return n;
        }
        return parsePrimary();
    }

    std::vector<NodePtr> parseArgs()
    {
        std::vector<NodePtr> args;
        if (m_tok.type != Token::LParen)
            return args;
        advance();
        if (m_tok.type == Token::RParen) {
            advance();
            return args;
        }
        for (;;) {
            args.push_back(parseOr());
            if (m_tok.type == Token::Comma) {
                advance();
                continue;
            }
            if (m_tok.type != Token::RParen)
                fail();
            advance();
            return args;
        }
    }

    NodePtr parsePrimary()
    {
        auto n = std::make_unique<ReportExpression::Node>();
        switch (m_tok.type) {
        case Token::Number:
        case Token::String:
            n->literal = m_tok.value;
            advance();
            return n;
        case Token::LParen: {
            advance();
            auto inner = parseOr();
            if (m_tok.type != Token::RParen)
                fail();
            advance();
            return inner;
        }
        case Token::Ident:
            break;
        default:
            fail();
        }
        const QString name = m_tok.text.toUpper();
        const Token identTok = m_tok;
        advance();
        n->start = identTok.pos;
        n->end = identTok.end;
        if (identTok.bracketed) {
            n->kind = Kind::Field;
            n->name = identTok.text;
            return n;
        }
        if (name == QLatin1String("TRUE") || name == QLatin1String("FALSE")) {
            n->literal = name == QLatin1String("TRUE");
            return n;
        }
        for (const FunctionSpec &f : kFunctions) {
            if (name != QLatin1String(f.name))
                continue;
            n->kind = f.kind;
            n->agg = f.agg;
            n->name = name;
            n->args = parseArgs();
            const int count = int(n->args.size());
            if (count < f.minArgs || count > f.maxArgs)
                failAt(identTok);
            return n;
        }
        if (m_tok.type == Token::LParen)
            throw ReportExpressionError(QStringLiteral("Unknown function %1 in expression \"%2\"")
                                            .arg(identTok.text, m_text),
                                        identTok.pos, identTok.end);
        n->kind = Kind::Field;
        n->name = identTok.text;
        return n;
    }

    [[noreturn]] void failAt(const Token &t)
    {
        m_tok = t;
        throw ReportExpressionError(
            QStringLiteral("Wrong arguments to %1 in expression \"%2\"").arg(t.text, m_text), t.pos,
            t.end);
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    Token m_tok;
};

} // namespace

void ReportExpression::Node::bind(const ReportData *d, bool anyQualifier)
{
    if (kind == Kind::Field) {
        data = d;
        fieldIndex = d ? d->fieldIndex(name) : -1;
        // "Query3.AMOUNT" written when the data set had another name.
        if (fieldIndex < 0 && d && anyQualifier) {
            const qsizetype dot = name.indexOf(u'.');
            if (dot > 0)
                fieldIndex = d->fieldIndex(name.mid(dot + 1));
        }
        if (fieldIndex < 0)
            throw ReportExpressionError(QStringLiteral("Unknown field %1").arg(name), start, end);
    }
    for (auto &a : args)
        a->bind(d, anyQualifier);
}

QVariant ReportExpression::Node::eval(const ExpressionContext &c) const
{
    switch (kind) {
    case Kind::Literal:
        return literal;
    case Kind::Field:
        return normalised(c.fieldValue(data, fieldIndex));
    case Kind::PageNumber:
        return qint64(c.pageNumber());
    case Kind::PageCount:
        return qint64(c.pageCount());
    case Kind::DetailNo:
        return qint64(c.detailNumber());
    case Kind::Aggregate:
        switch (agg) {
        case Agg::Sum:
            return floatMode ? QVariant(floatSum) : QVariant(intSum);
        case Agg::Average:
            return count == 0 ? QVariant(0.0)
                              : QVariant((floatMode ? floatSum : double(intSum)) / double(count));
        case Agg::Count:
            return count;
        case Agg::Min:
        case Agg::Max:
            return extreme;
        }
        return QVariant();
    case Kind::Unary: {
        const QVariant v = args[0]->eval(c);
        if (op == u'!')
            return !truthOf(v);
        if (isIntegral(v))
            return -v.toLongLong();
        return -v.toDouble();
    }
    case Kind::Binary: {
        const QVariant a = args[0]->eval(c);
        if (op == u'&' && !truthOf(a))
            return false;
        if (op == u'|' && truthOf(a))
            return true;
        const QVariant b = args[1]->eval(c);
        switch (op.unicode()) {
        case '&':
        case '|':
            return truthOf(b);
        case '=':
            return compareValues(a, b) == 0;
        case '#':
            return compareValues(a, b) != 0;
        case '<':
            return compareValues(a, b) < 0;
        case '>':
            return compareValues(a, b) > 0;
        case 'l':
            return compareValues(a, b) <= 0;
        case 'g':
            return compareValues(a, b) >= 0;
        default:
            break;
        }
        if (op == u'+' && (!isNumber(a) || !isNumber(b)))
            return a.toString() + b.toString();
        if (isIntegral(a) && isIntegral(b) && op != u'/') {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return op == u'+' ? x + y : op == u'-' ? x - y : x * y;
        }
        const double x = a.toDouble(), y = b.toDouble();
        switch (op.unicode()) {
        case '+':
            return x + y;
        case '-':
            return x - y;
        case '*':
            return x * y;
        default:
            // A division by zero prints as zero rather than stopping the report.
            return y == 0 ? 0.0 : x / y;
        }
    }
    case Kind::Call: {
        if (name == QLatin1String("IF"))
            return truthOf(args[0]->eval(c)) ? args[1]->eval(c) : args[2]->eval(c);
        if (name == QLatin1String("DATE"))
            return c.now().date();
        if (name == QLatin1String("TIME"))
            return c.now().time();
        const QVariant v = args[0]->eval(c);
        if (name == QLatin1String("STR"))
            return expressionResultText(v, QString());
        if (name == QLatin1String("UPPER"))
            return v.toString().toUpper();
        if (name == QLatin1String("LOWER"))
            return v.toString().toLower();
        if (name == QLatin1String("INT"))
            return isIntegral(v) ? v : QVariant(qint64(std::trunc(v.toDouble())));
        return QVariant();
    }
    }
    return QVariant();
}

void ReportExpression::Node::accumulate(const ExpressionContext &c)
{
    for (auto &a : args)
        a->accumulate(c);
    if (kind != Kind::Aggregate)
        return;
    if (agg == Agg::Count && args.empty()) {
        ++count;
        return;
    }
    const QVariant v = args[0]->eval(c);
    if (!v.isValid() || v.isNull())
        return;
    ++count;
    switch (agg) {
    case Agg::Sum:
    case Agg::Average:
        if (!floatMode && isIntegral(v)) {
            intSum += v.toLongLong();
        } else {
            if (!floatMode) {
                floatMode = true;
                floatSum = double(intSum);
            }
            floatSum += v.toDouble();
        }
        break;
    case Agg::Min:
        if (!extreme.isValid() || compareValues(v, extreme) < 0)
            extreme = v;
        break;
    case Agg::Max:
        if (!extreme.isValid() || compareValues(v, extreme) > 0)
            extreme = v;
        break;
    case Agg::Count:
        break;
    }
}

void ReportExpression::Node::reset()
{
    count = 0;
    intSum = 0;
    floatSum = 0;
    floatMode = false;
    extreme = QVariant();
    for (auto &a : args)
        a->reset();
}

ReportExpression::ReportExpression() = default;
ReportExpression::~ReportExpression() = default;

void ReportExpression::setText(const QString &text)
{
    m_text = text;
    m_root.reset();
    if (!text.trimmed().isEmpty())
        m_root = Parser(m_text).parse();
}

void ReportExpression::bind(const ReportData *data, FieldQualifiers qualifiers)
{
    if (m_root)
        m_root->bind(data, qualifiers == FieldQualifiers::Any);
}

const QList<ReportFunction> &ReportExpression::functions()
{
    static const QList<ReportFunction> list = [] {
        QList<ReportFunction> offered;
        for (const FunctionSpec &f : kFunctions) {
            if (f.offered)
                offered.append({QLatin1String(f.name), QLatin1String(f.arguments)});
        }
        return offered;
    }();
    return list;
}

const QStringList &ReportExpression::operators()
{
    static const QStringList list{"+",  "-",   "*",  "/",   "=",    "<>",    "<", ">", "<=",
                                  ">=", "AND", "OR", "NOT", "TRUE", "FALSE", "(", ")", ","};
    return list;
}

bool ReportExpression::hasAggregate() const
{
    return m_root && m_root->any(Kind::Aggregate);
}

bool ReportExpression::usesPageCount() const
{
    return m_root && m_root->any(Kind::PageCount);
}

QVariant ReportExpression::evaluate(const ExpressionContext &context) const
{
    return m_root ? m_root->eval(context) : QVariant();
}

void ReportExpression::accumulate(const ExpressionContext &context)
{
    if (m_root)
        m_root->accumulate(context);
}

void ReportExpression::reset()
{
    if (m_root)
        m_root->reset();
}

QString expressionResultText(const QVariant &value, const QString &mask, const FormatSettings &fs)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::Double:
    case QMetaType::Float:
        return formatFloat(mask, value.toDouble(), fs);
    case QMetaType::QDate:
        return formatDateTime(mask.isEmpty() ? QStringLiteral("ddddd") : mask, value.toDate(), fs);
    case QMetaType::QTime:
        return formatDateTime(mask.isEmpty() ? QStringLiteral("t") : mask, value.toTime(), fs);
    case QMetaType::QDateTime:
        return formatDateTime(mask, value.toDateTime(), fs);
    default:
        if (isIntegral(value))
            return QString::number(value.toLongLong());
        if (value.metaType() == QMetaType::fromType<Currency>())
            return formatFloat(mask, value.value<Currency>().toDouble(), fs);
        return value.toString();
    }
}

} // namespace dorvane
