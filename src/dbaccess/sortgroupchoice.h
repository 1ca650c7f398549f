#pragma once

#include "expr/listparser.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {

class DataSet;
class Field;
class Query;
struct SqlStyle;

// A field the sort and grouping window offers: its name and the label it
// is shown by.
struct SortField
{
    QString name;
    QString label;
};

// What names a list read back: the names no offered field has, and whether
// each non-blank text read at all (a text that does not is taken as empty).
struct SortListsRead
{
    QStringList unknownNames;
    bool groupByRead = true;
    bool orderByRead = true;
};

// The rules of the sort and grouping window without the window: the fields
// it knows, the GROUP BY and ORDER BY lists read back from their texts, the
// fields offered beside each list, the gestures that move fields between
// them, and the texts written back.  Names are compared whole and without
// regard to case, so that CUSTID in a list never hides ID.
class SortGroupChoice
{
public:
    using Mode = TListParser::Mode;

    // A field can be sorted and grouped by unless its type is unknown or
    // holds bytes, blobs, memos or pictures.
    static bool isSortable(const Field &field);
    // The sortable fields of a data set that its statement selects (no
    // calculated ones), labelled by their display labels; with visibleOnly
    // only the visible ones.
    static QList<SortField> knownFields(const DataSet &data, bool visibleOnly);

    void setFields(const QList<SortField> &fields) { m_fields = fields; }
    const QList<SortField> &fields() const { return m_fields; }
    // The label of a known field; the name itself for any other.
    QString label(const QString &name) const;

    bool canGroupBy() const { return m_canGroupBy; }
    void setCanGroupBy(bool on) { m_canGroupBy = on; }
    bool canOrderBy() const { return m_canOrderBy; }
    void setCanOrderBy(bool on) { m_canOrderBy = on; }

    // Reads both lists back: each entry naming a known field goes into its
    // result, spelled as the field is; the other known fields are offered.
    SortListsRead load(const QString &groupBy, const QString &orderBy);

    const QStringList &groupSource() const { return m_groupSource; }
    const QStringList &groupResult() const { return m_groupResult; }
    const QStringList &orderSource() const { return m_orderSource; }
    const QList<TListItem> &orderResult() const { return m_orderResult; }

    // The gestures; each returns false and changes nothing when its part
    // is switched off or a row is out of range.
    // A source entry to the end of the result (ORDER BY: ascending).
    bool groupGo(int sourceRow);
    bool orderGo(int sourceRow);
    // A result entry back to the end of the source.
    bool groupBack(int resultRow);
    bool orderBack(int resultRow);
    // A result entry to another place; the others close up.
    bool groupMove(int from, int to);
    bool orderMove(int from, int to);
    // ASC becomes DESC, anything else ASC.
    bool orderToggle(int resultRow);

    // The lists as the window's OrderBy and GroupBy keep them
    // ("NAME DESC,CITY ASC", "NAME,CITY"); empty for an empty list.
    QString groupByText() const;
    QString orderByText() const;

    // A list text as SQL writes it for a database: "CITY, NAME DESC", each
    // name through the database's quoting (so names with blanks or
    // reserved words work).  Empty for a blank text or one that does not
    // read.
    static QString sqlList(const QString &text, Mode mode, const SqlStyle &style);

private:
    int knownIndex(const QString &name) const;
    bool inResult(const QString &name) const;

    QList<SortField> m_fields;
    bool m_canGroupBy = true;
    bool m_canOrderBy = true;
    QStringList m_groupSource;
    QStringList m_groupResult;
    QStringList m_orderSource;
    QList<TListItem> m_orderResult;
};

// Puts the GROUP BY and ORDER BY lists (texts as SortGroupChoice writes
// them) into a query's lines at groupIndex and orderIndex, each added to the
// base text the line had before any list, and opens the query; see
// openWithLists.  An index of 0 or less is never written.  When the
// database rejects the statement the base lines are back, the query is
// open on them and the database's error is passed on.
void openWithSortLists(Query &query, int groupIndex, const QString &groupBase,
                       const QString &groupBy, int orderIndex, const QString &orderBase,
                       const QString &orderBy);

} // namespace dorvane
