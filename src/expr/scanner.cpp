#include "expr/scanner.h"

#include "common/errors.h"
#include "expr/namelist.h"

namespace dorvane {

namespace {

const char *const kTokenNames[] = {"End of source",
                                   "End of line",
                                   "Numeric",
                                   "string",
                                   "Integer",
                                   "Float",
                                   "Date",
                                   "+",
                                   "-",
                                   "*",
                                   "/",
                                   "(",
                                   ")",
                                   "{",
                                   "}",
                                   "[",
                                   "]",
                                   "=",
                                   "<>",
                                   "!>",
                                   "!<",
                                   "<",
                                   "<=",
                                   ">",
                                   ">=",
                                   ",",
                                   ":",
                                   ";",
                                   ".",
                                   "!",
                                   "\"",
                                   "`",
                                   "'",
                                   "$",
                                   "#",
                                   "@",
                                   "~",
                                   "%",
                                   "^",
                                   "&",
                                   "?",
                                   "_",
                                   "\\"};

// Characters that are tokens by themselves (the two-character operators
// starting with "!", "<" and ">" are decided in scanOperator).
int singleCharCode(char16_t c)
{
    switch (c) {
    case u'+':
        return TokPlus;
    case u'-':
        return TokMinus;
    case u'*':
        return TokStar;
    case u'/':
        return TokSlash;
    case u'(':
        return TokLeftParen;
    case u')':
        return TokRightParen;
    case u'{':
        return TokLeftBrace;
    case u'}':
        return TokRightBrace;
    case u'[':
        return TokLeftBracket;
    case u']':
        return TokRightBracket;
    case u'=':
        return TokEqual;
    case u',':
        return TokComma;
    case u':':
        return TokColon;
    case u';':
        return TokSemicolon;
    case u'.':
        return TokDot;
    case u'"':
        return TokDoubleQuote;
    case u'`':
        return TokGrave;
    case u'\'':
        return TokQuote;
    case u'$':
        return TokDollar;
    case u'#':
        return TokHash;
    case u'@':
        return TokAt;
    case u'~':
        return TokTilde;
    case u'%':
        return TokPercent;
    case u'^':
        return TokCaret;
    case u'&':
        return TokAmpersand;
    case u'?':
        return TokQuestion;
    case u'_':
        return TokUnderscore;
    case u'\\':
        return TokBackslash;
    default:
        return -1;
    }
}

// Names are plain ASCII; a letter with a diacritic is an unknown character.
bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isNameStart(QChar c)
{
    return isLetter(c) || c == u'_';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || isDigit(c);
}

} // namespace

TScanner::TScanner() : TScanner(RegionalSettings::system()) {}

TScanner::TScanner(const RegionalSettings &settings)
{
    SetRegionals(settings);
}

TScanner::~TScanner() = default;

void TScanner::SetSource(const QString &text)
{
    if (m_useWindowsRegionals)
        ReadRegionals();
    m_source = text;
    m_position = 0;
    m_token.clear();
    m_blanks.clear();
    m_tokenStart = 0;
    m_peeked = false;
    m_lastToken = TokEndOfSource;
    m_lines = 0;
}

void TScanner::AppendSource(const QString &text)
{
    m_source += text;
}

void TScanner::ReadRegionals()
{
    SetRegionals(RegionalSettings::system());
}

void TScanner::SetRegionals(const RegionalSettings &settings)
{
    m_decimalsDelimiter = settings.decimalSeparator;
    m_dateDelimiter = settings.dateSeparator;
}

void TScanner::SetReservedWords(const QStringList &words)
{
    m_reservedWords = upperCased(words);
}

void TScanner::SetVarList(const QStringList &names)
{
    m_varList = upperCased(names);
}

void TScanner::SetPosition(int position)
{
    m_position = qBound(0, position, int(m_source.size()));
    m_peeked = false;
}

QString TScanner::TokenName(int code)
{
    if (code >= 0 && code < int(std::size(kTokenNames)))
        return QString::fromLatin1(kTokenNames[code]);
    if (code == TokIdentifier)
        return QStringLiteral("Identifier");
    return QStringLiteral("Unknown token");
}

int TScanner::Peek()
{
    if (m_peeked)
        return m_lastToken;
    int code = ScanToken();
    if (code == TokIdentifier)
        code = identifierCode();
    if (OnNextToken)
        OnNextToken(*this, code, m_token);
    if (code == TokEndOfSource && OnEndOfFile) {
        const qsizetype end = m_source.size();
        OnEndOfFile(*this);
        if (m_source.size() != end)
            code = TokEndOfLine;
    }
    m_peeked = true;
    m_lastToken = code;
    return code;
}

void TScanner::Match(int expected)
{
    const int code = Peek();
    m_peeked = false;
    if (OnMatch)
        OnMatch(*this, expected, m_token);
    if (code == TokEndOfSource || code == TokEndOfLine)
        ++m_lines;
    if (code != expected)
        throw ConvertError(TokenName(expected) + QStringLiteral(" expected!"));
}

int TScanner::identifierCode()
{
    const QString upper = m_token.toUpper();
    const qsizetype reserved = m_reservedWords.indexOf(upper);
    if (reserved >= 0)
        return TokReservedWord + int(reserved);
    if (m_checkVarList && !m_varList.isEmpty() && !m_varList.contains(upper))
        throw ConvertError(QStringLiteral("Unknown identifier ") + m_token);
    return TokIdentifier;
}

int TScanner::ScanToken()
{
    m_token.clear();
    m_blanks.clear();
    const int length = int(m_source.size());
    while (m_position < length) {
        const QChar c = m_source.at(m_position);
        if (c.unicode() < 1 || c.unicode() > 32)
            break;
        if (m_processUnderAscii33) {
            m_tokenStart = m_position++;
            m_token = c;
            return c == u' ' ? TokBlank : TokControl;
        }
        m_blanks += c;
        ++m_position;
    }
    m_tokenStart = m_position;
    if (m_position >= length)
        return TokEndOfSource;

    const int start = m_position;
    const QChar c = m_source.at(start);
    if (isDigit(c) && m_advancedScan)
        return scanNumber(start);
    if (isNameStart(c))
        return scanIdentifier(start);
    if (isDigit(c)) {
        m_position = skipDigits(start);
        m_token = m_source.mid(start, m_position - start);
        return TokNumeric;
    }
    if (m_detectStrings && startsString(c))
        return scanString(start);
    return scanOperator(start);
}

bool TScanner::digitAt(int index) const
{
    return index < m_source.size() && isDigit(m_source.at(index));
}

int TScanner::skipDigits(int from) const
{
    while (digitAt(from))
        ++from;
    return from;
}

// Integer, Float or Date: the longest complete form wins; characters that
// do not complete a longer form are left for the next token.
int TScanner::scanNumber(int start)
{
    const int length = int(m_source.size());
    auto delimiterThenDigit = [&](int at, QChar delimiter) {
        return at < length && m_source.at(at) == delimiter && digitAt(at + 1);
    };
    int end = skipDigits(start);
    int code = TokInteger;
    if (delimiterThenDigit(end, m_decimalsDelimiter)) {
        end = skipDigits(end + 1);
        code = TokFloat;
        if (m_dateDelimiter == m_decimalsDelimiter && delimiterThenDigit(end, m_dateDelimiter)) {
            end = skipDigits(end + 1);
            code = TokDate;
        }
    } else if (delimiterThenDigit(end, m_dateDelimiter)) {
        const int month = skipDigits(end + 1);
        if (delimiterThenDigit(month, m_dateDelimiter)) {
            end = skipDigits(month + 1);
            code = TokDate;
        }
    }
    m_position = end;
    m_token = m_source.mid(start, end - start);
    return code;
}

// With AdvancedScan a dot followed by a name continues the identifier
// (TABLE.FIELD is one token); a dot followed by anything else ends the
// token before its first dot.
int TScanner::scanIdentifier(int start)
{
    const int length = int(m_source.size());
    int end = start + 1;
    while (end < length && isNameChar(m_source.at(end)))
        ++end;
    if (m_advancedScan) {
        const int firstDot = end;
        while (end < length && m_source.at(end) == u'.') {
            if (end + 1 >= length || !isNameStart(m_source.at(end + 1))) {
                end = firstDot;
                break;
            }
            end += 2;
            while (end < length && isNameChar(m_source.at(end)))
                ++end;
        }
    }
    m_position = end;
    m_token = m_source.mid(start, end - start);
    return TokIdentifier;
}

bool TScanner::startsString(QChar c) const
{
    if (m_stringDelimiters.isEmpty())
        return c == m_stringDelimiter;
    for (const QString &delimiter : m_stringDelimiters) {
        if (!delimiter.isEmpty() && delimiter.front() == c)
            return true;
    }
    return false;
}

int TScanner::scanString(int start)
{
    const QChar delimiter = m_source.at(start);
    const int length = int(m_source.size());
    for (int at = start + 1; at < length; ++at) {
        const QChar c = m_source.at(at);
        if (c == delimiter) {
            if (m_doubledDelimiters && at + 1 < length && m_source.at(at + 1) == delimiter) {
                ++at;
                continue;
            }
            m_position = at + 1;
            m_token = m_source.mid(start, m_position - start);
            return TokString;
        }
        if (c.isNull()) {
            m_position = at;
            throw ConvertError(QStringLiteral("Runaway string detected"));
        }
    }
    m_position = length;
    m_token = m_source.mid(start);
    return TokUnterminatedString;
}

int TScanner::scanOperator(int start)
{
    const QChar c = m_source.at(start);
    const QChar next = start + 1 < m_source.size() ? m_source.at(start + 1) : QChar();
    int code = -1;
    int width = 1;
    if (c == u'!') {
        code = TokExclamation;
        if (next == u'<')
            code = TokNotLess;
        else if (next == u'=')
            code = TokNotEqual;
        else if (next == u'>')
            code = TokNotGreater;
        if (code != TokExclamation)
            width = 2;
    } else if (c == u'<') {
        code = TokLess;
        if (next == u'=')
            code = TokLessEqual;
        else if (next == u'>')
            code = TokNotEqual;
        if (code != TokLess)
            width = 2;
    } else if (c == u'>') {
        code = TokGreater;
        if (next == u'=') {
            code = TokGreaterEqual;
            width = 2;
        }
    } else {
        code = singleCharCode(c.unicode());
    }
    m_position = start + width;
    m_token = m_source.mid(start, width);
    if (code >= 0)
        return code;

    code = 255;
    if (OnUnknownChar)
        OnUnknownChar(*this, c, code);
    if (code == 255)
        throw ConvertError(QStringLiteral("Syntax error"));
    return code;
}

} // namespace dorvane
