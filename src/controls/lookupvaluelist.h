#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace dorvane {

// The lines of a value list, "Value;Description": the value is the text
// before the first ';', the description the text after it (cut to 255
// characters).  The first line is the header (the list's title row); the
// data lines follow it.
class LookupValueList
{
public:
    struct Entry
    {
        QString value;
        QString description;
        bool operator==(const Entry &) const = default;
    };

    // Throws Error "Incorrect values! Use format Value;Description" for a
    // line without ';'.
    static LookupValueList parse(const QStringList &lines);
    static Entry parseLine(const QString &line);

    const Entry &header() const { return m_header; }
    int count() const { return int(m_entries.size()); }
    const Entry &entry(int index) const { return m_entries[size_t(index)]; }

    // Positioning while typing: the first entry whose value starts with
    // text (compared in capitals unless caseSensitive).  An empty text
    // means no value: the first entry with an empty value, else the first
    // entry, and it counts as found.  -1 when nothing matches.
    int locatePrefix(const QString &text, bool caseSensitive) const;
    // The first entry whose value is text as a whole (in capitals unless
    // caseSensitive); -1 when none.  An empty text finds the entry with an
    // empty value, or -1.
    int findValue(const QString &text, bool caseSensitive) const;
    // The first entry whose description starts with text (same rule).
    int locateDescription(const QString &text, bool caseSensitive) const;
    // The description of the entry whose value is key, exact case; "???"
    // for an empty or unknown key.
    QString decode(const QString &key) const;

private:
    Entry m_header;
    std::vector<Entry> m_entries;
};

} // namespace dorvane
