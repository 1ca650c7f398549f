#pragma once

#include "engine/connection.h"
#include "engine/dataset.h"

#include <QStringList>

namespace dorvane {

// A data set over the result of an SQL statement of a database.  Values of
// :NAME parameters are bound by the driver, never pasted into the text.
class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr);
    ~Query() override;

    // The statement as lines, joined with line breaks for the driver.
    // Changing it closes the query; parameter values of names still used
    // are kept.
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSqlText(const QString &text);
    QString sqlText() const { return m_sql.join(u'\n'); }
    QString contentKey() const override;

    // Ask for a result that can be edited.  When the live open fails the
    // query opens read-only instead, and isLive() says which it got.
    bool requestLive() const { return m_requestLive; }
    void setRequestLive(bool live) { m_requestLive = live; }
    bool isLive() const { return isActive() && canModify(); }

    // Whether the statement's :NAME and ? are parameters (the default).
    // Without the check it has none and runs as written
    // (SqlPlaceholders::AsWritten): a script's statements, whose colons
    // and question marks are the server's own.
    bool paramCheck() const { return m_paramCheck; }
    void setParamCheck(bool check);

    QStringList paramNames() const;
    // Throws DatabaseError for a name the statement does not use.
    void setParamValue(const QString &name, const QVariant &value);
    QVariant paramValue(const QString &name) const;
    const QueryParams &params() const { return m_params; }

    // Runs the statement without a result; the number of rows it changed.
    qint64 execSql();

protected:
    FieldDefs loadFieldDefs() override;
    std::unique_ptr<RecordSource> openSource() override;

private:
    Connection &connection();
    // The parameters the statement names, keeping the values of names
    // still used.
    void readParams();
    SqlPlaceholders placeholders() const
    {
        return m_paramCheck ? SqlPlaceholders::Bound : SqlPlaceholders::AsWritten;
    }

    QStringList m_sql;
    bool m_requestLive = false;
    bool m_paramCheck = true;
    QueryParams m_params;
    // The table the statement's fields were read from, for the open that
    // follows.
    struct SelectTable
    {
        QString key; // contentKey() then
        QString table;
    };
    SelectTable m_selectTable;
};

} // namespace dorvane
