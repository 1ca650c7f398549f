#pragma once

#include <QString>
#include <QStringList>

namespace dorvane {

// The names of the :NAME parameters of an SQL text, in order of first use
// (names compare without regard to case).  Quoted text, quoted identifiers,
// comments and PostgreSQL's :: casts are skipped.
QStringList sqlParamNames(const QString &sql);

} // namespace dorvane
