#include "engine/filter/filterparser.h"

namespace dorvane {

namespace {

struct Token
{
    enum class Type { End, Name, QuotedName, String, Number, LParen, RParen, Operator, Comma };
    Type type = Type::End;
    QString text; // name, string contents, number text, or the operator as written
    QString raw;  // the token as it stands in the filter text
    int position = 0;
    FilterOp op = FilterOp::Equal;
};

class Lexer
{
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    Token next()
    {
        Token t = scan();
        t.raw = m_text.mid(t.position - 1, m_pos - (t.position - 1));
        return t;
    }

    int length() const { return int(m_text.size()); }

private:
    Token scan()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        Token t;
        t.position = m_pos + 1;
        if (m_pos >= m_text.size())
            return t;
        const QChar ch = m_text[m_pos];
        if (ch == u'(' || ch == u')' || ch == u',') {
            t.type = ch == u'(' ? Token::Type::LParen
                                : (ch == u')' ? Token::Type::RParen : Token::Type::Comma);
            t.text = ch;
            ++m_pos;
            return t;
        }
        if (ch == u'\'')
            return quoted(t, u'\'', Token::Type::String, QStringLiteral("Unterminated string"));
        if (ch == u'"')
            return quoted(t, u'"', Token::Type::QuotedName,
                          QStringLiteral("Unterminated field name"));
        if (ch == u'[')
            return bracketed(t);
        if (ch == u'=' || ch == u'<' || ch == u'>' || ch == u'!')
            return comparison(t);
        if (ch.isDigit() || ch == u'.' ||
            (ch == u'-' && m_pos + 1 < m_text.size() &&
             (m_text[m_pos + 1].isDigit() || m_text[m_pos + 1] == u'.')))
            return number(t);
        if (ch.isLetter() || ch == u'_') {
            const int start = m_pos;
            while (m_pos < m_text.size() &&
                   (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_' ||
                    m_text[m_pos] == u'#' || m_text[m_pos] == u'$'))
                ++m_pos;
            t.type = Token::Type::Name;
            t.text = m_text.mid(start, m_pos - start);
            return t;
        }
        throwFilterError(t.position, QStringLiteral("Unexpected character '%1'").arg(ch));
    }

    Token quoted(Token t, QChar quote, Token::Type type, const QString &unterminated)
    {
        ++m_pos;
        QString value;
        for (;;) {
            if (m_pos >= m_text.size())
                throwFilterError(t.position, unterminated);
            if (m_text[m_pos] == quote) {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == quote) {
                    value += quote;
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            value += m_text[m_pos++];
        }
        if (type == Token::Type::QuotedName && value.trimmed().isEmpty())
            throwFilterError(t.position, QStringLiteral("Empty field name"));
        t.type = type;
        t.text = value;
        return t;
    }

    Token bracketed(Token t)
    {
        const int close = int(m_text.indexOf(u']', m_pos + 1));
        if (close < 0)
            throwFilterError(t.position, QStringLiteral("Unterminated field name"));
        t.type = Token::Type::QuotedName;
        t.text = m_text.mid(m_pos + 1, close - m_pos - 1);
        if (t.text.trimmed().isEmpty())
            throwFilterError(t.position, QStringLiteral("Empty field name"));
        m_pos = close + 1;
        return t;
    }

    Token comparison(Token t)
    {
        const QChar ch = m_text[m_pos];
        const QChar next = m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : QChar();
        t.type = Token::Type::Operator;
        int width = 1;
        if (ch == u'=') {
            t.op = FilterOp::Equal;
        } else if (ch == u'!') {
            if (next != u'=')
                throwFilterError(t.position, QStringLiteral("Unexpected character '!'"));
            t.op = FilterOp::NotEqual;
            width = 2;
        } else if (ch == u'<') {
            if (next == u'>') {
                t.op = FilterOp::NotEqual;
                width = 2;
            } else if (next == u'=') {
                t.op = FilterOp::LessEqual;
                width = 2;
            } else {
                t.op = FilterOp::Less;
            }
        } else {
            if (next == u'=') {
                t.op = FilterOp::GreaterEqual;
                width = 2;
            } else {
                t.op = FilterOp::Greater;
            }
        }
        t.text = m_text.mid(m_pos, width);
        m_pos += width;
        return t;
    }

    Token number(Token t)
    {
        const int start = m_pos;
        if (m_text[m_pos] == u'-')
            ++m_pos;
        auto digits = [this] {
            while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                ++m_pos;
        };
        digits();
        if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
            ++m_pos;
            digits();
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            int save = m_pos++;
            if (m_pos < m_text.size() && (m_text[m_pos] == u'+' || m_text[m_pos] == u'-'))
                ++m_pos;
            if (m_pos < m_text.size() && m_text[m_pos].isDigit())
                digits();
            else
                m_pos = save;
        }
        t.type = Token::Type::Number;
        t.text = m_text.mid(start, m_pos - start);
        if (t.text == u"." || t.text == u"-." || t.text == u"-")
            throwFilterError(t.position, QStringLiteral("Unexpected character '%1'").arg(t.text));
        if (m_pos < m_text.size() && (m_text[m_pos].isLetter() || m_text[m_pos] == u'_')) {
            while (m_pos < m_text.size() &&
                   (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
                ++m_pos;
            throwFilterError(
                t.position,
                QStringLiteral("Invalid number '%1'").arg(m_text.mid(start, m_pos - start)));
        }
        return t;
    }

    const QString &m_text;
    int m_pos = 0;
};

bool isKeyword(const Token &t, const char16_t *word)
{
    return t.type == Token::Type::Name &&
           t.text.compare(QStringView(word), Qt::CaseInsensitive) == 0;
}

class Parser
{
public:
    explicit Parser(const QString &text) : m_lexer(text) { advance(); }

    std::unique_ptr<FilterNode> parseAll()
    {
        auto root = parseOr();
        if (m_tok.type != Token::Type::End)
            throwFilterError(m_tok.position, QStringLiteral("Unexpected %1").arg(tokenText()));
        return root;
    }

private:
    using NodePtr = std::unique_ptr<FilterNode>;

    void advance() { m_tok = m_lexer.next(); }

    // The token as written, quoted unless it brings its own quotes.
    QString tokenText() const
    {
        const QString &raw = m_tok.raw;
        if (raw.startsWith(u'\'') || raw.startsWith(u'"') || raw.startsWith(u'['))
            return raw;
        return u'\'' + raw + u'\'';
    }

    static NodePtr makeNode(FilterNode::Kind kind, int position)
    {
        auto node = std::make_unique<FilterNode>();
        node->kind = kind;
        node->position = position;
        return node;
    }

    static NodePtr join(FilterNode::Kind kind, int position, NodePtr left, NodePtr right)
    {
        auto node = makeNode(kind, position);
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (isKeyword(m_tok, u"OR")) {
            const int position = m_tok.position;
            advance();
            left = join(FilterNode::Kind::Or, position, std::move(left), parseAnd());
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (isKeyword(m_tok, u"AND")) {
            const int position = m_tok.position;
            advance();
            left = join(FilterNode::Kind::And, position, std::move(left), parseNot());
        }
        return left;
    }

    NodePtr parseNot()
    {
        if (isKeyword(m_tok, u"NOT")) {
            const int position = m_tok.position;
            advance();
            return join(FilterNode::Kind::Not, position, parseNot(), nullptr);
        }
        return parseCondition();
    }

    bool atConditionEnd() const
    {
        return m_tok.type == Token::Type::End || m_tok.type == Token::Type::RParen ||
               isKeyword(m_tok, u"AND") || isKeyword(m_tok, u"OR");
    }

    NodePtr parseCondition()
    {
        if (m_tok.type == Token::Type::LParen) {
            const int open = m_tok.position;
            advance();
            NodePtr inner = parseOr();
            if (m_tok.type != Token::Type::RParen)
                throwFilterError(
                    m_tok.position,
                    m_tok.type == Token::Type::End
                        ? QStringLiteral("Missing ')' for '(' at position %1").arg(open)
                        : QStringLiteral("Expected ')' instead of %1").arg(tokenText()));
            advance();
            return inner;
        }
        const int start = m_tok.position;
        NodePtr left = parseOperand();
        if (isKeyword(m_tok, u"LIKE") || isKeyword(m_tok, u"NOT")) {
            const int position = m_tok.position;
            const bool negated = isKeyword(m_tok, u"NOT");
            advance();
            if (negated) {
                if (!isKeyword(m_tok, u"LIKE"))
                    throwFilterError(
                        m_tok.position,
                        m_tok.type == Token::Type::End
                            ? QStringLiteral("Expected LIKE after NOT")
                            : QStringLiteral("Expected LIKE instead of %1").arg(tokenText()));
                advance();
            }
            auto node = join(FilterNode::Kind::Compare, position, std::move(left), parseOperand());
            node->op = negated ? FilterOp::NotLike : FilterOp::Like;
            return node;
        }
        if (m_tok.type == Token::Type::Operator) {
            const FilterOp op = m_tok.op;
            const int position = m_tok.position;
            advance();
            auto node = join(FilterNode::Kind::Compare, position, std::move(left), parseOperand());
            node->op = op;
            return node;
        }
        if (!atConditionEnd())
            throwFilterError(
                m_tok.position,
                QStringLiteral("Expected a comparison operator instead of %1").arg(tokenText()));
        return join(FilterNode::Kind::Truth, start, std::move(left), nullptr);
    }

    NodePtr parseOperand()
    {
        const Token t = m_tok;
        switch (t.type) {
        case Token::Type::End:
            throwFilterError(t.position, QStringLiteral("Unexpected end of filter"));
        case Token::Type::String: {
            advance();
            auto node = makeNode(FilterNode::Kind::Literal, t.position);
            node->value = t.text;
            return node;
        }
        case Token::Type::Number: {
            advance();
            auto node = makeNode(FilterNode::Kind::Literal, t.position);
            bool ok = false;
            const qint64 whole = t.text.toLongLong(&ok);
            node->value = ok ? QVariant(whole) : QVariant(t.text.toDouble());
            node->name = t.text;
            return node;
        }
        case Token::Type::QuotedName: {
            advance();
            auto node = makeNode(FilterNode::Kind::Field, t.position);
            node->name = t.text.trimmed();
            return node;
        }
        case Token::Type::Name:
            return parseNamedOperand(t);
        default:
            throwFilterError(
                t.position,
                QStringLiteral("Expected a field name or a value instead of %1").arg(tokenText()));
        }
    }

    NodePtr parseNamedOperand(const Token &t)
    {
        if (isKeyword(t, u"AND") || isKeyword(t, u"OR") || isKeyword(t, u"NOT"))
            throwFilterError(
                t.position,
                QStringLiteral("Expected a field name or a value instead of '%1'").arg(t.raw));
        advance();
        if (isKeyword(t, u"NULL"))
            return makeNode(FilterNode::Kind::Null, t.position);
        if (isKeyword(t, u"TRUE") || isKeyword(t, u"FALSE")) {
            auto node = makeNode(FilterNode::Kind::Literal, t.position);
            node->value = isKeyword(t, u"TRUE");
            return node;
        }
        if (m_tok.type == Token::Type::LParen) {
            FilterNode::Kind kind;
            if (isKeyword(t, u"UPPER"))
                kind = FilterNode::Kind::Upper;
            else if (isKeyword(t, u"LOWER"))
                kind = FilterNode::Kind::Lower;
            else
                throwFilterError(t.position, QStringLiteral("Unknown function '%1'").arg(t.text));
            advance();
            auto node = makeNode(kind, t.position);
            node->left = parseOperand();
            if (m_tok.type != Token::Type::RParen)
                throwFilterError(
                    m_tok.position,
                    m_tok.type == Token::Type::End
                        ? QStringLiteral("Missing ')' after %1(").arg(t.text.toUpper())
                        : QStringLiteral("Expected ')' instead of %1").arg(tokenText()));
            advance();
            return node;
        }
        auto node = makeNode(FilterNode::Kind::Field, t.position);
        node->name = t.text;
        return node;
    }

    Lexer m_lexer;
    Token m_tok;
};

} // namespace

std::unique_ptr<FilterNode> parseFilterText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return nullptr;
    return Parser(text).parseAll();
}

} // namespace dorvane
