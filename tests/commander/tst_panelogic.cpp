// The rules behind the commander's panes: which buttons a pane state
// enables, the key fields of a table's index and the table list entries.
#include "commander/panelogic.h"
#include "dbaccess/databasekind.h"

#include <QtTest>

using namespace dorvane;

// Registering PaneStatus and PaneButtons as metatypes is what lets them serve as QTest data
// columns and be read back with QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(dorvane::PaneStatus)
Q_DECLARE_METATYPE(dorvane::PaneButtons)

namespace {

// Builds a pane with no open data set. With the defaults it is disconnected and its table list is
// empty, because tables=false sets tableListEmpty to true. Passing (true, true) gives a connected
// pane that lists tables but shows none.
PaneStatus closed(bool connected = false, bool tables = false)
{
    PaneStatus s;
    s.connected = connected;
    s.tableListEmpty = !tables;
    return s;
}

// Builds a connected pane with listed tables and an active table open. canModify defaults to true,
// so table(false) is the read-only case.
PaneStatus table(bool canModify = true)
{
    PaneStatus s = closed(true, true);
    s.active = true;
    s.isTable = true;
    s.canModify = canModify;
    return s;
}

// Same as an open table, except that isTable is cleared, so the data set is active but is not a
// table.
PaneStatus query(bool canModify)
{
    PaneStatus s = table(canModify);
    s.isTable = false;
    return s;
}

// The arguments go positionally into PaneButtons' braced initializer, so their order must follow
// the order of its members. The column comment in updateButtons_data shows that order.
PaneButtons buttons(bool fast, bool del, bool find, bool copy, bool tolmar, bool info, bool rel)
{
    return {fast, del, find, copy, tolmar, info, rel};
}

} // namespace

class TestPaneLogic : public QObject
{
    Q_OBJECT

private slots:
    // The rows expect the following. find needs this pane active. deleteAll needs this pane
    // modifiable. indexInfo and relations need this pane to be a table. tolmar needs a connected
    // pane with tables listed. copyAll needs a table on the other side, read-only or not. fastCopy
    // needs the other side to be a writable table with copy mode 0.
    void updateButtons_data()
    {
        QTest::addColumn<PaneStatus>("self");
        QTest::addColumn<PaneStatus>("other");
        QTest::addColumn<int>("copyMode");
        QTest::addColumn<PaneButtons>("want");
        //                                   fast   del    find   copy   tolmar info   rel
        QTest::newRow("nothing open") << closed() << closed() << 0
                                      << buttons(false, false, false, false, false, false, false);
        // Connected with tables listed but nothing open: tolmar is the only button these rows
        // expect.
        QTest::newRow("connected, tables listed")
            << closed(true, true) << closed() << 0
            << buttons(false, false, false, false, true, false, false);
        // When the other side has no open data set, fastCopy and copyAll stay off, whether or not
        // that side is connected.
        QTest::newRow("table, other pane disconnected")
            << table() << closed() << 0 << buttons(false, true, true, false, true, true, true);
        QTest::newRow("table, other connected without a data set")
            << table() << closed(true, true) << 0
            << buttons(false, true, true, false, true, true, true);
        QTest::newRow("tables both sides")
            << table() << table() << 0 << buttons(true, true, true, true, true, true, true);
        // Choosing cmCopy as the copy mode turns fastCopy off while copyAll stays on.
        QTest::newRow("copy mode Copy") << table() << table() << int(cmCopy)
                                        << buttons(false, true, true, true, true, true, true);
        QTest::newRow("other table read-only")
            << table() << table(false) << 0 << buttons(false, true, true, true, true, true, true);
        // A read-only table here loses only deleteAll. Fast copy depends on the other side, so it
        // stays on.
        QTest::newRow("read-only table here")
            << table(false) << table() << 0 << buttons(true, false, true, true, true, true, true);
        // A query here loses indexInfo and relations, but copying out of it is still expected.
        QTest::newRow("query here: no index info or relations")
            << query(true) << table() << 0 << buttons(true, true, true, true, true, false, false);
        QTest::newRow("query there: no fast copy or copy into it")
            << table() << query(true) << 0 << buttons(false, true, true, false, true, true, true);
    }
    // Each field is compared on its own, so a failure names the button that differs.
    void updateButtons()
    {
        QFETCH(PaneStatus, self);
        QFETCH(PaneStatus, other);
        QFETCH(int, copyMode);
        QFETCH(PaneButtons, want);
        const PaneButtons got = paneButtons(self, other, copyMode);
        QCOMPARE(got.fastCopy, want.fastCopy);
        QCOMPARE(got.deleteAll, want.deleteAll);
        QCOMPARE(got.find, want.find);
        QCOMPARE(got.copyAll, want.copyAll);
        QCOMPARE(got.tolmar, want.tolmar);
        QCOMPARE(got.indexInfo, want.indexInfo);
        QCOMPARE(got.relations, want.relations);
    }

    // fields holds the table's own spelling of its columns. byPart lists "partno" in lower case,
    // and stale names a column "Gone" that the table does not have.
    void keyFields_data()
    {
        IndexDef primary;
        // The primary index has no name. It is found by its primary flag when the requested name
        // is empty.
        primary.name = QString();
        primary.fields = QStringLiteral("OrderNo;ItemNo");
        primary.primary = true;
        IndexDef byPart;
        byPart.name = QStringLiteral("ByPart");
        byPart.fields = QStringLiteral("partno");
        IndexDef stale;
        stale.name = QStringLiteral("Stale");
        stale.fields = QStringLiteral("OrderNo;Gone;ItemNo");
        const QStringList fields = {QStringLiteral("OrderNo"), QStringLiteral("ItemNo"),
                                    QStringLiteral("PartNo")};
        QTest::addColumn<IndexDefs>("indexes");
        QTest::addColumn<QString>("indexName");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("want");
        // The primary index is chosen even though byPart comes first in the list.
        QTest::newRow("primary for an empty name")
            << IndexDefs{byPart, primary} << QString() << fields
            << QStringList{QStringLiteral("OrderNo"), QStringLiteral("ItemNo")};
        // "BYPART" matches "ByPart" regardless of case, and "partno" comes back spelled "PartNo",
        // as the table spells it.
        QTest::newRow("named index, any case, field's own spelling")
            << IndexDefs{primary, byPart} << QStringLiteral("BYPART") << fields
            << QStringList{QStringLiteral("PartNo")};
        QTest::newRow("no primary index")
            << IndexDefs{byPart} << QString() << fields << QStringList();
        QTest::newRow("unknown index")
            << IndexDefs{primary} << QStringLiteral("Nope") << fields << QStringList();
        // The walk through "OrderNo;Gone;ItemNo" ends at "Gone". It does not skip that field, so
        // ItemNo is not returned.
        QTest::newRow("stops at an unknown field")
            << IndexDefs{stale} << QStringLiteral("Stale") << fields
            << QStringList{QStringLiteral("OrderNo")};
    }
    void keyFields()
    {
        QFETCH(IndexDefs, indexes);
        QFETCH(QString, indexName);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, want);
        QCOMPARE(keyFieldsOf(indexes, indexName, fields), want);
    }

    // text is what the list shows and tableName is what opening uses. With dkStandard both stay as
    // given, even names with dots. With dkMsSql the owner before the dot is dropped from text
    // only. With dkSybase, when two names match regardless of case ("orders" and "ORDERS"), each
    // keeps its owner in parentheses, while a unique name such as "parts" shows bare.
    void tableListEntries_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("tableNames");
        QTest::newRow("directory names stay as they are")
            << QStringList{"CUSTOMER.DBF", "a.b.DB"} << int(dkStandard)
            << QStringList{"CUSTOMER.DBF", "a.b.DB"} << QStringList{"CUSTOMER.DBF", "a.b.DB"};
        QTest::newRow("owners dropped, names kept for opening")
            << QStringList{"dbo.orders", "sales.items"} << int(dkMsSql)
            << QStringList{"orders", "items"} << QStringList{"dbo.orders", "sales.items"};
        QTest::newRow("two owners, one name: both kept apart")
            << QStringList{"dbo.orders", "archive.ORDERS", "dbo.parts"} << int(dkSybase)
            << QStringList{"orders (dbo)", "ORDERS (archive)", "parts"}
            << QStringList{"dbo.orders", "archive.ORDERS", "dbo.parts"};
    }
    void tableListEntries()
    {
        QFETCH(QStringList, names);
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, tableNames);
        QStringList gotTexts, gotNames;
        // Both halves are gathered into parallel lists, so the order of entries is checked along
        // with their contents.
        for (const TableListEntry &e : dorvane::tableListEntries(names, kind)) {
            gotTexts.append(e.text);
            gotNames.append(e.tableName);
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotNames, tableNames);
    }

    // The captions keep a leading space and the "Item(s)" wording, and a count of zero is still
    // written out.
    void captions()
    {
        QCOMPARE(aliasesCaption(3), QStringLiteral(" Aliases: (3 Item(s))"));
        QCOMPARE(tablesCaption(0), QStringLiteral(" Tables: (0 Item(s))"));
    }
};

// No QApplication is created, because these checks call plain functions and build no widgets.
QTEST_APPLESS_MAIN(TestPaneLogic)
#include "tst_panelogic.moc"
