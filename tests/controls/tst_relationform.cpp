// The relations window on a SQLite file: the rules laid out in the grid
// with their styles and spans, Set following the selection and applying
// the rules whose headings are selected.
#include "controls/relationform.h"
#include "controls/stylegrid.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"

#include "controlsfixture.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace dorvane;

// Test fixture whose members are shared by every slot: the temporary folder holding the SQLite
// file, and the session and database that later read relations from it.
class TestRelationForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Session m_session;
    // Takes the address of m_session, so it must stay declared after m_session; members are built
    // in declaration order.
    Database m_database{&m_session};

private slots:
    void initTestCase()
    {
        // Builds the schema over a separate plain Qt connection named "make", and the engine opens
        // the file afterwards.
        const QString file = m_dir.filePath(u"shop.sqlite"_qs);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"make"_qs);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // ORDERS sits in the middle of the chain. ITEMS references it through FK_ORDER with no
            // delete rule, and it references CUSTOMER through FK_CUST with ON DELETE CASCADE. Each
            // statement is checked, and a failure reports its SQL.
            for (const char *sql :
                 {"CREATE TABLE CUSTOMER (ID INTEGER PRIMARY KEY)",
                  "CREATE TABLE ORDERS (NO INTEGER PRIMARY KEY, CUST INTEGER, "
                  "CONSTRAINT FK_CUST FOREIGN KEY (CUST) REFERENCES CUSTOMER ON DELETE CASCADE)",
                  "CREATE TABLE ITEMS (ORD INTEGER, LINE INTEGER, "
                  "CONSTRAINT FK_ORDER FOREIGN KEY (ORD) REFERENCES ORDERS (NO))"})
                QVERIFY2(q.exec(QLatin1String(sql)), sql);
        }
        // Runs after the inner scope has closed, so the QSqlDatabase handle is gone before Qt
        // removes the connection.
        QSqlDatabase::removeDatabase(u"make"_qs);
        // The built-in drivers must be registered before the "SQLITE" driver name can be chosen
        // and connected.
        registerBuiltinDrivers(m_session.drivers());
        m_database.setDriverName(u"SQLITE"_qs);
        m_database.setParams({u"DATABASE NAME="_qs + file});
        // Turns the login prompt off so that connect runs without a prompt.
        m_database.setLoginPrompt(false);
        QVERIFY(m_database.connect());
    }

    void showsAndSets()
    {
        TDBRelations relations;
        relations.ReadFrom(u"ORDERS"_qs, m_database);
        QList<QPair<int, int>> applied;
        // The apply callback only records each (first, last) row range it receives and returns a
        // default result, so the test can check which headings Set passed on.
        TTolmarRelationForm form(relations, u"ORDERS"_qs,
                                 [&](const TDBRelations &, int first, int last) {
                                     applied.append({first, last});
                                     return RelationApplyResult();
                                 });
        form.resize(460, 340);
        form.show();
        // Waits for the window to be exposed, so the later pixel check reads painted content.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), u"ORDERS: Referential integrity"_qs);

        TStyleGrid *grid = form.grid();
        const StyleSheet &sheet = grid->sheet();
        QCOMPARE(grid->rowCount(), 9);
        QCOMPARE(grid->columnCount(), 8);
        // Texts padded to their widths run on over the columns they take
        // (the sheet counts column first).
        QCOMPARE(sheet.text(0, 0).trimmed(), u"Table ORDERS as master"_qs);
        QCOMPARE(sheet.style(0, 0)->StyleName, u"Caption"_qs);
        QCOMPARE(sheet.runOnEnd(0, 0), 7);
        QCOMPARE(sheet.text(1, 1).trimmed(), u"Relation: FK_ORDER"_qs);
        QCOMPARE(sheet.runOnEnd(1, 1), 7);
        // Sheet column 0, row 1 holds the arrow mark beside the relation heading.
        QCOMPARE(sheet.text(0, 1), QString(QChar(0x21D2)));
        QCOMPARE(sheet.style(0, 1)->StyleName, u"RelMark"_qs);
        QCOMPARE(sheet.text(5, 3).trimmed(), u"ITEMS.ORD"_qs);
        QCOMPARE(sheet.runOnEnd(5, 3), 7);
        QCOMPARE(sheet.text(5, 7).trimmed(), u"Delete state: CASCADE"_qs);
        QCOMPARE(sheet.text(2, 2).trimmed(), u"Modify state: NO ACTION"_qs); // not cut
        QCOMPARE(sheet.style(2, 3)->FrameStyle, 13); // DataR: left, upper and lower sides
        // The master heading's colour is $00FF9B9B, blue 255, as painted.
        QCOMPARE(toQColor(sheet.style(1, 1)->CellColor), QColor(0x9B, 0x9B, 0xFF));
        // Unlike the sheet, the model index is row first: this is row 1, column 6, inside the
        // run-on master heading. The pixel 3 above its centre must show the cell colour.
        const QRect heading = grid->visualRect(grid->model()->index(1, 6));
        QCOMPARE(grid->viewport()->grab().toImage().pixelColor(heading.center() + QPoint(0, -3)),
                 QColor(0x9B, 0x9B, 0xFF));

        // The screenshot is saved only when DORVANE_SCREENSHOTS is set.
        const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!folder.isEmpty())
            form.grab().save(test::screenshotPath(u"relationform.png"_qs));

        // Field rows only: Set is off; a range over both headings applies
        // both.
        grid->setCurrentCell(3, 2);
        // Rows 2 and 3 hold only fields, so Set stays disabled.
        grid->setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 7), true);
        QVERIFY(!form.setButton()->isEnabled());
        grid->clearSelection();
        grid->setCurrentCell(0, 0);
        // Rows 0 through 8 cover both headings.
        grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 8, 7), true);
        QVERIFY(form.setButton()->isEnabled());
        QVERIFY(form.setButton()->isVisible());

        // A zero-delay timer runs inside the modal loop that the click opens and accepts the
        // active dialog. Without it, click would block.
        QTimer::singleShot(0, [] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                box->accept();
        });
        form.setButton()->click();
        // Both headings arrive as one call with the range 0 to 8.
        QCOMPARE(applied, (QList<QPair<int, int>>{{0, 8}}));
    }

    // Without an apply command (the commander's pane) there is no Set.
    void withoutApply()
    {
        TDBRelations relations;
        relations.ReadFrom(u"customer"_qs, m_database);
        // A default-constructed RelationApply means no apply command, so the form hides Set.
        TTolmarRelationForm form(relations, u"customer"_qs, RelationApply());
        form.show();
        QVERIFY(!form.setButton()->isVisible());
        // With CUSTOMER as master, FK_CUST's cascade rule appears at column 5, row 2.
        QCOMPARE(form.grid()->sheet().text(5, 2).trimmed(), u"Delete state: CASCADE"_qs);
    }
};

int main(int argc, char **argv)
{
    test::CatchingApplication app(argc, argv);
    TestRelationForm test;
    // qExec runs the private slots, with initTestCase first.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_relationform.moc"
