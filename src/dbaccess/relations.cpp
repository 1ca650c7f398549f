/*
 * Reads a table's referential-integrity rules from a connection into two owned lists, lays them
 * out as styled grid cells for the relations window, and applies chosen rules to a RelationTarget
 * as joins. relationGrid stores each rule's heading row in its RowIndex, and applyRelations picks
 * rules by that row, so the grid must be built before a row range is applied; applyAllRelations
 * needs no grid. Results of several applications can be combined with merge before message is
 * shown.
 */
#include "dbaccess/relations.h"

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/session.h"

#include <functional>

namespace dorvane {

void TDBRelations::Clear()
{
    m_masters.clear();
    m_dependants.clear();
}

TRelation *TDBRelations::NewRule(int kind)
{
    auto rule = std::make_unique<TRelation>();
    // Any kind other than 0 or 1 is stored as 2; kind 7, for example, becomes 2 and goes to the
    // dependants.
    rule->Kind = quint8(kind == 0 ? 0 : kind == 1 ? 1 : 2);
    auto &list = kind == 0 ? m_masters : m_dependants;
    list.push_back(std::move(rule));
    return list.back().get();
}

void TDBRelations::Read(const QString &tableName, const QString &databaseName,
                        const Session &session)
{
    Clear();
    Database *db = session.findDatabase(databaseName);
    if (!db || !db->isConnected())
        throw Error(QStringLiteral("Cannot find relations for table ") + tableName);
    ReadFrom(tableName, *db);
}

void TDBRelations::ReadFrom(const QString &tableName, Database &database)
{
    // Clearing before the connection check means a throw leaves both lists empty, not holding an
    // earlier table's rules.
    Clear();
    if (!database.isConnected())
        throw Error(QStringLiteral("Cannot find relations for table ") + tableName);
    const auto rules = database.connection()->referentialRules(tableName);
    // A null result, not an empty list, means the connection cannot report rules; an empty list
    // simply leaves both lists empty.
    if (!rules)
        throw Error(QStringLiteral("The database %1 does not tell the referential-integrity "
                                   "rules of its tables")
                        .arg(database.databaseName().isEmpty() ? database.aliasName()
                                                               : database.databaseName()));
    for (const ReferentialRule &r : *rules) {
        TRelation *rule = NewRule(int(r.kind));
        rule->RuleName = r.name;
        rule->ThisTable = tableName;
        rule->OtherTable = r.otherTable;
        rule->ModifyRule = r.modifyRule;
        rule->DeleteRule = r.deleteRule;
        rule->ThisFields = r.fields;
        rule->OtherFields = r.otherFields;
    }
}

QString noRelationsMessage(const QString &tableName)
{
    return QStringLiteral("Table %1 has no defined relations").arg(tableName);
}

RelationGrid relationGrid(TDBRelations &relations, const QString &tableName)
{
    RelationGrid grid;
    int row = 0;
    const QString mark(QChar(RelationGrid::kMark));
    const auto put = [&grid](int r, int column, const QString &style, int width,
                             const QString &text) {
        grid.cells.append({r, column, style, width, text});
    };
    // Writes one block: a caption row, then for each rule a heading row, a row with its modify and
    // delete states, one row per field pair and a blank row. Example: with the caption on row 0, a
    // rule with two field pairs gets heading row 1, states row 2, field rows 3 and 4, and blank
    // row 5.
    const auto section = [&](int count, const std::function<TRelation *(int)> &item,
                             const QString &as, const QString &style) {
        // A list with no rules gets no caption either, so a table without rules yields no cells
        // and rowCount 0.
        if (count == 0)
            return;
        put(row++, 0, QStringLiteral("Caption"), 408, QStringLiteral("Table ") + tableName + as);
        for (int i = 0; i < count; ++i) {
            TRelation *rule = item(i);
            rule->RowIndex = row;
            grid.headingRows.append(row);
            put(row, 0, QStringLiteral("RelMark"), 0, mark);
            put(row++, 1, style, 357, QStringLiteral("Relation: ") + rule->RuleName);
            put(row, 2, QStringLiteral("State"), 153,
                QStringLiteral("Modify state: ") + TDBRelations::RuleWord(rule->ModifyRule));
            put(row++, 5, QStringLiteral("State"), 153,
                QStringLiteral("Delete state: ") + TDBRelations::RuleWord(rule->DeleteRule));
            const QString other = rule->OtherTable.section(u'.', 0, 0);
            for (qsizetype f = 0; f < rule->ThisFields.size(); ++f) {
                put(row, 2, QStringLiteral("DataR"), 102, rule->ThisFields[f]);
                put(row, 4, QStringLiteral("DataM"), 51, mark);
                put(row++, 5, QStringLiteral("DataL"), 153,
                    other + u'.' + rule->OtherFields.value(f));
            }
            ++row; // an empty row after each rule
        }
    };
    section(
        relations.MasterCount(), [&](int i) { return relations.Master(i); },
        QStringLiteral(" as master"), QStringLiteral("Master"));
    section(
        relations.DependantCount(), [&](int i) { return relations.Dependant(i); },
        QStringLiteral(" as dependant table"), QStringLiteral("Dependant"));
    // The last rule's empty row is not part of the grid.
    grid.rowCount = row > 0 ? row - 1 : 0;
    grid.caption = tableName + QStringLiteral(": Referential integrity");
    return grid;
}

bool relationSetEnabled(const RelationGrid &grid, int top, int bottom, int newRow)
{
    for (int row : grid.headingRows)
        if ((row >= top && row <= bottom) || row == newRow)
            return true;
    return false;
}

QString RelationApplyResult::message() const
{
    QString text;
    // When nothing was added, a non-empty missing list means rules were skipped, so the text says
    // none were set rather than that they were already set; the missing tables are appended in
    // every case.
    if (added > 0)
        text = QStringLiteral("Relations are successfully set: %1 added").arg(added);
    else if (missingTables.isEmpty())
        text = QStringLiteral("The relations are already set");
    else
        text = QStringLiteral("No relations set");
    if (!missingTables.isEmpty())
        text +=
            QStringLiteral("; not on the table area: ") + missingTables.join(QStringLiteral(", "));
    return text;
}

void RelationApplyResult::merge(const RelationApplyResult &other)
{
    added += other.added;
    // Names are compared ignoring case, so the first spelling seen is the one kept.
    for (const QString &table : other.missingTables)
        if (!missingTables.contains(table, Qt::CaseInsensitive))
            missingTables.append(table);
}

namespace {

void applyRule(const TRelation &rule, RelationTarget &target, RelationApplyResult &result)
{
    // The rule is turned round so that master and dependant are known whichever side was read; any
    // kind other than 0, including 2, counts as this table being the dependant.
    const bool master = rule.Kind == 0;
    const QString &masterTable = master ? rule.ThisTable : rule.OtherTable;
    const QString &dependantTable = master ? rule.OtherTable : rule.ThisTable;
    const QStringList &masterFields = master ? rule.ThisFields : rule.OtherFields;
    const QStringList &dependantFields = master ? rule.OtherFields : rule.ThisFields;
    bool missing = false;
    // Both tables are checked before returning, so each absent one is reported, not just the
    // first.
    for (const QString &table : {masterTable, dependantTable}) {
        if (target.hasTable(table))
            continue;
        missing = true;
        if (!result.missingTables.contains(table, Qt::CaseInsensitive))
            result.missingTables.append(table);
    }
    if (missing)
        return;
    // Field pairs are matched by position and stop at the end of the shorter list; a join that
    // addRelation reports as already present is not counted.
    for (qsizetype i = 0; i < masterFields.size() && i < dependantFields.size(); ++i)
        if (target.addRelation(dependantTable, dependantFields[i], masterTable, masterFields[i]))
            ++result.added;
}

} // namespace

RelationApplyResult applyRelations(const TDBRelations &relations, int firstRow, int lastRow,
                                   RelationTarget &target)
{
    RelationApplyResult result;
    const auto apply = [&](TRelation *rule) {
        // Rules never laid out in a grid keep RowIndex 0, so they are applied only when the range
        // includes row 0.
        if (rule->RowIndex >= firstRow && rule->RowIndex <= lastRow)
            applyRule(*rule, target, result);
    };
    for (int i = 0; i < relations.MasterCount(); ++i)
        apply(relations.Master(i));
    for (int i = 0; i < relations.DependantCount(); ++i)
        apply(relations.Dependant(i));
    return result;
}

RelationApplyResult applyAllRelations(const TDBRelations &relations, RelationTarget &target)
{
    RelationApplyResult result;
    for (int i = 0; i < relations.MasterCount(); ++i)
        applyRule(*relations.Master(i), target, result);
    for (int i = 0; i < relations.DependantCount(); ++i)
        applyRule(*relations.Dependant(i), target, result);
    return result;
}

} // namespace dorvane
