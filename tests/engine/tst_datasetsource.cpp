/*
 * Checks that a dataset hands filtering to its record source when the source accepts it, and
 * filters by itself when the source refuses. WhereSource wraps a memory table cursor, keeps the
 * inner positions that pass the filter, and counts filter, read and flush calls so the tests can
 * see which side did the work. WhereDataSet opens such a source over table T. Each test starts
 * from init, which fills T with six cities and adds a calculated TAG field that the source cannot
 * evaluate.
 */
#include "engine/contract/testsupport.h"
#include "engine/dataset.h"
#include "engine/memory/memorydriver.h"
#include "engine/recordsource.h"

#include <QTest>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// A driver that evaluates filters itself, the way an SQL driver turns them
// into a WHERE clause: a memory cursor underneath, and the positions the
// filter accepts kept on the side.
class WhereSource : public RecordSource
{
public:
    explicit WhereSource(std::unique_ptr<TableSource> inner) : m_inner(std::move(inner)) {}

    // Counters read by the tests: setFilter calls, readRow calls made by the dataset, and flush
    // calls.
    int filterCalls = 0;
    int reads = 0;
    int flushes = 0;

    FieldDefs fieldDefs() const override { return m_inner->fieldDefs(); }
    // When filtered, the count is the size of the kept position list, so the dataset learns it
    // without any readRow call.
    qint64 rowCount() override { return m_filter ? qint64(m_rows.size()) : m_inner->rowCount(); }
    bool readRow(qint64 position, Record &out) override
    {
        ++reads;
        if (!m_filter)
            return m_inner->readRow(position, out);
        if (position < 0 || position >= qint64(m_rows.size()))
            return false;
        // Filtered positions index m_rows, which holds inner positions; with kept rows {0, 2, 5},
        // position 1 reads inner row 2.
        return m_inner->readRow(m_rows[size_t(position)], out);
    }
    qint64 positionOf(const RowId &id) override
    {
        const qint64 inner = m_inner->positionOf(id);
        if (!m_filter || inner < 0)
            return inner;
        // Maps the inner position back to its index in the filtered list, or -1 when the row is
        // filtered out.
        auto it = std::find(m_rows.begin(), m_rows.end(), inner);
        return it == m_rows.end() ? -1 : qint64(it - m_rows.begin());
    }
    bool canModify() const override { return true; }
    // Each write runs select() again, so the kept positions match the table after the change.
    RowId insertRow(const Record &values) override { return written(m_inner->insertRow(values)); }
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override
    {
        return written(m_inner->updateRow(id, oldValues, newValues));
    }
    void deleteRow(const RowId &id, const Record &oldValues) override
    {
        m_inner->deleteRow(id, oldValues);
        select();
    }
    bool setFilter(const FilterExpression *filter, const FilterOptions &options) override
    {
        ++filterCalls;
        // Refusing returns false and leaves m_filter as it was; the dataset must then test rows
        // itself, as driverRefusesCalculatedFields checks.
        if (filter && usesCalculatedSlot(filter->root()))
            return false;
        m_filter = filter;
        m_options = options;
        select();
        return true;
    }
    void flush() override { ++flushes; }

private:
    bool usesCalculatedSlot(const FilterNode *n) const
    {
        if (!n)
            return false;
        // A field slot at or past the table's own field count belongs to a calculated field, which
        // the table cannot supply.
        if (n->kind == FilterNode::Kind::Field && n->slot >= fieldDefs().size())
            return true;
        return usesCalculatedSlot(n->left.get()) || usesCalculatedSlot(n->right.get());
    }
    RowId written(RowId id)
    {
        select();
        return id;
    }
    void select()
    {
        m_rows.clear();
        if (!m_filter)
            return;
        Record r(int(fieldDefs().size()));
        // These reads go straight to the inner cursor, so they do not add to reads; the loop ends
        // at the first position the cursor rejects.
        for (qint64 p = 0; m_inner->readRow(p, r); ++p) {
            if (m_filter->matches(r, m_options))
                m_rows.push_back(p);
        }
    }

    std::unique_ptr<TableSource> m_inner;
    // Not owned: the expression must stay alive while it is set, since each later write filters
    // through it again.
    const FilterExpression *m_filter = nullptr;
    FilterOptions m_options;
    std::vector<qint64> m_rows;
};

class WhereDataSet : public DataSet
{
public:
    explicit WhereDataSet(MemoryConnection &connection) : m_connection(connection) {}
    // Valid only while the dataset is open, and only because openSource always makes a
    // WhereSource.
    WhereSource *where() const { return static_cast<WhereSource *>(source()); }

protected:
    FieldDefs loadFieldDefs() override { return m_connection.tableFieldDefs(QStringLiteral("T")); }
    std::unique_ptr<RecordSource> openSource() override
    {
        return std::make_unique<WhereSource>(
            m_connection.openTable({QStringLiteral("T"), QString(), false, false}));
    }

private:
    MemoryConnection &m_connection;
};

} // namespace

class TestDataSetSource : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_ds.reset(); }
    void driverFiltersAndCountsCheaply();
    void driverRefusesCalculatedFields();
    void handlerFiltersOnTopOfDriver();
    void flushReachesDriver();

private:
    MemoryConnection m_connection{std::make_shared<MemoryCatalog>()};
    std::unique_ptr<WhereDataSet> m_ds;
};

void TestDataSetSource::init()
{
    m_connection.createTable(
        QStringLiteral("T"),
        {FieldDef("ID", FieldType::Integer), FieldDef("CITY", FieldType::String, 10)},
        {IndexDef{QString(), "ID", true, true, false, false, QString()}});
    m_ds = std::make_unique<WhereDataSet>(m_connection);
    // TAG holds the first letter of CITY, filled in by onCalcFields for each record.
    Field *tag = m_ds->createCalculatedField(QStringLiteral("TAG"), FieldType::String, 10);
    DataSetEvents events;
    events.onCalcFields = [tag](DataSet &ds) {
        tag->setValue(ds.fieldByName(u"CITY")->asString().left(1));
    };
    m_ds->setEvents(events);
    m_ds->open();
    // IDs 1, 3 and 6 are Boston, 2 and 5 Chicago, and 4 Denver.
    const char *cities[] = {"Boston", "Chicago", "Boston", "Denver", "Chicago", "Boston"};
    for (int i = 0; i < 6; ++i)
        m_ds->appendRecord({i + 1, QString::fromLatin1(cities[i])});
}

void TestDataSetSource::driverFiltersAndCountsCheaply()
{
    m_ds->setFilterText(QStringLiteral("CITY = 'Boston'"));
    m_ds->setFiltered(true);
    QVERIFY(m_ds->where()->filterCalls > 0);
    const int readsBefore = m_ds->where()->reads;
    QCOMPARE(m_ds->recordCount(), 3);
    m_ds->last();
    // Count and last came from the driver, not from reading every row.
    QCOMPARE(m_ds->where()->reads, readsBefore + 1);
    QCOMPARE(m_ds->recordNumber(), 3);
    QCOMPARE(ids(*m_ds), QList<int>({1, 3, 6}));

    // Writes keep the driver's selection and the cursor in step.
    m_ds->first();
    // Renaming ID 1 to Austin goes through updateRow, whose select() drops it from the kept rows,
    // leaving IDs 3 and 6.
    m_ds->edit();
    m_ds->fieldByName(u"CITY")->setValue(QStringLiteral("Austin"));
    m_ds->post();
    QCOMPARE(ids(*m_ds), QList<int>({3, 6}));

    m_ds->setFiltered(false);
    QCOMPARE(m_ds->recordCount(), 6);
}

void TestDataSetSource::driverRefusesCalculatedFields()
{
    m_ds->setFilterText(QStringLiteral("TAG = 'C'"));
    m_ds->setFiltered(true);
    // TAG = 'C' names a calculated field, so the source refuses and the dataset itself keeps the
    // Chicago rows 2 and 5.
    QCOMPARE(ids(*m_ds), QList<int>({2, 5}));
    QCOMPARE(m_ds->recordCount(), 2);
}

void TestDataSetSource::handlerFiltersOnTopOfDriver()
{
    // Starts from the events set in init so that onCalcFields stays in place.
    DataSetEvents events = m_ds->events();
    events.onFilterRecord = [](DataSet &ds) { return ds.fieldByName(u"ID")->asInteger() > 2; };
    m_ds->setEvents(events);
    m_ds->setFilterText(QStringLiteral("CITY = 'Boston'"));
    m_ds->setFiltered(true);
    // Both filters apply: the source keeps Boston IDs 1, 3 and 6, then the handler drops ID 1.
    QCOMPARE(ids(*m_ds), QList<int>({3, 6}));
    m_ds->setFilterText(QString());
    // With no filter text only the handler remains, keeping every ID above 2.
    QCOMPARE(ids(*m_ds), QList<int>({3, 4, 5, 6}));
}

void TestDataSetSource::flushReachesDriver()
{
    m_ds->flushBuffers();
    QCOMPARE(m_ds->where()->flushes, 1);
}

QTEST_GUILESS_MAIN(TestDataSetSource)
#include "tst_datasetsource.moc"
