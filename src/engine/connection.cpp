#include "engine/connection.h"

#include <QRegularExpression>

namespace dorvane {

QString ConnectParams::param(const QString &name) const
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

bool tableNameMatches(const QString &tableName, const QString &pattern)
{
    // "*.*" is the classic "all files" pattern and must also match names
    // without an extension (SQL tables, in-memory tables).
    if (pattern.isEmpty() || pattern == u"*.*" || pattern == u"*")
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(tableName).hasMatch();
}

} // namespace dorvane
