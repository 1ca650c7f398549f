#include "engine/referentialrule.h"

#include <algorithm>

namespace dorvane {

namespace {

struct ActionWord
{
    ReferentialAction action;
    const char *word;
};

constexpr ActionWord kActionWords[] = {
    {ReferentialAction::Restrict, "RESTRICT"},      {ReferentialAction::Cascade, "CASCADE"},
    {ReferentialAction::NoAction, "NO ACTION"},     {ReferentialAction::SetNull, "SET NULL"},
    {ReferentialAction::SetDefault, "SET DEFAULT"},
};

} // namespace

QString referentialActionWord(ReferentialAction action)
{
    for (const ActionWord &w : kActionWords)
        if (w.action == action)
            return QLatin1String(w.word);
    return QStringLiteral("UNKNOWN");
}

ReferentialAction referentialActionOfWord(QStringView word)
{
    QString simple = word.trimmed().toString().toUpper();
    simple.replace(u'_', u' ');
    simple = simple.simplified();
    for (const ActionWord &w : kActionWords)
        if (simple == QLatin1String(w.word))
            return w.action;
    return ReferentialAction::Unknown;
}

void sortReferentialRules(ReferentialRules &rules)
{
    std::stable_sort(rules.begin(), rules.end(),
                     [](const ReferentialRule &a, const ReferentialRule &b) {
                         const bool aMaster = a.kind == ReferentialRule::Kind::Master;
                         const bool bMaster = b.kind == ReferentialRule::Kind::Master;
                         if (aMaster != bMaster)
                             return aMaster;
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
}

ReferentialRule mirroredRule(const ReferentialRule &rule, const QString &thisTable)
{
    ReferentialRule mirrored = rule;
    mirrored.kind = rule.kind == ReferentialRule::Kind::Master ? ReferentialRule::Kind::Dependant
                                                               : ReferentialRule::Kind::Master;
    mirrored.otherTable = thisTable;
    std::swap(mirrored.fields, mirrored.otherFields);
    return mirrored;
}

} // namespace dorvane
