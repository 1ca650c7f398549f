#include "common/registrystore.h"
#include "controls/dblookupgrid.h"
#include "controls/gridlayoutstate.h"
#include "controlsfixture.h"
#include "engine/datalink.h"
#include "engine/datasetmodel.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace dorvane;
using namespace dorvane::test;

namespace {

QByteArray int32(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

QByteArray shortStr(const QByteArray &text)
{
    return char(text.size()) + text;
}

// Three lines per row; column ID (a field) 40 wide, then "Total" (a title
// without a field) 120 wide.
QByteArray handBuiltBlob()
{
    return int32(3) + int32(2) + '\0' + shortStr("ID") + int32(40) + '\x01' + shortStr("Total") +
           int32(120);
}

GridLayoutState handBuiltState()
{
    GridLayoutState s;
    s.linesPerRow = 3;
    s.columns = {{true, QStringLiteral("ID"), 40}, {false, QStringLiteral("Total"), 120}};
    return s;
}

std::unique_ptr<MemoryTable> threeColumns(bool withNote)
{
    auto table = std::make_unique<MemoryTable>();
    FieldDefs defs{{QStringLiteral("ID"), FieldType::Integer},
                   {QStringLiteral("NAME"), FieldType::String, 20}};
    if (withNote)
        defs.append({QStringLiteral("NOTE"), FieldType::String, 20});
    defs.append({QStringLiteral("CITY"), FieldType::String, 20});
    table->setFieldDefs(defs);
    table->createTable();
    table->open();
    return table;
}

} // namespace

using ColumnList = QList<GridColumnInfo>;
Q_DECLARE_METATYPE(dorvane::GridLayoutState)

class TestGridLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blobBytes();
    void damagedBlob_data();
    void damagedBlob();
    void applyLayout_data();
    void applyLayout();
    void registryValues();
    void damagedRegistryKeyIsDeleted_data();
    void damagedRegistryKeyIsDeleted();
    void gridSavesAndRestores();
    void columnsSurviveAPost();

private:
    QTemporaryDir m_dir;
};

void TestGridLayout::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestGridLayout::blobBytes()
{
    QCOMPARE(handBuiltState().encode(), handBuiltBlob());
    QCOMPARE(GridLayoutState::decode(handBuiltBlob()), handBuiltState());
}

void TestGridLayout::damagedBlob_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = handBuiltBlob();
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut in the last width") << good.left(good.size() - 1);
    QTest::newRow("count beyond the bytes") << int32(1) + int32(1000000) + '\0' + shortStr("A");
    QTest::newRow("negative count") << int32(1) + int32(-1);
    QTest::newRow("unknown column kind") << int32(1) + int32(1) + '\x02' + shortStr("A") + int32(5);
    QTest::newRow("name longer than the rest") << int32(1) + int32(1) + '\0' + char(50) + "AB";
}

void TestGridLayout::damagedBlob()
{
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(StreamError, GridLayoutState::decode(bytes));
}

void TestGridLayout::applyLayout_data()
{
    QTest::addColumn<GridLayoutState>("saved");
    QTest::addColumn<bool>("movable");
    QTest::addColumn<ColumnList>("expected");

    const GridColumnInfo id{QStringLiteral("ID"), QStringLiteral("Number"), 64};
    const GridColumnInfo name{QStringLiteral("NAME"), QStringLiteral("Name"), 64};
    const GridColumnInfo city{QStringLiteral("CITY"), QStringLiteral("City"), 64};
    auto w = [](GridColumnInfo c, int width) {
        c.width = width;
        return c;
    };
    GridLayoutState reorder;
    reorder.columns = {{true, QStringLiteral("city"), 90}, {true, QStringLiteral("Id"), 30}};
    QTest::newRow("moved, any case") << reorder << true << ColumnList{w(city, 90), w(id, 30), name};
    QTest::newRow("not movable: widths only")
        << reorder << false << ColumnList{w(id, 30), name, w(city, 90)};
    GridLayoutState gone;
    gone.columns = {{true, QStringLiteral("NAME"), 80},
                    {true, QStringLiteral("GONE"), 99},
                    {true, QStringLiteral("CITY"), 70}};
    QTest::newRow("a column that disappeared")
        << gone << true << ColumnList{w(name, 80), id, w(city, 70)};
    GridLayoutState byCaption;
    // A title entry matches captions only: "ID" is a field name, no caption.
    byCaption.columns = {{false, QStringLiteral("number"), 50}, {false, QStringLiteral("ID"), 55}};
    QTest::newRow("by caption") << byCaption << true << ColumnList{w(id, 50), name, city};
    GridLayoutState tooMany;
    tooMany.columns = {{true, QStringLiteral("CITY"), 1},
                       {true, QStringLiteral("NAME"), 2},
                       {true, QStringLiteral("ID"), 3},
                       {true, QStringLiteral("X"), 4}};
    QTest::newRow("more saved than shown")
        << tooMany << true << ColumnList{w(city, 1), w(name, 2), w(id, 3)};
}

void TestGridLayout::applyLayout()
{
    QFETCH(GridLayoutState, saved);
    QFETCH(bool, movable);
    ColumnList columns{{QStringLiteral("ID"), QStringLiteral("Number"), 64},
                       {QStringLiteral("NAME"), QStringLiteral("Name"), 64},
                       {QStringLiteral("CITY"), QStringLiteral("City"), 64}};
    applyGridLayout(saved, columns, movable);
    QTEST(columns, "expected");
}

void TestGridLayout::registryValues()
{
    RegistryStore registry(m_dir.filePath(QStringLiteral("values.conf")));
    const QString key = QStringLiteral("Software\\Harnwick\\dims\\test\\grid");
    QVERIFY(!loadGridLayout(registry, key));
    saveGridLayout(registry, key, handBuiltState());
    QCOMPARE(registry.readBinary(key, QStringLiteral("State")), handBuiltBlob());
    QCOMPARE(registry.readInteger(key, QStringLiteral("Size")), handBuiltBlob().size());
    QCOMPARE(loadGridLayout(registry, key), std::optional(handBuiltState()));
}

void TestGridLayout::damagedRegistryKeyIsDeleted_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("state");
    const QByteArray good = handBuiltBlob();
    QTest::newRow("size does not match") << int(good.size() + 1) << good;
    QTest::newRow("damaged state") << 9 << int32(1) + int32(7) + '\x05';
    QTest::newRow("no state") << int(good.size()) << QByteArray();
}

void TestGridLayout::damagedRegistryKeyIsDeleted()
{
    QFETCH(int, size);
    QFETCH(QByteArray, state);
    RegistryStore registry(m_dir.filePath(QStringLiteral("damaged.conf")));
    const QString key = QStringLiteral("Software\\Harnwick\\dims\\test\\bad");
    registry.writeInteger(key, QStringLiteral("Size"), size);
    if (!state.isEmpty())
        registry.writeBinary(key, QStringLiteral("State"), state);
    QVERIFY(registry.keyExists(key));
    QVERIFY(!loadGridLayout(registry, key));
    QVERIFY(!registry.keyExists(key));
}

void TestGridLayout::gridSavesAndRestores()
{
    RegistryStore registry(m_dir.filePath(QStringLiteral("grid.conf")));
    QWidget form;
    form.setObjectName(QStringLiteral("PaneForm"));
    auto *layout = new QVBoxLayout(&form);
    auto *grid = new TDBLookupGrid(&form);
    grid->setObjectName(QStringLiteral("LGrid"));
    layout->addWidget(grid);
    grid->setRegistryStore(&registry);
    grid->setSaveLayoutToRegistry(true);
    auto table = threeColumns(true);
    DataSource source(table.get());
    grid->setDataSource(&source);
    form.resize(500, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QHeaderView *header = grid->horizontalHeader();
    header->resizeSection(0, 33);  // ID
    header->resizeSection(1, 111); // NAME
    header->moveSection(3, 0);     // CITY first
    header->resizeSection(3, 77);
    grid->setLinesPerRow(2);
    const QString key = grid->layoutKey();
    QVERIFY(key.endsWith(QStringLiteral("LGrid:TDBLookupGrid")));
    const GridLayoutState saved = GridLayoutState::decode(registry.readBinary(key, "State"));
    QCOMPARE(saved.linesPerRow, 2);
    QCOMPARE(saved.columns.size(), 4);
    QCOMPARE(saved.columns[0], (GridLayoutColumn{true, QStringLiteral("CITY"), 77}));
    QCOMPARE(saved.columns[2], (GridLayoutColumn{true, QStringLiteral("NAME"), 111}));

    // The table comes back without NOTE: the other columns keep their
    // widths and places.
    grid->setDataSource(nullptr);
    auto smaller = threeColumns(false);
    DataSource second(smaller.get());
    grid->setDataSource(&second);
    QCOMPARE(grid->linesPerRow(), 2);
    QCOMPARE(header->count(), 3);
    QCOMPARE(header->logicalIndex(0), 2); // CITY
    QCOMPARE(header->sectionSize(2), 77);
    QCOMPARE(header->sectionSize(0), 33);
    QCOMPARE(header->sectionSize(1), 111);
}

void TestGridLayout::columnsSurviveAPost()
{
    TDBLookupGrid grid;
    auto table = threeColumns(false);
    table->appendRecord({1, QStringLiteral("A"), QStringLiteral("B")});
    DataSource source(table.get());
    grid.setDataSource(&source);
    grid.horizontalHeader()->resizeSection(1, 150);
    grid.horizontalHeader()->moveSection(2, 0);
    table->appendRecord({2, QStringLiteral("C"), QStringLiteral("D")});
    QCOMPARE(grid.dataModel()->rowCount(), 2);
    QCOMPARE(grid.horizontalHeader()->sectionSize(1), 150);
    QCOMPARE(grid.horizontalHeader()->logicalIndex(0), 2);
}

DORVANE_TEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
