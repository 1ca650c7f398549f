#include "expr/whereparser.h"

#include "expr/namelist.h"
#include "expr/scanner.h"
#include "sqltext/sqlnames.h"

namespace dorvane {

namespace {

// Positions in ReservedWordList(); the scanner gives word i the code
// TokReservedWord + i.
enum Word : int {
    wOr,
    wAnd,
    wNot,
    wBetween,
    wLike,
    wIn,
    wIs,
    wNull,
    wContaining,
    wStarting,
    wWith,
    wAny,
    wAll,
    wSome,
    wSum,
    wMin,
    wMax,
    wCount,
    wAvg,
    wUpper,
    wLower,
    wCast,
};

constexpr int code(Word word)
{
    return TokReservedWord + int(word);
}

bool isComparison(int c)
{
    return c >= TokEqual && c <= TokGreaterEqual;
}

bool isConnective(int c)
{
    return c == code(wAnd) || c == code(wOr);
}

// What may follow an expression to make it a predicate.
bool startsTail(int c)
{
    return isComparison(c) || c == code(wIs) || c == code(wNot) || c == code(wBetween) ||
           c == code(wLike) || c == code(wIn) || c == code(wContaining) || c == code(wStarting);
}

bool isFunction(int c)
{
    return (c >= code(wSum) && c <= code(wAvg)) || c == code(wUpper) || c == code(wLower);
}

// A string token without its delimiters, a delimiter doubled inside it
// read as one.
QString stringBody(const QString &text)
{
    if (text.size() < 2)
        return QString();
    const QChar delimiter = text.front();
    return text.mid(1, text.size() - 2).replace(QString(2, delimiter), QString(delimiter));
}

} // namespace

// WhereSqlWriter ------------------------------------------------------------

QString WhereSqlWriter::token(const QString &text) const
{
    return text;
}

QString WhereSqlWriter::number(const QString &text, QChar) const
{
    return text;
}

QString WhereSqlWriter::string(const QString &text) const
{
    return text;
}

QString WhereSqlWriter::name(const QStringList &tokens, const QStringList &) const
{
    return tokens.join(u' ');
}

QString WhereSqlWriter::date(const QDate &date, const QString &) const
{
    return QStringLiteral("\"%1/%2/%3\"").arg(date.month()).arg(date.day()).arg(date.year());
}

QString WhereSqlWriter::boolean(bool value) const
{
    return value ? QStringLiteral("\"TRUE\"") : QStringLiteral("\"FALSE\"");
}

QString WhereSqlWriter::parameter(const QString &text) const
{
    return text;
}

QString upperQuotedName(const QString &name)
{
    return SqlNames::quoteName(name.toUpper());
}

LiteralWhereSqlWriter::LiteralWhereSqlWriter(const SqlLiteralStyle &style, NameQuoter quoter)
    : m_style(style), m_quoter(quoter ? std::move(quoter) : NameQuoter(upperQuotedName))
{}

QString LiteralWhereSqlWriter::token(const QString &text) const
{
    if (text == u"!=")
        return QStringLiteral("<>");
    if (text == u"!<")
        return QStringLiteral(">=");
    if (text == u"!>")
        return QStringLiteral("<=");
    return text;
}

QString LiteralWhereSqlWriter::number(const QString &text, QChar decimalsDelimiter) const
{
    QString result = text;
    return result.replace(decimalsDelimiter, u'.');
}

QString LiteralWhereSqlWriter::string(const QString &text) const
{
    return sqlLiteral(QVariant(stringBody(text)), m_style);
}

QString LiteralWhereSqlWriter::name(const QStringList &, const QStringList &parts) const
{
    QStringList quoted;
    for (const QString &part : parts)
        quoted.append(m_quoter(part));
    return quoted.join(u'.');
}

QString LiteralWhereSqlWriter::date(const QDate &date, const QString &) const
{
    return sqlLiteral(QVariant(date), m_style);
}

QString LiteralWhereSqlWriter::boolean(bool value) const
{
    return sqlLiteral(QVariant(value), m_style);
}

// The parameter prompt reads descriptors in double quotes only.
QString LiteralWhereSqlWriter::parameter(const QString &text) const
{
    const QString body = stringBody(text);
    if (body.contains(u'"'))
        throw ConvertError(QStringLiteral("A parameter description cannot hold a double quote"));
    return u'"' + body + u'"';
}

// TWhereParser --------------------------------------------------------------

TWhereParser::TWhereParser(TScanner &scanner)
    : TParser(scanner), m_regionals(RegionalSettings::system())
{
    scanner.SetReservedWords(ReservedWordList());
    // A condition is SQL: a value may be written in single quotes as well
    // as in the scanner's own, and a quote doubled inside stands for itself.
    const QChar own = scanner.StringDelimiter();
    const QChar other = own == u'\'' ? u'"' : u'\'';
    scanner.SetStringDelimiters({QString(own), QString(other)});
    scanner.setDoubledDelimiters(true);
}

const QStringList &TWhereParser::ReservedWordList()
{
    static const QStringList words{
        QStringLiteral("OR"),       QStringLiteral("AND"),   QStringLiteral("NOT"),
        QStringLiteral("BETWEEN"),  QStringLiteral("LIKE"),  QStringLiteral("IN"),
        QStringLiteral("IS"),       QStringLiteral("NULL"),  QStringLiteral("CONTAINING"),
        QStringLiteral("STARTING"), QStringLiteral("WITH"),  QStringLiteral("ANY"),
        QStringLiteral("ALL"),      QStringLiteral("SOME"),  QStringLiteral("SUM"),
        QStringLiteral("MIN"),      QStringLiteral("MAX"),   QStringLiteral("COUNT"),
        QStringLiteral("AVG"),      QStringLiteral("UPPER"), QStringLiteral("LOWER"),
        QStringLiteral("CAST")};
    return words;
}

void TWhereParser::SetTrueFalse(const QString &words)
{
    qsizetype split = words.indexOf(u';');
    if (split < 0)
        split = words.indexOf(u'/');
    m_trueWord = words.left(split).trimmed().toUpper();
    m_falseWord = split < 0 ? QString() : words.mid(split + 1).trimmed().toUpper();
}

const WhereSqlWriter &TWhereParser::writer() const
{
    static const WhereSqlWriter plain;
    return m_writer ? *m_writer : plain;
}

QString TWhereParser::Check(const QStringList &acceptedNames)
{
    m_accepted = upperCased(acceptedNames);
    m_sql.clear();
    m_acceptedEnd = m_scanner.Position();
    try {
        if (peek() != TokEndOfSource)
            conditionList(0);
        accept(TokEndOfSource);
    } catch (const WhereSyntaxError &) {
        m_sql.clear();
        throw;
    } catch (const ConvertError &e) {
        // The scanner's own errors, and values the writer cannot write.
        m_sql.clear();
        const int start = failStart();
        throw WhereSyntaxError(e.message(), start, std::max(start, m_scanner.Position()));
    }
    return std::exchange(m_sql, QString());
}

int TWhereParser::peek()
{
    return m_scanner.Peek();
}

void TWhereParser::accept(int code)
{
    m_scanner.Match(code);
    m_acceptedEnd = m_scanner.Position();
}

void TWhereParser::put(const QString &piece)
{
    m_sql += piece;
    m_sql += u' ';
}

// The failing stretch starts at the first non-blank after the last
// accepted token.
int TWhereParser::failStart() const
{
    const QString &source = m_scanner.Source();
    int start = m_acceptedEnd;
    while (start < source.size() && source.at(start).unicode() >= 1 &&
           source.at(start).unicode() <= 32)
        ++start;
    return start;
}

void TWhereParser::fail(const QString &expected)
{
    const int start = failStart();
    throw WhereSyntaxError(QStringLiteral("Illegal token! Expected ") + expected, start,
                           std::max(start, m_scanner.Position()));
}

// Clauses joined by AND and OR.  At the top the list runs to the end of the
// source; in brackets to the closing bracket.  A single clause may be a
// plain value when it stands alone in brackets: "(A + 1) * 2 > 3".
TWhereParser::Kind TWhereParser::conditionList(int depth)
{
    Kind kind = clause(depth);
    for (int c = peek();; c = peek()) {
        if (isConnective(c)) {
            accept(c);
            put(writer().token(m_scanner.Token()));
            if (clause(depth) == Kind::Value)
                fail(QStringLiteral("="));
            kind = Kind::Condition;
        } else if (c == TokEndOfSource || (c == TokRightParen && depth > 0)) {
            return kind;
        } else {
            fail(QStringLiteral("AND"));
        }
    }
}

TWhereParser::Kind TWhereParser::clause(int depth)
{
    if (peek() != code(wNot))
        return predicate(depth);
    accept(code(wNot));
    put(writer().token(m_scanner.Token()));
    if (predicate(depth) == Kind::Value)
        fail(QStringLiteral("="));
    return Kind::Condition;
}

TWhereParser::Kind TWhereParser::predicate(int depth)
{
    if (expression(depth, true) == Kind::Condition)
        return Kind::Condition;
    const int c = peek();
    if (startsTail(c)) {
        tail(depth);
        return Kind::Condition;
    }
    // A boolean field stands as a condition of its own before AND and OR.
    if (isConnective(c))
        return Kind::Condition;
    if (c == TokRightParen && depth > 0)
        return Kind::Value;
    fail(QStringLiteral("="));
}

void TWhereParser::tail(int depth)
{
    const auto keyword = [this](int c) {
        accept(c);
        put(writer().token(m_scanner.Token()));
    };
    const auto operand = [this, depth] { expression(depth, false); };

    int c = peek();
    if (isComparison(c)) {
        keyword(c);
        operand();
        return;
    }
    if (c == code(wIs)) {
        keyword(c);
        if (peek() == code(wNot))
            keyword(code(wNot));
        if (peek() != code(wNull))
            fail(QStringLiteral("NULL"));
        keyword(code(wNull));
        return;
    }
    if (c == code(wNot)) {
        keyword(c);
        c = peek();
    }
    if (c == code(wBetween)) {
        keyword(c);
        operand();
        if (peek() != code(wAnd))
            fail(QStringLiteral("AND"));
        keyword(code(wAnd));
        operand();
    } else if (c == code(wLike) || c == code(wContaining)) {
        keyword(c);
        operand();
    } else if (c == code(wStarting)) {
        keyword(c);
        if (peek() == code(wWith))
            keyword(code(wWith));
        operand();
    } else if (c == code(wIn)) {
        keyword(c);
        if (peek() != TokLeftParen)
            fail(QStringLiteral("("));
        keyword(TokLeftParen);
        value();
        while (peek() == TokComma) {
            keyword(TokComma);
            value();
        }
        if (peek() != TokRightParen)
            fail(QStringLiteral(")"));
        keyword(TokRightParen);
    } else {
        fail(QStringLiteral("BETWEEN"));
    }
}

// standalone: the expression begins a predicate, so a bracketed condition
// may stand in its place.
TWhereParser::Kind TWhereParser::expression(int depth, bool standalone)
{
    int c = peek();
    const bool sign = c == TokPlus || c == TokMinus;
    if (sign) {
        accept(c);
        put(writer().token(m_scanner.Token()));
    }
    Kind kind = term(depth, standalone && !sign);
    for (c = peek(); c == TokPlus || c == TokMinus; c = peek()) {
        accept(c);
        put(writer().token(m_scanner.Token()));
        term(depth, false);
        kind = Kind::Value;
    }
    return kind;
}

TWhereParser::Kind TWhereParser::term(int depth, bool standalone)
{
    Kind kind = factor(depth, standalone);
    for (int c = peek(); c == TokStar || c == TokSlash; c = peek()) {
        accept(c);
        put(writer().token(m_scanner.Token()));
        factor(depth, false);
        kind = Kind::Value;
    }
    return kind;
}

TWhereParser::Kind TWhereParser::factor(int depth, bool standalone)
{
    const int c = peek();
    switch (c) {
    case TokInteger:
    case TokFloat:
        accept(c);
        put(writer().number(m_scanner.Token(), m_scanner.DecimalsDelimiter()));
        return Kind::Value;
    case TokDate: {
        const QDate date = readDate(m_scanner.Token());
        accept(c);
        put(writer().date(date, m_scanner.Token()));
        return Kind::Value;
    }
    case TokString: {
        const int start = m_scanner.TokenStart();
        const QString text = m_scanner.Token();
        accept(c);
        // A quoted name stands alone where it is one of the accepted names.
        if (peek() == TokDot || m_accepted.contains(text.toUpper()))
            name(start, {text}, {stringBody(text)});
        else
            put(writer().string(text));
        return Kind::Value;
    }
    case TokIdentifier: {
        bool truth = false;
        if (isBooleanWord(&truth)) {
            accept(c);
            put(writer().boolean(truth));
            return Kind::Value;
        }
        const int start = m_scanner.TokenStart();
        const QString text = m_scanner.Token();
        accept(c);
        name(start, {text}, text.split(u'.'));
        return Kind::Value;
    }
    case TokColon:
        accept(c);
        put(writer().token(m_scanner.Token()));
        if (peek() != TokString)
            fail(TScanner::TokenName(TokString));
        accept(TokString);
        put(writer().parameter(m_scanner.Token()));
        return Kind::Value;
    case TokLeftParen: {
        const int start = m_scanner.TokenStart();
        accept(c);
        put(writer().token(m_scanner.Token()));
        const Kind kind = conditionList(depth + 1);
        if (peek() != TokRightParen)
            fail(QStringLiteral(")"));
        accept(TokRightParen);
        put(writer().token(m_scanner.Token()));
        if (kind == Kind::Value)
            return kind;
        if (!standalone)
            throw WhereSyntaxError(QStringLiteral("Illegal token! Expected value"), start,
                                   m_acceptedEnd);
        const int next = peek();
        if (next != TokEndOfSource && next != TokRightParen && !isConnective(next))
            fail(QStringLiteral("AND"));
        return kind;
    }
    default:
        break;
    }
    if (isFunction(c) || c == code(wCast)) {
        accept(c);
        put(writer().token(m_scanner.Token()));
        if (peek() != TokLeftParen)
            fail(QStringLiteral("("));
        accept(TokLeftParen);
        put(writer().token(m_scanner.Token()));
        if (c == code(wCount) && peek() == TokStar) {
            accept(TokStar);
            put(writer().token(m_scanner.Token()));
        } else {
            expression(depth + 1, false);
        }
        if (c == code(wCast))
            castType();
        if (peek() != TokRightParen)
            fail(QStringLiteral(")"));
        accept(TokRightParen);
        put(writer().token(m_scanner.Token()));
        return Kind::Value;
    }
    fail(QStringLiteral("value"));
}

// AS, then the type: words and an optional size and scale, such as
// VARCHAR(40), DOUBLE PRECISION or NUMERIC(15, 2).
void TWhereParser::castType()
{
    if (peek() != TokIdentifier || m_scanner.Token().compare(u"AS", Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("AS"));
    accept(TokIdentifier);
    put(writer().token(m_scanner.Token()));
    if (peek() != TokIdentifier)
        fail(QStringLiteral("data type"));
    do {
        accept(TokIdentifier);
        put(writer().token(m_scanner.Token()));
    } while (peek() == TokIdentifier);
    if (peek() != TokLeftParen)
        return;
    accept(TokLeftParen);
    put(writer().token(m_scanner.Token()));
    for (bool first = true; first || peek() == TokComma; first = false) {
        if (!first) {
            accept(TokComma);
            put(writer().token(m_scanner.Token()));
        }
        if (peek() != TokInteger)
            fail(TScanner::TokenName(TokInteger));
        accept(TokInteger);
        put(writer().token(m_scanner.Token()));
    }
    if (peek() != TokRightParen)
        fail(QStringLiteral(")"));
    accept(TokRightParen);
    put(writer().token(m_scanner.Token()));
}

// A value of an IN list.
void TWhereParser::value()
{
    int c = peek();
    if (c == TokPlus || c == TokMinus) {
        accept(c);
        put(writer().token(m_scanner.Token()));
        c = peek();
        if (c != TokInteger && c != TokFloat)
            fail(QStringLiteral("numeric value"));
    }
    bool truth = false;
    switch (c) {
    case TokInteger:
    case TokFloat:
        accept(c);
        put(writer().number(m_scanner.Token(), m_scanner.DecimalsDelimiter()));
        return;
    case TokString:
        accept(c);
        put(writer().string(m_scanner.Token()));
        return;
    case TokDate: {
        const QDate date = readDate(m_scanner.Token());
        accept(c);
        put(writer().date(date, m_scanner.Token()));
        return;
    }
    case TokIdentifier:
        if (isBooleanWord(&truth)) {
            accept(c);
            put(writer().boolean(truth));
            return;
        }
        break;
    default:
        break;
    }
    fail(QStringLiteral("numeric value"));
}

// The rest of a name whose first token (starting at start) was accepted:
// an optional "." and a second part.  The whole name must be accepted.
void TWhereParser::name(int start, QStringList tokens, QStringList parts)
{
    QString full = tokens.front();
    if (peek() == TokDot) {
        accept(TokDot);
        tokens.append(m_scanner.Token());
        const int c = peek();
        if (c != TokString && c != TokIdentifier)
            fail(TScanner::TokenName(TokIdentifier));
        accept(c);
        const QString part = m_scanner.Token();
        tokens.append(part);
        full += u'.' + part;
        if (c == TokString)
            parts.append(stringBody(part));
        else
            parts.append(part.split(u'.'));
    }
    if (!m_accepted.contains(full.toUpper()))
        throw WhereSyntaxError(QStringLiteral("Illegal token! Expected ") +
                                   TScanner::TokenName(TokIdentifier),
                               start, m_acceptedEnd);
    put(writer().name(tokens, parts));
}

bool TWhereParser::isBooleanWord(bool *value)
{
    if (peek() != TokIdentifier)
        return false;
    const QString word = m_scanner.Token().toUpper();
    if (!m_trueWord.isEmpty() && word == m_trueWord)
        *value = true;
    else if (!m_falseWord.isEmpty() && word == m_falseWord)
        *value = false;
    else
        return false;
    return true;
}

// A Date token in the date order of the regional settings, with the
// scanner's separator.
QDate TWhereParser::readDate(const QString &text)
{
    RegionalSettings settings = m_regionals;
    settings.dateSeparator = m_scanner.DateDelimiter();
    const std::optional<QDate> date = settings.toDate(text);
    if (!date || !date->isValid())
        fail(QStringLiteral("valid date"));
    return *date;
}

} // namespace dorvane
