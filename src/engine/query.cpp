#include "engine/query.h"

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/sqlparams.h"
#include "engine/tablequerysource.h"

namespace dorvane {

Query::Query(QObject *parent) : DataSet(parent) {}

QString Query::contentKey() const
{
    return databaseKey() + QStringLiteral("|sql|") + sqlText();
}

Query::~Query() = default;

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    readParams();
}

void Query::setParamCheck(bool check)
{
    if (check == m_paramCheck)
        return;
    close();
    m_paramCheck = check;
    readParams();
}

void Query::readParams()
{
    if (!m_paramCheck) {
        m_params.clear();
        return;
    }
    QueryParams params;
    for (const QString &name : sqlParamNames(sqlText())) {
        QueryParam p{name, QVariant()};
        for (const QueryParam &old : m_params) {
            if (old.name.compare(name, Qt::CaseInsensitive) == 0)
                p.value = old.value;
        }
        params.append(p);
    }
    m_params = params;
}

void Query::setSqlText(const QString &text)
{
    setSql(text.split(u'\n'));
}

QStringList Query::paramNames() const
{
    QStringList names;
    for (const QueryParam &p : m_params)
        names.append(p.name);
    return names;
}

void Query::setParamValue(const QString &name, const QVariant &value)
{
    for (QueryParam &p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    }
    throw DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

QVariant Query::paramValue(const QString &name) const
{
    for (const QueryParam &p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    }
    return QVariant();
}

Connection &Query::connection()
{
    return databaseConnection(QStringLiteral("The query"));
}

FieldDefs Query::loadFieldDefs()
{
    // A whole table's fields are those of the table, read without opening
    // it; other results' are only known by running them.
    Connection &conn = connection();
    m_selectTable = {};
    if (auto select = tableSelectFields(conn, sqlText())) {
        // The table found is kept for an open of the same statement.
        m_selectTable = {contentKey(), select->table};
        return select->fields;
    }
    return conn.openQuery(sqlText(), m_params, false, placeholders())->fieldDefs();
}

std::unique_ptr<RecordSource> Query::openSource()
{
    if (sqlText().trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("No SQL statement given"));
    Connection &conn = connection();
    const SelectTable found = std::exchange(m_selectTable, {});
    const QString table = found.key == contentKey() ? found.table : QString();
    if (auto whole = openTableSelect(conn, sqlText(), m_requestLive, table))
        return whole;
    if (m_requestLive) {
        try {
            return conn.openQuery(sqlText(), m_params, true, placeholders());
        } catch (const DatabaseError &) {
            // Not writable (joins, grouping, no key): read-only below.
        }
    }
    return conn.openQuery(sqlText(), m_params, false, placeholders());
}

qint64 Query::execSql()
{
    checkInactive();
    if (sqlText().trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("No SQL statement given"));
    return connection().execute(sqlText(), m_params, placeholders());
}

} // namespace dorvane
