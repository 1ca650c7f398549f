#include "controls/dblookupgrid.h"
#include "controls/mynavigator.h"
#include "controls/myrecordcount.h"
#include "controls/navigatoractions.h"
#include "controlsfixture.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace dorvane;
using namespace dorvane::test;

Q_DECLARE_METATYPE(dorvane::NavigatorState)

namespace {

// Answers the message boxes that come up while it lives with a button (or,
// for NoButton, with the Enter key) and remembers the last one's text.
class MessageBoxAnswer
{
public:
    explicit MessageBoxAnswer(QMessageBox::StandardButton answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            if (answer == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->button(answer)->click();
        });
        m_timer.start(10);
    }

    QString text;

private:
    QTimer m_timer;
};

// Enabled buttons as a string of 14 '0'/'1' in button order.
QString enabledPattern(const NavigatorState &state)
{
    QString s;
    for (int i = 0; i < kNavButtonCount; ++i)
        s += navButtonEnabled(navButton(i), state) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

NavigatorState browsing(bool beginning, bool end, bool canModify, bool rows)
{
    NavigatorState s;
    s.hasDataSet = s.active = true;
    s.state = DataSetState::Browse;
    s.atBeginning = beginning;
    s.atEnd = end;
    s.canModify = canModify;
    s.hasRows = rows;
    return s;
}

} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT

private slots:
    void enablingRules_data();
    void enablingRules();
    void endsOfTheDataSet();
    void geometry_data();
    void geometry();
    void panelWidthFollowsButtons();
    void pageSteps();
    void deleteVetoedByHandler();
    void deleteAsks_data();
    void deleteAsks();
    void bookmarkToggle();
    void refreshPostsPendingEdit();
    void refreshKeepsChangesWhenPostFails();
    void counterText_data();
    void counterText();
    void counterFollowsDataSet();
    void counterInactiveForms();
    void counterWhileInserting_data();
    void counterWhileInserting();
    void counterOnEmptyTable();
    void screenshot();
};

void TestNavigator::enablingRules_data()
{
    QTest::addColumn<NavigatorState>("state");
    // First, PriorPage, Prior, Next, NextPage, Last, Append, Bookmark,
    // Insert, Delete, Edit, Post, Cancel, Refresh.
    QTest::addColumn<QString>("enabled");

    NavigatorState none;
    QTest::newRow("no data set") << none << "00000000000000";
    NavigatorState closed;
    closed.hasDataSet = true;
    QTest::newRow("closed") << closed << "00000000000000";
    QTest::newRow("first row") << browsing(true, false, true, true) << "00011111111001";
    QTest::newRow("last row") << browsing(false, true, true, true) << "11100011111001";
    QTest::newRow("read-only middle") << browsing(false, false, false, true) << "11111101000001";
    QTest::newRow("empty") << browsing(true, true, true, false) << "00000011101001";
    NavigatorState edit = browsing(false, false, true, true);
    edit.state = DataSetState::Edit;
    QTest::newRow("editing") << edit << "11111111110111";
    NavigatorState insert = edit;
    insert.state = DataSetState::Insert;
    QTest::newRow("inserting") << insert << "11111111110111";
}

void TestNavigator::enablingRules()
{
    QFETCH(NavigatorState, state);
    QFETCH(QString, enabled);
    QCOMPARE(enabledPattern(state), enabled);
}

void TestNavigator::endsOfTheDataSet()
{
    auto table = numberedTable(5);
    QVERIFY(NavigatorState::of(table.get()).atBeginning);
    table->setRecordNumber(3);
    QVERIFY(!NavigatorState::of(table.get()).atBeginning);
    QVERIFY(!NavigatorState::of(table.get()).atEnd);
    // Reached by number rather than by last(): still the end.
    table->setRecordNumber(5);
    QVERIFY(NavigatorState::of(table.get()).atEnd);
    table->setRecordNumber(1);
    QVERIFY(NavigatorState::of(table.get()).atBeginning);
}

void TestNavigator::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("buttonWidth");
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<int>("panelHeight");

    QTest::newRow("254 wide, 14 buttons") << 254 << 25 << 14 << 18 << 254 << 25;
    QTest::newRow("narrow: 16 at least") << 100 << 25 << 14 << 16 << 226 << 25;
    QTest::newRow("five buttons") << 300 << 20 << 5 << 60 << 302 << 20;
    QTest::newRow("no buttons") << 120 << 20 << 0 << 16 << 2 << 20;
    QTest::newRow("low: 15 high at least") << 254 << 8 << 14 << 18 << 254 << 15;
}

void TestNavigator::geometry()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, buttons);
    const NavigatorGeometry g = navigatorGeometry(width, height, buttons);
    QTEST(g.buttonWidth, "buttonWidth");
    QTEST(g.panelWidth, "panelWidth");
    QTEST(g.panelHeight, "panelHeight");
    QCOMPARE(g.buttonHeight, g.panelHeight - 2);
}

void TestNavigator::panelWidthFollowsButtons()
{
    TMyNavigator nav;
    nav.resize(254, 25);
    nav.show();
    QCOMPARE(nav.width(), 254);
    for (int i = 0; i < kNavButtonCount; ++i) {
        QVERIFY(nav.button(navButton(i)));
        QCOMPARE(nav.button(navButton(i))->width(), 18);
        QCOMPARE(nav.button(navButton(i))->x(), 1 + 18 * i);
    }
    // Hiding buttons removes them and packs the rest.
    nav.setVisibleButtons(
        TMyNavButtons().set(navIndex(TMyNavBtn::mnbFirst)).set(navIndex(TMyNavBtn::mnbLast)));
    QVERIFY(!nav.button(TMyNavBtn::mnbNext));
    QCOMPARE(nav.button(TMyNavBtn::mnbLast)->x(), 1 + nav.button(TMyNavBtn::mnbFirst)->width());
    QCOMPARE(nav.hint(TMyNavBtn::mnbLast), QStringLiteral("Last row"));
    QStringList hints(kNavButtonCount);
    hints[navIndex(TMyNavBtn::mnbLast)] = QStringLiteral("To the end");
    nav.setHints(hints);
    QCOMPARE(nav.hint(TMyNavBtn::mnbLast), QStringLiteral("To the end"));
}

void TestNavigator::pageSteps()
{
    auto table = numberedTable(250);
    DataSource source(table.get());
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *grid = new TDBLookupGrid(&form);
    auto *nav = new TMyNavigator(&form);
    layout->addWidget(grid);
    layout->addWidget(nav);
    grid->setDataSource(&source);
    nav->setDataSource(&source);
    form.resize(400, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Without a grid a page is MoveBy rows.
    nav->setMoveBy(30);
    nav->click(TMyNavBtn::mnbNextPage);
    QCOMPARE(table->recordNumber(), 31);
    nav->click(TMyNavBtn::mnbPriorPage);
    QCOMPARE(table->recordNumber(), 1);

    // A grid showing 20 rows makes a page of 19.
    const int chrome = grid->height() - grid->viewport()->height();
    form.resize(400, 600 - grid->height() + chrome + 20 * grid->dataRowHeight() + 3);
    QTRY_COMPARE(grid->visibleRowCount(), 20);
    nav->setLookupGrid(grid);
    nav->click(TMyNavBtn::mnbNextPage);
    QCOMPARE(table->recordNumber(), 20);
    nav->click(TMyNavBtn::mnbLast);
    QCOMPARE(table->recordNumber(), 250);
    QVERIFY(!nav->button(TMyNavBtn::mnbNext)->isEnabled());
    nav->click(TMyNavBtn::mnbPriorPage);
    QCOMPARE(table->recordNumber(), 231);
}

void TestNavigator::deleteVetoedByHandler()
{
    auto table = numberedTable(250);
    DataSource source(table.get());
    TMyNavigator nav;
    nav.setDataSource(&source);
    TMyNavBtn seen = TMyNavBtn::mnbFirst;
    nav.onNavBtnClick = [&](TMyNavigator &, TMyNavBtn button, bool &handled) {
        seen = button;
        handled = button == TMyNavBtn::mnbDelete;
    };
    MessageBoxAnswer answer(QMessageBox::Yes);
    nav.click(TMyNavBtn::mnbDelete);
    QCOMPARE(seen, TMyNavBtn::mnbDelete);
    QCOMPARE(table->recordCount(), 250);
    QVERIFY(answer.text.isEmpty());
    // Other buttons still act.
    nav.click(TMyNavBtn::mnbNext);
    QCOMPARE(table->recordNumber(), 2);
}

void TestNavigator::deleteAsks_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("no") << QMessageBox::No << 250;
    QTest::newRow("yes") << QMessageBox::Yes << 249;
    QTest::newRow("Enter keeps the row") << QMessageBox::NoButton << 250;
}

void TestNavigator::deleteAsks()
{
    QFETCH(QMessageBox::StandardButton, answer);
    auto table = numberedTable(250);
    DataSource source(table.get());
    TMyNavigator nav;
    nav.setDataSource(&source);
    table->setRecordNumber(10);
    MessageBoxAnswer answering(answer);
    nav.click(TMyNavBtn::mnbDelete);
    QCOMPARE(answering.text, QStringLiteral("You chose to delete row. Are you sure?"));
    QTEST(int(table->recordCount()), "rowsLeft");
}

void TestNavigator::bookmarkToggle()
{
    auto table = numberedTable(250);
    DataSource source(table.get());
    TMyNavigator nav;
    nav.setDataSource(&source);
    table->setRecordNumber(10);
    nav.click(TMyNavBtn::mnbBookmark);
    QVERIFY(nav.bookmarkHeld());
    QVERIFY(nav.button(TMyNavBtn::mnbBookmark)->isChecked());
    table->setRecordNumber(200);
    nav.click(TMyNavBtn::mnbBookmark);
    QVERIFY(!nav.bookmarkHeld());
    QVERIFY(!nav.button(TMyNavBtn::mnbBookmark)->isChecked());
    QCOMPARE(table->fieldByName(u"ID")->asInteger(), 10);

    // A marked row that was deleted meanwhile: stay, no error.
    nav.click(TMyNavBtn::mnbBookmark);
    table->deleteRecord();
    table->setRecordNumber(100);
    nav.click(TMyNavBtn::mnbBookmark);
    QCOMPARE(table->recordNumber(), 100);
    QVERIFY(!nav.bookmarkHeld());
}

void TestNavigator::refreshPostsPendingEdit()
{
    auto table = numberedTable(20);
    DataSource source(table.get());
    TMyNavigator nav;
    nav.setDataSource(&source);
    table->setRecordNumber(5);
    table->edit();
    table->fieldByName(u"NAME")->setText(QStringLiteral("Changed"));
    nav.click(TMyNavBtn::mnbRefresh);
    QCOMPARE(table->state(), DataSetState::Browse);
    QCOMPARE(table->recordNumber(), 5);
    QCOMPARE(table->fieldByName(u"NAME")->asString(), QStringLiteral("Changed"));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TestNavigator::refreshKeepsChangesWhenPostFails()
{
    MemoryTable table;
    table.setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                        {QStringLiteral("NAME"), FieldType::String, 30, true}});
    table.createTable();
    table.open();
    table.appendRecord({1, QStringLiteral("One")});
    DataSource source(&table);
    TMyNavigator nav;
    nav.setDataSource(&source);
    table.edit();
    table.fieldByName(u"ID")->setAsInteger(7);
    table.fieldByName(u"NAME")->clear();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, nav.click(TMyNavBtn::mnbRefresh));
    // Neither refreshed nor reopened: the typed values are still there.
    QCOMPARE(table.state(), DataSetState::Edit);
    QCOMPARE(table.fieldByName(u"ID")->asInteger(), 7);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TestNavigator::counterText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");

    QTest::newRow("status bar mask") << "#R / #N  " << qint64(17) << qint64(250) << "17 / 250  ";
    QTest::newRow("default mask") << "Row #R of #N" << qint64(3) << qint64(9) << "Row 3 of 9";
    QTest::newRow("empty data set") << "#R / #N" << qint64(5) << qint64(0) << "0 / 0";
    QTest::newRow("count only") << "#N rows" << qint64(4) << qint64(10) << "10 rows";
    QTest::newRow("above the count") << "#R/#N" << qint64(12) << qint64(10) << "10/10";
    QTest::newRow("unknown row is 0") << "#R/#N" << qint64(-1) << qint64(10) << "0/10";
    QTest::newRow("one row") << "#R/#N" << qint64(0) << qint64(1) << "1/1";
    QTest::newRow("first marker only") << "#R #R #N #N" << qint64(2) << qint64(3) << "2 #R 3 #N";
}

void TestNavigator::counterText()
{
    QFETCH(QString, mask);
    QFETCH(qint64, row);
    QFETCH(qint64, count);
    QTEST(recordCounterText(mask, row, count), "text");
}

void TestNavigator::counterFollowsDataSet()
{
    auto table = numberedTable(250);
    DataSource source(table.get());
    TMyRecordCount counter;
    counter.setMask(QStringLiteral("#R / #N  "));
    counter.setDataSource(&source);
    QCOMPARE(counter.text(), QStringLiteral("1 / 250  "));
    table->setRecordNumber(17);
    QCOMPARE(counter.text(), QStringLiteral("17 / 250  "));
    table->last();
    QCOMPARE(counter.text(), QStringLiteral("250 / 250  "));
    table->deleteRecord();
    QCOMPARE(counter.text(), QStringLiteral("249 / 249  "));
    table->close();
    QCOMPARE(counter.text(), QString());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, counter.currentRowNumber());
}

void TestNavigator::counterInactiveForms()
{
    auto table = numberedTable(250);
    DataSource source(table.get());
    TMyRecordCount counter;
    counter.setDataSource(&source);
    table->setRecordNumber(17);
    QTest::mouseDClick(&counter, Qt::LeftButton);
    QVERIFY(!counter.connected());
    QCOMPARE(counter.text(), QStringLiteral("<Inactive [250]>"));
    table->next();
    QCOMPARE(counter.text(), QStringLiteral("<Inactive [250]>"));
    QTest::mouseDClick(&counter, Qt::LeftButton);
    QCOMPARE(counter.text(), QStringLiteral("Row 18 of 250"));

    TMyRecordCount fresh;
    fresh.setConnected(false);
    fresh.setDataSource(&source);
    QCOMPARE(fresh.text(), QStringLiteral("<Inactive>"));
    fresh.setAllowDblClick(false);
    QTest::mouseDClick(&fresh, Qt::LeftButton);
    QVERIFY(!fresh.connected());
}

void TestNavigator::counterWhileInserting_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("inserting");
    QTest::addColumn<QString>("after");

    // The table is ordered by ID 1..250 and stands on row 17.
    QTest::newRow("append, key sorts last") << true << 1000 << true << "251 / 251"
                                            << "251 / 251";
    QTest::newRow("append, key sorts first") << true << 0 << true << "251 / 251"
                                             << "1 / 251";
    QTest::newRow("insert, key sorts last") << false << 1000 << true << "17 / 251"
                                            << "251 / 251";
    QTest::newRow("insert, key sorts first") << false << 0 << true << "17 / 251"
                                             << "1 / 251";
    QTest::newRow("append cancelled") << true << 1000 << false << "251 / 251"
                                      << "17 / 250";
    QTest::newRow("insert cancelled") << false << 1000 << false << "17 / 251"
                                      << "17 / 250";
}

void TestNavigator::counterWhileInserting()
{
    QFETCH(bool, append);
    QFETCH(int, key);
    QFETCH(bool, keep);
    auto table = numberedTable(250);
    DataSource source(table.get());
    TMyRecordCount counter;
    counter.setMask(QStringLiteral("#R / #N"));
    counter.setDataSource(&source);
    table->setRecordNumber(17);
    if (append)
        table->append();
    else
        table->insert();
    QTEST(counter.text(), "inserting");
    table->fieldByName(u"ID")->setAsInteger(key);
    if (keep)
        table->post();
    else
        table->cancel();
    QTEST(counter.text(), "after");
    QCOMPARE(counter.currentRowNumber(), table->recordNumber());
}

void TestNavigator::counterOnEmptyTable()
{
    auto table = numberedTable(0);
    DataSource source(table.get());
    TMyRecordCount counter;
    counter.setMask(QStringLiteral("#R / #N"));
    counter.setDataSource(&source);
    QCOMPARE(counter.text(), QStringLiteral("0 / 0"));
    table->append();
    QCOMPARE(counter.text(), QStringLiteral("1 / 1"));
    table->cancel();
    QCOMPARE(counter.text(), QStringLiteral("0 / 0"));
}

void TestNavigator::screenshot()
{
    auto table = numberedTable(250);
    DataSource source(table.get());
    QWidget bar;
    auto *layout = new QHBoxLayout(&bar);
    auto *nav = new TMyNavigator(&bar);
    auto *counter = new TMyRecordCount(&bar);
    nav->setFixedSize(254, 25);
    nav->setCtrl3D(true);
    counter->setMask(QStringLiteral("#R / #N  "));
    layout->addWidget(nav);
    layout->addWidget(counter);
    nav->setDataSource(&source);
    counter->setDataSource(&source);
    table->setRecordNumber(17);
    table->edit();
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(nav->button(TMyNavBtn::mnbPost)->isEnabled());
    QVERIFY(!nav->button(TMyNavBtn::mnbEdit)->isEnabled());
    QVERIFY(bar.grab().save(screenshotPath(QStringLiteral("navigator.png"))));
}

DORVANE_TEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
