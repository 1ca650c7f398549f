#include "expr/parser.h"

#include "common/errors.h"
#include "expr/namelist.h"
#include "expr/scanner.h"

namespace dorvane {

void TParser::Error(const QString &expected) const
{
    throw ConvertError(QStringLiteral("Illegal token! Expected ") + expected);
}

TExpParser::TExpParser(TScanner &scanner, const QStringList &fields) : TParser(scanner)
{
    SetFields(fields);
}

void TExpParser::SetFields(const QStringList &fields)
{
    m_fields = upperCased(fields);
}

void TExpParser::Check()
{
    expression();
    m_scanner.Match(TokEndOfSource);
}

void TExpParser::expression()
{
    term();
    for (int code = m_scanner.Peek(); code == TokPlus || code == TokMinus;
         code = m_scanner.Peek()) {
        m_scanner.Match(code);
        term();
    }
}

void TExpParser::term()
{
    factor();
    for (int code = m_scanner.Peek(); code == TokStar || code == TokSlash;
         code = m_scanner.Peek()) {
        m_scanner.Match(code);
        factor();
    }
}

void TExpParser::factor()
{
    int code = m_scanner.Peek();
    if (code == TokPlus || code == TokMinus) {
        m_scanner.Match(code);
        code = m_scanner.Peek();
    }
    switch (code) {
    case TokNumeric:
    case TokString:
    case TokInteger:
    case TokFloat:
        m_scanner.Match(code);
        return;
    case TokLeftParen:
        m_scanner.Match(TokLeftParen);
        expression();
        m_scanner.Match(TokRightParen);
        return;
    case TokColon:
        m_scanner.Match(TokColon);
        m_scanner.Match(TokIdentifier);
        return;
    case TokIdentifier:
        name();
        return;
    default:
        throw ConvertError(QStringLiteral("illegal token! ") + m_scanner.Token());
    }
}

// A field: NAME, TABLE.NAME (one token) or TABLE."Name" (three tokens).
void TExpParser::name()
{
    m_scanner.Match(TokIdentifier);
    QString full = m_scanner.Token();
    if (m_scanner.Peek() == TokDot) {
        m_scanner.Match(TokDot);
        const int part = m_scanner.Peek();
        if (part != TokString && part != TokIdentifier)
            Error(TScanner::TokenName(TokIdentifier));
        m_scanner.Match(part);
        full += u'.' + m_scanner.Token();
    }
    if (!m_fields.isEmpty() && !m_fields.contains(full.toUpper()))
        Error(TScanner::TokenName(TokIdentifier));
}

} // namespace dorvane
