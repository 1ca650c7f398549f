/*
 * Owns a query document's tables, columns, calculators, print groups and report-design changes,
 * together with the query that runs them. A column delete is first rehearsed on Place copies:
 * deleteRefusal checks the rules against those places, and removePlace applies the level or group
 * shift the delete causes. Only when nothing is refused are the new levels and groups written back
 * to the columns and the column removed. The query's dataset events tie edits, posts and closes to
 * the calculated-column cache and the calculators. Removing columns or print groups, or clearing
 * the owned content, frees the report first.
 */
#include "querydoc/tolmardoc.h"

#include "common/errors.h"
#include "dbaccess/databasekind.h"
#include "dbaccess/fieldutils.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/decodetext.h"
#include "querydoc/ownedorder.h"
#include "querydoc/printgroup.h"
#include "querydoc/querynames.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"
#include "reportengine/report.h"
#include "reportengine/reportdata.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace dorvane {

using querynames::asciiUpper;

namespace {

// Start value when looking for the highest level. With no columns it is the result, and
// SetUnionCount's max with 1 still leaves one flag.
constexpr int kNoLevel = -100000;

bool lessIgnoringCase(const QString &a, const QString &b)
{
    const QString ua = asciiUpper(a);
    const QString ub = asciiUpper(b);
    // Equal names apart from case still get a fixed order by their exact text: "ABC" sorts before
    // "abc" because 'A' comes before 'a'.
    return ua != ub ? ua < ub : a < b;
}

void sortIgnoringCase(QStringList &names)
{
    std::sort(names.begin(), names.end(), lessIgnoringCase);
}

// The placed tables' names stay sorted, each name once whatever its case.
void insertName(QStringList &names, const QString &name)
{
    // The binary search only works if the list is ordered by asciiUpper. The list is only changed
    // here and by removeIf in RemoveTable, and both keep that order.
    const QString upper = asciiUpper(name);
    const auto at = std::lower_bound(
        names.begin(), names.end(), upper,
        [](const QString &entry, const QString &key) { return asciiUpper(entry) < key; });
    // A name differing only in case from one already listed is not added, and the first spelling
    // stays.
    if (at != names.end() && asciiUpper(*at) == upper)
        return;
    names.insert(at, name);
}

QString graphRefusal()
{
    return QStringLiteral("You cannot delete column, because the column is data source for X axis "
                          "of graph");
}

// The grave accent in "it`s" is the program's own spelling.
QString onlyOneRefusal(const char *group)
{
    return QStringLiteral("Cannot delete field because it is the only one in it`s %1 group")
        .arg(QLatin1StringView(group));
}

} // namespace

// Where a column sits, for deciding a delete before anything moves: the
// refusals of a column depend on the union levels and print groups of the
// columns still there, so a run of deletes (a table's columns) is played
// through on these first and done only when every one of them may go.
struct TTolmarDoc::Place
{
    // These are copies of the column's union level and print group, changed by the rehearsal
    // without touching the column.
    TTolmarColumn *column;
    int unionLevel;
    int printGroup;
};

// What deleting a column moved: the levels or the print groups went down
// by one because it was the only column of level 0 or group 0.
struct TTolmarDoc::Shift
{
    bool levels = false;
    bool groups = false;
};

TTolmarDoc::TTolmarDoc(TTolmarDocs *docs, int docID, TTransferClass *context)
    : Docs(docs), Context(context), DocID(docID), m_query(std::make_unique<Query>()),
      m_calculated(std::make_unique<CalculatedColumns>(*this))
{
    // The document collection supplies the name, so each document's query has its own.
    m_query->setObjectName(docs->UniqueQueryName());
    m_query->setDatabase(context->Database);
    installQueryEvents();
    // The document starts with one print group, group 0.
    m_printGroups.push_back(std::make_unique<TPrintGroup>(this));
}

TTolmarDoc::~TTolmarDoc()
{
    // The query closes while everything its close handler reads is still
    // here; an error on the way out changes nothing for anyone.
    try {
        // Close runs the beforeClose handler, which reads the calculators, the cache and OnClose,
        // so it must run before clearOwned.
        m_query->close();
    } catch (const std::exception &) {
    }
    m_query->takeEvents();
    // After this, no column holds a result field of the closed query.
    for (const auto &column : m_columns)
        column->ResultField = nullptr;
    clearOwned();
}

void TTolmarDoc::installQueryEvents()
{
    // The current events are copied, so handlers not set here are kept.
    DataSetEvents events = m_query->events();
    // A row being edited is computed afresh from what is typed; once posted
    // (or gone) it is computed again when next read.
    events.beforeEdit = [this](DataSet &) { m_calculated->editStarted(); };
    events.beforeInsert = [this](DataSet &) { m_calculated->editStarted(); };
    events.afterCancel = [this](DataSet &) { m_calculated->editEnded(); };
    events.beforePost = [this](DataSet &query) { m_calculated->forgetRow(query.activeRowId()); };
    events.beforeDelete = [this](DataSet &query) { m_calculated->forgetRow(query.activeRowId()); };
    events.afterPost = [this](DataSet &query) {
        m_calculated->editEnded();
        m_calculated->forgetRow(query.activeRowId());
        // Aggregates are recalculated only for the active document, and only when the context asks
        // for it and a handler is set.
        if (isActive() && Context->recalcAfterPost() && RecalcAggregates)
            RecalcAggregates(*this);
    };
    events.beforeClose = [this](DataSet &) {
        m_calculated->closed();
        for (const auto &calculator : m_calculators)
            calculator->ResetCache();
        NeedsRequery = false;
        if (isActive() && OnClose) {
            // The handler is taken out and cleared before it is called, so it runs once per close,
            // and a close made from inside it finds OnClose empty.
            const DocEvent handler = std::move(OnClose);
            OnClose = nullptr;
            handler(*this);
        }
    };
    m_query->setEvents(events);
}

bool TTolmarDoc::isActive() const
{
    // A document without a collection is never active.
    return Docs && Docs->ActiveDoc() == this;
}

Query *TTolmarDoc::AuxQuery()
{
    // Made on first use; every calculator from CreateCalculator shares this one query.
    if (!m_auxQuery) {
        m_auxQuery = std::make_unique<Query>();
        m_auxQuery->setDatabase(Context->Database);
    }
    return m_auxQuery.get();
}

void TTolmarDoc::clearOwned()
{
    // The report's controls print through the columns and groups.
    FreeReport();
    ChangeRoles.clear();
    // The cache lets go of the calculators before they are destroyed on the next line.
    m_calculated->forgetCalculators();
    m_calculators.clear();
    m_columns.clear();
    m_tables.clear();
    m_tableNames.clear();
    m_changes.clear();
    // No print group is left; Clear adds one back, while the destructor does not.
    m_printGroups.clear();
}

void TTolmarDoc::Clear()
{
    // Closing first lets beforeClose run while the calculators still exist.
    m_query->close();
    clearOwned();
    m_printGroups.push_back(std::make_unique<TPrintGroup>(this));
    // One Distinct flag remains, for level 0.
    UnionFlags.assign(1, 0);
    Props = TGeneralProps();
    TotalsDone = false;
    Saved = true;
    ScriptText.clear();
}

// Tables ----------------------------------------------------------------------

QStringList TTolmarDoc::TableList()
{
    Database *database = Context->Database;
    // With no database, nothing is offered.
    if (!database)
        return {};
    const int kind = DatabaseKindOf(database);
    QStringList names;
    for (const QString &name : database->tableNames(QStringLiteral("*.*"), false, false))
        names.append(ShortTableName(name, kind));

    QStringList offered;
    // Without a context list, or with an empty one, every table of the database is offered and
    // stored into the list when it exists. Otherwise only the list's entries whose short name the
    // database has are offered, in the form the list gives them.
    if (!Context->TableNames || Context->TableNames->isEmpty()) {
        if (Context->TableNames)
            *Context->TableNames = names;
        offered = names;
    } else {
        QSet<QString> known;
        for (const QString &name : names)
            known.insert(asciiUpper(name));
        for (const QString &entry : *Context->TableNames) {
            const QString name = ShortTableName(TableNameEntry::parse(entry).name, kind);
            if (known.contains(asciiUpper(tableShortName(name))))
                offered.append(name);
        }
    }
    sortIgnoringCase(offered);
    return offered;
}

TTolmarTable *TTolmarDoc::placeTable(std::unique_ptr<TTolmarTable> table)
{
    TTolmarTable *added = table.get();
    m_tables.push_back(std::move(table));
    // Adding a table whose name is already placed in another case adds the table but not a second
    // name.
    insertName(m_tableNames, added->TableName);
    return added;
}

TTolmarTable *TTolmarDoc::AddTable(const QString &name)
{
    auto table = std::make_unique<TTolmarTable>(this);
    table->LoadFields(Context->Database, name);
    TTolmarTable *added = placeTable(std::move(table));
    // The callback sees the table after it is in the document.
    if (Context->OnTableGridCreated)
        Context->OnTableGridCreated(*added);
    return added;
}

TTolmarTable *TTolmarDoc::FindTable(const QString &name) const
{
    const QString upper = asciiUpper(name);
    for (const auto &table : m_tables) {
        if (asciiUpper(table->TableName) == upper)
            return table.get();
    }
    // Unlike FindColumn, a missing table gives null rather than an exception.
    return nullptr;
}

void TTolmarDoc::RemoveTable(const QString &name)
{
    const QString upper = asciiUpper(name);
    std::vector<TTolmarColumn *> doomed;
    for (const auto &column : m_columns) {
        if (asciiUpper(column->TableName()) == upper)
            doomed.push_back(column.get());
    }

    // Every delete is decided first, on the places the earlier ones leave.
    std::vector<Place> rehearsal = places();
    int groups = PrintGroupCount();
    for (TTolmarColumn *column : doomed) {
        const auto at = std::find_if(rehearsal.begin(), rehearsal.end(),
                                     [column](const Place &p) { return p.column == column; });
        const size_t index = size_t(at - rehearsal.begin());
        const QString refusal = deleteRefusal(rehearsal, index, groups);
        if (!refusal.isEmpty())
            throw Error(refusal);
        removePlace(rehearsal, index, groups);
    }

    for (TTolmarColumn *column : doomed)
        DeleteColumn(column);
    for (const auto &table : m_tables) {
        const bool own = asciiUpper(table->TableName) == upper;
        // Going backwards keeps the remaining indexes valid while relations are deleted. The
        // removed table loses all its relations, and every other table loses those that point at
        // it.
        for (int i = table->RelationCount() - 1; i >= 0; --i) {
            TMyRelation *relation = table->Relations(i);
            if (own || asciiUpper(relation->TargetTable) == upper)
                table->DeleteRelation(relation);
        }
    }
    m_tableNames.removeIf([&upper](const QString &n) { return asciiUpper(n) == upper; });
    const auto table = std::find_if(m_tables.begin(), m_tables.end(), [&upper](const auto &t) {
        return asciiUpper(t->TableName) == upper;
    });
    // Only the first table with the name is erased.
    if (table != m_tables.end())
        m_tables.erase(table);
}

// Columns ---------------------------------------------------------------------

void TTolmarDoc::ReorderColumns(const std::vector<TTolmarColumn *> &order)
{
    reorderOwned(m_columns, order);
}

TTolmarColumn *TTolmarDoc::AddColumn()
{
    // The new column goes after the highest GroupPos in print group 0 and the highest LevelPos at
    // level 0. For example, positions 0 and 3 give 4, and no such column gives 0.
    std::optional<int> groupPos;
    std::optional<int> levelPos;
    for (const auto &column : m_columns) {
        if (column->PrintGroup == 0)
            groupPos = std::max(groupPos.value_or(column->GroupPos), column->GroupPos);
        if (column->UnionLevel() == 0)
            levelPos = std::max(levelPos.value_or(column->LevelPos), column->LevelPos);
    }
    auto column = std::make_unique<TTolmarColumn>(this);
    column->GroupPos = groupPos ? *groupPos + 1 : 0;
    column->LevelPos = levelPos ? *levelPos + 1 : 0;
    m_columns.push_back(std::move(column));
    // Any column means at least level 0, which needs one flag.
    if (UnionFlags.empty())
        UnionFlags.assign(1, 0);
    return m_columns.back().get();
}

std::vector<TTolmarDoc::Place> TTolmarDoc::places() const
{
    std::vector<Place> result;
    result.reserve(m_columns.size());
    for (const auto &column : m_columns)
        result.push_back({column.get(), column->UnionLevel(), column->PrintGroup});
    return result;
}

// The refusals of deleting places[index], all checked before anything moves.
QString TTolmarDoc::deleteRefusal(const std::vector<Place> &places, size_t index,
                                  int groupCount) const
{
    const Place &place = places[index];
    const TTolmarColumn *column = place.column;
    // The X-axis check applies only while some column, the deleted one included, is in the graph.
    const bool graph = std::any_of(places.begin(), places.end(),
                                   [](const Place &p) { return p.column->Style.FieldInGraph; });
    if (graph && column->ColumnId == Props.XAxisField)
        return graphRefusal();

    // A level or group between others may not become empty: the levels and
    // groups are numbered without gaps.
    int highest = kNoLevel;
    for (const Place &p : places)
        highest = std::max(highest, p.unionLevel);
    const auto inLevel = std::count_if(places.begin(), places.end(), [&place](const Place &p) {
        return p.unionLevel == place.unionLevel;
    });
    // Only a level strictly between 0 and the highest is protected. With one column each at levels
    // 0, 1 and 2, deleting level 1 is refused, deleting level 2 is allowed, and deleting level 0
    // shifts the others down in removePlace.
    if (place.unionLevel >= 1 && place.unionLevel <= highest - 1 && inLevel == 1)
        return onlyOneRefusal("union");
    const auto inGroup = std::count_if(places.begin(), places.end(), [&place](const Place &p) {
        return p.printGroup == place.printGroup;
    });
    // groupCount comes from the caller, not from the places. With 4 groups, an only column in
    // group 1 or 2 is refused, but groups 0 and 3 may go empty.
    if (groupCount > 2 && place.printGroup >= 1 && place.printGroup <= groupCount - 2 &&
        inGroup == 1)
        return onlyOneRefusal("print");

    // The first column whose program reads this one is named in the refusal.
    for (const Place &p : places) {
        const TTolmarCalculator *calculator = p.column->Calculator();
        if (p.column != column && calculator && calculator->Reads(column))
            return QStringLiteral("You cannot delete field because it is used in expression for "
                                  "field ") +
                   p.column->ColumnId;
    }
    // An empty string means the delete is allowed.
    return QString();
}

// Takes places[index] away as a delete does: when it was the only column of
// union level 0 or print group 0 the others move down a level or a group,
// and the document keeps at least one print group.
TTolmarDoc::Shift TTolmarDoc::removePlace(std::vector<Place> &places, size_t index, int &groupCount)
{
    // This is a copy, because erase would invalidate a reference into the vector.
    const Place place = places[index];
    places.erase(places.begin() + qsizetype(index));
    Shift shift;
    // Levels 0, 1, 1, deleting the only level-0 column, become 0, 0. Levels do not shift when no
    // columns remain, but groups do.
    shift.levels = place.unionLevel == 0 && !places.empty() &&
                   std::none_of(places.begin(), places.end(),
                                [](const Place &p) { return p.unionLevel == 0; });
    shift.groups =
        place.printGroup == 0 && std::none_of(places.begin(), places.end(),
                                              [](const Place &p) { return p.printGroup == 0; });
    for (Place &p : places) {
        if (shift.levels)
            --p.unionLevel;
        if (shift.groups)
            --p.printGroup;
    }
    if (shift.groups)
        groupCount = std::max(groupCount - 1, 1);
    return shift;
}

void TTolmarDoc::DeleteColumn(TTolmarColumn *column)
{
    std::vector<Place> after = places();
    const auto at = std::find_if(after.begin(), after.end(),
                                 [column](const Place &p) { return p.column == column; });
    // A column that is not in the document is ignored.
    if (at == after.end())
        return;
    const size_t index = size_t(at - after.begin());
    const QString refusal = deleteRefusal(after, index, PrintGroupCount());
    if (!refusal.isEmpty())
        throw Error(refusal);

    int groups = PrintGroupCount();
    const Shift shift = removePlace(after, index, groups);
    // Each Distinct flag stays with its level.
    if (shift.levels && UnionFlags.size() > 1)
        UnionFlags.erase(UnionFlags.begin());
    // The first group object goes, matching the columns' group numbers, which drop by one below.
    if (shift.groups)
        DeletePrintGroup(m_printGroups.front().get());
    for (const Place &p : after) {
        // The level is written directly, because SetUnionLevel would resize the flags once per
        // column.
        p.column->m_unionLevel = p.unionLevel;
        p.column->PrintGroup = p.printGroup;
    }
    removeColumn(column);
}

void TTolmarDoc::removeColumn(TTolmarColumn *column)
{
    FreeReport();
    // The calculator is freed before the column that it points back to is destroyed.
    if (column->m_calculator)
        FreeCalculator(column->m_calculator);
    std::erase_if(m_columns, [column](const auto &c) { return c.get() == column; });
}

TTolmarColumn *TTolmarDoc::FindColumn(const QString &id) const
{
    const QString upper = asciiUpper(id);
    for (const auto &column : m_columns) {
        if (asciiUpper(column->ColumnId) == upper)
            return column.get();
    }
    // The error names the id in upper case.
    throw ConvertError(QStringLiteral("Unknown column name: ") + upper);
}

std::vector<TTolmarColumn *> TTolmarDoc::ColumnsOfLevel(int level) const
{
    std::vector<TTolmarColumn *> result;
    for (const auto &column : m_columns) {
        // Local calculated columns are left out.
        if (column->UnionLevel() == level && column->Kind() != TTolmarColumn::LocalCalculated)
            result.push_back(column.get());
    }
    return result;
}

void TTolmarDoc::SortByLevelPos(std::vector<TTolmarColumn *> &columns)
{
    // The sort is stable, so columns with equal LevelPos keep their input order.
    std::stable_sort(
        columns.begin(), columns.end(),
        [](const TTolmarColumn *a, const TTolmarColumn *b) { return a->LevelPos < b->LevelPos; });
}

int TTolmarDoc::HighestLevel() const
{
    int highest = kNoLevel;
    for (const auto &column : m_columns)
        highest = std::max(highest, column->UnionLevel());
    return highest;
}

bool TTolmarDoc::HasGrouping(int level) const
{
    return std::any_of(m_columns.begin(), m_columns.end(), [level](const auto &c) {
        return c->UnionLevel() == level && c->Grouping() != 0;
    });
}

bool TTolmarDoc::HasSQLColumns() const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [](const auto &c) { return c->Kind() == TTolmarColumn::SqlCalculated; });
}

bool TTolmarDoc::UsesGraph() const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [](const auto &c) { return c->Style.FieldInGraph; });
}

TTolmarColumn *TTolmarDoc::ColumnUsedInProgram(const TTolmarColumn *column) const
{
    for (const auto &other : m_columns) {
        const TTolmarCalculator *calculator = other->Calculator();
        if (other.get() != column && calculator && calculator->Reads(column))
            return other.get();
    }
    return nullptr;
}

void TTolmarDoc::SetUnionCount(int count)
{
    // The result is never below the highest level + 1, nor below 1. A count of 1 with level 2 in
    // use gives 3 flags. New flags are 0, and shrinking drops trailing flags.
    UnionFlags.resize(size_t(std::max({count, HighestLevel() + 1, 1})), 0);
}

// Print groups ----------------------------------------------------------------

TPrintGroup *TTolmarDoc::AddPrintGroup()
{
    m_printGroups.push_back(std::make_unique<TPrintGroup>(this));
    return m_printGroups.back().get();
}

void TTolmarDoc::DeletePrintGroup(TPrintGroup *group)
{
    FreeReport();
    std::erase_if(m_printGroups, [group](const auto &g) { return g.get() == group; });
    // At least one print group always remains, unlike ClearPrintGroups.
    if (m_printGroups.empty())
        AddPrintGroup();
}

void TTolmarDoc::ClearPrintGroups()
{
    FreeReport();
    m_printGroups.clear();
}

// Calculators -----------------------------------------------------------------

TTolmarCalculator *TTolmarDoc::CreateCalculator(TTolmarColumn *column)
{
    auto calculator = std::make_unique<TTolmarCalculator>(column, AuxQuery());
    // The new calculator goes into calc group 0, after the highest order there. For example,
    // orders 0 and 2 give 3.
    calculator->SetAllowDates(true);
    std::optional<int> order;
    for (const auto &other : m_calculators) {
        if (other->CalcGroup == 0)
            order = std::max(order.value_or(other->CalcOrder), other->CalcOrder);
    }
    calculator->CalcGroup = 0;
    calculator->CalcOrder = order ? *order + 1 : 0;
    m_calculators.push_back(std::move(calculator));
    return m_calculators.back().get();
}

void TTolmarDoc::FreeCalculator(TTolmarCalculator *calculator)
{
    // The column's pointer is cleared only if it still points at this calculator.
    if (calculator->Column && calculator->Column->m_calculator == calculator)
        calculator->Column->m_calculator = nullptr;
    // The cache lets go of the calculators before one is destroyed.
    m_calculated->forgetCalculators();
    std::erase_if(m_calculators, [calculator](const auto &c) { return c.get() == calculator; });
}

void TTolmarDoc::SortCalculators()
{
    // Compared as a pair: a key of group * 65536 + order would overflow for
    // large orders and mix groups up.
    std::stable_sort(m_calculators.begin(), m_calculators.end(), [](const auto &a, const auto &b) {
        // Groups compare first, then orders; stable_sort keeps equal pairs in their current order.
        return std::pair(a->CalcGroup, a->CalcOrder) < std::pair(b->CalcGroup, b->CalcOrder);
    });
}

// Report design changes --------------------------------------------------------

TWBasicCtrl *TTolmarDoc::AddChange(int kind)
{
    std::unique_ptr<TWBasicCtrl> element = CreateElement(kind);
    // An unknown kind throws and leaves the changes untouched.
    if (!element)
        throw Error(QStringLiteral("Unknown report element kind %1").arg(kind));
    m_changes.push_back(std::move(element));
    return m_changes.back().get();
}

void TTolmarDoc::ClearChanges()
{
    m_changes.clear();
}

QString TTolmarDoc::DecodeText(TTolmarColumn *column) const
{
    // A column with no bound result field decodes empty text.
    const QString text = column->ResultField ? column->ResultField->asString() : QString();
    return decodeText(column->Lookup, text, Context->Database);
}

} // namespace dorvane
