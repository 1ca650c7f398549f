#pragma once

#include "expr/eeprog.h"
#include "expr/tolmarcache.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace dorvane {

class Query;
class Record;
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
    // Keep statement results per value of the columns the statement reads:
    // on makes an empty cache (laid out when the statement is prepared),
    // off frees it.
    bool UseCache() const { return m_useCache; }
    void SetUseCache(bool on);
    // The cache of statement results; null when UseCache is off or the
    // statement reads no column (the constant slot serves then).
    const TTolmarCache *Cache() const { return m_cache.get(); }
    // The statement, with column values written as [ColumnId].
    const QString &SQLExpr() const { return m_sqlExpr; }
    void SetSQLExpr(const QString &text) { m_sqlExpr = text; }
    // The program text; in program mode setting it prepares.
    void SetExpression(const QString &text);

    // Program mode compiles the program ("." is its decimal separator,
    // whatever the regional settings) and resolves every variable it reads
    // and every aggregate to the column of that ColumnId; only RESULT may be
    // assigned ("Only RESULT can be assigned: " and the name otherwise).
    // SQL mode splits the statement into text and column tokens at each
    // [ColumnId] outside string literals, the text between kept exactly as
    // written, and lays the cache out by the types of the columns read
    // (a type the cache cannot keep fails here, not per row).  A name
    // without a column fails with "Unknown column name: " and the name in
    // capitals.
    void Prepare();

    // The value for a row: the current record of the document's query (or
    // the record being calculated), or record, a row of that query read
    // with readRecords.  Program mode runs the program over the columns'
    // values (null reads as 0) and the bound aggregates; the result starts
    // empty on every row and is converted to the column's type: integers
    // round half to even (a value beyond the type is an error), dates are
    // day numbers from 1899-12-30.  Other types, an AVG, MIN or MAX over no
    // values, and a row on which nothing is assigned give no value.  SQL
    // mode runs the statement with the referenced values bound as
    // parameters and takes field ResultRow of its first row, read as the
    // column's type (no row: no value), through the cache when UseCache is
    // on.  Errors are thrown; the caller decides how to show them.
    QVariant Evaluate(const Record *record = nullptr);

    // The statement the auxiliary query runs: the text pieces as written,
    // each column reference a bound parameter (see ParamName).
    QString StatementText() const;
    // The parameter that carries reference i (from 0) of SQLTokens' columns.
    static QString ParamName(int reference);
    // The statement for this run, its :"..." prompts already filled in;
    // without one Evaluate runs StatementText().
    void SetRunStatement(const QString &text) { m_runSql = text; }

    // The columns the program or statement reads, in the order met.
    const std::vector<TTolmarColumn *> &References() const { return m_references; }
    const std::vector<TAggrDef> &AggrDefs() const { return m_aggrDefs; }
    const std::vector<TSQLToken> &SQLTokens() const { return m_sqlTokens; }
    // The column a compiled VARIABLE or AGGREGATE FUNCTION item (1-based,
    // as in Code()) reads; null for other items.
    TTolmarColumn *ItemColumn(int position) const;
    // Whether the prepared program or statement reads the column.
    bool Reads(const TTolmarColumn *column) const;

    // Forgets results kept for the rows of the query that closes: the
    // cache's entries and the constant slot.
    void ResetCache();
    // The result of a statement that reads no column, kept for the open
    // result when UseCache is on; ConstantFilled tells whether it holds
    // one (a statement may give no value).
    QVariant ConstantValue;
    bool ConstantFilled = false;

protected:
    std::unique_ptr<TScanner> NewScanner() const override;

private:
    friend class WorkspaceStream; // a loader sets the mode without preparing
    void clearPrepared();
    void prepareProgram();
    void prepareStatement();
    void layOutCache();
    QVariant evaluateProgram(const Record *record);
    QVariant evaluateStatement(const Record *record);
    QVariant runStatement(const Record *record);
    QVariant cacheKey(const Record *record) const;

    int m_mode = IsProgram;
    bool m_useCache = false;
    std::unique_ptr<TTolmarCache> m_cache;
    QString m_sqlExpr;
    QString m_runSql;
    // Program runs: the variables read, each bound to its slot in
    // m_varValues, filled from the row before the program runs.
    struct VarBinding
    {
        int index;
        TTolmarColumn *column;
    };
    std::vector<VarBinding> m_vars;
    std::vector<double> m_varValues;
    // Statements: the type of each reference, as its key element is made.
    std::vector<int> m_referenceTypes;
    double m_result = 0;
    bool m_assigned = false;
    std::vector<TTolmarColumn *> m_references;
    std::vector<TAggrDef> m_aggrDefs;
    std::vector<TSQLToken> m_sqlTokens;
    std::vector<TTolmarColumn *> m_itemColumns; // by code item, from 1
};

// The names a program of the column's calculator may use, as the designer
// fills them in: Vars is "Result" followed by the ColumnId of every other
// visible column of union level 0 whose type is numeric or date-time,
// Fields the same identifiers without "Result", AggFunctions SUM, COUNT,
// AVG, MIN and MAX.
struct ProgramNames
{
    QStringList vars;
    QStringList fields;
    QStringList aggFunctions;
};
ProgramNames defaultProgramNames(const TTolmarColumn &column);
// Programs compute columns of numeric and date-time types only.
bool programComputesType(int dataType);
// A value as programs and aggregates read it: numbers as they are, dates
// and times as day numbers from 1899-12-30 with the time as the fraction,
// null as 0.
double programNumber(const QVariant &value);
// The value of a column in a row of the document's query: the record being
// calculated or the current one, or record (read with readRecords).  A
// column without a result field (not shown) has none.
const QVariant &columnRowValue(const TTolmarColumn *column, const Record *record);

} // namespace dorvane
