#pragma once

#include "querydoc/generalprops.h"
#include "querydoc/reportbands.h"
#include "report/reportelements.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace dorvane {

class CalculatedColumns;
class DataSet;
class Query;
class Report;
class ReportBand;
class ReportData;
class TOvQRChart;
class TPrintGroup;
class TTolmarCalculator;
class TTolmarColumn;
class TTolmarDocs;
class TTolmarTable;
struct DocRunEvents;
struct TTransferClass;

// One query document: the tables placed on the designer, the ordered
// columns with their union levels and print groups, the calculators of
// local calculated columns, the report design changes and the document's
// properties, with the query that runs it.  It owns all of them.
//
// Every operation that refuses throws an Error whose text is the message
// the user reads, and leaves the document as it was.  A document always
// has at least one print group; the last one is the detail level.
class TTolmarDoc
{
public:
    // The desktop's events for a run.
    using DocEvent = std::function<void(TTolmarDoc &doc)>;
    using ErrorEvent = std::function<void(TTolmarDoc &doc, const QString &message)>;

    // A new document of the workspace: one union level, one print group,
    // default properties and a query named by the workspace's
    // UniqueQueryName on the context's database.
    TTolmarDoc(TTolmarDocs *docs, int docID, TTransferClass *context);
    ~TTolmarDoc();
    TTolmarDoc(const TTolmarDoc &) = delete;
    TTolmarDoc &operator=(const TTolmarDoc &) = delete;

    TTolmarDocs *Docs;
    TTransferClass *Context;
    TGeneralProps Props;
    // Byte i is the Distinct flag of union level i; at least one entry, and
    // at least highest level + 1.
    std::vector<quint8> UnionFlags{0};
    QStringList ParamValues; // values remembered by the SQL parameter prompt
    // The designer's column filter: 0 none, 1 field type, 2 visibility,
    // 3 print visibility, 4 print grouping; and its selected tab.
    int FilterMode = 0;
    int FilterTab = 0;
    int UnionTab = -1; // union level the designer shows; -1 all
    int DocID = -1;
    bool Saved = true;         // nothing changed since loaded, saved or cleared
    bool NeedsRequery = false; // the next run reopens the query; cleared when it closes
    bool TotalsDone = false;   // the desktop has totalled the current result
    QStringList SQLLines;      // the generated statement
    // The clause texts last generated for union level 0, without their
    // keywords: SELECT, FROM, WHERE, GROUP BY, HAVING, ORDER BY.  Empty
    // after a statement of several union levels.
    std::array<QString, 6> ClauseTexts;
    QString ScriptText; // the SQL script kept for the document; not stored

    // Set by the desktop when it runs the document.  OnClose is called once,
    // when the query of the active document closes, and then forgotten.
    DocEvent OnClose;
    DocEvent OnRowCalculated;
    std::function<bool(DataSet &)> OnFilterRecord;
    std::function<void(qint64 position, qint64 maximum)> OnProgress;
    // Errors of local calculated columns while rows are computed: the first
    // of each calculator in a run, as "Column NAME: message".  The failing
    // cells stay empty and the result goes on.
    ErrorEvent OnError;
    // The aggregate pass of local calculated columns (see
    // CalculatedColumns::recalcAggregates), installed by Run; it runs after
    // an edited result row is posted if the document is active and the
    // desktop's recalc-after-post switch is on, and after a run opens the
    // query when some calculator reads aggregates.
    DocEvent RecalcAggregates;

    Query *ResultQuery() const { return m_query.get(); }
    // Made on first use, on the context's database.
    Query *AuxQuery();

    // Frees the tables, columns, calculators, design changes and print
    // groups (one default group is added again), resets the properties,
    // clears TotalsDone and the script text and sets Saved.
    void Clear();

    // Tables -----------------------------------------------------------------
    // The tables the designer offers, sorted: the database's tables, or
    // those of the context's table list that the database has (the list is
    // filled with the database's names when empty).
    QStringList TableList();
    // Places a table: reads its fields and key from the database, adds its
    // name and tells the context (OnTableGridCreated).  A table the
    // database does not have raises its error and adds nothing.
    TTolmarTable *AddTable(const QString &name);
    // Ignoring case; null when not placed.
    TTolmarTable *FindTable(const QString &name) const;
    // Deletes the table's columns, the relations to and from it and the
    // table.  When any of its columns may not be deleted nothing changes.
    void RemoveTable(const QString &name);
    int TableCount() const { return int(m_tables.size()); }
    TTolmarTable *Tables(int index) const { return m_tables.at(size_t(index)).get(); }
    // The names of the placed tables, sorted ignoring case.
    const QStringList &TableNames() const { return m_tableNames; }

    // Columns ----------------------------------------------------------------
    // A data column at the end of union level 0 and print group 0.
    TTolmarColumn *AddColumn();
    // Refused when the column feeds the graph's X axis, is the only column
    // of a union level between others or of a print group between others, or
    // a program or statement reads it.  When it was the only column of union
    // level 0 or print group 0, the other levels or groups move down.
    void DeleteColumn(TTolmarColumn *column);
    int ColumnCount() const { return int(m_columns.size()); }
    TTolmarColumn *Columns(int index) const { return m_columns.at(size_t(index)).get(); }
    // Puts the columns in the given list order, which must hold every
    // column once; any other list changes nothing and is refused.
    void ReorderColumns(const std::vector<TTolmarColumn *> &order);
    // Ignoring case; raises "Unknown column name: " + the id in capitals.
    TTolmarColumn *FindColumn(const QString &id) const;
    // The data and SQL columns of a union level, in list order.
    std::vector<TTolmarColumn *> ColumnsOfLevel(int level) const;
    static void SortByLevelPos(std::vector<TTolmarColumn *> &columns);
    // The largest union level of the columns; -100000 without columns.
    int HighestLevel() const;
    bool HasGrouping(int level) const;
    bool HasSQLColumns() const;
    bool UsesGraph() const;
    // The first local calculated column (other than column) whose prepared
    // program or statement reads column; null when none does.
    TTolmarColumn *ColumnUsedInProgram(const TTolmarColumn *column) const;
    // Resizes the union flags, never below the levels in use (nor below
    // one); new levels are not distinct.
    void SetUnionCount(int count);

    // Print groups -----------------------------------------------------------
    TPrintGroup *AddPrintGroup();
    // When the last group goes, a default one takes its place.
    void DeletePrintGroup(TPrintGroup *group);
    // Leaves no group at all: for a caller that adds its own (a loader).
    void ClearPrintGroups();
    int PrintGroupCount() const { return int(m_printGroups.size()); }
    TPrintGroup *PrintGroups(int index) const { return m_printGroups.at(size_t(index)).get(); }

    // Calculators ------------------------------------------------------------
    // Made with dates allowed and the auxiliary query, ordered last of
    // calculation group 0.
    TTolmarCalculator *CreateCalculator(TTolmarColumn *column);
    void FreeCalculator(TTolmarCalculator *calculator);
    // Orders the calculators by (CalcGroup, CalcOrder).
    void SortCalculators();
    int CalculatorCount() const { return int(m_calculators.size()); }
    TTolmarCalculator *Calculators(int index) const
    {
        return m_calculators.at(size_t(index)).get();
    }

    // Report design changes ---------------------------------------------------
    // A new element of the kind (0..19), appended; another code is refused.
    TWBasicCtrl *AddChange(int kind);
    void ClearChanges();
    int ChangeCount() const { return int(m_changes.size()); }
    TWBasicCtrl *Changes(int index) const { return m_changes.at(size_t(index)).get(); }
    const ElementList &ChangeList() const { return m_changes; }
    // Takes the elements out of the list (the caller owns them) and puts
    // others in their place, as the report designer and the replay do.
    ElementList &MutableChangeList() { return m_changes; }

    // The band roles the change list was recorded against (see
    // reportbands.h): set when the document is loaded and, by the report
    // designer, whenever it records the list.  Empty when not known; the
    // list is then taken as it is.
    std::vector<ReportBandRole> ChangeRoles;
    // Rewrites the band names in the change list (band elements, the bands
    // controls sit in, and the names made from band names: "L_", "SUM_",
    // "MIN_", "MAX_", "AVG_", "CNT_", "Graph_") from ChangeRoles to the
    // roles of the document's bands now, and takes the roles of now as
    // ChangeRoles.  An edit of a band that no longer exists, or of a
    // control in one, is dropped; the names of the dropped edits are given.
    QStringList RemapChanges();
    // The list now matches the document's bands.
    void RememberChangeRoles();

    // The text shown for the column's current result value: its decoded
    // description or looked-up text when the column asks for one (see
    // decodeText), else the value's plain text.
    QString DecodeText(TTolmarColumn *column) const;

    // SQL (sqlgen.cpp) ----------------------------------------------------------
    // The whole statement into SQLLines: six lines per union level (SELECT,
    // FROM, WHERE, GROUP BY, HAVING, ORDER BY, empty when the clause is),
    // "UNION" before a level whose Distinct flag is set and "UNION ALL"
    // before any other, and after a union one ORDER BY at the very end, by
    // the positions of level 0's sorted columns.  Refuses (ConvertError) a
    // level without a visible data or SQL column and grouping that SQL
    // cannot express; nothing is written then.
    const QStringList &BuildSQL();
    // Appends the six lines of one union level to SQLLines and keeps their
    // clause texts (without keywords) in ClauseTexts.
    void BuildLevel(int level, bool distinct);
    // A name as the document's database reads it (see SqlNameStyle).
    QString QuoteName(const QString &name) const;
    QString QualifiedName(const QString &table, const QString &field) const;

    // Running (docrun.cpp) ------------------------------------------------------
    enum class RunOutcome {
        Opened,    // the statement was built, its parameters filled and the query opened
        Unchanged, // the open query already shows the statement
        Cancelled, // the parameter prompt was cancelled; the query stays closed
    };
    // Builds the statement and opens the document's query on it, with one
    // result field per visible column (see docrun.h).  Engine errors pass on.
    RunOutcome Run(const DocRunEvents &events);

    // A named parameter written in a column's criteria or statement, so that
    // the parameter's edit can offer that column's lookup.
    struct NamedParam
    {
        QString name; // in capitals
        TTolmarColumn *column = nullptr;
    };
    // Fills NamedParams from the columns' criteria and, for local calculated
    // columns, their statements, in column order.
    void CollectNamedParams();
    std::vector<NamedParam> NamedParams;
    // NAME;value lines of parameter values for this run: what the desktop's
    // OnGetSQLParams gave and what the prompt asked, so that statements of
    // calculated columns take the same values without asking again.
    QStringList ExtraParams;
    // The text the query last opened with, parameter values written in;
    // empty until a run opens it.
    QString OpenedSQL;
    // Fills the local calculated columns of the row being calculated (the
    // calculators' row pass), installed by Run.  Until it is set those
    // result fields stay null.
    DocEvent CalculateColumns;
    // The local calculated columns of the open result.
    CalculatedColumns &Calculated() { return *m_calculated; }

    // Generated report (docreport.cpp) -----------------------------------------
    // The report generated from the document, and the rows it prints (the
    // document's query): null until one is generated and once released.
    Report *GeneratedReport() const { return m_report.get(); }
    ReportData *ReportRows() const { return m_reportRows.get(); }
    // Takes the report and its rows; a report held before is freed first.
    void SetReport(std::unique_ptr<Report> report, std::unique_ptr<ReportData> rows);
    // Frees every series of the charts in the chart list, clears the list
    // and frees the report.
    void FreeReport();
    // The charts of the generated report.  A chart the report frees (a
    // replayed deletion, the designer) leaves the list by itself.
    const std::vector<TOvQRChart *> &Charts() const { return m_charts; }
    void AddChart(TOvQRChart *chart);
    // The X axis column of the generated report's charts, null when the
    // report has no charts.
    TTolmarColumn *ReportXColumn = nullptr;

    // What the generated report's controls run while it prints.  Print
    // groups are given by index, the counters are the groups' CounterValue.
    // Before the report prints: every chart loses its points, every counter
    // goes to 1.
    void ReportStart();
    // A numbering cell of the group prints: it shows the counter and a dot,
    // and the counter goes up by one.
    void NumberingPrint(int group, QString &text);
    // A data band of the group without a numbering cell prints.
    void RecordCountPrint(int group);
    // A data text of a graph, lookup or decoded column prints: a looked-up
    // or decoded column shows DecodeText, and a graph column adds one point
    // to each series of its field (failures there are ignored).
    void CellPrint(TTolmarColumn &column, QString &text);
    // After the group's footer printed: the counters of the later groups
    // that reset after print go back to 1, and the charts of later groups
    // lose their points.
    void FooterPrinted(int group);
    // After a chart band printed: the charts in it whose group restarts its
    // graph after print lose their points.
    void ChartBandPrinted(const ReportBand &band);

private:
    friend class WorkspaceStream;
    struct Place;
    struct Shift;
    std::vector<Place> places() const;
    QString deleteRefusal(const std::vector<Place> &places, size_t index, int groupCount) const;
    static Shift removePlace(std::vector<Place> &places, size_t index, int &groupCount);
    void removeColumn(TTolmarColumn *column);
    bool isActive() const;
    void installQueryEvents();
    void clearOwned();
    // Appends a table whose fields are read and adds its name.
    TTolmarTable *placeTable(std::unique_ptr<TTolmarTable> table);

    std::vector<std::unique_ptr<TTolmarTable>> m_tables;
    QStringList m_tableNames;
    std::vector<std::unique_ptr<TTolmarColumn>> m_columns;
    std::vector<std::unique_ptr<TTolmarCalculator>> m_calculators;
    std::vector<std::unique_ptr<TPrintGroup>> m_printGroups;
    ElementList m_changes;
    std::unique_ptr<Query> m_query;
    std::unique_ptr<Query> m_auxQuery;
    std::unique_ptr<CalculatedColumns> m_calculated;
    std::vector<TOvQRChart *> m_charts;
    std::unique_ptr<ReportData> m_reportRows;
    std::unique_ptr<Report> m_report;
};

} // namespace dorvane
