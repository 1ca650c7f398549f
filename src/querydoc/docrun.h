#pragma once

#include "common/colors.h"
#include "querydoc/tolmardoc.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QObject;

namespace dorvane {

class DataSet;
class Field;
class Query;
class TTolmarColumn;

// What the desktop hands a document's run (TTolmarDoc::Run): itself, for
// the context's OnGetSQLParams, and the events it wants on the result.  The
// document keeps the events (OnClose, OnRowCalculated, OnFilterRecord,
// OnProgress) for as long as the result is open.
//
// A run, in order:
//  - builds the statement (errors of the generator pass on, nothing changed);
//  - stops when the query is open, NeedsRequery is off and the query already
//    holds that text;
//  - closes the query, sorts and prepares every calculator, clears
//    TotalsDone, clears ExtraParams and calls OnGetSQLParams, collects the
//    named parameters and writes the parameter values in (the context's
//    PromptParams, or without one the values given; ParamValues is what the
//    prompt remembers), then the same for each calculator's statement
//    (without remembered values) - a cancelled prompt ends the run with the
//    query closed;
//  - makes one result field per visible column: the data and SQL columns of
//    union level 0 and every local calculated column, by LevelPos; data
//    fields take the result's columns in order, local calculated columns
//    become calculated fields (their values come from CalculateColumns, run
//    by the row calculation once the aggregate pass after the open is done
//    when a calculator reads aggregates; see CalculatedColumns).  Each field gets the column's
//    caption, alignment and formats and its Tag points back at the column;
//  - asks for a live result when the statement is one SELECT of one table
//    without grouping or SQL columns;
//  - calls beforeOpen, opens the query and remembers OpenedSQL.
// Saved is the same afterwards as before.
struct DocRunEvents
{
    QObject *desktop = nullptr;
    TTolmarDoc::DocEvent onClose;
    TTolmarDoc::DocEvent onRowCalculated;
    std::function<bool(DataSet &)> onFilterRecord;
    std::function<void(qint64 position, qint64 maximum)> onProgress;
    // Errors of local calculated columns (TTolmarDoc::OnError).
    TTolmarDoc::ErrorEvent onError;
    std::function<void(QObject *desktop, TTolmarDoc &doc, Query &query)> beforeOpen;
};

// How the results grid shows one result field, from the column's styles;
// the grid window applies these.
struct ResultGridColumn
{
    TTolmarColumn *column = nullptr;
    Field *field = nullptr;
    QString title; // the caption, or the field's name when it has none
    Qt::Alignment dataAlignment = Qt::AlignLeft;
    TColor dataColor = 0; // $00BBGGRR
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    TColor titleColor = 0;
    // The column's DisplayWidth in pixels; -1 takes the grid's default
    // width, which the window writes back into DisplayWidth.
    int width = -1;
    bool ellipsisButton = false; // memo and other blob fields open an editor
    bool popup = false;          // the column decodes or looks up its values
};

// One entry per result field of the document's query, in field order.
std::vector<ResultGridColumn> resultGridColumns(const TTolmarDoc &doc);

} // namespace dorvane
