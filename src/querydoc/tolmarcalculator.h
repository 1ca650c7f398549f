#pragma once

#include "expr/eeprog.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace dorvane {

class Query;
class TTolmarColumn;

// An aggregate a calculator's program reads: the function (0 SUM, 1 COUNT,
// 2 AVG, 3 MIN, 4 MAX) over a column.
struct TAggrDef
{
    int Function = 0;
    TTolmarColumn *Column = nullptr;
};

// A piece of a prepared SQL statement: text as written, or (Column set) the
// value of a column of the current row.
struct TSQLToken
{
    QString Text;
    TTolmarColumn *Column = nullptr;
};

// The calculator of a local calculated column: a program over the row's
// other columns and their aggregates, or an SQL statement whose first row
// gives the value.  Prepare resolves the names the program or statement
// reads to the document's columns.
class TTolmarCalculator : public TeeProg
{
public:
    enum Modes { IsProgram = 0, IsSQLexpr = 1, Neither = 2 };

    // Made by the document (CreateCalculator), which owns it; query is the
    // document's auxiliary query, shared by its calculators.
    TTolmarCalculator(TTolmarColumn *column, Query *query);
    ~TTolmarCalculator() override;

    TTolmarColumn *Column;
    Query *AuxQuery;
    // Calculation order: calculators run by group (pass), then by order.
    int CalcGroup = 0;
    int CalcOrder = 0;
    // "SQL result column": index from 0 of the result field whose
    // first-row value is taken.
    int ResultRow = 0;

    // 0 program, 1 SQL expression, 2 neither.  Setting it prepares.
    int Mode() const { return m_mode; }
    void SetMode(int mode);
    // Keep statement results per value of the columns the statement reads.
    bool UseCache() const { return m_useCache; }
    void SetUseCache(bool on) { m_useCache = on; }
    // The statement, with column values written as [ColumnId].
    const QString &SQLExpr() const { return m_sqlExpr; }
    void SetSQLExpr(const QString &text) { m_sqlExpr = text; }
    // The program text; in program mode setting it prepares.
    void SetExpression(const QString &text);

    // Program mode compiles the program ("." is its decimal separator,
    // whatever the regional settings) and resolves every variable it reads
    // and every aggregate to the column of that ColumnId; SQL mode splits
    // the statement into text and column tokens at each [ColumnId] outside
    // string literals.  A name without a column fails with
    // "Unknown column name: " and the name in capitals.
    void Prepare();

    // The columns the program or statement reads, in the order met.
    const std::vector<TTolmarColumn *> &References() const { return m_references; }
    const std::vector<TAggrDef> &AggrDefs() const { return m_aggrDefs; }
    const std::vector<TSQLToken> &SQLTokens() const { return m_sqlTokens; }
    // The column a compiled VARIABLE or AGGREGATE FUNCTION item (1-based,
    // as in Code()) reads; null for other items.
    TTolmarColumn *ItemColumn(int position) const;
    // Whether the prepared program or statement reads the column.
    bool Reads(const TTolmarColumn *column) const;

    // Forgets results kept for the rows of the query that closes.
    void ResetCache();
    // The result of a statement that reads no column, kept for the open
    // result; invalid when there is none yet.
    QVariant ConstantValue;

protected:
    std::unique_ptr<TScanner> NewScanner() const override;

private:
    friend class WorkspaceStream; // a loader sets the mode without preparing
    void clearPrepared();
    void prepareProgram();
    void prepareStatement();

    int m_mode = IsProgram;
    bool m_useCache = false;
    QString m_sqlExpr;
    std::vector<TTolmarColumn *> m_references;
    std::vector<TAggrDef> m_aggrDefs;
    std::vector<TSQLToken> m_sqlTokens;
    std::vector<TTolmarColumn *> m_itemColumns; // by code item, from 1
};

} // namespace dorvane
