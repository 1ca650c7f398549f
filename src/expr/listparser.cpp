#include "expr/listparser.h"

#include "common/errors.h"
#include "expr/scanner.h"

#include <QRegularExpression>

namespace dorvane {

namespace {

constexpr int kAsc = TokReservedWord;
constexpr int kDesc = TokReservedWord + 1;

const QStringList &directionWords()
{
    static const QStringList words{QStringLiteral("ASC"), QStringLiteral("DESC")};
    return words;
}

// The name a string token stands for: without its delimiters, doubled ones
// single.
QString unquoted(const QString &token)
{
    const QChar quote = token.front();
    return token.mid(1, token.size() - 2).replace(QString(2, quote), QString(quote));
}

} // namespace

TListParser::TListParser(TScanner &scanner) : TParser(scanner)
{
    m_scanner.SetReservedWords(directionWords());
    m_scanner.SetDetectStrings(true);
    m_scanner.SetStringDelimiter(u'"');
    m_scanner.SetStringDelimiters({});
    m_scanner.setDoubledDelimiters(true);
    m_scanner.SetAdvancedScan(true);
    m_scanner.SetDecimalsDelimiter(u'.');
    m_scanner.SetDateDelimiter(u'.');
    m_scanner.SetUseWindowsRegionals(false);
    m_scanner.SetCheckVarList(false);
}

QList<TListItem> TListParser::Parse(const QString &text, Mode mode)
{
    QList<TListItem> items;
    try {
        m_scanner.SetSource(text);
        items = parseItems(mode);
    } catch (const ConvertError &) {
        return {};
    }
    for (const TListItem &item : std::as_const(items)) {
        if (onField)
            onField(item.name);
        if (mode == Mode::OrderBy && onDirection)
            onDirection(item.direction);
    }
    return items;
}

QList<TListItem> TListParser::parseItems(Mode mode)
{
    QList<TListItem> items;
    if (m_scanner.Peek() == TokEndOfSource)
        return items;
    for (;;) {
        TListItem item;
        const int code = m_scanner.Peek();
        if (code == TokIdentifier)
            item.name = m_scanner.Token();
        else if (code == TokString)
            item.name = unquoted(m_scanner.Token());
        else
            Error(QStringLiteral("field name"));
        if (item.name.trimmed().isEmpty())
            Error(QStringLiteral("field name"));
        m_scanner.Match(code);
        if (mode == Mode::OrderBy) {
            item.direction = directionWords().first();
            const int next = m_scanner.Peek();
            if (next == kAsc || next == kDesc) {
                item.direction = m_scanner.Token().toUpper();
                m_scanner.Match(next);
            }
        }
        items << item;
        if (m_scanner.Peek() != TokComma)
            break;
        m_scanner.Match(TokComma);
    }
    m_scanner.Match(TokEndOfSource);
    return items;
}

QString TListParser::WriteName(const QString &name)
{
    // What the scanner reads as one identifier: a letter or "_" first,
    // then letters, digits and "_".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch() && !directionWords().contains(name.toUpper()))
        return name;
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString TListParser::Write(const QList<TListItem> &items, Mode mode)
{
    QStringList parts;
    for (const TListItem &item : items) {
        QString part = WriteName(item.name);
        if (mode == Mode::OrderBy)
            part += u' ' + (item.direction.isEmpty() ? directionWords().first() : item.direction);
        parts << part;
    }
    return parts.join(u',');
}

} // namespace dorvane
