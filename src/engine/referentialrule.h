#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace dorvane {

// What a rule does to dependant rows when their master row changes or
// goes.  The first three numbers are the ones the relations window has
// always shown; the others keep what SQL servers say apart (SQLite's
// default NO ACTION would otherwise read UNKNOWN).
enum class ReferentialAction : quint8 {
    Restrict = 0,
    Cascade = 1,
    Unknown = 2,
    NoAction = 3,
    SetNull = 4,
    SetDefault = 5,
};

// "RESTRICT", "CASCADE", "NO ACTION", "SET NULL", "SET DEFAULT", else
// "UNKNOWN".
QString referentialActionWord(ReferentialAction action);
// The action a catalog names in words, compared without regard to case
// and to the blanks or underscore between them; anything else is Unknown.
ReferentialAction referentialActionOfWord(QStringView word);

// One referential-integrity rule of a database, seen from the table that
// was asked about.
struct ReferentialRule
{
    enum class Kind : quint8 { Master = 0, Dependant = 1, Other = 2 };

    QString name;
    Kind kind = Kind::Dependant;
    // The other table's name as the database lists it.
    QString otherTable;
    ReferentialAction modifyRule = ReferentialAction::Unknown;
    ReferentialAction deleteRule = ReferentialAction::Unknown;
    // This table's fields and the other table's, pair by pair in the order
    // of the master's key.
    QStringList fields;
    QStringList otherFields;

    bool operator==(const ReferentialRule &) const = default;
};
using ReferentialRules = QList<ReferentialRule>;

// The rules in the order they are shown: masters first, each kind by name
// without regard to case.
void sortReferentialRules(ReferentialRules &rules);

// The rule seen from the other table: master and dependant swapped.
ReferentialRule mirroredRule(const ReferentialRule &rule, const QString &thisTable);

} // namespace dorvane
