#pragma once

#include "engine/referentialrule.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace dorvane {

class Database;
class Session;

// One referential-integrity rule seen from the table that was read.
class TRelation
{
public:
    // The row of the relations window showing the rule's heading; 0 until
    // the window lists it.
    int RowIndex = 0;
    QString RuleName;
    QString ThisTable; // as it was given
    QString OtherTable;
    // 0: this table is the master; 1: the dependant; 2: another kind.
    quint8 Kind = 1;
    ReferentialAction ModifyRule = ReferentialAction::Unknown;
    ReferentialAction DeleteRule = ReferentialAction::Unknown;
    QStringList ThisFields;
    QStringList OtherFields;
};

// The rules of one table: masters (kind 0) and dependants (kinds 1 and 2).
class TDBRelations
{
public:
    // Reads every rule of the table from the session's open database of
    // that name (compared ignoring case); a database not open there
    // raises "Cannot find relations for table " + tableName, engine errors
    // their own message, and a database that cannot tell its rules says
    // so.  Both lists are emptied first.
    void Read(const QString &tableName, const QString &databaseName, const Session &session);
    // The same on a database the caller holds (connected).
    void ReadFrom(const QString &tableName, Database &database);

    int MasterCount() const { return int(m_masters.size()); }
    TRelation *Master(int index) const { return m_masters.at(size_t(index)).get(); }
    int DependantCount() const { return int(m_dependants.size()); }
    TRelation *Dependant(int index) const { return m_dependants.at(size_t(index)).get(); }
    // A rule of kind 0 goes to the masters, 1 to the dependants, anything
    // else to the dependants as kind 2.
    TRelation *NewRule(int kind);
    void Clear();

    static QString RuleWord(ReferentialAction action) { return referentialActionWord(action); }

private:
    std::vector<std::unique_ptr<TRelation>> m_masters;
    std::vector<std::unique_ptr<TRelation>> m_dependants;
};

// The relations window's grid as data: styled cells by row and column.
struct RelationCell
{
    int row = 0;
    int column = 0;
    QString
        style; // "Caption", "Master", "Dependant", "State", "DataR", "DataM", "DataL", "RelMark"
    int width = 0; // pixels the style grid pads or cuts the text to; 0: the column's own
    QString text;
};

struct RelationGrid
{
    static constexpr int kColumns = 8;
    // The relation mark: a double arrow.
    static constexpr char16_t kMark = u'\u21D2';

    QList<RelationCell> cells;
    int rowCount = 0;
    QString caption; // the window's
    // The rows showing a rule's heading.
    QList<int> headingRows;
    bool isHeading(int row) const { return headingRows.contains(row); }
};

// Lays out the rules of relations for tableName, masters first, one empty
// row after each rule, and gives each rule its RowIndex.  Empty (no rows)
// when there are no rules.
RelationGrid relationGrid(TDBRelations &relations, const QString &tableName);

// "Table X has no defined relations".
QString noRelationsMessage(const QString &tableName);

// Whether Set applies anything: the selection holds a heading row, or the
// row being selected is one.
bool relationSetEnabled(const RelationGrid &grid, int top, int bottom, int newRow);

// Where rules are applied: the tables of a query document.
class RelationTarget
{
public:
    virtual ~RelationTarget() = default;
    // Whether the table is there, names compared as the target compares them.
    virtual bool hasTable(const QString &tableName) const = 0;
    // Adds the join dependantTable.dependantField = masterTable.masterField
    // to the dependant table unless it has it; true when it was added.
    virtual bool addRelation(const QString &dependantTable, const QString &dependantField,
                             const QString &masterTable, const QString &masterField) = 0;
};

struct RelationApplyResult
{
    int added = 0;
    // The other tables of applied rules that are not on the target, each once.
    QStringList missingTables;
    // What the user is told: how many were added, and which tables missing.
    QString message() const;
    // Adds another application's counts and missing tables.
    void merge(const RelationApplyResult &other);
};

// Applies every rule whose RowIndex lies in [firstRow, lastRow].
RelationApplyResult applyRelations(const TDBRelations &relations, int firstRow, int lastRow,
                                   RelationTarget &target);
// Applies every rule of both lists.
RelationApplyResult applyAllRelations(const TDBRelations &relations, RelationTarget &target);

} // namespace dorvane
