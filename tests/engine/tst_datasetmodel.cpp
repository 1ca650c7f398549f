#include "common/errors.h"
#include "engine/datalink.h"
#include "engine/datasetmodel.h"
#include "engine/memory/memorytable.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace dorvane;

namespace {

constexpr int kRows = 10000;

QString nameOf(int id)
{
    return QStringLiteral("Name %1").arg(id, 5, 10, QLatin1Char('0'));
}

} // namespace

class TestDataSetModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paintsWithoutMovingAndWithBoundedCache();
    void currentRowFollowsBothWays();
    void editsGoThroughTheDataSet();
    void refusedEditIsCancelled();
    void insertedRowComesAndGoes();
    void filterResetsRows();
    void calculatedAndReadOnlyColumns();

private:
    std::unique_ptr<MemoryTable> m_table;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<DataSetModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestDataSetModel::init()
{
    m_table = std::make_unique<MemoryTable>();
    m_table->setFieldDefs({FieldDef("ID", FieldType::Integer),
                           FieldDef("NAME", FieldType::String, 20),
                           FieldDef("AMOUNT", FieldType::Float)});
    m_table->setIndexDefs({IndexDef{QString(), "ID", true, true, false, false, QString()}});
    m_table->createTable();
    Field *twice = m_table->createCalculatedField(QStringLiteral("TWICE"), FieldType::Float);
    DataSetEvents events;
    events.onCalcFields = [twice](DataSet &ds) {
        twice->setAsFloat(ds.fieldByName(u"AMOUNT")->asFloat() * 2);
    };
    m_table->setEvents(events);
    m_table->open();
    m_table->disableControls();
    for (int id = 1; id <= kRows; ++id)
        m_table->appendRecord({id, nameOf(id), id / 4.0});
    m_table->enableControls();
    m_table->first();

    m_source = std::make_unique<DataSource>(m_table.get());
    m_model = std::make_unique<DataSetModel>();
    m_model->setPageSize(50);
    m_model->setMaxPages(4);
    m_model->setDataSource(m_source.get());
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestDataSetModel::cleanup()
{
    m_tester.reset();
    m_model.reset();
    m_source.reset();
    m_table.reset();
}

void TestDataSetModel::paintsWithoutMovingAndWithBoundedCache()
{
    QCOMPARE(m_model->rowCount(), kRows);
    QCOMPARE(m_model->columnCount(), 4);
    QCOMPARE(m_model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    QCOMPARE(m_model->index(4999, 1).data().toString(), nameOf(5000));
    QCOMPARE(m_model->index(kRows - 1, 0).data().toString(), QStringLiteral("10000"));
    for (int row = 0; row < kRows; row += 37)
        QCOMPARE(m_model->index(row, 0).data(DataSetModel::ValueRole).toInt(), row + 1);
    QVERIFY(m_model->cachedPages() <= 4);
    QCOMPARE(m_table->recordNumber(), 1);
    QCOMPARE(m_model->index(9, 2).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestDataSetModel::currentRowFollowsBothWays()
{
    QSignalSpy spy(m_model.get(), &DataSetModel::currentRowChanged);
    m_model->setCurrentRow(123);
    QCOMPARE(m_table->recordNumber(), 124);
    QCOMPARE(spy.last().at(0).toInt(), 123);
    m_table->moveBy(10);
    QCOMPARE(m_model->currentRow(), 133);
    QCOMPARE(spy.last().at(0).toInt(), 133);
    m_table->last();
    QCOMPARE(spy.last().at(0).toInt(), kRows - 1);
}

void TestDataSetModel::editsGoThroughTheDataSet()
{
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    // A browsing row: the data set moves there, edits and posts.
    QVERIFY(m_model->setData(m_model->index(6, 1), QStringLiteral("Seven")));
    QCOMPARE(reset.count(), 0); // views keep their scroll position
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QCOMPARE(m_table->recordNumber(), 7);
    QCOMPARE(m_table->fieldByName(u"NAME")->asString(), QStringLiteral("Seven"));
    QCOMPARE(m_model->index(6, 1).data().toString(), QStringLiteral("Seven"));
    QCOMPARE(m_model->index(6, 3).data(DataSetModel::ValueRole).toDouble(), 3.5);

    // The row being edited takes values without posting, and shows them.
    m_table->edit();
    QVERIFY(m_model->setData(m_model->index(6, 2), QStringLiteral("10")));
    QCOMPARE(m_table->state(), DataSetState::Edit);
    QCOMPARE(m_model->index(6, 3).data().toString(), QStringLiteral("20"));
    QVERIFY(!changed.isEmpty());
    m_table->cancel();
    QCOMPARE(m_model->index(6, 2).data().toString(), QStringLiteral("1.75"));

    // A changed key moves the record; the model follows it.
    QVERIFY(m_model->setData(m_model->index(0, 0), 20000));
    QCOMPARE(m_model->currentRow(), kRows - 1);
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("2"));
}

void TestDataSetModel::refusedEditIsCancelled()
{
    bool thrown = false;
    try {
        m_model->setData(m_model->index(3, 0), QStringLiteral("four"));
    } catch (const ConvertError &e) {
        thrown = true;
        QCOMPARE(e.message(), QStringLiteral("'four' is not a valid integer value"));
    }
    QVERIFY(thrown);
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QCOMPARE(m_model->index(3, 0).data().toString(), QStringLiteral("4"));
}

void TestDataSetModel::insertedRowComesAndGoes()
{
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    m_model->setCurrentRow(2);
    m_table->insert();
    QCOMPARE(m_model->rowCount(), kRows + 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(m_model->currentRow(), 2);
    QCOMPARE(m_model->index(2, 1).data().toString(), QString());
    QCOMPARE(m_model->index(3, 1).data().toString(), nameOf(3));
    QVERIFY(m_model->setData(m_model->index(2, 1), QStringLiteral("New")));
    QCOMPARE(m_table->state(), DataSetState::Insert);
    QCOMPARE(m_model->index(2, 1).data().toString(), QStringLiteral("New"));
    m_table->cancel();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(m_model->rowCount(), kRows);
    QCOMPARE(m_model->index(2, 1).data().toString(), nameOf(3));

    m_table->append();
    m_table->fieldByName(u"ID")->setValue(0);
    m_table->fieldByName(u"NAME")->setValue(QStringLiteral("Zero"));
    m_table->post();
    QCOMPARE(m_model->rowCount(), kRows + 1);
    QCOMPARE(m_model->currentRow(), 0);
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("Zero"));
}

void TestDataSetModel::filterResetsRows()
{
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    m_table->setFilterText(QStringLiteral("ID <= 100 AND NAME = 'Name 0009*'"));
    m_table->setFiltered(true);
    QVERIFY(reset.count() >= 1);
    QCOMPARE(m_model->rowCount(), 10);
    QCOMPARE(m_model->index(9, 0).data().toString(), QStringLiteral("99"));
    m_table->fieldByName(u"AMOUNT")->setVisible(false);
    QCOMPARE(m_model->columnCount(), 3);
    QCOMPARE(m_model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("TWICE"));
}

void TestDataSetModel::calculatedAndReadOnlyColumns()
{
    QCOMPARE(m_model->index(41, 3).data().toString(), QStringLiteral("21"));
    QVERIFY(!(m_model->flags(m_model->index(0, 3)) & Qt::ItemIsEditable));
    QVERIFY(m_model->flags(m_model->index(0, 1)) & Qt::ItemIsEditable);
    m_table->fieldByName(u"NAME")->setReadOnly(true);
    QVERIFY(!(m_model->flags(m_model->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!m_model->setData(m_model->index(0, 1), QStringLiteral("x")));
    QCOMPARE(m_table->state(), DataSetState::Browse);
}

QTEST_GUILESS_MAIN(TestDataSetModel)
#include "tst_datasetmodel.moc"
