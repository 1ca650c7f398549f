#pragma once

#include "engine/connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace dorvane {

// The names of the :NAME parameters of an SQL text, in order of first use
// (names compare without regard to case), read from the same tokens the
// drivers bind from: quoted text, quoted identifiers, dollar-quoted bodies,
// comments and PostgreSQL's :: casts are skipped.
QStringList sqlParamNames(const QString &sql);

// The statement with every :NAME and ? placeholder turned into ?, and the
// values to bind in that order: :NAME takes the parameter of that name
// (compared without regard to case), ? the unnamed parameters in turn.
// Throws DatabaseError when a placeholder has no value.
struct SqlBoundText
{
    QString text;
    QVariantList values;
    // Run as written: the text's placeholders are nobody's (values is
    // empty), see SqlPlaceholders::AsWritten.
    bool asWritten = false;
};
SqlBoundText bindSqlParams(const QString &sql, const QueryParams &params);

// A statement as the drivers run it: without trailing semicolons and
// blanks, its placeholders bound (bindSqlParams) or left as written.
SqlBoundText sqlStatement(const QString &sql, const QueryParams &params,
                          SqlPlaceholders placeholders);

} // namespace dorvane
