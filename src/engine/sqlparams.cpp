/*
 * Reads SQL through the same tokenizer the drivers use, to list parameter names and to rewrite
 * placeholders for binding. bindSqlParams copies the text between placeholder tokens, puts ? in
 * place of each one and appends its value, so the ? marks and the values line up one to one.
 * sqlStatement trims the statement first, then either binds it this way or marks it to run as
 * written with no values.
 */
#include "engine/sqlparams.h"

#include "common/errors.h"
#include "sqltext/sqltokens.h"

namespace dorvane {

QStringList sqlParamNames(const QString &sql)
{
    // The same tokens the drivers bind from: what is listed here is what
    // they look for, also inside dollar quotes and next to :: casts.
    QStringList names;
    // A name keeps the spelling of its first use; later uses differing only in case are not listed
    // again.
    for (const SqlToken &t : tokenizeSql(sql)) {
        if (t.kind == SqlToken::Param && !names.contains(t.text, Qt::CaseInsensitive))
            names.append(t.text);
    }
    return names;
}

SqlBoundText bindSqlParams(const QString &sql, const QueryParams &params)
{
    SqlBoundText out;
    // Without a colon or a question mark there is no placeholder to find.
    if (!sql.contains(u':') && !sql.contains(u'?')) {
        out.text = sql;
        return out;
    }
    qsizetype copied = 0;
    qsizetype nextUnnamed = 0;
    for (const SqlToken &t : tokenizeSql(sql)) {
        if (t.kind != SqlToken::Param && t.kind != SqlToken::Positional)
            continue;
        const QueryParam *found = nullptr;
        if (t.kind == SqlToken::Param) {
            for (const QueryParam &p : params) {
                QStringView name(p.name);
                // A parameter's name may be given with or without its leading colon, so ":Id" and
                // "id" both match :ID.
                if (name.startsWith(u':'))
                    name = name.mid(1);
                if (name.compare(t.text, Qt::CaseInsensitive) == 0) {
                    found = &p;
                    break;
                }
            }
        } else {
            // nextUnnamed carries over between tokens, so each ? takes the next unnamed parameter
            // and skips named ones: with (a=1, unnamed 2, unnamed 3), the first ? gets 2, the
            // second 3, a third throws.
            for (; nextUnnamed < params.size(); ++nextUnnamed) {
                if (params[nextUnnamed].name.isEmpty()) {
                    found = &params[nextUnnamed++];
                    break;
                }
            }
        }
        if (!found)
            throw DatabaseError(
                t.kind == SqlToken::Param
                    ? QStringLiteral("No value for parameter '%1'").arg(t.text)
                    : QStringLiteral("No value for parameter %1").arg(out.values.size() + 1));
        out.text += QStringView(sql).mid(copied, t.start - copied);
        out.text += u'?';
        copied = t.start + t.length;
        // A name used twice appends its value twice, once for each ?.
        out.values.append(found->value);
    }
    // The text after the last placeholder, or all of it when the tokens held none.
    out.text += QStringView(sql).mid(copied);
    return out;
}

SqlBoundText sqlStatement(const QString &sql, const QueryParams &params,
                          SqlPlaceholders placeholders)
{
    if (placeholders == SqlPlaceholders::Bound)
        return bindSqlParams(trimSqlStatement(sql), params);
    SqlBoundText out;
    out.text = trimSqlStatement(sql);
    out.asWritten = true;
    return out;
}

} // namespace dorvane
