/*
 * Finds a table's companion files by scanning its directory once and matching each entry's base
 * name against the table's without regard to letter case. It also builds the path a new companion
 * would take. findDbfCompanions fills one slot per single companion and collects every matching
 * .ndx file, and all() flattens the result into one list of paths.
 */
#include "engine/drivers/standard/dbf/dbfcompanions.h"

#include <QDir>
#include <QFileInfo>

namespace dorvane {

QStringList DbfCompanions::all() const
{
    QStringList out;
    // Single companions that were not found stay empty and are left out; the .ndx list is appended
    // whole, even when empty.
    for (const QString *p : {&dbt, &fpt, &mdx, &cdx, &cpg, &marker}) {
        if (!p->isEmpty())
            out.append(*p);
    }
    out.append(ndx);
    return out;
}

DbfCompanions findDbfCompanions(const QString &tablePath)
{
    const QFileInfo info(tablePath);
    const QString base = info.completeBaseName();
    const QDir dir = info.absoluteDir();
    DbfCompanions c;
    // Sorted by name, so the .ndx order does not depend on directory order; hidden and system
    // files count too.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QFileInfo f(name);
        const QString stem = f.completeBaseName();
        const QString ext = f.suffix().toLower();
        if (stem.compare(base, Qt::CaseInsensitive) == 0) {
            QString *slot = ext == u"dbt"   ? &c.dbt
                            : ext == u"fpt" ? &c.fpt
                            : ext == u"mdx" ? &c.mdx
                            : ext == u"cdx" ? &c.cdx
                            : ext == u"cpg" ? &c.cpg
                            : ext == u"~dx" ? &c.marker
                                            : nullptr;
            // An exact match wins over another letter case.
            if (slot && (slot->isEmpty() || stem == base))
                *slot = dir.filePath(name);
        }
        // An .ndx matches on its own base name, or as the base, an underscore and at least one
        // more character: for CUSTOMER, CUSTOMER_A.NDX matches and CUSTOMER_.NDX does not.
        if (ext == u"ndx" && (stem.compare(base, Qt::CaseInsensitive) == 0 ||
                              (stem.size() > base.size() + 1 && stem.at(base.size()) == u'_' &&
                               stem.startsWith(base, Qt::CaseInsensitive))))
            c.ndx.append(dir.filePath(name));
    }
    return c;
}

QString newCompanionPath(const QString &tablePath, const QString &extension)
{
    const QFileInfo info(tablePath);
    // Upper case only when the suffix has no lower-case letter and starts with an upper-case one:
    // DBF gives FPT, while dbf, Dbf or no suffix give fpt.
    const bool upper = info.suffix() == info.suffix().toUpper() && !info.suffix().isEmpty() &&
                       info.suffix().at(0).isUpper();
    return info.absoluteDir().filePath(info.completeBaseName() + u'.' +
                                       (upper ? extension.toUpper() : extension.toLower()));
}

} // namespace dorvane
