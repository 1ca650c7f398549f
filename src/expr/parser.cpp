#include "expr/parser.h"

#include "expr/namelist.h"
#include "expr/scanner.h"
#include "expr/whereparser.h"

namespace dorvane {

void TParser::Error(const QString &expected) const
{
    throw ConvertError(QStringLiteral("Illegal token! Expected ") + expected);
}

void TParser::Begin()
{
    m_acceptedEnd = m_scanner.Position();
}

void TParser::Accept(int code)
{
    m_scanner.Match(code);
    m_acceptedEnd = m_scanner.Position();
}

int TParser::FailStart() const
{
    const QString &source = m_scanner.Source();
    int start = m_acceptedEnd;
    while (start < source.size() && source.at(start).unicode() >= 1 &&
           source.at(start).unicode() <= 32)
        ++start;
    return start;
}

void TParser::Fail(const QString &expected) const
{
    const int start = FailStart();
    throw SyntaxError(QStringLiteral("Illegal token! Expected ") + expected, start,
                      std::max(start, m_scanner.Position()));
}

void TParser::Rethrow(const ConvertError &error) const
{
    const int start = FailStart();
    throw SyntaxError(error.message(), start, std::max(start, m_scanner.Position()));
}

QString TParser::RunCheck(const std::function<void()> &check)
{
    m_sql.clear();
    Begin();
    try {
        check();
    } catch (const SyntaxError &) {
        m_sql.clear();
        throw;
    } catch (const ConvertError &e) {
        m_sql.clear();
        Rethrow(e);
    }
    return std::exchange(m_sql, QString());
}

void TParser::Put(const QString &piece)
{
    m_sql += piece;
    m_sql += u' ';
}

void TParser::ReadName(int start, QStringList &tokens, QStringList &parts,
                       const QStringList *accepted)
{
    QString full = tokens.front();
    if (m_scanner.Peek() == TokDot) {
        Accept(TokDot);
        tokens.append(m_scanner.Token());
        const int part = m_scanner.Peek();
        if (part != TokString && part != TokIdentifier)
            Fail(TScanner::TokenName(TokIdentifier));
        Accept(part);
        const QString text = m_scanner.Token();
        tokens.append(text);
        full += u'.' + text;
        if (part == TokString)
            parts.append(stringBody(text));
        else
            parts.append(text.split(u'.'));
    }
    if (accepted && !accepted->contains(full.toUpper()))
        throw SyntaxError(QStringLiteral("Illegal token! Expected ") +
                              TScanner::TokenName(TokIdentifier),
                          start, m_acceptedEnd);
}

TExpParser::TExpParser(TScanner &scanner, const QStringList &fields) : TParser(scanner)
{
    SetFields(fields);
}

void TExpParser::SetFields(const QStringList &fields)
{
    m_fields = upperCased(fields);
}

QString TExpParser::Check()
{
    return RunCheck([this] {
        expression();
        Accept(TokEndOfSource);
    });
}

void TExpParser::putToken()
{
    if (m_writer)
        Put(m_writer->token(m_scanner.Token()));
}

void TExpParser::expression()
{
    term();
    for (int code = m_scanner.Peek(); code == TokPlus || code == TokMinus;
         code = m_scanner.Peek()) {
        Accept(code);
        putToken();
        term();
    }
}

void TExpParser::term()
{
    factor();
    for (int code = m_scanner.Peek(); code == TokStar || code == TokSlash;
         code = m_scanner.Peek()) {
        Accept(code);
        putToken();
        factor();
    }
}

void TExpParser::factor()
{
    int code = m_scanner.Peek();
    if (code == TokPlus || code == TokMinus) {
        Accept(code);
        putToken();
        code = m_scanner.Peek();
    }
    const int start = m_scanner.TokenStart();
    switch (code) {
    case TokNumeric:
    case TokInteger:
    case TokFloat:
        Accept(code);
        if (m_writer)
            Put(m_writer->number(m_scanner.Token(), m_scanner.DecimalsDelimiter()));
        return;
    case TokString: {
        Accept(code);
        const QString text = m_scanner.Token();
        if (m_scanner.Peek() == TokDot)
            name(start, {text}, {stringBody(text)});
        else if (m_writer)
            Put(m_writer->string(text));
        return;
    }
    case TokLeftParen:
        Accept(TokLeftParen);
        putToken();
        expression();
        Accept(TokRightParen);
        putToken();
        return;
    // A parameter: :NAME, which the engine binds, or the parameter prompt's
    // :"descriptor".  Either is one piece, since the engine reads a colon
    // and a blank as something else.
    case TokColon:
        Accept(TokColon);
        if (m_scanner.Peek() == TokString) {
            Accept(TokString);
            if (m_writer)
                Put(u':' + m_writer->parameter(m_scanner.Token()));
        } else {
            Accept(TokIdentifier);
            if (m_writer)
                Put(u':' + m_scanner.Token());
        }
        return;
    case TokIdentifier: {
        Accept(code);
        const QString text = m_scanner.Token();
        name(start, {text}, text.split(u'.'));
        return;
    }
    default:
        throw ConvertError(QStringLiteral("illegal token! ") + m_scanner.Token());
    }
}

// NAME, TABLE.NAME (one token), TABLE."Name" or "Table".NAME (three).
void TExpParser::name(int start, QStringList tokens, QStringList parts)
{
    ReadName(start, tokens, parts, m_fields.isEmpty() ? nullptr : &m_fields);
    if (m_writer)
        Put(m_writer->name(tokens, parts));
}

} // namespace dorvane
