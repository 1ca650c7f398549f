#pragma once

#include "engine/connection.h"

#include <QObject>
#include <memory>

namespace dorvane::sqltest {
class TestDatabase;
} // namespace dorvane::sqltest

// (Test classes live outside namespaces: the test runner recognises a
// skipped program by the plain class name in its report.)
//
// What the SQL driver does the same way on every server, run against one
// test database: catalogs of tables it made, values of every type, paging
// and index orders, keys and ranges, writes by key, transactions, queries
// (read-only, live, with parameters), messages, and connecting.  Its own
// statements quote names with "..."; TestDatabase::sql puts them in the
// server's marks.
class SqlDriverSuite : public QObject
{
    Q_OBJECT
public:
    explicit SqlDriverSuite(dorvane::sqltest::TestDatabase &database);
    ~SqlDriverSuite() override;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void createdTableCatalog();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void pagingReachesEveryRow();
    void indexOrder_data();
    void indexOrder();
    void findKeyAndRange();
    void writesByKey();
    void changesOfAnotherUserAreNotOverwritten();
    void autoIncrementKey();
    void readOnlyTables();
    void serverMessagesUnchanged();
    void transactions();
    void readOnlyQueries();
    void queryParametersAreBound();
    void styleWritesWhatTheServerReads();
    void parametersListedAreParametersBound_data();
    void parametersListedAreParametersBound();
    void liveQueries();
    void liveRefused_data();
    void liveRefused();
    void executeCountsChangedRows();
    void awkwardNames();
    void tableListing();
    void connectFailureLeavesClosed();
    void passwordNotKept();

private:
    void makeTable(const QString &name, const dorvane::FieldDefs &fields,
                   const dorvane::IndexDefs &indexes);
    void makePeople();
    void makeBig();
    QList<int> serverIds(const QString &sql);

    dorvane::sqltest::TestDatabase &m_db;
    std::unique_ptr<dorvane::Connection> m_conn;
    bool m_bigMade = false;
};
