/*
 * Checks one SQL condition by recursive descent over the scanner's tokens and rebuilds it as SQL
 * text. Each accepted token goes through a WhereSqlWriter hook and is appended with Put, so the
 * output keeps the input's order; the base writer echoes the condition's notation, while
 * LiteralWhereSqlWriter writes server literals and quoted names. The parsing methods return Kind
 * to tell a plain value from a condition, which decides where a bracketed group may stand, and
 * depth counts open brackets so a closing bracket ends a list only inside them. The true and false
 * words, regional settings and writer should be set before Check, which takes the accepted names
 * itself.
 */
#include "expr/whereparser.h"

#include "expr/namelist.h"
#include "expr/scanner.h"
#include "sqltext/sqlnames.h"

namespace dorvane {

namespace {

// Positions in ReservedWordList(); the scanner gives word i the code
// TokReservedWord + i.
enum Word : int {
    // This order must match ReservedWordList exactly, because code() turns a position into the
    // scanner's code.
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

// Relies on the comparison codes running contiguously from TokEqual to TokGreaterEqual.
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
    // NOT is included so that "A NOT LIKE B" reaches tail; a NOT in front of a whole predicate is
    // taken earlier by clause.
    return isComparison(c) || c == code(wIs) || c == code(wNot) || c == code(wBetween) ||
           c == code(wLike) || c == code(wIn) || c == code(wContaining) || c == code(wStarting);
}

// SUM through AVG is one contiguous range of Word; CAST is left out because it also needs AS and a
// type.
bool isFunction(int c)
{
    return (c >= code(wSum) && c <= code(wAvg)) || c == code(wUpper) || c == code(wLower);
}

} // namespace

// The delimiter is the first character, so either quote works. 'O''Neil' becomes O'Neil; text
// shorter than two characters gives an empty string.
QString stringBody(const QString &text)
{
    if (text.size() < 2)
        return QString();
    const QChar delimiter = text.front();
    return text.mid(1, text.size() - 2).replace(QString(2, delimiter), QString(delimiter));
}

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
    // The name comes from its source tokens, so quotes and dots stay as written.
    return tokens.join(u' ');
}

QString WhereSqlWriter::date(const QDate &date, const QString &) const
{
    // Month and day have no leading zeros, and the month comes first.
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

// An empty function falls back to upperQuotedName, so passing nullptr still quotes names.
LiteralWhereSqlWriter::LiteralWhereSqlWriter(const SqlLiteralStyle &style, NameQuoter quoter)
    : m_style(style), m_quoter(quoter ? std::move(quoter) : NameQuoter(upperQuotedName))
{}

QString LiteralWhereSqlWriter::token(const QString &text) const
{
    // Only these three forms are rewritten; every other token passes through unchanged.
    if (text == u"!=")
        return QStringLiteral("<>");
    if (text == u"!<")
        return QStringLiteral(">=");
    if (text == u"!>")
        return QStringLiteral("<=");
    return text;
}

// The scanner's decimal separator becomes a point: 3,5 is written 3.5 when the separator is a
// comma.
QString LiteralWhereSqlWriter::number(const QString &text, QChar decimalsDelimiter) const
{
    QString result = text;
    return result.replace(decimalsDelimiter, u'.');
}

QString LiteralWhereSqlWriter::string(const QString &text) const
{
    // The delimiters are removed first, so the literal is built from the string's value, not its
    // source text.
    return sqlLiteral(QVariant(stringBody(text)), m_style);
}

QString LiteralWhereSqlWriter::name(const QStringList &, const QStringList &parts) const
{
    // Only the parts are used: each is quoted on its own and the parts are rejoined with dots,
    // whatever delimiters the source had.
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
    // A double quote is refused with ConvertError instead of escaped.
    const QString body = stringBody(text);
    if (body.contains(u'"'))
        throw ConvertError(QStringLiteral("A parameter description cannot hold a double quote"));
    return u'"' + body + u'"';
}

// TWhereParser --------------------------------------------------------------

TWhereParser::TWhereParser(TScanner &scanner)
    : TParser(scanner), m_regionals(RegionalSettings::system())
{
    // Must come first: the Word codes assume this list is the scanner's reserved word set.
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
    // A slash is looked for only when there is no semicolon. "Yes;No" gives YES and NO. With no
    // separator split is -1; left(-1) keeps the whole text as the true word and the false word is
    // empty.
    qsizetype split = words.indexOf(u';');
    if (split < 0)
        split = words.indexOf(u'/');
    m_trueWord = words.left(split).trimmed().toUpper();
    m_falseWord = split < 0 ? QString() : words.mid(split + 1).trimmed().toUpper();
}

const WhereSqlWriter &TWhereParser::writer() const
{
    // Stands in whenever no writer is set.
    static const WhereSqlWriter plain;
    return m_writer ? *m_writer : plain;
}

QString TWhereParser::Check(const QStringList &acceptedNames)
{
    // Names are upper-cased once here, so every lookup compares upper-cased text.
    m_accepted = upperCased(acceptedNames);
    // An empty source skips conditionList, and only the end token is accepted.
    return RunCheck([this] {
        if (peek() != TokEndOfSource)
            conditionList(0);
        Accept(TokEndOfSource);
    });
}

int TWhereParser::peek()
{
    return m_scanner.Peek();
}

// Clauses joined by AND and OR.  At the top the list runs to the end of the
// source; in brackets to the closing bracket.  A single clause may be a
// plain value when it stands alone in brackets: "(A + 1) * 2 > 3".
TWhereParser::Kind TWhereParser::conditionList(int depth)
{
    // Every clause after AND or OR must be a condition; a plain value fails with "=" expected, as
    // in "A AND 3".
    Kind kind = clause(depth);
    for (int c = peek();; c = peek()) {
        if (isConnective(c)) {
            Accept(c);
            Put(writer().token(m_scanner.Token()));
            if (clause(depth) == Kind::Value)
                Fail(QStringLiteral("="));
            kind = Kind::Condition;
        } else if (c == TokEndOfSource || (c == TokRightParen && depth > 0)) {
            return kind;
        } else {
            Fail(QStringLiteral("AND"));
        }
    }
}

TWhereParser::Kind TWhereParser::clause(int depth)
{
    // The predicate after NOT must be a condition, so "NOT 5" fails.
    if (peek() != code(wNot))
        return predicate(depth);
    Accept(code(wNot));
    Put(writer().token(m_scanner.Token()));
    if (predicate(depth) == Kind::Value)
        Fail(QStringLiteral("="));
    return Kind::Condition;
}

TWhereParser::Kind TWhereParser::predicate(int depth)
{
    // Condition comes back only for a bracketed condition standing alone, which takes no tail.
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
    // Inside brackets a bare value may end the list, so factor can use "(A + 1)" as a value.
    if (c == TokRightParen && depth > 0)
        return Kind::Value;
    Fail(QStringLiteral("="));
}

void TWhereParser::tail(int depth)
{
    // Operands are parsed at the same depth and never standalone, so a bracketed condition cannot
    // be an operand.
    const auto keyword = [this](int c) {
        Accept(c);
        Put(writer().token(m_scanner.Token()));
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
        // This NOT belongs to IS; the NOT taken below negates BETWEEN, LIKE, CONTAINING, STARTING
        // or IN.
        if (peek() == code(wNot))
            keyword(code(wNot));
        if (peek() != code(wNull))
            Fail(QStringLiteral("NULL"));
        keyword(code(wNull));
        return;
    }
    // After a NOT one of those key words must follow, or BETWEEN is reported as expected.
    if (c == code(wNot)) {
        keyword(c);
        c = peek();
    }
    if (c == code(wBetween)) {
        keyword(c);
        operand();
        // The AND between the bounds is taken here, so conditionList never reads it as a
        // connective.
        if (peek() != code(wAnd))
            Fail(QStringLiteral("AND"));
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
            Fail(QStringLiteral("("));
        keyword(TokLeftParen);
        // IN items are literal values only, never names or expressions.
        value();
        while (peek() == TokComma) {
            keyword(TokComma);
            value();
        }
        if (peek() != TokRightParen)
            Fail(QStringLiteral(")"));
        keyword(TokRightParen);
    } else {
        Fail(QStringLiteral("BETWEEN"));
    }
}

// standalone: the expression begins a predicate, so a bracketed condition
// may stand in its place.
TWhereParser::Kind TWhereParser::expression(int depth, bool standalone)
{
    int c = peek();
    // A leading sign makes the expression a value, so its first term is never standalone.
    const bool sign = c == TokPlus || c == TokMinus;
    if (sign) {
        Accept(c);
        Put(writer().token(m_scanner.Token()));
    }
    Kind kind = term(depth, standalone && !sign);
    for (c = peek(); c == TokPlus || c == TokMinus; c = peek()) {
        Accept(c);
        Put(writer().token(m_scanner.Token()));
        term(depth, false);
        // Reached only after a value, since a standalone bracketed condition must be followed by
        // the end, ")", AND or OR.
        kind = Kind::Value;
    }
    return kind;
}

TWhereParser::Kind TWhereParser::term(int depth, bool standalone)
{
    Kind kind = factor(depth, standalone);
    for (int c = peek(); c == TokStar || c == TokSlash; c = peek()) {
        Accept(c);
        Put(writer().token(m_scanner.Token()));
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
        Accept(c);
        Put(writer().number(m_scanner.Token(), m_scanner.DecimalsDelimiter()));
        return Kind::Value;
    case TokDate: {
        // The date is read before Accept, so an invalid date fails while its token is still
        // unaccepted.
        const QDate date = readDate(m_scanner.Token());
        Accept(c);
        Put(writer().date(date, m_scanner.Token()));
        return Kind::Value;
    }
    case TokString: {
        const int start = m_scanner.TokenStart();
        const QString text = m_scanner.Token();
        Accept(c);
        // A quoted name stands alone where it is one of the accepted names.
        if (peek() == TokDot || m_accepted.contains(text.toUpper()))
            name(start, {text}, {stringBody(text)});
        else
            Put(writer().string(text));
        return Kind::Value;
    }
    case TokIdentifier: {
        bool truth = false;
        // The true and false words are tested before names, so a field spelled like one of them is
        // read as a boolean.
        if (isBooleanWord(&truth)) {
            Accept(c);
            Put(writer().boolean(truth));
            return Kind::Value;
        }
        const int start = m_scanner.TokenStart();
        const QString text = m_scanner.Token();
        Accept(c);
        // An identifier may already hold dots, so its text is split into the name's parts.
        name(start, {text}, text.split(u'.'));
        return Kind::Value;
    }
    // A parameter is a colon followed by a string descriptor, written through parameter().
    case TokColon:
        Accept(c);
        Put(writer().token(m_scanner.Token()));
        if (peek() != TokString)
            Fail(TScanner::TokenName(TokString));
        Accept(TokString);
        Put(writer().parameter(m_scanner.Token()));
        return Kind::Value;
    case TokLeftParen: {
        const int start = m_scanner.TokenStart();
        Accept(c);
        Put(writer().token(m_scanner.Token()));
        // One level deeper, so a closing bracket ends the inner list.
        const Kind kind = conditionList(depth + 1);
        if (peek() != TokRightParen)
            Fail(QStringLiteral(")"));
        Accept(TokRightParen);
        Put(writer().token(m_scanner.Token()));
        if (kind == Kind::Value)
            return kind;
        // A bracketed condition may only start a predicate; as an operand, as in "A = (B > 1)", it
        // fails with a span from the opening bracket to the accepted end.
        if (!standalone)
            throw SyntaxError(QStringLiteral("Illegal token! Expected value"), start,
                              AcceptedEnd());
        const int next = peek();
        // A bracketed condition takes no tail: "(A > 1) = 2" fails here with AND expected.
        if (next != TokEndOfSource && next != TokRightParen && !isConnective(next))
            Fail(QStringLiteral("AND"));
        return kind;
    }
    default:
        break;
    }
    if (isFunction(c) || c == code(wCast)) {
        Accept(c);
        Put(writer().token(m_scanner.Token()));
        if (peek() != TokLeftParen)
            Fail(QStringLiteral("("));
        Accept(TokLeftParen);
        Put(writer().token(m_scanner.Token()));
        // Only COUNT accepts "*"; other functions and CAST need an expression.
        if (c == code(wCount) && peek() == TokStar) {
            Accept(TokStar);
            Put(writer().token(m_scanner.Token()));
        } else {
            // The argument is one level deeper and not standalone, so a condition cannot be an
            // argument.
            expression(depth + 1, false);
        }
        if (c == code(wCast))
            castType();
        if (peek() != TokRightParen)
            Fail(QStringLiteral(")"));
        Accept(TokRightParen);
        Put(writer().token(m_scanner.Token()));
        return Kind::Value;
    }
    Fail(QStringLiteral("value"));
}

// AS, then the type: words and an optional size and scale, such as
// VARCHAR(40), DOUBLE PRECISION or NUMERIC(15, 2).
void TWhereParser::castType()
{
    // AS is not a reserved word, so it arrives as an identifier and is matched by its text,
    // ignoring case.
    if (peek() != TokIdentifier || m_scanner.Token().compare(u"AS", Qt::CaseInsensitive) != 0)
        Fail(QStringLiteral("AS"));
    Accept(TokIdentifier);
    Put(writer().token(m_scanner.Token()));
    if (peek() != TokIdentifier)
        Fail(QStringLiteral("data type"));
    // Consecutive identifiers form one type name, as in DOUBLE PRECISION.
    do {
        Accept(TokIdentifier);
        Put(writer().token(m_scanner.Token()));
    } while (peek() == TokIdentifier);
    if (peek() != TokLeftParen)
        return;
    Accept(TokLeftParen);
    Put(writer().token(m_scanner.Token()));
    // first forces one integer before any comma is asked for, so a size and an optional scale are
    // read.
    for (bool first = true; first || peek() == TokComma; first = false) {
        if (!first) {
            Accept(TokComma);
            Put(writer().token(m_scanner.Token()));
        }
        if (peek() != TokInteger)
            Fail(TScanner::TokenName(TokInteger));
        Accept(TokInteger);
        Put(writer().token(m_scanner.Token()));
    }
    if (peek() != TokRightParen)
        Fail(QStringLiteral(")"));
    Accept(TokRightParen);
    Put(writer().token(m_scanner.Token()));
}

// A value of an IN list.
void TWhereParser::value()
{
    int c = peek();
    if (c == TokPlus || c == TokMinus) {
        Accept(c);
        Put(writer().token(m_scanner.Token()));
        c = peek();
        // A sign is allowed only before a number.
        if (c != TokInteger && c != TokFloat)
            Fail(QStringLiteral("numeric value"));
    }
    bool truth = false;
    switch (c) {
    case TokInteger:
    case TokFloat:
        Accept(c);
        Put(writer().number(m_scanner.Token(), m_scanner.DecimalsDelimiter()));
        return;
    case TokString:
        Accept(c);
        Put(writer().string(m_scanner.Token()));
        return;
    case TokDate: {
        const QDate date = readDate(m_scanner.Token());
        Accept(c);
        Put(writer().date(date, m_scanner.Token()));
        return;
    }
    case TokIdentifier:
        // Any other identifier, a name included, is not a value of an IN list.
        if (isBooleanWord(&truth)) {
            Accept(c);
            Put(writer().boolean(truth));
            return;
        }
        break;
    default:
        break;
    }
    Fail(QStringLiteral("numeric value"));
}

// The rest of a name whose first token (starting at start) was accepted.
// The whole name must be accepted.
void TWhereParser::name(int start, QStringList tokens, QStringList parts)
{
    ReadName(start, tokens, parts, &m_accepted);
    Put(writer().name(tokens, parts));
}

bool TWhereParser::isBooleanWord(bool *value)
{
    if (peek() != TokIdentifier)
        return false;
    const QString word = m_scanner.Token().toUpper();
    // The emptiness checks keep an unset word from matching anything.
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
    // Works on a copy, so the scanner's separator never replaces the stored settings.
    RegionalSettings settings = m_regionals;
    settings.dateSeparator = m_scanner.DateDelimiter();
    const std::optional<QDate> date = settings.toDate(text);
    // A failed parse and an invalid date both report "valid date" expected.
    if (!date || !date->isValid())
        Fail(QStringLiteral("valid date"));
    return *date;
}

} // namespace dorvane
