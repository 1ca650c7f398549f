#pragma once

#include "engine/query.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <functional>

namespace dorvane {

class SortGroupChoice;

// Lets the user pick the GROUP BY and ORDER BY fields of an open query in
// the sort and grouping window, and puts them into the query's statement.
class TgroupOrderDlg : public QObject
{
    Q_OBJECT

public:
    explicit TgroupOrderDlg(QObject *owner = nullptr);
    ~TgroupOrderDlg() override;

    // The lists as "NAME DESC,CITY ASC" and "NAME,CITY".
    QString orderBy() const { return m_orderBy; }
    void setOrderBy(const QString &list) { m_orderBy = list; }
    QString groupBy() const { return m_groupBy; }
    void setGroupBy(const QString &list) { m_groupBy = list; }
    // The query whose fields are offered; forgotten when it is destroyed.
    Query *query() const { return m_query; }
    void setQuery(Query *query) { m_query = query; }
    bool canOrderBy() const { return m_canOrderBy; }
    void setCanOrderBy(bool on) { m_canOrderBy = on; }
    bool canGroupBy() const { return m_canGroupBy; }
    void setCanGroupBy(bool on) { m_canGroupBy = on; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    bool useVisibleFields() const { return m_useVisibleFields; }
    void setUseVisibleFields(bool on) { m_useVisibleFields = on; }

    // Where messages go; the program's error window when not set.
    std::function<void(const QString &message)> errorHandler;

    // Shows the window over the query's fields; on OK the lists are taken
    // and true returned, on Cancel nothing changes.  Without a query the
    // message says so and nothing is shown.
    bool Execute();
    // Execute on query (which becomes the dialog's query), then puts the
    // lists into its GROUP BY and ORDER BY lines, each after the text the
    // line had when the caller started (groupText, orderText), and opens
    // the query.  A part whose line index is 0 or less cannot be chosen and
    // its line is never written.  When the database rejects the statement
    // the lines get those texts back, the query is opened on them, the
    // message is shown and false returned.
    bool ApplyTo(Query &query, int orderByLine, const QString &orderByText, int groupByLine,
                 const QString &groupByText);

private:
    void report(const QString &message);
    bool run(bool canOrderBy, bool canGroupBy);

    QString m_orderBy;
    QString m_groupBy;
    QPointer<Query> m_query;
    bool m_canOrderBy = true;
    bool m_canGroupBy = true;
    QFont m_font;
    bool m_useVisibleFields = false;
};

// The dialog's ApplyTo as a callable of the preview's Sort: the dialog
// (kept by the caller, so the lists carry over from one Sort to the next)
// takes the query, and the preview's Sort runs it.
std::function<bool(Query &, int, const QString &, int, const QString &)>
sortHook(TgroupOrderDlg &dialog);

} // namespace dorvane
