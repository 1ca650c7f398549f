#include "engine/drivers/standard/dbf/keyexpression.h"

#include "common/errors.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace dorvane {

using Type = KeyExpression::Type;
using Value = KeyExpression::Value;

struct KeyExpression::Node
{
    enum Op { Literal, Field, Deleted, Function, Binary, Unary, Condition };
    Op op = Literal;
    Type type = Type::Text;
    Value literal;
    int field = -1;
    QString name; // function or operator
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

using NodePtr = std::unique_ptr<KeyExpression::Node>;
using Node = KeyExpression::Node;

QString typeName(Type t)
{
    switch (t) {
    case Type::Text:
        return QStringLiteral("character");
    case Type::Number:
        return QStringLiteral("numeric");
    case Type::Date:
        return QStringLiteral("date");
    case Type::Logical:
        return QStringLiteral("logical");
    }
    return QString();
}

class Parser
{
public:
    Parser(const QString &text, const std::vector<KeyField> &fields)
        : m_text(text), m_fields(fields)
    {}

    NodePtr parse()
    {
        NodePtr root = parseOr();
        skipBlanks();
        if (m_pos < m_text.size())
            fail(QStringLiteral("unexpected \"%1\"").arg(m_text.mid(m_pos, 10)));
        return root;
    }

    [[noreturn]] void fail(const QString &why) const
    {
        throw DatabaseError(QStringLiteral("Invalid key expression \"%1\": %2.").arg(m_text, why));
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Matches a word operator (.AND.) or a symbol, without regard to case.
    bool accept(QStringView token)
    {
        skipBlanks();
        if (QStringView(m_text).mid(m_pos).startsWith(token, Qt::CaseInsensitive)) {
            m_pos += int(token.size());
            return true;
        }
        return false;
    }

    void expect(QStringView token)
    {
        if (!accept(token))
            fail(QStringLiteral("\"%1\" expected").arg(token));
    }

    static NodePtr makeBinary(const QString &op, Type type, NodePtr a, NodePtr b)
    {
        auto n = std::make_unique<Node>();
        n->op = Node::Binary;
        n->name = op;
        n->type = type;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return n;
    }

    void requireType(const Node &n, Type t, const QString &where) const
    {
        if (n.type != t)
            fail(QStringLiteral("%1 needs a %2 value").arg(where, typeName(t)));
    }

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (accept(u".OR.")) {
            NodePtr right = parseAnd();
            requireType(*left, Type::Logical, QStringLiteral(".OR."));
            requireType(*right, Type::Logical, QStringLiteral(".OR."));
            left =
                makeBinary(QStringLiteral("OR"), Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (accept(u".AND.")) {
            NodePtr right = parseNot();
            requireType(*left, Type::Logical, QStringLiteral(".AND."));
            requireType(*right, Type::Logical, QStringLiteral(".AND."));
            left =
                makeBinary(QStringLiteral("AND"), Type::Logical, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseNot()
    {
        skipBlanks();
        const bool bang = m_pos < m_text.size() && m_text.at(m_pos) == u'!' &&
                          !(m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'=');
        if (bang || accept(u".NOT.")) {
            if (bang)
                ++m_pos;
            NodePtr operand = parseNot();
            requireType(*operand, Type::Logical, QStringLiteral(".NOT."));
            auto n = std::make_unique<Node>();
            n->op = Node::Unary;
            n->name = QStringLiteral("NOT");
            n->type = Type::Logical;
            n->args.push_back(std::move(operand));
            return n;
        }
        return parseComparison();
    }

    NodePtr parseComparison()
    {
        NodePtr left = parseAdditive();
        static const char16_t *const ops[] = {u"==", u"<>", u"!=", u"<=", u">=",
                                              u"=",  u"#",  u"<",  u">",  u"$"};
        for (const char16_t *op : ops) {
            if (accept(op)) {
                NodePtr right = parseAdditive();
                const QString name = QString::fromUtf16(op);
                if (left->type != right->type)
                    fail(QStringLiteral("%1 compares values of different types").arg(name));
                if (name == u"$")
                    requireType(*left, Type::Text, name);
                return makeBinary(name, Type::Logical, std::move(left), std::move(right));
            }
        }
        return left;
    }

    NodePtr parseAdditive()
    {
        NodePtr left = parseMultiplicative();
        for (;;) {
            QString op;
            if (accept(u"+"))
                op = QStringLiteral("+");
            else if (accept(u"-"))
                op = QStringLiteral("-");
            else
                return left;
            NodePtr right = parseMultiplicative();
            const Type a = left->type;
            const Type b = right->type;
            Type result;
            if (a == Type::Text && b == Type::Text)
                result = Type::Text;
            else if (a == Type::Number && b == Type::Number)
                result = Type::Number;
            else if (a == Type::Date && b == Type::Number)
                result = Type::Date;
            else if (op == u"+" && a == Type::Number && b == Type::Date)
                result = Type::Date;
            else if (op == u"-" && a == Type::Date && b == Type::Date)
                result = Type::Number;
            else
                fail(QStringLiteral("%1 cannot join a %2 and a %3 value")
                         .arg(op, typeName(a), typeName(b)));
            left = makeBinary(op, result, std::move(left), std::move(right));
        }
    }

    NodePtr parseMultiplicative()
    {
        NodePtr left = parseUnary();
        for (;;) {
            QString op;
            if (accept(u"*"))
                op = QStringLiteral("*");
            else if (accept(u"/"))
                op = QStringLiteral("/");
            else
                return left;
            NodePtr right = parseUnary();
            requireType(*left, Type::Number, op);
            requireType(*right, Type::Number, op);
            left = makeBinary(op, Type::Number, std::move(left), std::move(right));
        }
    }

    NodePtr parseUnary()
    {
        if (accept(u"-")) {
            NodePtr operand = parseUnary();
            requireType(*operand, Type::Number, QStringLiteral("-"));
            auto n = std::make_unique<Node>();
            n->op = Node::Unary;
            n->name = QStringLiteral("-");
            n->type = Type::Number;
            n->args.push_back(std::move(operand));
            return n;
        }
        return parsePrimary();
    }

    NodePtr literal(Type type)
    {
        auto n = std::make_unique<Node>();
        n->op = Node::Literal;
        n->type = type;
        n->literal.type = type;
        return n;
    }

    NodePtr parsePrimary()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("the expression ends too early"));
        const QChar c = m_text.at(m_pos);
        if (c == u'(') {
            ++m_pos;
            NodePtr inner = parseOr();
            expect(u")");
            return inner;
        }
        if (c == u'"' || c == u'\'' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const qsizetype end = m_text.indexOf(close, m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("a string has no end"));
            NodePtr n = literal(Type::Text);
            n->literal.text = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = int(end + 1);
            return n;
        }
        if (c.isDigit() ||
            (c == u'.' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1).isDigit())) {
            const int start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == u'.'))
                ++m_pos;
            bool ok = false;
            NodePtr n = literal(Type::Number);
            n->literal.number = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("bad number"));
            return n;
        }
        for (const auto &[word, value] : {std::pair{u".T.", true}, std::pair{u".F.", false},
                                          std::pair{u".Y.", true}, std::pair{u".N.", false}}) {
            if (accept(word)) {
                NodePtr n = literal(Type::Logical);
                n->literal.logical = value;
                return n;
            }
        }
        if (!(c.isLetter() || c == u'_'))
            fail(QStringLiteral("unexpected \"%1\"").arg(c));
        QString name = identifier();
        if (accept(u"->")) // an alias before the field name: the table itself
            name = identifier();
        if (accept(u"("))
            return parseFunction(name.toUpper());
        return fieldNode(name);
    }

    QString identifier()
    {
        skipBlanks();
        const int start = m_pos;
        while (m_pos < m_text.size() &&
               (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
            ++m_pos;
        if (m_pos == start)
            fail(QStringLiteral("a name is expected"));
        return m_text.mid(start, m_pos - start);
    }

    NodePtr fieldNode(const QString &name)
    {
        for (int i = 0; i < int(m_fields.size()); ++i) {
            const KeyField &f = m_fields[size_t(i)];
            if (f.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            auto n = std::make_unique<Node>();
            n->op = Node::Field;
            n->field = i;
            switch (f.kind) {
            case KeyField::Text:
                n->type = Type::Text;
                break;
            case KeyField::Number:
                n->type = Type::Number;
                break;
            case KeyField::Date:
                n->type = Type::Date;
                break;
            case KeyField::Logical:
                n->type = Type::Logical;
                break;
            case KeyField::Other:
                fail(QStringLiteral("field %1 cannot be part of a key").arg(f.name));
            }
            return n;
        }
        fail(QStringLiteral("unknown field %1").arg(name));
    }

    NodePtr parseFunction(const QString &name)
    {
        auto n = std::make_unique<Node>();
        n->op = Node::Function;
        n->name = name;
        if (!accept(u")")) {
            do {
                n->args.push_back(parseOr());
            } while (accept(u","));
            expect(u")");
        }
        checkFunction(*n);
        return n;
    }

    void checkArgs(const Node &n, std::initializer_list<Type> required, int optional = 0,
                   Type optionalType = Type::Number) const
    {
        const int count = int(n.args.size());
        const int min = int(required.size());
        if (count < min || count > min + optional)
            fail(QStringLiteral("%1 takes %2 arguments").arg(n.name).arg(min + optional));
        int i = 0;
        for (Type t : required)
            requireType(*n.args[size_t(i++)], t, n.name);
        for (; i < count; ++i)
            requireType(*n.args[size_t(i)], optionalType, n.name);
    }

    void checkFunction(Node &n) const
    {
        const QString &f = n.name;
        if (f == u"UPPER" || f == u"LOWER" || f == u"TRIM" || f == u"RTRIM" || f == u"LTRIM" ||
            f == u"ALLTRIM") {
            checkArgs(n, {Type::Text});
            n.type = Type::Text;
        } else if (f == u"DTOS" || f == u"DTOC") {
            checkArgs(n, {Type::Date});
            n.type = Type::Text;
        } else if (f == u"STR") {
            checkArgs(n, {Type::Number}, 2);
            n.type = Type::Text;
        } else if (f == u"SUBSTR") {
            checkArgs(n, {Type::Text, Type::Number}, 1);
            n.type = Type::Text;
        } else if (f == u"LEFT" || f == u"RIGHT") {
            checkArgs(n, {Type::Text, Type::Number});
            n.type = Type::Text;
        } else if (f == u"VAL") {
            checkArgs(n, {Type::Text});
            n.type = Type::Number;
        } else if (f == u"IIF") {
            if (n.args.size() != 3)
                fail(QStringLiteral("IIF takes 3 arguments"));
            requireType(*n.args[0], Type::Logical, f);
            if (n.args[1]->type != n.args[2]->type)
                fail(QStringLiteral("IIF needs both values of one type"));
            n.op = Node::Condition;
            n.type = n.args[1]->type;
        } else if (f == u"DELETED") {
            checkArgs(n, {});
            n.op = Node::Deleted;
            n.type = Type::Logical;
        } else {
            fail(QStringLiteral("unknown function %1").arg(f));
        }
    }

    const QString &m_text;
    const std::vector<KeyField> &m_fields;
    int m_pos = 0;
};

QString rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString ltrim(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    return s.mid(i);
}

QString dbaseStr(double value, int width, int decimals)
{
    width = qBound(1, width, 255);
    decimals = qBound(0, decimals, 15);
    // dBASE rounds halves away from zero.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    QString s = QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
    if (s.size() > width)
        return QString(width, u'*');
    return s.rightJustified(width, u' ');
}

double dbaseVal(const QString &s)
{
    const QString t = ltrim(s);
    qsizetype end = 0;
    if (end < t.size() && (t.at(end) == u'-' || t.at(end) == u'+'))
        ++end;
    while (end < t.size() && (t.at(end).isDigit() || t.at(end) == u'.'))
        ++end;
    bool ok = false;
    const double d = t.left(end).toDouble(&ok);
    return ok ? d : 0.0;
}

int compareText(const QString &a, const QString &b)
{
    return a.compare(b);
}

Value evaluateNode(const Node &n, const KeyRecord &rec);

Value evalBinary(const Node &n, const KeyRecord &rec)
{
    const QString &op = n.name;
    Value out;
    out.type = n.type;
    if (op == u"AND" || op == u"OR") {
        const bool a = evaluateNode(*n.args[0], rec).logical;
        if (op == u"AND")
            out.logical = a && evaluateNode(*n.args[1], rec).logical;
        else
            out.logical = a || evaluateNode(*n.args[1], rec).logical;
        return out;
    }
    const Value a = evaluateNode(*n.args[0], rec);
    const Value b = evaluateNode(*n.args[1], rec);
    if (n.type == Type::Logical) {
        int cmp = 0;
        switch (a.type) {
        case Type::Text:
            if (op == u"$") {
                out.logical = b.text.contains(a.text);
                return out;
            }
            if (op == u"=" || op == u"<>" || op == u"#" || op == u"!=") {
                // Without SET EXACT a text equals any text that starts with it.
                const bool eq = a.text.left(b.text.size()) == b.text;
                out.logical = op == u"=" ? eq : !eq;
                return out;
            }
            cmp = op == u"==" ? compareText(rtrim(a.text), rtrim(b.text))
                              : compareText(a.text, b.text);
            break;
        case Type::Number:
            cmp = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
            break;
        case Type::Date:
            cmp = a.date < b.date ? -1 : b.date < a.date ? 1 : 0;
            break;
        case Type::Logical:
            cmp = int(a.logical) - int(b.logical);
            break;
        }
        if (op == u"=" || op == u"==")
            out.logical = cmp == 0;
        else if (op == u"<>" || op == u"#" || op == u"!=")
            out.logical = cmp != 0;
        else if (op == u"<")
            out.logical = cmp < 0;
        else if (op == u">")
            out.logical = cmp > 0;
        else if (op == u"<=")
            out.logical = cmp <= 0;
        else
            out.logical = cmp >= 0;
        return out;
    }
    switch (n.type) {
    case Type::Text:
        if (op == u"+") {
            out.text = a.text + b.text;
        } else {
            // dBASE's "-": the left blanks move to the end of the result.
            const QString trimmed = rtrim(a.text);
            out.text = trimmed + b.text + QString(a.text.size() - trimmed.size(), u' ');
        }
        return out;
    case Type::Number:
        if (a.type == Type::Date) {
            out.number = a.date.isValid() && b.date.isValid() ? double(b.date.daysTo(a.date)) : 0.0;
        } else if (op == u"+") {
            out.number = a.number + b.number;
        } else if (op == u"-") {
            out.number = a.number - b.number;
        } else if (op == u"*") {
            out.number = a.number * b.number;
        } else {
            out.number = b.number != 0 ? a.number / b.number : 0.0;
        }
        return out;
    case Type::Date: {
        const QDate d = a.type == Type::Date ? a.date : b.date;
        const double days = a.type == Type::Date ? b.number : a.number;
        const qint64 delta = qint64(op == u"-" ? -days : days);
        out.date = d.isValid() ? d.addDays(delta) : QDate();
        return out;
    }
    default:
        return out;
    }
}

Value evalFunction(const Node &n, const KeyRecord &rec)
{
    const QString &f = n.name;
    Value out;
    out.type = n.type;
    std::vector<Value> args;
    args.reserve(n.args.size());
    for (const auto &a : n.args)
        args.push_back(evaluateNode(*a, rec));
    if (f == u"UPPER") {
        out.text = args[0].text.toUpper();
    } else if (f == u"LOWER") {
        out.text = args[0].text.toLower();
    } else if (f == u"TRIM" || f == u"RTRIM") {
        out.text = rtrim(args[0].text);
    } else if (f == u"LTRIM") {
        out.text = ltrim(args[0].text);
    } else if (f == u"ALLTRIM") {
        out.text = rtrim(ltrim(args[0].text));
    } else if (f == u"DTOS") {
        const QDate d = args[0].date;
        out.text = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(8, u' ');
    } else if (f == u"DTOC") {
        const QDate d = args[0].date;
        out.text =
            d.isValid() ? d.toString(QStringLiteral("MM/dd/yy")) : QStringLiteral("  /  /  ");
    } else if (f == u"STR") {
        const int width = args.size() > 1 ? int(args[1].number) : 10;
        const int decimals = args.size() > 2 ? int(args[2].number) : 0;
        out.text = dbaseStr(args[0].number, width, decimals);
    } else if (f == u"SUBSTR") {
        const qsizetype start = qMax<qsizetype>(1, qsizetype(args[1].number)) - 1;
        const qsizetype length =
            args.size() > 2 ? qMax<qsizetype>(0, qsizetype(args[2].number)) : -1;
        out.text = args[0].text.mid(start, length);
    } else if (f == u"LEFT") {
        out.text = args[0].text.left(qMax<qsizetype>(0, qsizetype(args[1].number)));
    } else if (f == u"RIGHT") {
        out.text = args[0].text.right(qMax<qsizetype>(0, qsizetype(args[1].number)));
    } else if (f == u"VAL") {
        out.number = dbaseVal(args[0].text);
    }
    return out;
}

Value evaluateNode(const Node &n, const KeyRecord &rec)
{
    switch (n.op) {
    case Node::Literal:
        return n.literal;
    case Node::Field: {
        Value v;
        v.type = n.type;
        switch (n.type) {
        case Type::Text:
            v.text = rec.text(n.field);
            break;
        case Type::Number:
            v.number = rec.number(n.field);
            break;
        case Type::Date:
            v.date = rec.date(n.field);
            break;
        case Type::Logical:
            v.logical = rec.logical(n.field);
            break;
        }
        return v;
    }
    case Node::Deleted: {
        Value v;
        v.type = Type::Logical;
        v.logical = rec.deleted();
        return v;
    }
    case Node::Condition:
        return evaluateNode(*n.args[evaluateNode(*n.args[0], rec).logical ? 1 : 2], rec);
    case Node::Unary: {
        Value v = evaluateNode(*n.args[0], rec);
        if (n.name == u"NOT")
            v.logical = !v.logical;
        else
            v.number = -v.number;
        return v;
    }
    case Node::Binary:
        return evalBinary(n, rec);
    case Node::Function:
        return evalFunction(n, rec);
    }
    return Value();
}

void collectFields(const Node &n, std::vector<int> &out)
{
    if (n.op == Node::Field && std::find(out.begin(), out.end(), n.field) == out.end())
        out.push_back(n.field);
    for (const auto &a : n.args)
        collectFields(*a, out);
}

void collectTerms(const Node &n, std::vector<const Node *> &out)
{
    if (n.op == Node::Binary && n.name == u"+" && n.type == Type::Text) {
        collectTerms(*n.args[0], out);
        collectTerms(*n.args[1], out);
        return;
    }
    out.push_back(&n);
}

} // namespace

KeyExpression::KeyExpression(const QString &text, const std::vector<KeyField> &fields)
    : m_text(text.trimmed())
{
    if (m_text.isEmpty())
        throw DatabaseError(QStringLiteral("An index key expression is empty."));
    Parser parser(m_text, fields);
    m_root = parser.parse();
    collectFields(*m_root, m_fields);
    collectTerms(*m_root, m_terms);
}

KeyExpression::~KeyExpression() = default;
KeyExpression::KeyExpression(KeyExpression &&) noexcept = default;
KeyExpression &KeyExpression::operator=(KeyExpression &&) noexcept = default;

Type KeyExpression::type() const
{
    return m_root->type;
}

bool KeyExpression::isSingleField() const
{
    return m_root->op == Node::Field;
}

Value KeyExpression::evaluate(const KeyRecord &record) const
{
    return evaluateNode(*m_root, record);
}

int KeyExpression::termsCovering(int fieldCount) const
{
    if (fieldCount >= int(m_fields.size()))
        return int(m_terms.size());
    const std::vector<int> allowed(m_fields.begin(), m_fields.begin() + qMax(0, fieldCount));
    int count = 0;
    for (const Node *term : m_terms) {
        std::vector<int> used;
        collectFields(*term, used);
        for (int f : used) {
            if (std::find(allowed.begin(), allowed.end(), f) == allowed.end())
                return count;
        }
        ++count;
    }
    return count;
}

Value KeyExpression::evaluateTerms(const KeyRecord &record, int termCount) const
{
    if (termCount >= int(m_terms.size()))
        return evaluate(record);
    Value out;
    out.type = Type::Text;
    for (int i = 0; i < termCount; ++i)
        out.text += evaluateNode(*m_terms[size_t(i)], record).text;
    return out;
}

QByteArray sortableNumber(double value)
{
    if (value == 0)
        value = 0; // -0 sorts with +0
    quint64 bits;
    memcpy(&bits, &value, sizeof bits);
    if (bits & (quint64(1) << 63))
        bits = ~bits;
    else
        bits |= quint64(1) << 63;
    QByteArray out(8, Qt::Uninitialized);
    qToBigEndian(bits, reinterpret_cast<uchar *>(out.data()));
    return out;
}

double fromSortableNumber(QByteArrayView bytes)
{
    if (bytes.size() != 8)
        return 0;
    quint64 bits = qFromBigEndian<quint64>(reinterpret_cast<const uchar *>(bytes.data()));
    if (bits & (quint64(1) << 63))
        bits &= ~(quint64(1) << 63);
    else
        bits = ~bits;
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace dorvane
