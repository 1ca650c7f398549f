#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {

// An index of a table: its name (empty for a Paradox primary key), the
// ';'-separated fields it orders by, and its options.  expression is set
// for dBASE expression indexes instead of fields.
struct IndexDef
{
    QString name;
    QString fields;
    bool primary = false;
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;
    QString expression;

    QStringList fieldList() const;
    bool operator==(const IndexDef &) const = default;
};

using IndexDefs = QList<IndexDef>;

// The index a table orders by for indexName: the one of that name (compared
// without regard to case), or for an empty name the first primary index.
// -1 when there is none.
int findIndexDef(const IndexDefs &defs, const QString &indexName);

} // namespace dorvane
