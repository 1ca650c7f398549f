#pragma once

#include "common/errors.h"
#include "engine/connection.h"
#include "engine/dataset.h"
#include "engine/table.h"

#include <QList>
#include <functional>

namespace dorvane::test {

// The engine's table data set on a connection the test holds, rather than
// on a database of the session.
class ConnectionTable : public Table
{
public:
    explicit ConnectionTable(Connection &connection) : m_connection(connection) {}

protected:
    Connection &connection() override { return m_connection; }

private:
    Connection &m_connection;
};

// The message of the error an action throws; empty when it throws none.
inline QString errorText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

inline int currentId(DataSet &ds)
{
    return int(ds.fieldByName(u"ID")->asInteger());
}

// The IDs from the first record to the end; leaves the data set at EOF.
inline QList<int> ids(DataSet &ds)
{
    QList<int> result;
    for (ds.first(); !ds.eof(); ds.next())
        result.append(currentId(ds));
    return result;
}

} // namespace dorvane::test
