/*
 * Builds the designer's texts and names for report components: short class names, list and status
 * entries, case-insensitively sorted lists of a report's bands and controls, sanitized and unique
 * names for new components, and the checks a typed name must pass. Names are limited to ASCII
 * letters, digits and underscore. uniqueName and checkName both ask the report whether a name is
 * free, and uniqueName also steps past every form IsGeneratedName accepts.
 */
#include "reportdesigner/designnames.h"

#include "common/errors.h"
#include "queryreport/designchanges.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"

#include <algorithm>

namespace dorvane::designnames {

namespace {

bool isNameCharacter(QChar c)
{
    // Only ASCII letters count; an accented or other non-ASCII letter is not a name character.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

bool isNameStart(QChar c)
{
    return isNameCharacter(c) && !(c >= u'0' && c <= u'9');
}

QStringList sortedEntries(QStringList entries)
{
    std::sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Entries equal apart from case fall back to a case-sensitive compare, so "label1" and
        // "Label1" come out in one fixed order.
        return c != 0 ? c < 0 : a < b;
    });
    return entries;
}

} // namespace

QString shortClassName(const QString &className)
{
    // Longer prefixes are tried first so "TOvQRLabel" loses "TOvQR" and not just "T"; a name that
    // is only a prefix, such as "TQR", is not emptied and falls through to the "T" rule, giving
    // "QR".
    for (const QLatin1String prefix :
         {QLatin1String("TOvQR"), QLatin1String("TQR"), QLatin1String("Report")}) {
        if (className.startsWith(prefix) && className.size() > prefix.size())
            return className.mid(prefix.size());
    }
    if (className.startsWith(u'T') && className.size() > 1)
        return className.mid(1);
    return className;
}

QString listEntry(const ReportComponent &component)
{
    return component.name() + QStringLiteral(": ") + shortClassName(component.className());
}

QString statusEntry(const ReportComponent &component)
{
    return component.name() + u':' + shortClassName(component.className());
}

QString entryName(const QString &entry)
{
    const qsizetype colon = entry.indexOf(u':');
    // With no colon the whole trimmed entry is the name; otherwise the text before the first
    // colon.
    return (colon < 0 ? entry : entry.left(colon)).trimmed();
}

QStringList controlEntries(const Report &report)
{
    QStringList entries;
    for (const ReportBand *band : report.bands()) {
        for (const ReportPrintable *p : band->printables())
            entries << listEntry(*p);
    }
    return sortedEntries(entries);
}

QStringList bandEntries(const Report &report)
{
    QStringList entries;
    for (const ReportBand *band : report.bands())
        entries << listEntry(*band);
    return sortedEntries(entries);
}

QString sanitized(const QString &base)
{
    QString out = base;
    for (QChar &c : out) {
        if (!isNameCharacter(c))
            c = u'_';
    }
    // By now every character is ASCII, so only a leading digit needs replacing; an empty base
    // stays empty.
    if (!out.isEmpty() && out.front().isDigit())
        out.front() = u'_';
    return out;
}

QString uniqueName(const Report &report, const QString &base)
{
    QString stem = sanitized(base);
    // A base every number makes a generated form of ("Band", "Logo") starts
    // with "_", which no generated form does.
    if (IsGeneratedName(stem + u'1'))
        stem.prepend(u'_');
    // The counter has no upper bound; the loop ends only at a name that is both free and not a
    // generated form.
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (report.isNameFree(name) && !IsGeneratedName(name))
            return name;
    }
}

void checkName(const Report &report, const ReportComponent &component, const QString &name)
{
    // An empty name must fail here, because the all_of check below passes an empty range.
    if (name.isEmpty() || !isNameStart(name.front()))
        throw Error(QStringLiteral("Component name must start with a letter or _: %1").arg(name));
    if (!std::all_of(name.begin(), name.end(), isNameCharacter))
        throw Error(
            QStringLiteral("Component name may hold only letters, digits and _: %1").arg(name));
    if (!report.isNameFree(name, &component))
        throw Error(QStringLiteral("Component with name %1 already exists").arg(name));
}

} // namespace dorvane::designnames
