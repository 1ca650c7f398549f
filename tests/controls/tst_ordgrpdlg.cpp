// The sort and grouping dialog: its rules without the window, the GROUP BY
// and ORDER BY lines it writes into a query on real databases, and the
// window driven by keys and the mouse.
#include "controls/ordgrpdlg.h"
#include "controls/ordgrpform.h"
#include "dbaccess/sortgroupchoice.h"
#include "dialogs/dialogtesting.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/memory/memorytable.h"
#include "engine/query.h"
#include "engine/session.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/requirement.h"

#include "controlsfixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace dorvane;
using dialogtesting::whenModal;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;

namespace {

// The ORDER BY rows of a choice as "NAME DESC|CITY ASC".
QString orderRows(const SortGroupChoice &choice)
{
    QStringList rows;
    for (const TListItem &item : choice.orderResult())
        rows << item.name + u' ' + item.direction;
    return rows.join(u'|');
}

QList<SortField> fields(const QStringList &names)
{
    QList<SortField> out;
    for (const QString &name : names)
        out.append({name, name});
    return out;
}

// CUST on one backend: names with a blank and a reserved word among them.
struct Shop
{
    explicit Shop(Backend backend) : server(backend)
    {
        if (!server.unavailable().isEmpty())
            return;
        registerBuiltinDrivers(session.drivers());
        database.setDriverName(server.driverName());
        database.setParams(server.params().params);
        database.setLoginPrompt(false);
        database.connect();
        Query q;
        q.setDatabase(&database);
        for (const char *sql :
             {"CREATE TABLE \"CUST\" (\"ID\" INTEGER PRIMARY KEY, \"CUSTID\" INTEGER, "
              "\"NAME\" VARCHAR(20), \"CITY\" VARCHAR(20), \"HOME TOWN\" VARCHAR(20), "
              "\"ORDER\" INTEGER)",
              "INSERT INTO \"CUST\" VALUES (1, 30, 'Alder', 'Brno', 'b', 3), "
              "(2, 10, 'Birch', 'Praha', 'a', 1), (3, 20, 'Cedar', 'Brno', 'c', 2), "
              "(4, 10, 'Alder', 'Ash', 'd', 4)"}) {
            q.setSqlText(server.sql(QString::fromLatin1(sql)));
            q.execSql();
        }
    }

    TestDatabase server;
    Session session;
    Database database{&session};
};

// Generated layouts: one level, GROUP BY on line 3, ORDER BY on line 5.
QStringList plainStatement(const QString &groupBy, const QString &orderBy)
{
    return {"SELECT \"ID\", \"CUSTID\", \"NAME\", \"CITY\", \"HOME TOWN\", \"ORDER\"",
            "FROM \"CUST\"",
            "",
            groupBy,
            "",
            orderBy};
}
QStringList groupedStatement(const QString &groupBy, const QString &orderBy)
{
    return {"SELECT \"CITY\", COUNT(*) AS \"N\"", "FROM \"CUST\"", "", groupBy, "", orderBy};
}

QStringList firstColumn(DataSet &data)
{
    QStringList out;
    for (data.first(); !data.eof(); data.next())
        out << data.field(0)->asString();
    return out;
}

void acceptWindow()
{
    whenModal<TOrdGrpForm>([](TOrdGrpForm *form) { form->accept(); });
}

void key(QWidget *widget, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    widget->setFocus();
    QTest::keyClick(widget, k, modifiers);
}

QStringList entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestOrdGrpDlg : public QObject
{
    Q_OBJECT

private slots:
    // Offered lists compare whole names: a list naming CUSTID keeps ID on
    // offer (and the other way round), whatever the case the list uses.
    void offeredListsCompareWholeNames()
    {
        SortGroupChoice choice;
        choice.setFields(fields({"ID", "CUSTID", "NAME"}));
        const SortListsRead read = choice.load(QStringLiteral("custid"), QStringLiteral("Id DESC"));
        QCOMPARE(choice.groupResult(), QStringList{"CUSTID"});
        QCOMPARE(choice.groupSource(), (QStringList{"ID", "NAME"}));
        QCOMPARE(orderRows(choice), QStringLiteral("ID DESC"));
        QCOMPARE(choice.orderSource(), (QStringList{"CUSTID", "NAME"}));
        QVERIFY(read.unknownNames.isEmpty());
        // Written back in the fields' own spelling.
        QCOMPARE(choice.groupByText(), QStringLiteral("CUSTID"));
        QCOMPARE(choice.orderByText(), QStringLiteral("ID DESC"));
    }

    // Reading clauses back: directions, names no field has, broken texts,
    // a name twice.
    void clausesReadBack()
    {
        SortGroupChoice choice;
        choice.setFields(fields({"NAME", "CITY", "FIRST NAME"}));
        SortListsRead read = choice.load(QStringLiteral("CITY,SURNAME,city"),
                                         QStringLiteral("NAME DESC, CITY, \"FIRST NAME\" DESC"));
        QCOMPARE(orderRows(choice), QStringLiteral("NAME DESC|CITY ASC|FIRST NAME DESC"));
        QCOMPARE(choice.groupResult(), QStringList{"CITY"});
        QCOMPARE(read.unknownNames, QStringList{"SURNAME"});
        QVERIFY(read.groupByRead && read.orderByRead);
        QCOMPARE(choice.orderByText(), QStringLiteral("NAME DESC,CITY ASC,\"FIRST NAME\" DESC"));

        read = choice.load(QStringLiteral("CITY DESC"), QStringLiteral("NAME,"));
        QVERIFY(!read.groupByRead && !read.orderByRead);
        QVERIFY(choice.groupResult().isEmpty());
        QVERIFY(choice.orderResult().isEmpty());
        QCOMPARE(choice.orderSource().size(), 3);
        QCOMPARE(choice.orderByText(), QString());
    }

    // The gestures on the ORDER BY rows: toggling twice gives ASC again,
    // taking back the only row leaves no list, and a part switched off
    // refuses every gesture.
    void orderGestures()
    {
        SortGroupChoice choice;
        choice.setFields(fields({"ID", "NAME", "CITY"}));
        choice.load(QString(), QString());
        QVERIFY(choice.orderGo(1));
        QCOMPARE(orderRows(choice), QStringLiteral("NAME ASC"));
        QVERIFY(choice.orderToggle(0));
        QCOMPARE(orderRows(choice), QStringLiteral("NAME DESC"));
        QVERIFY(choice.orderToggle(0));
        QCOMPARE(orderRows(choice), QStringLiteral("NAME ASC"));
        QVERIFY(!choice.orderToggle(1));

        QVERIFY(choice.orderBack(0));
        QVERIFY(choice.orderResult().isEmpty());
        QCOMPARE(choice.orderByText(), QString());
        QCOMPARE(choice.orderSource(), (QStringList{"ID", "CITY", "NAME"}));

        QVERIFY(choice.orderGo(0));
        QVERIFY(choice.orderGo(0));
        QVERIFY(choice.orderMove(1, 0));
        QCOMPARE(choice.orderByText(), QStringLiteral("CITY ASC,ID ASC"));
        QVERIFY(!choice.orderMove(1, 2));

        choice.setCanOrderBy(false);
        choice.setCanGroupBy(false);
        QVERIFY(!choice.orderGo(0));
        QVERIFY(!choice.orderBack(0));
        QVERIFY(!choice.orderToggle(0));
        QVERIFY(!choice.groupGo(0));
        QCOMPARE(choice.orderByText(), QStringLiteral("CITY ASC,ID ASC"));
    }

    // Only fields the statement can be sorted by are known; with visible
    // fields only, hidden ones are not.
    void knownFields()
    {
        MemoryTable table;
        table.setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                            {QStringLiteral("NOTES"), FieldType::Memo},
                            {QStringLiteral("PHOTO"), FieldType::Graphic},
                            {QStringLiteral("DATA"), FieldType::Blob},
                            {QStringLiteral("RAW"), FieldType::VarBytes},
                            {QStringLiteral("NAME"), FieldType::String, 20},
                            {QStringLiteral("SECRET"), FieldType::String, 20}});
        table.createTable();
        // A calculated field is no column of the statement.
        table.createCalculatedField(QStringLiteral("TOTAL"), FieldType::Integer);
        table.open();
        table.fieldByName(QStringLiteral("NAME"))->setDisplayLabel(QStringLiteral("Full name"));
        table.fieldByName(QStringLiteral("SECRET"))->setVisible(false);
        auto names = [](const QList<SortField> &known) {
            QStringList out;
            for (const SortField &field : known)
                out << field.name + u'=' + field.label;
            return out;
        };
        QCOMPARE(names(SortGroupChoice::knownFields(table, false)),
                 (QStringList{"ID=ID", "NAME=Full name", "SECRET=SECRET"}));
        QCOMPARE(names(SortGroupChoice::knownFields(table, true)),
                 (QStringList{"ID=ID", "NAME=Full name"}));
    }

    // The lines written for each old text and new list, on SQLite and on
    // PostgreSQL (whose bare names fold to small letters, so capitals are
    // quoted), and the rows they give.
    void applyToQuery_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("groupBase");
        QTest::addColumn<QString>("groupBy");
        QTest::addColumn<QString>("orderBase");
        QTest::addColumn<QString>("orderBy");
        // Names in {} are bare on SQLite and quoted on PostgreSQL.
        QTest::addColumn<QString>("groupLine");
        QTest::addColumn<QString>("orderLine");
        QTest::addColumn<QStringList>("rows");

        const QString kAll = plainStatement(QString(), QString()).first();
        const QString kGrouped = groupedStatement(QString(), QString()).first();
        const QString kCities = QStringLiteral("SELECT \"CITY\"");
        for (const Backend backend : {Backend::Sqlite, Backend::Postgres}) {
            const char *const b = backend == Backend::Sqlite ? "sqlite" : "postgres";
            auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", b, name) << int(backend);
            };
            row("new list") << kAll << ""
                            << ""
                            << ""
                            << "NAME DESC,CITY"
                            << ""
                            << "ORDER BY {NAME} DESC, {CITY}" << QStringList{"3", "2", "4", "1"};
            row("added to the old text, small letters")
                << kAll << ""
                << ""
                << "ORDER BY \"CITY\""
                << "name desc"
                << ""
                << "ORDER BY \"CITY\", {NAME} DESC" << QStringList{"4", "3", "1", "2"};
            row("old text alone") << kAll << ""
                                  << ""
                                  << "ORDER BY \"ID\" DESC"
                                  << ""
                                  << ""
                                  << "ORDER BY \"ID\" DESC" << QStringList{"4", "3", "2", "1"};
            row("neither") << kAll << ""
                           << ""
                           << ""
                           << ""
                           << ""
                           << "" << QStringList();
            row("name with a blank")
                << kAll << ""
                << ""
                << ""
                << "\"HOME TOWN\" DESC"
                << ""
                << "ORDER BY \"HOME TOWN\" DESC" << QStringList{"4", "3", "1", "2"};
            row("reserved word") << kAll << ""
                                 << ""
                                 << ""
                                 << "\"ORDER\""
                                 << ""
                                 << "ORDER BY \"ORDER\"" << QStringList{"2", "3", "1", "4"};
            row("grouped, sorted by the count")
                << kGrouped << "GROUP BY \"CITY\""
                << ""
                << ""
                << "N DESC,CITY"
                << "GROUP BY \"CITY\""
                << "ORDER BY {N} DESC, {CITY}" << QStringList{"Brno", "Ash", "Praha"};
            row("new grouping") << kCities << ""
                                << "CITY"
                                << "ORDER BY \"CITY\""
                                << ""
                                << "GROUP BY {CITY}"
                                << "ORDER BY \"CITY\"" << QStringList{"Ash", "Brno", "Praha"};
        }
    }

    void applyToQuery()
    {
        QFETCH(int, backend);
        QFETCH(QString, select);
        QFETCH(QString, groupBase);
        QFETCH(QString, groupBy);
        QFETCH(QString, orderBase);
        QFETCH(QString, orderBy);
        QFETCH(QString, groupLine);
        QFETCH(QString, orderLine);
        QFETCH(QStringList, rows);

        Shop shop{Backend(backend)};
        DORVANE_REQUIRE(shop.server.unavailable().isEmpty(), shop.server.unavailable());
        const bool postgres = shop.server.isPostgres();
        auto spelled = [postgres](QString line) {
            static const QRegularExpression braced(QStringLiteral("\\{([A-Z]+)\\}"));
            return line.replace(braced,
                                postgres ? QStringLiteral("\"\\1\"") : QStringLiteral("\\1"));
        };

        Query query;
        query.setDatabase(&shop.database);
        QStringList before = plainStatement(groupBase, orderBase);
        before[0] = select;
        query.setSql(before);
        query.open();
        TgroupOrderDlg dlg;
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        dlg.setGroupBy(groupBy);
        dlg.setOrderBy(orderBy);
        acceptWindow();
        QVERIFY(dlg.ApplyTo(query, 5, orderBase, 3, groupBase));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
        QStringList expected = before;
        expected[3] = spelled(groupLine);
        expected[5] = spelled(orderLine);
        QCOMPARE(query.sql(), expected);
        QVERIFY(query.isActive());
        if (!rows.isEmpty())
            QCOMPARE(firstColumn(query), rows);
        else
            QCOMPARE(firstColumn(query).size(), 4);
    }

    // A grouping the database rejects: both lines back, the query open on
    // them, the database's message shown, false returned.
    void rejectedGroupingRestores_data()
    {
        QTest::addColumn<int>("backend");
        QTest::newRow("sqlite") << int(Backend::Sqlite);
        QTest::newRow("postgres") << int(Backend::Postgres);
    }
    void rejectedGroupingRestores()
    {
        QFETCH(int, backend);
        Shop shop{Backend(backend)};
        DORVANE_REQUIRE(shop.server.unavailable().isEmpty(), shop.server.unavailable());
        Query query;
        query.setDatabase(&shop.database);
        const QStringList before = groupedStatement("GROUP BY \"CITY\"", "ORDER BY \"CITY\"");
        query.setSql(before);
        query.open();
        TgroupOrderDlg dlg;
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        // An aggregate cannot group.
        dlg.setGroupBy(QStringLiteral("N"));
        dlg.setOrderBy(QStringLiteral("N DESC"));
        acceptWindow();
        QVERIFY(!dlg.ApplyTo(query, 5, before[5], 3, before[3]));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("aggregate"), Qt::CaseInsensitive),
                 qPrintable(messages.first()));
        QCOMPARE(query.sql(), before);
        QVERIFY(query.isActive());
        QCOMPARE(firstColumn(query), (QStringList{"Ash", "Brno", "Praha"}));
        QVERIFY(!QApplication::overrideCursor());
    }

    // A line index of 0 or less is never written, and its part cannot be
    // chosen in the window.
    void noLineNoWrite()
    {
        Shop shop{Backend::Sqlite};
        Query query;
        query.setDatabase(&shop.database);
        const QStringList before = plainStatement(QString(), QString());
        query.setSql(before);
        query.open();
        TgroupOrderDlg dlg;
        dlg.setGroupBy(QStringLiteral("CITY"));
        dlg.setOrderBy(QStringLiteral("NAME"));
        bool orderEnabled = true;
        bool groupEnabled = false;
        whenModal<TOrdGrpForm>([&](TOrdGrpForm *form) {
            orderEnabled = form->orderSource()->isEnabled() || form->orderResult()->isEnabled();
            groupEnabled = form->groupSource()->isEnabled();
            form->accept();
        });
        QVERIFY(dlg.ApplyTo(query, 0, QString(), 3, QString()));
        QVERIFY(!orderEnabled);
        QVERIFY(groupEnabled);
        QStringList expected = before;
        expected[3] = QStringLiteral("GROUP BY CITY");
        QCOMPARE(query.sql(), expected);

        // Neither line: nothing is written; the properties stay for the
        // next run.
        query.setSql(before);
        query.open();
        acceptWindow();
        QVERIFY(dlg.ApplyTo(query, -1, QString(), 0, QString()));
        QCOMPARE(query.sql(), before);
        QVERIFY(dlg.canOrderBy() && dlg.canGroupBy());
    }

    // The query is forgotten when it goes; Execute then says so instead of
    // opening a window on nothing.
    void queryGoesAway()
    {
        TgroupOrderDlg dlg;
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        {
            Query query;
            dlg.setQuery(&query);
            QCOMPARE(dlg.query(), &query);
        }
        QCOMPARE(dlg.query(), nullptr);
        QVERIFY(!dlg.Execute());
        QCOMPARE(messages.size(), 1);
    }

    // The window by keys and the mouse: Enter moves across, Delete takes
    // back, Space toggles, Alt+Down reorders, a drag reorders the
    // grouping; OK gives the lists shown.  Cancel changes nothing.
    void windowGestures()
    {
        Shop shop{Backend::Sqlite};
        Query query;
        query.setDatabase(&shop.database);
        query.setSql(plainStatement(QString(), QString()));
        query.open();
        query.fieldByName(QStringLiteral("NAME"))->setDisplayLabel(QStringLiteral("Customer"));
        TgroupOrderDlg dlg;
        dlg.setQuery(&query);
        dlg.setOrderBy(QStringLiteral("CITY"));

        QString failure;
        auto check = [&](bool ok, const char *what) {
            if (!ok && failure.isEmpty())
                failure = QString::fromLatin1(what);
        };
        whenModal<TOrdGrpForm>([&](TOrdGrpForm *form) {
            QListWidget *groupSource = form->groupSource();
            GroupResultList *groupResult = form->groupResult();
            QListWidget *orderSource = form->orderSource();
            QTableWidget *orderResult = form->orderResult();
            check(form->windowTitle() == QStringLiteral("Print ORDER BY & GROUP BY form"),
                  "caption");
            check(!orderSource->findItems(QStringLiteral("Customer"), Qt::MatchExactly).isEmpty(),
                  "the label is shown");
            check(orderResult->rowCount() == 1 && orderResult->item(0, 2)->text() == "ASC",
                  "CITY read back");
            // Grouping: ID, CUSTID, NAME moved across by Enter.
            for (int i = 0; i < 3; ++i) {
                groupSource->setCurrentRow(0);
                key(groupSource, Qt::Key_Return);
            }
            check(entries(groupResult) == QStringList({"ID", "CUSTID", "Customer"}),
                  "Enter moves across");
            // Delete takes CUSTID back to the end of the offered fields.
            groupResult->setCurrentRow(1);
            key(groupResult, Qt::Key_Delete);
            check(entries(groupResult) == QStringList({"ID", "Customer"}), "Delete takes back");
            check(entries(groupSource).last() == "CUSTID", "back at the end");
            // A drag from ID onto Customer.
            const QRect first = groupResult->visualItemRect(groupResult->item(0));
            const QRect second = groupResult->visualItemRect(groupResult->item(1));
            QWidget *viewport = groupResult->viewport();
            QTest::mousePress(viewport, Qt::LeftButton, {}, first.center());
            QMouseEvent move(QEvent::MouseMove, second.center(),
                             viewport->mapToGlobal(second.center()), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, second.center());
            check(entries(groupResult) == QStringList({"Customer", "ID"}), "drag reorders");
            // A drop below the last entry is refused.
            QTest::mousePress(viewport, Qt::LeftButton, {}, first.center());
            const QPoint below(first.center().x(), second.bottom() + 3 * second.height());
            QMouseEvent away(QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &away);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
            check(entries(groupResult) == QStringList({"Customer", "ID"}), "drop below refused");

            // Sorting: NAME moved in, toggled by Space and by the right
            // button, then moved above CITY.
            orderSource->setCurrentItem(
                orderSource->findItems(QStringLiteral("Customer"), Qt::MatchExactly).first());
            key(orderSource, Qt::Key_Enter);
            check(orderResult->rowCount() == 2 && orderResult->item(1, 1)->text() == "Customer",
                  "Enter adds a row");
            orderResult->setCurrentCell(1, 1);
            key(orderResult, Qt::Key_Space);
            check(orderResult->item(1, 2)->text() == "DESC", "Space toggles");
            const QRect cityRow = orderResult->visualItemRect(orderResult->item(0, 1));
            QTest::mouseClick(orderResult->viewport(), Qt::RightButton, {}, cityRow.center());
            check(orderResult->item(0, 2)->text() == "DESC", "right click toggles");
            QTest::mouseClick(orderResult->viewport(), Qt::RightButton, {}, cityRow.center());
            orderResult->setCurrentCell(1, 1);
            key(orderResult, Qt::Key_Up, Qt::AltModifier);
            check(orderResult->item(0, 1)->text() == "Customer", "Alt+Up reorders");

            form->grab().save(test::screenshotPath(QStringLiteral("ordgrpform.png")));
            form->findChild<QPushButton *>(QStringLiteral("OkBtn"))->click();
        });
        QVERIFY(dlg.Execute());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(dlg.groupBy(), QStringLiteral("NAME,ID"));
        QCOMPARE(dlg.orderBy(), QStringLiteral("NAME DESC,CITY ASC"));

        // Cancel: the lists stay as they were, though changed in the window.
        whenModal<TOrdGrpForm>([](TOrdGrpForm *form) {
            form->orderResult()->setCurrentCell(0, 1);
            key(form->orderResult(), Qt::Key_Delete);
            form->reject();
        });
        QVERIFY(!dlg.Execute());
        QCOMPARE(dlg.orderBy(), QStringLiteral("NAME DESC,CITY ASC"));

        // Taking back the only row empties the list.
        dlg.setOrderBy(QStringLiteral("CITY DESC"));
        whenModal<TOrdGrpForm>([](TOrdGrpForm *form) {
            form->orderResult()->setCurrentCell(0, 1);
            key(form->orderResult(), Qt::Key_Delete);
            form->accept();
        });
        QVERIFY(dlg.Execute());
        QCOMPARE(dlg.orderBy(), QString());
    }

    // The preview's Sort through the hook: the dialog's lists carry over,
    // and a dialog gone makes Sort a refusal.
    void sortHookRunsTheDialog()
    {
        Shop shop{Backend::Sqlite};
        Query query;
        query.setDatabase(&shop.database);
        query.setSql(plainStatement(QString(), "ORDER BY \"CITY\""));
        query.open();
        auto dlg = std::make_unique<TgroupOrderDlg>();
        dlg->setOrderBy(QStringLiteral("ID DESC"));
        const auto hook = sortHook(*dlg);
        acceptWindow();
        QVERIFY(hook(query, 5, QStringLiteral("ORDER BY \"CITY\""), 3, QString()));
        QCOMPARE(query.sql().at(5), QStringLiteral("ORDER BY \"CITY\", ID DESC"));
        QCOMPARE(firstColumn(query), (QStringList{"4", "3", "1", "2"}));
        dlg.reset();
        QVERIFY(!hook(query, 5, QString(), 3, QString()));
    }
};

DORVANE_TEST_MAIN(TestOrdGrpDlg)
#include "tst_ordgrpdlg.moc"
