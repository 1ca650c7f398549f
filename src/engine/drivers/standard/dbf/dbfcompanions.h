#pragma once

#include <QString>
#include <QStringList>

namespace dorvane {

// The files that belong to a table file, found without regard to letter
// case: its memo file (.dbt or .fpt), its production index (.mdx or .cdx)
// and its .ndx files.  A .ndx file carries no table name, so the ones that
// belong to a table are those named after it: CUSTOMER.NDX and
// CUSTOMER_*.NDX for CUSTOMER.DBF.  And the marker a write leaves while
// the index files lag behind the table (.~dx).
struct DbfCompanions
{
    QString dbt;
    QString fpt;
    QString mdx;
    QString cdx;
    // The shapefile convention: the name of the table's code page.
    QString cpg;
    QStringList ndx;
    // Left by a write that changed the table but not yet its index files.
    QString marker;

    QStringList all() const;
};

DbfCompanions findDbfCompanions(const QString &tablePath);

// The path a new companion gets: the table's base name with extension in
// the letter case of the table's own extension.
QString newCompanionPath(const QString &tablePath, const QString &extension);

} // namespace dorvane
