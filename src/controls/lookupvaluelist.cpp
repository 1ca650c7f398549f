#include "controls/lookupvaluelist.h"

#include "common/errors.h"

namespace dorvane {

namespace {

constexpr int kMaxDescription = 255;

bool startsWith(const QString &text, const QString &prefix, bool caseSensitive)
{
    return text.startsWith(prefix, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool sameText(const QString &a, const QString &b, bool caseSensitive)
{
    return a.compare(b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

} // namespace

LookupValueList::Entry LookupValueList::parseLine(const QString &line)
{
    const qsizetype at = line.indexOf(QLatin1Char(';'));
    if (at < 0)
        throw Error(QStringLiteral("Incorrect values! Use format Value;Description"));
    return Entry{line.left(at), line.mid(at + 1, kMaxDescription)};
}

LookupValueList LookupValueList::parse(const QStringList &lines)
{
    LookupValueList list;
    for (int i = 0; i < lines.size(); ++i) {
        Entry e = parseLine(lines[i]);
        if (i == 0) {
            list.m_header = std::move(e);
        } else {
            list.m_entries.push_back(std::move(e));
        }
    }
    return list;
}

int LookupValueList::locatePrefix(const QString &text, bool caseSensitive) const
{
    if (text.isEmpty()) {
        const int empty = findValue(text, caseSensitive);
        return empty >= 0 ? empty : (m_entries.empty() ? -1 : 0);
    }
    for (int i = 0; i < count(); ++i) {
        if (startsWith(m_entries[size_t(i)].value, text, caseSensitive))
            return i;
    }
    return -1;
}

int LookupValueList::findValue(const QString &text, bool caseSensitive) const
{
    for (int i = 0; i < count(); ++i) {
        if (sameText(m_entries[size_t(i)].value, text, caseSensitive))
            return i;
    }
    return -1;
}

int LookupValueList::locateDescription(const QString &text, bool caseSensitive) const
{
    for (int i = 0; i < count(); ++i) {
        if (startsWith(m_entries[size_t(i)].description, text, caseSensitive))
            return i;
    }
    return -1;
}

QString LookupValueList::decode(const QString &key) const
{
    if (!key.isEmpty()) {
        const int i = findValue(key, true);
        if (i >= 0)
            return m_entries[size_t(i)].description;
    }
    return QStringLiteral("???");
}

} // namespace dorvane
