/*
 * Holds the state of a dialog that builds GROUP BY and ORDER BY lists from a data set's sortable
 * fields. load parses existing list texts into the two result lists and puts every other known
 * field into the matching source list. The go, back, move and toggle calls then shift names
 * between those lists, and the text methods write them back. sqlList turns a list text into SQL
 * with quoted names, and openWithSortLists opens a query with both lists. m_canGroupBy and
 * m_canOrderBy gate each go, back, move and toggle call on their list.
 */
#include "dbaccess/sortgroupchoice.h"

#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/querysearch.h"
#include "expr/scanner.h"
#include "sqltext/sqlstyle.h"

#include <algorithm>

namespace dorvane {

namespace {

const QString kAsc = QStringLiteral("ASC");
const QString kDesc = QStringLiteral("DESC");

QList<TListItem> readList(const QString &text, TListParser::Mode mode, bool *read = nullptr)
{
    TScanner scanner;
    TListParser parser(scanner);
    QList<TListItem> items = parser.Parse(text, mode);
    // A parse counts as read when it gives items or the text was blank, so an empty result from
    // non-blank text marks a list the parser could not read.
    if (read)
        *read = !items.isEmpty() || text.trimmed().isEmpty();
    return items;
}

template <typename List> bool inRange(const List &list, int row)
{
    return row >= 0 && row < list.size();
}

template <typename List> bool moveWithin(List &list, int from, int to)
{
    if (!inRange(list, from) || !inRange(list, to))
        return false;
    list.move(from, to);
    return true;
}

} // namespace

bool SortGroupChoice::isSortable(const Field &field)
{
    switch (field.dataType()) {
    case FieldType::Unknown:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::Graphic:
        return false;
    default:
        return true;
    }
}

QList<SortField> SortGroupChoice::knownFields(const DataSet &data, bool visibleOnly)
{
    QList<SortField> fields;
    for (int i = 0; i < data.fieldCount(); ++i) {
        const Field &field = *data.field(i);
        // Calculated fields are left out along with unsortable ones, and with visibleOnly hidden
        // fields are left out too.
        if (isSortable(field) && !field.isCalculated() && (!visibleOnly || field.isVisible()))
            fields.append({field.fieldName(), field.displayLabel()});
    }
    return fields;
}

int SortGroupChoice::knownIndex(const QString &name) const
{
    // Names match ignoring case, so a list text may spell a field differently from the data set.
    const auto at = std::find_if(m_fields.begin(), m_fields.end(), [&](const SortField &field) {
        return field.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    return at == m_fields.end() ? -1 : int(at - m_fields.begin());
}

QString SortGroupChoice::label(const QString &name) const
{
    const int at = knownIndex(name);
    return at < 0 ? name : m_fields.at(at).label;
}

SortListsRead SortGroupChoice::load(const QString &groupBy, const QString &orderBy)
{
    SortListsRead report;
    m_groupResult.clear();
    m_orderResult.clear();
    m_groupSource.clear();
    m_orderSource.clear();
    // Each entry is kept once, spelled as its field is.
    auto known = [&](const QString &name, auto &&isTaken) -> QString {
        // An unknown name goes into the report and yields an empty string, which the loops below
        // skip.
        const int at = knownIndex(name);
        if (at < 0) {
            report.unknownNames << name;
            return QString();
        }
        const QString &own = m_fields.at(at).name;
        return isTaken(own) ? QString() : own;
    };
    for (const TListItem &item : readList(groupBy, Mode::GroupBy, &report.groupByRead)) {
        const QString name =
            known(item.name, [&](const QString &n) { return m_groupResult.contains(n); });
        if (!name.isEmpty())
            m_groupResult << name;
    }
    // Each order item is copied so that its direction survives while its name is replaced by the
    // field's own spelling. Duplicates are checked on the name only, so a second entry with
    // another direction is dropped.
    for (TListItem item : readList(orderBy, Mode::OrderBy, &report.orderByRead)) {
        item.name = known(item.name, [&](const QString &n) {
            return std::any_of(m_orderResult.begin(), m_orderResult.end(),
                               [&](const TListItem &taken) { return taken.name == n; });
        });
        if (!item.name.isEmpty())
            m_orderResult << item;
    }
    // Sources are rebuilt in m_fields order from the known fields that did not reach a result, so
    // each known field sits in exactly one list of each pair.
    for (const SortField &field : std::as_const(m_fields)) {
        if (!m_groupResult.contains(field.name))
            m_groupSource << field.name;
        if (std::none_of(m_orderResult.begin(), m_orderResult.end(),
                         [&](const TListItem &item) { return item.name == field.name; }))
            m_orderSource << field.name;
    }
    return report;
}

bool SortGroupChoice::groupGo(int sourceRow)
{
    if (!m_canGroupBy || !inRange(m_groupSource, sourceRow))
        return false;
    // takeAt removes the name from the source as it is appended to the result, so it stays in one
    // list only.
    m_groupResult << m_groupSource.takeAt(sourceRow);
    return true;
}

bool SortGroupChoice::orderGo(int sourceRow)
{
    if (!m_canOrderBy || !inRange(m_orderSource, sourceRow))
        return false;
    // A field newly added to the order list starts ascending.
    m_orderResult << TListItem{m_orderSource.takeAt(sourceRow), kAsc};
    return true;
}

bool SortGroupChoice::groupBack(int resultRow)
{
    if (!m_canGroupBy || !inRange(m_groupResult, resultRow))
        return false;
    m_groupSource << m_groupResult.takeAt(resultRow);
    return true;
}

bool SortGroupChoice::orderBack(int resultRow)
{
    if (!m_canOrderBy || !inRange(m_orderResult, resultRow))
        return false;
    // The direction is dropped when a field goes back to the source, so moving it over again
    // starts at ASC.
    m_orderSource << m_orderResult.takeAt(resultRow).name;
    return true;
}

bool SortGroupChoice::groupMove(int from, int to)
{
    return m_canGroupBy && moveWithin(m_groupResult, from, to);
}

bool SortGroupChoice::orderMove(int from, int to)
{
    return m_canOrderBy && moveWithin(m_orderResult, from, to);
}

bool SortGroupChoice::orderToggle(int resultRow)
{
    if (!m_canOrderBy || !inRange(m_orderResult, resultRow))
        return false;
    QString &direction = m_orderResult[resultRow].direction;
    // Any value other than ASC becomes ASC, and ASC becomes DESC.
    direction = direction == kAsc ? kDesc : kAsc;
    return true;
}

QString SortGroupChoice::groupByText() const
{
    QList<TListItem> items;
    for (const QString &name : m_groupResult)
        items.append({name, QString()});
    return TListParser::Write(items, Mode::GroupBy);
}

QString SortGroupChoice::orderByText() const
{
    return TListParser::Write(m_orderResult, Mode::OrderBy);
}

QString SortGroupChoice::sqlList(const QString &text, Mode mode, const SqlStyle &style)
{
    QStringList parts;
    for (const TListItem &item : readList(text, mode)) {
        QString part = style.quoteName(item.name);
        // Ascending is what SQL does unasked.
        if (item.direction == kDesc)
            part += u' ' + kDesc;
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

void openWithSortLists(Query &query, int groupIndex, const QString &groupBase,
                       const QString &groupBy, int orderIndex, const QString &orderBase,
                       const QString &orderBy)
{
    // A query without a database quotes names with a default-built SqlStyle.
    const SqlStyle style = query.database() ? query.database()->sqlStyle() : SqlStyle();
    openWithLists(query,
                  {groupIndex, groupBase,
                   SortGroupChoice::sqlList(groupBy, SortGroupChoice::Mode::GroupBy, style)},
                  {orderIndex, orderBase,
                   SortGroupChoice::sqlList(orderBy, SortGroupChoice::Mode::OrderBy, style)});
}

} // namespace dorvane
