#pragma once

#include <QString>
#include <QStringView>

namespace dorvane {

// How the program writes identifiers into SQL.
class SqlNames
{
public:
    // The case a server gives a bare (unquoted) name: capitals, as the SQL
    // standard and Firebird do (SQLite and MySQL ignore case, which is the
    // same for writing), or small letters, as PostgreSQL does.
    enum class Fold { Upper, Lower };

    // A name is left bare when it holds only A-Z, 0-9 and "_", starts with a
    // letter and is not a reserved word; otherwise it is enclosed in the
    // quotation marks, a closing mark inside the name doubled.  On a server
    // that folds bare names to small letters the same holds with a-z in
    // place of A-Z, since a bare name is only ever the name it folds to.
    static QString quoteName(const QString &name, Fold fold = Fold::Upper, QChar open = u'"',
                             QChar close = u'"');
    // The name in quotation marks whatever it holds, for servers where
    // quoting never changes which object a name means.
    static QString quoted(const QString &name, QChar open, QChar close);
    // Schema and name, each quoted; an empty schema gives the name alone.
    static QString qualifiedName(const QString &schema, const QString &name,
                                 Fold fold = Fold::Upper, QChar open = u'"', QChar close = u'"');
    // Compared without regard to case.
    static bool isReservedWord(QStringView word);
};

} // namespace dorvane
