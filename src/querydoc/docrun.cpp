/*
 * Runs a query document and maps its result for the grid. Run builds the SQL and stops early when
 * the open query already holds that text. Otherwise it closes the query, stores the caller's
 * events and prepares the calculators. It then fills the parameters of the main statement and of
 * each SQL-expression calculator, binds one result field per visible column, and opens the query.
 * bindField links each pair both ways: the field's tag holds the column's address and the column's
 * ResultField holds the field. resultGridColumns reads that link back to build one grid entry per
 * bound field.
 */
#include "querydoc/docrun.h"

#include "common/errors.h"
#include "dbaccess/sqlparamdescriptors.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/sqlgen.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/transferclass.h"
#include "report/powers.h"

#include <QScopeGuard>
#include <algorithm>

namespace dorvane {

namespace {

// The values of a statement's parameters without anyone to ask: each must
// be in the given list.
bool fillGivenParams(QString &sql, QStringList &remembered, const QStringList &given,
                     const SqlLiteralStyle &literals, const FormatSettings &fs)
{
    // remembered and given are handed to the prompt; no one is asked, so only the given list can
    // supply values.
    const SqlParamPrompt prompt(sql, SqlPromptMode::List, remembered, given);
    if (!prompt.hasParams())
        return true;
    // Any parameter still listed in fields() got no value from the given list, so the run stops
    // with a ConvertError naming the first such parameter.
    if (!prompt.fields().isEmpty())
        throw ConvertError(QStringLiteral("No value was given for the SQL parameter %1")
                               .arg(prompt.fields().front().name));
    // Rebuilt with no asked values, using the literal style and format settings passed in, so the
    // given values alone go into the text.
    sql = prompt.rebuild({}, literals, fs);
    // Returns true on every path that does not throw; Run's lambda returns either this or
    // PromptParams' result, so both are bool.
    remembered = given;
    return true;
}

// The field takes the column's caption, alignment and formats, and points
// back at the column.
void bindField(Field &field, FieldType type, TTolmarColumn &column)
{
    const TCellStyle &data = column.Style.DataStyle;
    field.setDisplayLabel(column.Caption);
    field.setAlignment(toQtAlignment(data.ArtPower.Alignment));
    // Numeric fields take both display and edit formats, date/time fields only the display format,
    // and other types neither.
    if (isNumericType(type)) {
        field.setDisplayFormat(data.DisplayFormat);
        field.setEditFormat(data.EditFormat);
    } else if (isDateTimeType(type)) {
        field.setDisplayFormat(data.DisplayFormat);
    }
    // The tag carries the column's address as an integer, so code that holds only the field can
    // get back to its column.
    field.setTag(reinterpret_cast<qintptr>(&column));
    // Run nulls every ResultField before binding, so a column that gets no field here keeps a null
    // ResultField.
    column.ResultField = &field;
}

} // namespace

void TTolmarDoc::CollectNamedParams()
{
    // Cleared first so that repeated runs do not pile up entries from earlier runs.
    NamedParams.clear();
    for (const auto &column : m_columns) {
        // All criteria lines are scanned as one text joined by newlines; a calculator's SQLExpr is
        // scanned as a second text.
        QStringList texts{column->CriteriaSQL().join(u'\n')};
        if (const TTolmarCalculator *calculator = column->Calculator())
            texts << calculator->SQLExpr();
        for (const QString &text : texts) {
            if (text.isEmpty())
                continue;
            QList<SqlParam> params;
            try {
                params = scanSqlParams(text).params;
            } catch (const Error &) {
                // The prompt reports a malformed parameter of the statement;
                // a calculator's statement is checked when it runs.
                continue;
            }
            for (const SqlParam &param : params) {
                // Unnamed parameters are skipped; the same name found in two columns gives two
                // entries, each tied to its column.
                if (!param.name.isEmpty())
                    NamedParams.push_back({param.name, column.get()});
            }
        }
    }
}

TTolmarDoc::RunOutcome TTolmarDoc::Run(const DocRunEvents &events)
{
    const bool saved = Saved;
    // The guard puts Saved back on every exit, whether Run returns early, returns cancelled or
    // throws.
    const auto restoreSaved = qScopeGuard([this, saved] { Saved = saved; });
    auto storeEvents = [&] {
        OnClose = events.onClose;
        OnRowCalculated = events.onRowCalculated;
        OnFilterRecord = events.onFilterRecord;
        OnProgress = events.onProgress;
        OnError = events.onError;
    };

    BuildSQL();
    Query &query = *m_query;
    // Early exit needs all three: the query is active, no requery is pending, and its SQL equals
    // SQLLines joined by newlines.
    if (query.isActive() && !NeedsRequery && SQLLines.join(u'\n') == query.sqlText()) {
        // Even when nothing reruns, the caller's new events replace the stored ones.
        storeEvents();
        return RunOutcome::Unchanged;
    }
    // The result on screen closes with the events it was opened with; the
    // new ones belong to the new result.
    query.close();
    NeedsRequery = false;
    storeEvents();

    // Calculators are sorted before each is prepared, so Prepare runs in the sorted order.
    SortCalculators();
    for (const auto &calculator : m_calculators)
        calculator->Prepare();
    TotalsDone = false;
    query.setSql(SQLLines);
    // OpenedSQL stays empty unless the open at the end succeeds; ExtraParams is emptied before
    // OnGetSQLParams fills it.
    OpenedSQL.clear();
    ExtraParams.clear();
    if (Context->OnGetSQLParams && *Context->OnGetSQLParams)
        (*Context->OnGetSQLParams)(events.desktop, *this, ExtraParams);

    CollectNamedParams();
    Database *database = Context->Database;
    query.setDatabase(database);
    // The values of :"..." prompts: asked (or taken from the values given)
    // once for the document's statement and once for each statement of a
    // calculated column, which takes the values already given or asked.
    auto fillParams = [&](QString &sql, QStringList *remembered) {
        // When the context has PromptParams it handles the values completely and the list-based
        // path below is not used.
        if (Context->PromptParams)
            return Context->PromptParams(*this, sql, Props.Caption, remembered, &ExtraParams);
        SqlLiteralStyle literals;
        // The database is connected only to learn its literal style; without a connected database
        // the default SqlLiteralStyle is used.
        if (database && !database->isConnected())
            database->connect();
        if (database && database->isConnected())
            literals = database->sqlStyle().literals;
        QStringList none;
        return fillGivenParams(sql, remembered ? *remembered : none, ExtraParams, literals,
                               query.formatSettings());
    };
    QString sql = query.sqlText();
    // A cancel here leaves the query closed, since it was closed above.
    if (!fillParams(sql, &ParamValues))
        return RunOutcome::Cancelled;
    if (sql != query.sqlText())
        query.setSqlText(sql);
    for (const auto &calculator : m_calculators) {
        // Only calculators in IsSQLexpr mode carry a statement that needs parameter values.
        if (calculator->Mode() != TTolmarCalculator::IsSQLexpr)
            continue;
        QString statement = calculator->StatementText();
        // A null remembered list means calculator statements neither use nor store ParamValues.
        if (!fillParams(statement, nullptr))
            return RunOutcome::Cancelled;
        calculator->SetRunStatement(statement);
        if (calculator->AuxQuery)
            calculator->AuxQuery->setDatabase(database);
    }

    query.disableControls();
    // Controls are re-enabled on every exit from here on, including a throw while binding fields
    // or opening.
    const auto enableControls = qScopeGuard([&query] { query.enableControls(); });
    for (const auto &column : m_columns)
        column->ResultField = nullptr;
    query.clearFields();
    // A live result is asked for only with one union level, no grouping, no SQL columns and
    // exactly one table in the FROM of level 0.
    query.setRequestLive(HighestLevel() == 0 && !HasGrouping(0) && !HasSQLColumns() &&
                         fromTablesOf(*this, 0).size() == 1);

    // The data and SQL columns of level 0 take the result's columns in the
    // order the SELECT lists them, which this order keeps; the local
    // calculated columns stand among them as the document orders them.
    std::vector<TTolmarColumn *> shown;
    for (const auto &column : m_columns) {
        if (column->Kind() == TTolmarColumn::LocalCalculated || column->UnionLevel() == 0)
            shown.push_back(column.get());
    }
    // Example: shown data A, local calculated C, data B in LevelPos order gives A def 0, C a
    // calculated field, and B def 1.
    SortByLevelPos(shown);
    const FieldDefs defs = query.fieldDefs();
    qsizetype next = 0;
    bool calculated = false;
    for (TTolmarColumn *column : shown) {
        // An invisible column gets no field and does not advance next.
        if (!column->Visible)
            continue;
        if (column->Kind() == TTolmarColumn::LocalCalculated) {
            const FieldType type = fieldTypeFromCode(column->DataType);
            // Unknown and Cursor are refused because a calculated field needs a concrete stored
            // type.
            if (type == FieldType::Unknown || type == FieldType::Cursor)
                throw ConvertError(QStringLiteral("The calculated column %1 has no data type")
                                       .arg(column->ColumnId));
            // Only string fields take the column's Size; other types pass size 0.
            Field *field = query.createCalculatedField(
                column->ColumnId, type, type == FieldType::String ? column->Size : 0);
            bindField(*field, type, *column);
            calculated = true;
            continue;
        }
        // Running out of field definitions means the SELECT produced fewer columns than visible
        // data and SQL columns.
        if (next >= defs.size())
            throw DatabaseError(QStringLiteral("The result has fewer columns than the query"));
        const FieldDef &def = defs.at(next++);
        bindField(*query.createField(def.name), def.type, *column);
    }

    const bool aggregates =
        std::any_of(m_calculators.begin(), m_calculators.end(),
                    [](const auto &calculator) { return !calculator->AggrDefs().empty(); });
    m_calculated->begin();
    CalculateColumns = [](TTolmarDoc &doc) { doc.m_calculated->calculateRow(); };
    RecalcAggregates = [](TTolmarDoc &doc) { doc.m_calculated->recalcAggregates(); };
    // The handlers start from the query's current events, but afterOpen and onCalcFields are reset
    // so a previous run's handlers do not stay attached.
    DataSetEvents handlers = query.events();
    handlers.onFilterRecord = OnFilterRecord;
    handlers.afterOpen = nullptr;
    handlers.onCalcFields = nullptr;
    // With aggregates the rows are computed once the aggregate pass after
    // the open has gathered what the programs read.
    if (aggregates) {
        // Installed only when some calculator has aggregate definitions, so the aggregate pass
        // runs once after the open.
        handlers.afterOpen = [this](DataSet &) {
            if (RecalcAggregates)
                RecalcAggregates(*this);
        };
    }
    if (calculated) {
        handlers.onCalcFields = [this](DataSet &) {
            // Rows are calculated only while the calculated-columns object has row calculation on;
            // OnRowCalculated runs after CalculateColumns.
            if (!m_calculated->rowCalculationOn())
                return;
            if (CalculateColumns)
                CalculateColumns(*this);
            if (OnRowCalculated)
                OnRowCalculated(*this);
        };
    }
    query.setEvents(handlers);
    if (events.beforeOpen)
        events.beforeOpen(events.desktop, *this, query);

    query.open();
    OpenedSQL = query.sqlText();
    return RunOutcome::Opened;
}

std::vector<ResultGridColumn> resultGridColumns(const TTolmarDoc &doc)
{
    std::vector<ResultGridColumn> result;
    const Query *query = doc.ResultQuery();
    for (int i = 0; i < query->fieldCount(); ++i) {
        Field *field = query->field(i);
        TTolmarColumn *column = nullptr;
        // A linear search for the column whose ResultField is this field; fields with no such
        // column get no entry.
        for (int c = 0; c < doc.ColumnCount() && !column; ++c) {
            if (doc.Columns(c)->ResultField == field)
                column = doc.Columns(c);
        }
        if (!column)
            continue;
        const TCellStyle &data = column->Style.DataStyle;
        const TCellStyle &title = column->Style.TitleStyle;
        ResultGridColumn entry;
        entry.column = column;
        entry.field = field;
        // A column without a caption shows the field's name.
        entry.title = column->Caption.isEmpty() ? field->fieldName() : column->Caption;
        entry.dataAlignment = toQtAlignment(data.ArtPower.Alignment);
        entry.dataColor = data.ArtPower.Color;
        entry.titleAlignment = toQtAlignment(title.ArtPower.Alignment);
        entry.titleColor = title.ArtPower.Color;
        entry.width = column->DisplayWidth;
        // Blob-typed fields get the ellipsis button; lookup or decode columns get the popup.
        entry.ellipsisButton = isBlobType(field->dataType());
        entry.popup = column->Lookup.DoLookup || column->Lookup.DoDecode;
        result.push_back(entry);
    }
    return result;
}

} // namespace dorvane
