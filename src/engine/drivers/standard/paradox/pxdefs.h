#pragma once

#include "engine/drivers/standard/paradox/pxheader.h"
#include "engine/drivers/standard/paradox/pxsecondary.h"
#include "engine/fielddef.h"
#include "engine/indexdef.h"

namespace dorvane::paradox {

// The engine's view of a table's structure.
FieldDefs fieldDefsOf(const PxHeader &h, const QList<bool> &required);
IndexDefs indexDefsOf(const PxHeader &h, const QList<PxSecondaryIndex> &secondaries);

// Reads just the header of a table file.
PxHeader readTableHeader(const QString &tablePath);

} // namespace dorvane::paradox
