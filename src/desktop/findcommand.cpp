// Find: the find dialog's conditions put into the statement the document
// last opened.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "dbaccess/findconditions.h"
#include "desktop/desktopcommands.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "sqltext/generatedsql.h"

namespace dorvane {

namespace {

// The statement a search adds to: the one the document last opened.
QStringList findStatement(const TTolmarDoc &doc)
{
    // OpenedSQL is one newline-separated text. When it is empty the document's SQLLines stand in,
    // so both branches give the statement as a list of lines.
    return doc.OpenedSQL.isEmpty() ? doc.SQLLines : doc.OpenedSQL.split(u'\n');
}

} // namespace

// Each visible field the find dialog can search becomes a row. Names and labels are cut to 40
// characters. A closed query gives no rows.
std::vector<DesktopFindRow> DesktopController::findRows() const
{
    std::vector<DesktopFindRow> rows;
    const Query *q = query();
    if (!q || !q->isActive())
        return rows;
    for (int i = 0; i < q->fieldCount(); ++i) {
        Field *field = q->field(i);
        // The find dialog's own rule of the fields it searches.
        if (!field->isVisible() ||
            !FindConditions::isSearchable(field->dataType(), field->isCalculated(), true))
            continue;
        DesktopFindRow row;
        row.fieldName = field->fieldName().left(40);
        TTolmarColumn *column = columnOf(field);
        row.column = column;
        row.label = (column ? column->Caption : field->displayLabel()).left(40);
        // A looked-up or decoded column gets a second label: the lookup's LookRep, or
        // "Description" when it only decodes.
        if (column && (column->Lookup.DoLookup || column->Lookup.DoDecode)) {
            row.lookup = true;
            row.label2 =
                (column->Lookup.DoLookup ? column->Lookup.LookRep : QStringLiteral("Description"))
                    .left(40);
        }
        rows.push_back(row);
    }
    return rows;
}

void DesktopController::addFindCondition(bool advanced, const QString &text,
                                         const QString &operation, const QString &fieldName,
                                         bool caseSensitive)
{
    // Empty parts are skipped and the others joined with AND: appending "A=1" and then "B=2" to an
    // empty clause gives "A=1 AND B=2".
    auto append = [](QString &to, const QString &part) {
        if (part.isEmpty())
            return;
        to = to.isEmpty() ? part : to + QStringLiteral(" AND ") + part;
    };
    const TTolmarDoc *doc = activeDoc();
    // The field's place among the statement's selected columns decides whether its condition goes
    // to HAVING or WHERE. Conditions collect in m_having or m_where until the next Find clears
    // them.
    const SearchTarget target = searchTarget(
        doc ? selectedColumns(findStatement(*doc)) : QList<SelectedColumn>(), fieldName, fieldName);
    QString &clause = target.clause == SqlClause::Having ? m_having : m_where;
    // Advanced text is added whole, as the user wrote it, with no comparison built around it.
    if (advanced) {
        append(clause, text);
        return;
    }
    // The dialog wrote a text value in capitals when it ignores case: the
    // column is compared in capitals too.
    const Query *q = query();
    const Field *field = q ? q->findField(fieldName) : nullptr;
    // IS and IS NOT are recognised whatever their case or surrounding spaces. The flag passed with
    // them tells sqlCompared the comparison is a null test.
    const QString op = operation.trimmed().toUpper();
    const QString compared = FindConditions::sqlCompared(
        target.expression, field ? field->dataType() : FieldType::Unknown, caseSensitive,
        op == u"IS" || op == u"IS NOT");
    append(clause, compared + u' ' + operation + u' ' + text);
}

bool DesktopController::Find()
{
    Query *q = query();
    const auto &dialog = m_launcher.windows().findDialog;
    if (!q || !q->isActive() || !dialog)
        return false;
    if (q->fieldCount() == 0) {
        reportError(QStringLiteral("Table does not have any fields"));
        return false;
    }
    // Each Find starts from empty clauses. The dialog fills them through addFindCondition, and
    // applyFind then uses them.
    m_where.clear();
    m_having.clear();
    // The stale flag is used up here, so the dialog rebuilds its rows only on the first Find after
    // the flag was set.
    const bool rebuild = m_findRowsStale;
    m_findRowsStale = false;
    if (!dialog(*this, findRows(), rebuild))
        return false;
    return applyFind();
}

bool DesktopController::applyFind()
{
    TTolmarDoc *doc = activeDoc();
    Query *q = query();
    if (!doc || !q)
        return false;
    QStringList lines = findStatement(*doc);
    const Database *database = q->database();
    m_launcher.setUnionFlag(doc->HighestLevel() > 0);
    bool ok = true;
    try {
        // The WHERE conditions are bracketed so their joined text stays one unit in the statement.
        const QString where = m_where.isEmpty() ? QString() : u'(' + m_where + u')';
        // The statement's lines at index 2 and 4 are passed with the new parts. value() gives an
        // empty string when the statement is shorter.
        lines = linesWithSearch(lines, 2, {lines.value(2), lines.value(4)}, {where, m_having});
        q->close();
        q->setSql(lines);
        q->open();
    } catch (const Error &e) {
        // On failure the query goes back to the document's own statement and its earlier database,
        // so the grid shows the unfiltered result again.
        ok = false;
        // The document's own statement on the database the query had.
        q->close();
        q->setDatabase(const_cast<Database *>(database));
        q->setSqlText(doc->OpenedSQL.isEmpty() ? doc->SQLLines.join(u'\n') : doc->OpenedSQL);
        try {
            q->open();
        } catch (const Error &) {
            // The first error is the one the user hears about.
        }
        UpdateDesktopButtons();
        reportError(e.message());
    }
    // Totals are cleared only when the searched result opened. Columns are restyled and buttons
    // updated either way.
    if (ok)
        clearTotals();
    restyleColumns();
    UpdateDesktopButtons();
    return ok;
}

} // namespace dorvane
