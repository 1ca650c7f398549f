#pragma once

#include "engine/drivers/standard/paradox/pxheader.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane::paradox {

// A referential-integrity rule of the .val file: this table's fields refer
// to the key of a master table.
struct PxReference
{
    QString name;
    QString masterTable;
    QList<int> fields; // 0-based table field numbers
    bool cascade = false;
    // Field numbers the table does not have: the rule is kept so that
    // whoever reads the rules can say which one is damaged, while the
    // table itself still opens.
    bool damaged = false;
};

// What this program reads of a table's validity file: which fields are
// required, and the referential-integrity rules.  Minimum, maximum,
// default, picture and lookup checks are stepped over.
struct PxValidity
{
    QList<bool> required; // by table field, empty when there is no file
    QList<PxReference> references;
};

// Reads the .val file beside the table; a missing or undecodable file
// reads as no checks (it never stops the table from opening).
PxValidity readValidity(const QString &tablePath, const PxHeader &table);

// Writes a .val file holding only required-field checks (none: no file).
void writeValidity(const QString &tablePath, const PxHeader &table, const QList<bool> &required);

} // namespace dorvane::paradox
