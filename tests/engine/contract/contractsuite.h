#pragma once

#include "engine/contract/contractfixture.h"

#include <QObject>

namespace dorvane {

// The behaviour every driver's data sets share, run against a fixture:
//     MyFixture fixture;
//     ContractSuite suite(fixture);
//     return QTest::qExec(&suite, argc, argv);
// The people table it works on has ID (key), NAME (required), CITY, AMOUNT,
// BORN and ACTIVE, six rows given out of key order.
class ContractSuite : public QObject
{
    Q_OBJECT
public:
    explicit ContractSuite(ContractFixture &fixture) : m_fixture(fixture) {}

private slots:
    void init();

    void navigatesBothEnds();
    void emptyDataSet();
    void bookmarksSurviveScrollingAndFiltering();
    void locate_data();
    void locate();
    void lookupDoesNotMove();
    void filters_data();
    void filters();
    void filteredNavigation();
    void malformedFilterKeepsPrevious();
    void filterCallback();
    void editPostWritesThrough();
    void editedKeyMovesRecord();
    void cancelRestores();
    void insertAndAppend();
    void untouchedNewRecordIsDropped();
    void deleteRecord();
    void requiredFieldRefusesPost();
    void keyViolationKeepsInsertState();
    void badValueKeepsEditState();
    void postErrorHandler();
    void eventsFireInOrder();
    void beforeHandlerStopsOperation();
    void eventsSuspendAndRestore();
    void dataLinks();
    void disabledControlsCollectNotifications();
    void calculatedFields();
    void readRecordsDoesNotMove();
    void readOnlyRefusesChanges();

private:
    std::unique_ptr<DataSet> people();

    ContractFixture &m_fixture;
};

} // namespace dorvane
