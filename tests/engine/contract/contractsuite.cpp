#include "engine/contract/contractsuite.h"

#include "common/errors.h"
#include "engine/contract/testsupport.h"
#include "engine/currency.h"
#include "engine/datalink.h"

#include <QDate>
#include <QTest>

namespace dorvane {

using namespace dorvane::test;

namespace {

const QString kPeople = QStringLiteral("PEOPLE");

FieldDefs peopleFields()
{
    return {
        FieldDef("ID", FieldType::Integer, 0, true), FieldDef("NAME", FieldType::String, 20, true),
        FieldDef("CITY", FieldType::String, 20),     FieldDef("AMOUNT", FieldType::Currency),
        FieldDef("BORN", FieldType::Date),           FieldDef("ACTIVE", FieldType::Boolean)};
}

QVariant money(const char *text)
{
    return QVariant::fromValue(*Currency::fromString(QString::fromLatin1(text)));
}

// Given out of key order so that every driver shows it is ordering by key.
QList<QVariantList> peopleRows()
{
    return {
        {3, "Clark", "Boston", money("5.25"), QDate(1990, 12, 31), true},
        {1, "Adams", "Boston", money("10.5"), QDate(1970, 1, 15), true},
        {6, "Baxter", "Chicago", money("-3"), QDate(1999, 9, 9), QVariant()},
        {2, "baker", "Chicago", money("20"), QDate(1985, 6, 1), false},
        {5, "Evans", "Denver", money("100.0001"), QDate(2001, 3, 5), true},
        {4, "Davis", QVariant(), money("0.1"), QVariant(), false},
    };
}

class RecordingLink : public DataLink
{
public:
    QStringList log;

protected:
    void activeChanged() override { log << QStringLiteral("active"); }
    void stateChanged() override { log << QStringLiteral("state"); }
    void scrolled(long long distance) override { log << QStringLiteral("scroll %1").arg(distance); }
    void dataSetChanged() override { log << QStringLiteral("data"); }
    void recordChanged(Field *field) override
    {
        log << QStringLiteral("record %1").arg(field ? field->fieldName() : QStringLiteral("*"));
    }
};

} // namespace

void ContractSuite::init()
{
    m_fixture.cleanup();
}

std::unique_ptr<DataSet> ContractSuite::people()
{
    auto ds = m_fixture.makeTable(kPeople, peopleFields(), QStringLiteral("ID"), peopleRows());
    if (!ds || !ds->isActive())
        qFatal("The fixture did not open the people table");
    return ds;
}

void ContractSuite::navigatesBothEnds()
{
    auto ds = people();
    QVERIFY(ds->bof());
    QVERIFY(!ds->eof());
    QCOMPARE(currentId(*ds), 1);
    QCOMPARE(ds->recordNumber(), 1);
    QCOMPARE(ds->recordCount(), 6);

    ds->prior();
    QVERIFY(ds->bof());
    QCOMPARE(currentId(*ds), 1);

    QCOMPARE(ds->moveBy(3), 3);
    QCOMPARE(currentId(*ds), 4);
    QVERIFY(!ds->bof() && !ds->eof());

    QCOMPARE(ds->moveBy(10), 2);
    QCOMPARE(currentId(*ds), 6);
    QVERIFY(ds->eof());
    ds->next();
    QCOMPARE(currentId(*ds), 6);
    QCOMPARE(ds->recordNumber(), 6);

    ds->prior();
    QCOMPARE(currentId(*ds), 5);
    QVERIFY(!ds->eof());

    QCOMPARE(ds->moveBy(-100), -4);
    QCOMPARE(currentId(*ds), 1);
    QVERIFY(ds->bof());

    ds->last();
    QCOMPARE(currentId(*ds), 6);
    QVERIFY(ds->eof() && !ds->bof());
    ds->first();
    QCOMPARE(currentId(*ds), 1);
    QVERIFY(ds->bof() && !ds->eof());

    ds->setRecordNumber(4);
    QCOMPARE(currentId(*ds), 4);
    ds->setRecordNumber(99);
    QCOMPARE(currentId(*ds), 6);
    QCOMPARE(ids(*ds), QList<int>({1, 2, 3, 4, 5, 6}));
}

void ContractSuite::emptyDataSet()
{
    auto ds =
        m_fixture.makeTable(QStringLiteral("NOBODY"), peopleFields(), QStringLiteral("ID"), {});
    QVERIFY(ds->isEmpty());
    QVERIFY(ds->bof() && ds->eof());
    QCOMPARE(ds->recordCount(), 0);
    QCOMPARE(ds->recordNumber(), -1);
    QVERIFY(ds->bookmark().isNull());
    ds->next();
    ds->prior();
    ds->last();
    QVERIFY(ds->fieldByName(u"NAME")->isNull());
    QCOMPARE(errorText([&] { ds->deleteRecord(); }),
             QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Editing an empty data set starts a new record.
    ds->edit();
    QCOMPARE(ds->state(), DataSetState::Insert);
    ds->cancel();
    QVERIFY(ds->isEmpty());
}

void ContractSuite::bookmarksSurviveScrollingAndFiltering()
{
    auto ds = people();
    ds->setRecordNumber(3);
    const Bookmark clark = ds->bookmark();
    ds->next();
    const Bookmark davis = ds->bookmark();
    ds->last();
    ds->gotoBookmark(clark);
    QCOMPARE(currentId(*ds), 3);

    ds->setFilterText(QStringLiteral("CITY = 'Boston'"));
    ds->setFiltered(true);
    QVERIFY(ds->bookmarkValid(clark));
    QVERIFY(!ds->bookmarkValid(davis));
    ds->first();
    ds->gotoBookmark(clark);
    QCOMPARE(currentId(*ds), 3);
    QCOMPARE(ds->recordNumber(), 2);
    QCOMPARE(errorText([&] { ds->gotoBookmark(davis); }), QStringLiteral("Record not found"));
    QCOMPARE(currentId(*ds), 3);

    ds->setFiltered(false);
    ds->gotoBookmark(davis);
    QCOMPARE(currentId(*ds), 4);
    ds->deleteRecord();
    QVERIFY(!ds->bookmarkValid(davis));
    QVERIFY(ds->bookmarkValid(clark));
}

void ContractSuite::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariant>("values");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<int>("expected"); // 0: not found

    QTest::newRow("text") << "NAME" << QVariant("Clark") << false << false << 3;
    QTest::newRow("text, other case") << "NAME" << QVariant("clark") << false << false << 0;
    QTest::newRow("text, ignoring case") << "NAME" << QVariant("clark") << true << false << 3;
    QTest::newRow("prefix") << "NAME" << QVariant("Ba") << false << true << 6;
    QTest::newRow("prefix, ignoring case") << "NAME" << QVariant("ba") << true << true << 2;
    QTest::newRow("prefix needs the option") << "NAME" << QVariant("Ba") << false << false << 0;
    QTest::newRow("two fields") << "CITY;ACTIVE" << QVariant(QVariantList{"Chicago", false})
                                << false << false << 2;
    QTest::newRow("blanks around names")
        << " CITY ; ACTIVE " << QVariant(QVariantList{"Boston", true}) << false << false << 1;
    QTest::newRow("key as text") << "ID" << QVariant("5") << false << false << 5;
    QTest::newRow("null") << "CITY" << QVariant() << false << false << 4;
    QTest::newRow("date") << "BORN" << QVariant(QDate(2001, 3, 5)) << false << false << 5;
    QTest::newRow("currency") << "AMOUNT" << money("100.0001") << false << false << 5;
    QTest::newRow("currency from a number") << "AMOUNT" << QVariant(20) << false << false << 2;
    QTest::newRow("value that does not convert") << "ID" << QVariant("abc") << false << false << 0;
    QTest::newRow("unknown field") << "TOWN" << QVariant("Boston") << false << false << 0;
    QTest::newRow("too few values") << "CITY;ACTIVE" << QVariant("Boston") << false << false << 0;
}

void ContractSuite::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariant, values);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, partial);
    QFETCH(int, expected);

    auto ds = people();
    ds->last();
    LocateOptions options;
    options.caseInsensitive = caseInsensitive;
    options.partialKey = partial;
    QCOMPARE(ds->locate(fields, values, options), expected != 0);
    // Not found leaves the cursor where it was.
    QCOMPARE(currentId(*ds), expected != 0 ? expected : 6);
}

void ContractSuite::lookupDoesNotMove()
{
    auto ds = people();
    ds->next();
    QCOMPARE(ds->lookup(QStringLiteral("NAME"), QStringLiteral("Evans"), QStringLiteral("CITY")),
             QVariant(QStringLiteral("Denver")));
    QCOMPARE(ds->lookup(QStringLiteral("ID"), 3, QStringLiteral("NAME;BORN")),
             QVariant(QVariantList{QStringLiteral("Clark"), QDate(1990, 12, 31)}));
    QVERIFY(!ds->lookup(QStringLiteral("NAME"), QStringLiteral("Nobody"), QStringLiteral("ID"))
                 .isValid());
    QCOMPARE(currentId(*ds), 2);
}

void ContractSuite::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("equal") << "CITY = 'Boston'" << false << QList<int>{1, 3};
    // A comparison with a null value is false, so NULL rows drop out of <> too.
    QTest::newRow("not equal") << "CITY <> 'Boston'" << false << QList<int>{2, 5, 6};
    QTest::newRow("currency") << "AMOUNT > 10" << false << QList<int>{1, 2, 5};
    QTest::newRow("and") << "AMOUNT >= 10.5 AND ACTIVE = TRUE" << false << QList<int>{1, 5};
    QTest::newRow("starts with") << "NAME = 'B*'" << false << QList<int>{6};
    QTest::newRow("starts with, ignoring case") << "NAME = 'b*'" << true << QList<int>{2, 6};
    QTest::newRow("ignoring case") << "NAME = 'BAKER'" << true << QList<int>{2};
    QTest::newRow("upper") << "UPPER(NAME) = 'BAKER'" << false << QList<int>{2};
    QTest::newRow("is null") << "CITY = NULL" << false << QList<int>{4};
    QTest::newRow("is not null") << "CITY <> NULL" << false << QList<int>{1, 2, 3, 5, 6};
    QTest::newRow("not, or") << "NOT (CITY = 'Boston') OR ID = 1" << false
                             << QList<int>{1, 2, 4, 5, 6};
    QTest::newRow("date in short form") << "BORN < '1/1/1980'" << false << QList<int>{1};
    QTest::newRow("bracketed name") << "[NAME] = 'Clark'" << false << QList<int>{3};
    QTest::newRow("boolean alone") << "ACTIVE" << false << QList<int>{1, 3, 5};
    QTest::newRow("range") << "ID >= 2 AND ID <= 4" << false << QList<int>{2, 3, 4};
    QTest::newRow("nothing") << "ID > 100" << false << QList<int>{};
}

void ContractSuite::filters()
{
    QFETCH(QString, filter);
    QFETCH(bool, caseInsensitive);
    QFETCH(QList<int>, expected);

    auto ds = people();
    FilterOptions options;
    options.caseInsensitive = caseInsensitive;
    ds->setFilterOptions(options);
    ds->setFilterText(filter);
    ds->setFiltered(true);
    QCOMPARE(ids(*ds), expected);
    QCOMPARE(ds->recordCount(), expected.size());
    ds->setFiltered(false);
    QCOMPARE(ds->recordCount(), 6);
}

void ContractSuite::filteredNavigation()
{
    auto ds = people();
    ds->setFilterText(QStringLiteral("CITY = 'Chicago'"));
    ds->setFiltered(true);
    QCOMPARE(currentId(*ds), 2);
    QVERIFY(ds->bof());
    ds->last();
    QCOMPARE(currentId(*ds), 6);
    QCOMPARE(ds->recordNumber(), 2);
    QVERIFY(ds->eof());
    ds->prior();
    QCOMPARE(currentId(*ds), 2);
    ds->prior();
    QVERIFY(ds->bof());
    // An edit that takes the record out of the filter moves to the next one.
    ds->edit();
    ds->fieldByName(u"CITY")->setValue(QStringLiteral("Boston"));
    ds->post();
    QCOMPARE(ds->recordCount(), 1);
    QCOMPARE(currentId(*ds), 6);
}

void ContractSuite::malformedFilterKeepsPrevious()
{
    auto ds = people();
    ds->setFilterText(QStringLiteral("CITY = 'Boston'"));
    ds->setFiltered(true);
    QCOMPARE(errorText([&] { ds->setFilterText(QStringLiteral("CITY = ")); }),
             QStringLiteral("Filter error at position 8: Unexpected end of filter"));
    QCOMPARE(errorText([&] { ds->setFilterText(QStringLiteral("TOWN = 'x'")); }),
             QStringLiteral("Filter error at position 1: Field 'TOWN' not found"));
    QCOMPARE(ds->filterText(), QStringLiteral("CITY = 'Boston'"));
    QCOMPARE(ids(*ds), QList<int>({1, 3}));
}

void ContractSuite::filterCallback()
{
    auto ds = people();
    DataSetEvents events;
    DataSetState stateInside = DataSetState::Inactive;
    events.onFilterRecord = [&](DataSet &d) {
        stateInside = d.state();
        return d.fieldByName(u"AMOUNT")->asFloat() > 6;
    };
    ds->setEvents(events);
    ds->setFiltered(true);
    QCOMPARE(ids(*ds), QList<int>({1, 2, 5}));
    QCOMPARE(stateInside, DataSetState::Filter);
    QCOMPARE(ds->state(), DataSetState::Browse);

    ds->setFilterText(QStringLiteral("ACTIVE"));
    QCOMPARE(ids(*ds), QList<int>({1, 5}));

    // Taking the handler away re-filters by the text alone.
    ds->takeEvents();
    QCOMPARE(ids(*ds), QList<int>({1, 3, 5}));
}

void ContractSuite::editPostWritesThrough()
{
    auto ds = people();
    ds->setRecordNumber(3);
    ds->edit();
    QCOMPARE(ds->state(), DataSetState::Edit);
    QVERIFY(!ds->isModified());
    ds->fieldByName(u"NAME")->setAsString(QStringLiteral("Clarke"));
    ds->fieldByName(u"AMOUNT")->setAsCurrency(*Currency::fromString(u"7.77"));
    QVERIFY(ds->isModified());
    QVERIFY(ds->post());
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(currentId(*ds), 3);
    QCOMPARE(ds->fieldByName(u"NAME")->asString(), QStringLiteral("Clarke"));

    auto other = m_fixture.reopen(kPeople);
    QVERIFY(other->locate(QStringLiteral("ID"), 3));
    QCOMPARE(other->fieldByName(u"NAME")->asString(), QStringLiteral("Clarke"));
    QCOMPARE(other->fieldByName(u"AMOUNT")->asCurrency(), *Currency::fromString(u"7.77"));
    QCOMPARE(other->recordCount(), 6);
}

void ContractSuite::editedKeyMovesRecord()
{
    auto ds = people();
    ds->edit();
    ds->fieldByName(u"ID")->setValue(10);
    ds->post();
    QCOMPARE(currentId(*ds), 10);
    QCOMPARE(ds->recordNumber(), 6);
    QCOMPARE(ids(*ds), QList<int>({2, 3, 4, 5, 6, 10}));
}

void ContractSuite::cancelRestores()
{
    auto ds = people();
    ds->setRecordNumber(2);
    ds->edit();
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Changed"));
    ds->cancel();
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(ds->fieldByName(u"NAME")->asString(), QStringLiteral("baker"));

    ds->insert();
    ds->fieldByName(u"ID")->setValue(50);
    ds->cancel();
    QCOMPARE(currentId(*ds), 2);
    QCOMPARE(ds->recordCount(), 6);
    auto other = m_fixture.reopen(kPeople);
    QVERIFY(!other->locate(QStringLiteral("ID"), 50));
    QVERIFY(other->locate(QStringLiteral("NAME"), QStringLiteral("baker")));
}

void ContractSuite::insertAndAppend()
{
    auto ds = people();
    DataSetEvents events;
    events.onNewRecord = [](DataSet &d) {
        d.fieldByName(u"CITY")->setValue(QStringLiteral("Nowhere"));
    };
    ds->setEvents(events);

    ds->setRecordNumber(3);
    ds->append();
    QCOMPARE(ds->state(), DataSetState::Insert);
    QCOMPARE(ds->recordNumber(), -1);
    QCOMPARE(ds->currentIndex(), 6);
    QCOMPARE(ds->fieldByName(u"CITY")->asString(), QStringLiteral("Nowhere"));
    ds->fieldByName(u"ID")->setValue(7);
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Fox"));
    ds->post();
    QCOMPARE(currentId(*ds), 7);
    QCOMPARE(ds->recordNumber(), 7);

    ds->setRecordNumber(3);
    ds->insert();
    QCOMPARE(ds->currentIndex(), 2);
    ds->fieldByName(u"ID")->setValue(0);
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Abel"));
    ds->post();
    QCOMPARE(currentId(*ds), 0);
    QCOMPARE(ds->recordNumber(), 1);
    QCOMPARE(ds->recordCount(), 8);

    auto other = m_fixture.reopen(kPeople);
    QCOMPARE(ids(*other), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    QVERIFY(other->locate(QStringLiteral("ID"), 7));
    QCOMPARE(other->fieldByName(u"CITY")->asString(), QStringLiteral("Nowhere"));
}

void ContractSuite::untouchedNewRecordIsDropped()
{
    auto ds = people();
    DataSetEvents events;
    events.onNewRecord = [](DataSet &d) {
        d.fieldByName(u"CITY")->setValue(QStringLiteral("Nowhere"));
    };
    ds->setEvents(events);
    ds->append();
    ds->first();
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(ds->recordCount(), 6);
    // A typed record is posted by moving away.
    ds->append();
    ds->fieldByName(u"ID")->setValue(8);
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Gray"));
    ds->first();
    QCOMPARE(ds->recordCount(), 7);
}

void ContractSuite::deleteRecord()
{
    auto ds = people();
    ds->setRecordNumber(3);
    ds->deleteRecord();
    QCOMPARE(currentId(*ds), 4);
    QCOMPARE(ds->recordCount(), 5);
    ds->last();
    ds->deleteRecord();
    QCOMPARE(currentId(*ds), 5);
    QVERIFY(ds->eof());
    while (!ds->isEmpty())
        ds->deleteRecord();
    QCOMPARE(ds->recordCount(), 0);
    QVERIFY(ds->bof() && ds->eof());
    QCOMPARE(m_fixture.reopen(kPeople)->recordCount(), 0);
}

void ContractSuite::requiredFieldRefusesPost()
{
    auto ds = people();
    ds->append();
    ds->fieldByName(u"ID")->setValue(9);
    QCOMPARE(errorText([&] { ds->post(); }), QStringLiteral("Field 'NAME' must have a value"));
    QCOMPARE(ds->state(), DataSetState::Insert);
    QCOMPARE(currentId(*ds), 9);
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Hall"));
    QVERIFY(ds->post());
    QCOMPARE(ds->recordCount(), 7);
}

void ContractSuite::keyViolationKeepsInsertState()
{
    auto ds = people();
    ds->append();
    ds->fieldByName(u"ID")->setValue(1);
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Twin"));
    QVERIFY(!errorText([&] { ds->post(); }).isEmpty());
    QCOMPARE(ds->state(), DataSetState::Insert);
    QCOMPARE(ds->fieldByName(u"NAME")->asString(), QStringLiteral("Twin"));
    ds->fieldByName(u"ID")->setValue(11);
    QVERIFY(ds->post());
    QCOMPARE(ds->recordCount(), 7);
    QCOMPARE(m_fixture.reopen(kPeople)->recordCount(), 7);
}

void ContractSuite::badValueKeepsEditState()
{
    auto ds = people();
    ds->edit();
    QCOMPARE(errorText([&] { ds->fieldByName(u"ID")->setAsString(QStringLiteral("abc")); }),
             QStringLiteral("'abc' is not a valid integer value"));
    QCOMPARE(
        errorText([&] { ds->fieldByName(u"BORN")->setAsString(QStringLiteral("31/31/2000")); }),
        QStringLiteral("'31/31/2000' is not a valid date"));
    QCOMPARE(ds->state(), DataSetState::Edit);
    QCOMPARE(currentId(*ds), 1);
    ds->cancel();
    QCOMPARE(errorText([&] { ds->fieldByName(u"NAME")->setValue(QStringLiteral("x")); }),
             QStringLiteral("Dataset not in edit or insert mode"));
}

void ContractSuite::postErrorHandler()
{
    auto ds = people();
    int calls = 0;
    DataSetEvents events;
    events.onPostError = [&](DataSet &d, const DatabaseError &) {
        ++calls;
        d.fieldByName(u"ID")->setValue(99);
        return PostErrorAction::Retry;
    };
    ds->setEvents(events);
    ds->append();
    ds->fieldByName(u"ID")->setValue(1);
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Retry"));
    QVERIFY(ds->post());
    QCOMPARE(calls, 1);
    QCOMPARE(currentId(*ds), 99);

    events.onPostError = [](DataSet &, const DatabaseError &) { return PostErrorAction::Abort; };
    ds->setEvents(events);
    ds->append();
    ds->fieldByName(u"ID")->setValue(2);
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Abort"));
    QVERIFY(!ds->post());
    QCOMPARE(ds->state(), DataSetState::Insert);
    ds->cancel();
    QCOMPARE(ds->recordCount(), 7);
}

void ContractSuite::eventsFireInOrder()
{
    auto ds = people();
    QStringList log;
    auto note = [&](const char *name) {
        return [&log, name](DataSet &) { log << QLatin1String(name); };
    };
    DataSetEvents events;
    events.beforeOpen = note("beforeOpen");
    events.afterOpen = note("afterOpen");
    events.beforeClose = note("beforeClose");
    events.afterClose = note("afterClose");
    events.beforeEdit = note("beforeEdit");
    events.afterEdit = note("afterEdit");
    events.beforeInsert = note("beforeInsert");
    events.afterInsert = note("afterInsert");
    events.beforePost = note("beforePost");
    events.afterPost = note("afterPost");
    events.beforeCancel = note("beforeCancel");
    events.afterCancel = note("afterCancel");
    events.beforeDelete = note("beforeDelete");
    events.afterDelete = note("afterDelete");
    events.beforeScroll = note("beforeScroll");
    events.afterScroll = note("afterScroll");
    events.onNewRecord = note("newRecord");
    ds->setEvents(events);

    ds->next();
    ds->edit();
    ds->fieldByName(u"CITY")->setValue(QStringLiteral("Austin"));
    ds->post();
    ds->append();
    ds->cancel();
    ds->deleteRecord();
    ds->close();
    ds->open();
    QCOMPARE(log, QStringList({"beforeScroll", "afterScroll",  "beforeEdit",   "afterEdit",
                               "beforePost",   "afterPost",    "beforeInsert", "beforeScroll",
                               "newRecord",    "afterInsert",  "afterScroll",  "beforeCancel",
                               "afterCancel",  "beforeDelete", "beforeScroll", "afterDelete",
                               "afterScroll",  "beforeClose",  "afterClose",   "beforeOpen",
                               "afterOpen",    "afterScroll"}));
}

void ContractSuite::beforeHandlerStopsOperation()
{
    auto ds = people();
    DataSetEvents events;
    events.beforeDelete = [](DataSet &) { throw DatabaseError(QStringLiteral("Not now")); };
    events.beforePost = [](DataSet &) { throw DatabaseError(QStringLiteral("Not yet")); };
    ds->setEvents(events);
    QCOMPARE(errorText([&] { ds->deleteRecord(); }), QStringLiteral("Not now"));
    QCOMPARE(ds->recordCount(), 6);
    QCOMPARE(ds->state(), DataSetState::Browse);
    ds->edit();
    ds->fieldByName(u"CITY")->setValue(QStringLiteral("Austin"));
    QCOMPARE(errorText([&] { ds->post(); }), QStringLiteral("Not yet"));
    QCOMPARE(ds->state(), DataSetState::Edit);
    ds->cancel();
    auto other = m_fixture.reopen(kPeople);
    QCOMPARE(other->fieldByName(u"CITY")->asString(), QStringLiteral("Boston"));
}

void ContractSuite::eventsSuspendAndRestore()
{
    auto ds = people();
    int scrolls = 0;
    DataSetEvents events;
    events.afterScroll = [&](DataSet &) { ++scrolls; };
    events.beforePost = [](DataSet &d) {
        d.fieldByName(u"CITY")->setValue(QStringLiteral("Posted"));
    };
    ds->setEvents(events);

    const DataSetEvents saved = ds->takeEvents();
    ds->next();
    ds->edit();
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Quiet"));
    ds->post();
    QCOMPARE(scrolls, 0);
    QCOMPARE(ds->fieldByName(u"CITY")->asString(), QStringLiteral("Chicago"));

    ds->setEvents(saved);
    ds->next();
    QCOMPARE(scrolls, 1);
    ds->edit();
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Loud"));
    ds->post();
    QCOMPARE(ds->fieldByName(u"CITY")->asString(), QStringLiteral("Posted"));
}

void ContractSuite::dataLinks()
{
    auto ds = people();
    DataSource source;
    RecordingLink link;
    link.setDataSource(&source);
    source.setDataSet(ds.get());
    QVERIFY(link.isActive());
    link.log.clear();

    ds->next();
    ds->edit();
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Baker"));
    ds->post();
    ds->close();
    QCOMPARE(link.log,
             QStringList({"scroll 1", "state", "record NAME", "state", "data", "active"}));
    QVERIFY(!link.isActive());

    link.log.clear();
    source.setEnabled(false);
    ds->open();
    ds->next();
    QCOMPARE(link.log, QStringList({"active"}));
    QVERIFY(!link.isActive());
}

void ContractSuite::disabledControlsCollectNotifications()
{
    auto ds = people();
    DataSource source(ds.get());
    RecordingLink link;
    link.setDataSource(&source);
    link.log.clear();

    ds->disableControls();
    ds->disableControls();
    ds->next();
    ds->edit();
    ds->fieldByName(u"NAME")->setValue(QStringLiteral("Silent"));
    ds->post();
    ds->enableControls();
    QVERIFY(link.log.isEmpty());
    ds->enableControls();
    QCOMPARE(link.log, QStringList({"state", "data"}));

    link.log.clear();
    ds->disableControls();
    ds->close();
    ds->open();
    ds->enableControls();
    QCOMPARE(link.log, QStringList({"active"}));
}

void ContractSuite::calculatedFields()
{
    auto ds = people();
    ds->close();
    Field *twice = ds->createCalculatedField(QStringLiteral("TWICE"), FieldType::Currency);
    DataSetEvents events;
    int calculations = 0;
    events.onCalcFields = [&](DataSet &d) {
        ++calculations;
        QCOMPARE(d.state(), DataSetState::Calculating);
        const Currency amount = d.fieldByName(u"AMOUNT")->asCurrency();
        d.fieldByName(u"TWICE")->setAsCurrency(amount + amount);
    };
    ds->setEvents(events);
    ds->open();
    QCOMPARE(ds->fieldCount(), 7);
    QCOMPARE(twice->asCurrency(), *Currency::fromString(u"21"));
    QVERIFY(calculations > 0);
    ds->next();
    QCOMPARE(twice->asCurrency(), *Currency::fromString(u"40"));

    ds->edit();
    ds->fieldByName(u"AMOUNT")->setValue(1);
    QCOMPARE(twice->asCurrency(), *Currency::fromString(u"2"));
    QCOMPARE(errorText([&] { twice->setValue(5); }),
             QStringLiteral("Field 'TWICE' cannot be modified"));
    ds->cancel();

    QVERIFY(ds->locate(QStringLiteral("TWICE"), 10.5));
    QCOMPARE(currentId(*ds), 3);
    ds->setFilterText(QStringLiteral("TWICE > 20"));
    ds->setFiltered(true);
    QCOMPARE(ids(*ds), QList<int>({1, 2, 5}));
}

void ContractSuite::readRecordsDoesNotMove()
{
    auto ds = people();
    ds->next();
    std::vector<Record> rows;
    QCOMPARE(ds->readRecords(3, 10, rows), 3);
    QCOMPARE(rows.size(), size_t(3));
    Field *id = ds->fieldByName(u"ID");
    Field *name = ds->fieldByName(u"NAME");
    QCOMPARE(id->valueIn(rows[0]).toInt(), 4);
    QCOMPARE(name->valueIn(rows[2]).toString(), QStringLiteral("Baxter"));
    QCOMPARE(currentId(*ds), 2);
    QCOMPARE(ds->readRecords(6, 5, rows), 0);
}

void ContractSuite::readOnlyRefusesChanges()
{
    people();
    auto ds = m_fixture.openReadOnly(kPeople);
    QVERIFY(!ds->canModify());
    const QString refused = QStringLiteral("Cannot modify a read-only dataset");
    QCOMPARE(errorText([&] { ds->edit(); }), refused);
    QCOMPARE(errorText([&] { ds->append(); }), refused);
    QCOMPARE(errorText([&] { ds->deleteRecord(); }), refused);
    QCOMPARE(ds->state(), DataSetState::Browse);
    QCOMPARE(ds->recordCount(), 6);
    QCOMPARE(ids(*ds), QList<int>({1, 2, 3, 4, 5, 6}));
}

} // namespace dorvane
