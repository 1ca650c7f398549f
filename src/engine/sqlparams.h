#pragma once

#include <QString>
#include <QStringList>

namespace dorvane {

// The names of the :NAME parameters of an SQL text, in order of first use
// (names compare without regard to case), read from the same tokens the
// drivers bind from: quoted text, quoted identifiers, dollar-quoted bodies,
// comments and PostgreSQL's :: casts are skipped.
QStringList sqlParamNames(const QString &sql);

} // namespace dorvane
