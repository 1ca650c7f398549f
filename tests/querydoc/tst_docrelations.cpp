// The referential-integrity rules of a table read from a SQLite file, laid
// out as the relations window shows them, and applied to a document's
// tables.
#include "common/errors.h"
#include "dbaccess/relations.h"
#include "querydoc/docfixture.h"
#include "querydoc/docrelations.h"
#include "support/errortext.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;

namespace {

// Builds the file every test reads. ORDERS depends on CUSTOMER through FK_CUST, which cascades
// deletes. ORDERS is also the master of ITEMS through FK_ORDER. LONE takes part in no constraint.
QString makeShop(const QTemporaryDir &dir)
{
    const QString file = dir.filePath(u"shop.sqlite"_qs);
    {
        // A named connection of its own, so the default connection is left alone. The inner block
        // ends db and q before removeDatabase is called, which Qt expects with no handle to the
        // connection still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"make"_qs);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        for (const char *sql :
             {"CREATE TABLE CUSTOMER (ID INTEGER PRIMARY KEY, NAME TEXT)",
              "CREATE TABLE ORDERS (NO INTEGER PRIMARY KEY, CUST INTEGER, "
              "CONSTRAINT FK_CUST FOREIGN KEY (CUST) REFERENCES CUSTOMER ON DELETE CASCADE)",
              "CREATE TABLE ITEMS (ORD INTEGER, LINE INTEGER, PRIMARY KEY (ORD, LINE), "
              "CONSTRAINT FK_ORDER FOREIGN KEY (ORD) REFERENCES ORDERS (NO))",
              "CREATE TABLE LONE (A INTEGER)"})
            q.exec(QLatin1String(sql));
    }
    QSqlDatabase::removeDatabase(u"make"_qs);
    return file;
}

// Flattens each cell, in the grid's own order, to row|column|style|width|text, so a whole layout
// compares as one list.
QStringList cellTexts(const RelationGrid &grid)
{
    QStringList out;
    for (const RelationCell &c : grid.cells)
        out.append(QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(c.row)
                       .arg(c.column)
                       .arg(c.style)
                       .arg(c.width)
                       .arg(c.text));
    return out;
}

} // namespace

class TestDocRelations : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the shop file, built once in initTestCase inside m_dir and shared by every test's
    // fixture.
    QString m_file;

    // Each test gets a fresh fixture on the same file. The database is named Shop here, and Read
    // succeeds with both SHOP and shop, while ELSEWHERE makes it throw, as readFailures checks.
    std::unique_ptr<test::DocFixture> fixture()
    {
        auto f = std::make_unique<test::DocFixture>(u"SQLITE"_qs,
                                                    QStringList{u"DATABASE NAME="_qs + m_file});
        f->database.setDatabaseName(u"Shop"_qs);
        return f;
    }

private slots:
    void initTestCase() { m_file = makeShop(m_dir); }

    // Master of one rule and dependant of another: both sections, the
    // master first, an empty row after each rule.
    void windowRows()
    {
        auto f = fixture();
        TDBRelations relations;
        relations.Read(u"ORDERS"_qs, u"SHOP"_qs, f->session);
        // Row 0 captions the master section, row 1 heads FK_ORDER, row 2 holds its states and row
        // 3 its field pair. Rows 5 to 8 repeat this for FK_CUST, giving rowCount 9. FK_CUST names
        // no column, so SQLite takes CUSTOMER's primary key and the cell reads CUSTOMER.ID. Rules
        // with no ON clause show NO ACTION.
        RelationGrid grid = relationGrid(relations, u"ORDERS"_qs);
        const QString m(QChar(RelationGrid::kMark));
        QCOMPARE(cellTexts(grid), (QStringList{
                                      u"0|0|Caption|408|Table ORDERS as master"_qs,
                                      u"1|0|RelMark|0|"_qs + m,
                                      u"1|1|Master|357|Relation: FK_ORDER"_qs,
                                      u"2|2|State|153|Modify state: NO ACTION"_qs,
                                      u"2|5|State|153|Delete state: NO ACTION"_qs,
                                      u"3|2|DataR|102|NO"_qs,
                                      u"3|4|DataM|51|"_qs + m,
                                      u"3|5|DataL|153|ITEMS.ORD"_qs,
                                      u"5|0|Caption|408|Table ORDERS as dependant table"_qs,
                                      u"6|0|RelMark|0|"_qs + m,
                                      u"6|1|Dependant|357|Relation: FK_CUST"_qs,
                                      u"7|2|State|153|Modify state: NO ACTION"_qs,
                                      u"7|5|State|153|Delete state: CASCADE"_qs,
                                      u"8|2|DataR|102|CUST"_qs,
                                      u"8|4|DataM|51|"_qs + m,
                                      u"8|5|DataL|153|CUSTOMER.ID"_qs,
                                  }));
        QCOMPARE(grid.rowCount, 9);
        QCOMPARE(grid.caption, u"ORDERS: Referential integrity"_qs);
        // relationGrid writes each rule's heading row back into RowIndex: 1 for the master rule
        // and 6 for the dependant.
        QCOMPARE(relations.Master(0)->RowIndex, 1);
        QCOMPARE(relations.Dependant(0)->RowIndex, 6);
    }

    // Headings sit at rows 1 and 6 of the ORDERS grid. Each enabled case has one of them between
    // top and bottom, or as newRow (as 7..8 moving to 6 does). Each disabled case has neither.
    void setButton_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("newRow");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("field rows only") << 2 << 3 << 3 << false;
        QTest::newRow("heading selected") << 1 << 1 << 1 << true;
        QTest::newRow("moving onto a heading") << 7 << 8 << 6 << true;
        QTest::newRow("caption and empty row") << 4 << 5 << 5 << false;
        QTest::newRow("both headings") << 0 << 8 << 8 << true;
    }
    void setButton()
    {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, newRow);
        QFETCH(bool, enabled);
        auto f = fixture();
        TDBRelations relations;
        // Read also succeeds with the database name in lower case.
        relations.Read(u"ORDERS"_qs, u"shop"_qs, f->session);
        const RelationGrid grid = relationGrid(relations, u"ORDERS"_qs);
        QCOMPARE(relationSetEnabled(grid, top, bottom, newRow), enabled);
    }

    // A selection over both headings applies both rules; the table not on
    // the area is named, the other rule added once however often applied.
    void applyToDocument()
    {
        auto f = fixture();
        f->doc->AddTable(u"ORDERS"_qs);
        f->doc->AddTable(u"customer"_qs);
        // Marked saved so the checks below can see whether applying dirties the document.
        f->doc->Saved = true;
        TDBRelations relations;
        relations.Read(u"ORDERS"_qs, u"SHOP"_qs, f->session);
        // The grid is dropped, and the call is made for the RowIndex values it writes, since
        // applyRelations below is given a range of grid rows.
        relationGrid(relations, u"ORDERS"_qs);
        DocumentRelations target(*f->doc);

        // Rows 0 to 8 take in both headings. FK_CUST joins ORDERS to the customer table on the
        // area and counts as added. FK_ORDER needs ITEMS, which is absent, so ITEMS is reported
        // instead.
        RelationApplyResult first = applyRelations(relations, 0, 8, target);
        QCOMPARE(first.added, 1);
        QCOMPARE(first.missingTables, QStringList{u"ITEMS"_qs});
        QCOMPARE(first.message(),
                 u"Relations are successfully set: 1 added; not on the table area: ITEMS"_qs);
        QVERIFY(!f->doc->Saved);
        // ORDERS, the dependant, holds the relation. It names the master by the lower-case name it
        // was added under, though the database spells it CUSTOMER.
        TTolmarTable *orders = f->doc->FindTable(u"ORDERS"_qs);
        QCOMPARE(orders->RelationCount(), 1);
        // The master as it was placed on the area.
        QCOMPARE(orders->Relations(0)->TargetTable, u"customer"_qs);
        QCOMPARE(orders->Relations(0)->TargetField, u"ID"_qs);
        QCOMPARE(orders->Relations(0)->SourceField, u"CUST"_qs);

        f->doc->Saved = true;
        // Applying every rule again finds FK_CUST already present: nothing is added, Saved stays
        // true and ITEMS is still reported.
        const RelationApplyResult again = applyAllRelations(relations, target);
        QCOMPARE(again.added, 0);
        QCOMPARE(again.message(), u"No relations set; not on the table area: ITEMS"_qs);
        QVERIFY(f->doc->Saved);
        QCOMPARE(orders->RelationCount(), 1);

        // Field rows only: nothing is applied.
        QCOMPARE(applyRelations(relations, 2, 3, target).missingTables, QStringList());
    }

    // An unknown database gives a fixed message and an unknown table some error. A table in no
    // constraint reads without error into zero rules and an empty grid, and noRelationsMessage
    // supplies the text for it.
    void readFailures()
    {
        auto f = fixture();
        TDBRelations relations;
        QCOMPARE(test::errorOf([&] { relations.Read(u"ORDERS"_qs, u"ELSEWHERE"_qs, f->session); }),
                 u"Cannot find relations for table ORDERS"_qs);
        QVERIFY(
            !test::errorOf([&] { relations.Read(u"GONE"_qs, u"SHOP"_qs, f->session); }).isEmpty());
        relations.Read(u"LONE"_qs, u"SHOP"_qs, f->session);
        QCOMPARE(relations.MasterCount() + relations.DependantCount(), 0);
        QCOMPARE(relationGrid(relations, u"LONE"_qs).rowCount, 0);
        QCOMPARE(noRelationsMessage(u"LONE"_qs), u"Table LONE has no defined relations"_qs);
    }

    void newRuleKinds()
    {
        TDBRelations relations;
        // Kind 0 makes a master rule, while 1 and 7 both make dependants; 7 is stored as kind 2,
        // as the counts below confirm.
        QCOMPARE(relations.NewRule(0)->Kind, 0);
        QCOMPARE(relations.NewRule(1)->Kind, 1);
        QCOMPARE(relations.NewRule(7)->Kind, 2);
        QCOMPARE(relations.MasterCount(), 1);
        QCOMPARE(relations.DependantCount(), 2);
        // An action value outside the known ones is spelt UNKNOWN rather than failing.
        QCOMPARE(TDBRelations::RuleWord(ReferentialAction(9)), u"UNKNOWN"_qs);
    }
};

QTEST_GUILESS_MAIN(TestDocRelations)
#include "tst_docrelations.moc"
