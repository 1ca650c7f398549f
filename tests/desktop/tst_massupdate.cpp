// Setting fields on every row at once: the executor on each kind of
// database, the update lists, the desktop's command and its window.
#include "common/errors.h"
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "desktop/ui/updateform.h"
#include "desktop/updatefieldsmodel.h"
#include "desktopscript.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/recordwalk.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/modalscript.h"
#include "support/requirement.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;

namespace {

// The four kinds each data-driven case runs over: SQLite and PostgreSQL come from a test server,
// while dBASE and Paradox are file tables in a temporary folder under the STANDARD driver.
enum class Kind { Sqlite, Postgres, Dbase, Paradox };

// Gives the prefix of each data row's name, so a row reads as "Paradox: cancel".
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Sqlite:
        return "SQLite";
    case Kind::Postgres:
        return "PostgreSQL";
    case Kind::Dbase:
        return "dBASE";
    case Kind::Paradox:
        return "Paradox";
    }
    return "";
}

// One database of a kind with the table MU: ID (the key), CITY, N, and an
// index BYN on N; five rows, ID i with CITY "ci" and N 10 * i.
struct Fixture
{
    Kind kind;
    // Set only for the two server kinds; stays null for the folder kinds.
    std::unique_ptr<TestDatabase> server;
    // Made for every kind but used only by the folder kinds. Members are destroyed in reverse
    // order, so db goes before dir and server, and the database is closed before its folder or
    // server disappears.
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    QString why; // empty when the database is there

    // When the server is unavailable this returns early with why set, leaving db unconnected and
    // no table made, so every caller checks why before touching db.
    Fixture(Session &session, Kind k) : kind(k)
    {
        db = std::make_unique<Database>(&session);
        // Turns off the login prompt so connect runs from the parameters alone, with no dialog in
        // the middle of a test.
        db->setLoginPrompt(false);
        if (kind == Kind::Sqlite || kind == Kind::Postgres) {
            server = std::make_unique<TestDatabase>(kind == Kind::Sqlite ? Backend::Sqlite
                                                                         : Backend::Postgres);
            // Empty when the server can be reached; anything else stops the fixture here.
            why = server->unavailable();
            if (!why.isEmpty())
                return;
            db->setDriverName(server->driverName());
            db->setParams(server->params().params);
        } else {
            // The folder kinds use one driver over the temporary folder; the extension in table()
            // picks the file format.
            db->setDriverName(QStringLiteral("STANDARD"));
            db->setParams({QStringLiteral("PATH=") + dir.path()});
        }
        db->connect();
        Table t;
        t.setDatabase(db.get());
        t.setTableName(table());
        t.setFieldDefs({FieldDef("ID", FieldType::Integer, 0, true),
                        FieldDef("CITY", FieldType::String, 20),
                        FieldDef("N", FieldType::Integer)});
        // An unnamed index on ID gives the key order that rows() reads in, and BYN on N is the
        // order the "index" case opens the table on.
        t.setIndexDefs({IndexDef{QString(), "ID", true, true, false, false, QString()},
                        IndexDef{"BYN", "N", false, false, false, false, QString()}});
        t.createTable();
        t.open();
        // Each row i is {i, "ci", 10 * i}, for example {3, "c3", 30}, which is exactly what
        // initialRows() spells out.
        for (int i = 1; i <= 5; ++i)
            t.appendRecord({i, QStringLiteral("c%1").arg(i), 10 * i});
    }
    bool folder() const { return kind == Kind::Dbase || kind == Kind::Paradox; }
    QString table() const
    {
        return kind == Kind::Dbase     ? QStringLiteral("MU.DBF")
               : kind == Kind::Paradox ? QStringLiteral("MU.DB")
                                       : QStringLiteral("MU");
    }
    // Folder kinds quote the table's file name, such as "MU.DBF", and leave N bare; the server
    // kinds quote both the table and the column.
    QString orderedByN() const
    {
        return folder() ? QStringLiteral("SELECT * FROM \"%1\" ORDER BY N").arg(table())
                        : QStringLiteral("SELECT * FROM \"MU\" ORDER BY \"N\"");
    }
    // "ID|CITY|N" per row in key order, a null as "null".
    QStringList rows() const
    {
        // A fresh Table on the default order, apart from the data set under test, so it reads what
        // was stored and not a cursor's view.
        Table t;
        t.setDatabase(db.get());
        t.setTableName(table());
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next()) {
            QStringList cells;
            for (int i = 0; i < t.fieldCount(); ++i)
                cells << (t.field(i)->isNull() ? QStringLiteral("null") : t.field(i)->asString());
            out << cells.join(u'|');
        }
        return out;
    }
    // The rows exactly as the constructor wrote them, "1|c1|10" through "5|c5|50"; a refused or
    // undone update must leave these.
    static QStringList initialRows()
    {
        QStringList out;
        for (int i = 1; i <= 5; ++i)
            out << QStringLiteral("%1|c%1|%2").arg(i).arg(10 * i);
        return out;
    }
};

const QList<Kind> kAllKinds{Kind::Sqlite, Kind::Postgres, Kind::Dbase, Kind::Paradox};

// Adds a visible column bound to table.field, so the active document has result columns to run and
// update.
TTolmarColumn *placeColumn(TTolmarDoc &doc, const QString &table, const QString &field)
{
    TTolmarColumn *column = doc.AddColumn();
    column->SetSourceField(table, field);
    column->Visible = true;
    return column;
}

// Opens sql and returns the first field of the first row as an integer. For example, SUM(N) over
// untouched rows is 10+20+30+40+50 = 150.
qint64 scalar(Database &db, const QString &sql)
{
    Query q;
    q.setDatabase(&db);
    q.setSqlText(sql);
    q.open();
    return q.field(0)->asInteger();
}

// A desktop over MU of a SQLite database, its questions answered by a
// script, with the Massive update window the test gives it.
struct Desk
{
    TTolmarDesktop launcher;
    std::unique_ptr<DesktopController> c;
    test::DesktopScript script;

    // The order matters: the launcher gets the database before the controller is built on it, and
    // the script's windows are copied, given the test's massUpdate and handed back. MU and its
    // three columns then go into the controller's active document.
    Desk(Database *database, std::function<bool(DesktopController &)> massUpdate)
    {
        launcher.setDatabase(database);
        c = std::make_unique<DesktopController>(launcher);
        c->setUi(&script);
        QueryWindows windows = script.windows();
        windows.massUpdate = std::move(massUpdate);
        launcher.setWindows(windows);
        TTolmarDoc &doc = *c->activeDoc();
        doc.AddTable("MU");
        for (const char *field : {"ID", "CITY", "N"})
            placeColumn(doc, "MU", QString::fromLatin1(field));
    }
};

} // namespace

class TestMassUpdate : public QObject
{
    Q_OBJECT

    std::unique_ptr<Session> m_session;

    // The fixture of a kind; skips (or in CI fails) when its server is
    // missing.
    std::unique_ptr<Fixture> fixture(Kind kind)
    {
        // Only builds the fixture; each test decides what a non-empty why means, with
        // DORVANE_REQUIRE or QVERIFY2.
        auto f = std::make_unique<Fixture>(*m_session, kind);
        return f;
    }

private slots:
    void initTestCase()
    {
        // One session serves every test; its driver registry is filled so the driver names set on
        // each fixture's database can be found.
        m_session = std::make_unique<Session>(AliasCatalog());
        registerBuiltinDrivers(m_session->drivers());
    }

    // Each case on each kind: what it sets, where it starts, what the data
    // set shows, and the rows after it.
    void executor_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("setField");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("changed");
        QTest::addColumn<QStringList>("expected");
        for (Kind kind : kAllKinds) {
            // Names the row "<kind>: <case>", streams the kind, and returns a pointer so each case
            // can stream its remaining columns through *row(...).
            const auto row = [kind](const char *name) {
                return &(QTest::addRow("%s: %s", kindName(kind), name) << int(kind));
            };
            // Worked expectations. In fromThird the walk starts on ID 3, so IDs 3 to 5 become "x"
            // and 3 rows change. In filtered, N < 40 keeps IDs 1 to 3 (10, 20, 30), which get 99
            // while 40 and 50 stay. In allOne, N = 1 on every row, even though the data set is
            // ordered by the field being changed.
            QStringList cleared, fromThird, allOne, filtered, separators;
            for (int i = 1; i <= 5; ++i) {
                cleared << QStringLiteral("%1|null|%2").arg(i).arg(10 * i);
                fromThird << (i < 3 ? QStringLiteral("%1|c%1|%2").arg(i).arg(10 * i)
                                    : QStringLiteral("%1|x|%2").arg(i).arg(10 * i));
                allOne << QStringLiteral("%1|c%1|1").arg(i);
                filtered << (i < 4 ? QStringLiteral("%1|c%1|99").arg(i)
                                   : QStringLiteral("%1|c%1|%2").arg(i).arg(10 * i));
                separators << QStringLiteral("%1|a;b:c|%2").arg(i).arg(10 * i);
            }
            *row("empty value clears") << "table"
                                       << "CITY" << QVariant(QString()) << qint64(5) << cleared;
            *row("null value clears") << "table"
                                      << "CITY" << QVariant() << qint64(5) << cleared;
            *row("from the current row") << "current"
                                         << "CITY" << QVariant("x") << qint64(3) << fromThird;
            *row("index on the updated field") << "index"
                                               << "N" << QVariant("1") << qint64(5) << allOne;
            *row("ORDER BY the updated field") << "orderby"
                                               << "N" << QVariant("1") << qint64(5) << allOne;
            *row("rows leave the filter") << "filter"
                                          << "N" << QVariant("99") << qint64(3) << filtered;
            *row("separators in the value")
                << "table"
                << "CITY" << QVariant("a;b:c") << qint64(5) << separators;
        }
    }

    void executor()
    {
        QFETCH(int, kind);
        QFETCH(QString, shape);
        QFETCH(QString, setField);
        QFETCH(QVariant, value);
        QFETCH(qint64, changed);
        QFETCH(QStringList, expected);
        auto f = fixture(Kind(kind));
        DORVANE_REQUIRE(f->why.isEmpty(), f->why);

        Table t;
        Query q;
        // The update runs on the table unless the case is "orderby", where a live query sorted on
        // N takes its place.
        DataSet *ds = &t;
        if (shape == QLatin1String("orderby")) {
            q.setDatabase(f->db.get());
            q.setSqlText(f->orderedByN());
            // A live result is needed so the query's rows can be edited; isLive confirms the
            // driver gave one before the update depends on it.
            q.setRequestLive(true);
            q.open();
            QVERIFY(q.isLive());
            ds = &q;
        } else {
            t.setDatabase(f->db.get());
            t.setTableName(f->table());
            if (shape == QLatin1String("index"))
                t.setIndexName(QStringLiteral("BYN"));
            t.open();
            if (shape == QLatin1String("filter")) {
                // The filter is set after open; only IDs 1 to 3 pass N < 40.
                t.setFilterText(QStringLiteral("N < 40"));
                t.setFiltered(true);
            }
        }
        // For "current", two next() calls from the first row in key order leave the cursor on ID
        // 3, where WalkFrom::Current starts.
        ds->first();
        WalkFrom from = WalkFrom::First;
        if (shape == QLatin1String("current")) {
            ds->next();
            ds->next();
            from = WalkFrom::Current;
        }
        // Taken so the test can check that the cursor is back on the same row afterwards.
        const QVariant startId = ds->fieldByName(u"ID")->value();
        std::vector<qint64> steps;
        const std::optional<qint64> done =
            setValuesOnRecords(*ds, {{setField, value}}, from, [&steps](qint64 n, qint64) {
                steps.push_back(n);
                return true;
            });
        QCOMPARE(done, std::optional<qint64>(changed));
        // The last reported count equals the total changed, so progress reaches its end.
        QCOMPARE(steps.back(), changed);
        QVERIFY(!f->db->inTransaction());
        QCOMPARE(ds->state(), DataSetState::Browse);
        // Skipped for "filter": the start row ID 1 now has N 99, falls outside N < 40, and cannot
        // be the current row again.
        if (shape != QLatin1String("filter"))
            QCOMPARE(ds->fieldByName(u"ID")->value(), startId);
        // Both are closed before rows() reads the stored data afresh.
        t.close();
        q.close();
        QCOMPARE(f->rows(), expected);
    }

    // What refuses or undoes an update leaves every row as it was, no row
    // in edit and no transaction open.
    void refusedOrUndone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("what");
        for (Kind kind : kAllKinds) {
            for (const char *what : {"unconvertible", "cancel", "open transaction"})
                QTest::addRow("%s: %s", kindName(kind), what) << int(kind) << QString(what);
        }
    }

    void refusedOrUndone()
    {
        QFETCH(int, kind);
        QFETCH(QString, what);
        auto f = fixture(Kind(kind));
        DORVANE_REQUIRE(f->why.isEmpty(), f->why);
        Table t;
        t.setDatabase(f->db.get());
        t.setTableName(f->table());
        t.open();
        // Leaves the cursor on ID 2, which the update must restore whatever happens.
        t.first();
        t.next();
        std::optional<qint64> done;
        if (what == QLatin1String("unconvertible")) {
            try {
                // CITY would convert, but N cannot take "abc". The error names both field and
                // value, and the row check below shows that CITY was not written either.
                setValuesOnRecords(t, {{"CITY", "z"}, {"N", "abc"}});
                QFAIL("no error");
            } catch (const ConvertError &e) {
                QVERIFY2(e.message().contains(u"'N'") && e.message().contains(u"'abc'"),
                         qPrintable(e.message()));
            }
        } else if (what == QLatin1String("cancel")) {
            // Cancel once two rows changed.
            done = setValuesOnRecords(t, {{"CITY", "z"}}, WalkFrom::First,
                                      [](qint64 n, qint64) { return n < 2; });
            QVERIFY(!done);
        } else {
            // With a transaction already open by the caller, the update throws DatabaseError
            // instead of running inside it.
            f->db->startTransaction();
            QVERIFY_THROWS_EXCEPTION(DatabaseError, setValuesOnRecords(t, {{"CITY", "z"}}));
            // The caller's transaction is the caller's.
            QVERIFY(f->db->inTransaction());
            // Rolls back here so that the shared checks below find no transaction open.
            f->db->rollback();
        }
        QVERIFY(!f->db->inTransaction());
        QCOMPARE(t.state(), DataSetState::Browse);
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), 2);
        t.close();
        QCOMPARE(f->rows(), Fixture::initialRows());
    }

    // The server refuses the third row: every row is put back, and the
    // message says which row it was.
    void postgresTriggerFailsThirdRow()
    {
        auto f = fixture(Kind::Postgres);
        DORVANE_REQUIRE(f->why.isEmpty(), f->why);
        Query ddl;
        ddl.setDatabase(f->db.get());
        // A trigger on the server that raises for the row whose old ID is 3, so the update fails
        // partway through the walk.
        ddl.setSqlText(
            QStringLiteral("CREATE FUNCTION keep_three() RETURNS trigger AS $$ BEGIN "
                           "IF OLD.\"ID\" = 3 THEN RAISE EXCEPTION 'row 3 must stay'; END IF; "
                           "RETURN NEW; END $$ LANGUAGE plpgsql"));
        ddl.execSql();
        ddl.setSqlText(QStringLiteral("CREATE TRIGGER keep_three BEFORE UPDATE ON \"MU\" "
                                      "FOR EACH ROW EXECUTE FUNCTION keep_three()"));
        ddl.execSql();
        Table t;
        t.setDatabase(f->db.get());
        t.setTableName(f->table());
        t.open();
        // Starts on ID 5, and the cursor must come back there after the failure.
        t.last();
        try {
            setValuesOnRecords(t, {{"CITY", "z"}});
            QFAIL("no error");
        } catch (const DatabaseError &e) {
            // The message carries both the server's text and the failing row's key as "ID=3".
            QVERIFY2(e.message().contains(u"row 3 must stay") && e.message().contains(u"ID=3"),
                     qPrintable(e.message()));
        }
        QVERIFY(!f->db->inTransaction());
        QCOMPARE(t.state(), DataSetState::Browse);
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), 5);
        t.close();
        // All five rows match initialRows, so any rows written before ID 3 were undone.
        QCOMPARE(f->rows(), Fixture::initialRows());
    }

    // The text form keeps its rules: pairs that do not pair up change
    // nothing.
    void updateListsKeepEveryCharacter()
    {
        // The text form is name:type:caption with pairs split at ";". A caption keeps any colon
        // after the second one, as in "Town: where".
        const std::vector<GridFieldEntry> parsed = UpdateFieldsModel::parseFieldList(
            QStringLiteral("N:Integer:Count;CITY:String:Town: where"));
        QCOMPARE(parsed.size(), size_t(2));
        QCOMPARE(parsed[1], (GridFieldEntry{"CITY", "String", "Town: where"}));
        // A pair without a caption is rejected outright.
        QVERIFY_THROWS_EXCEPTION(ConvertError,
                                 UpdateFieldsModel::parseFieldList(QStringLiteral("N:Integer")));

        // Captions with ";" and ":" come in as lists and stay whole.
        UpdateFieldsModel m({{"N", "Integer", "Count; all"},
                             {"CITY", "String", "Town: where"},
                             {"ID", "Integer", "Key"}});
        // The available list comes back sorted by name, CITY, ID, N, whatever order the entries
        // were given in.
        QCOMPARE(m.available()[0].name, QStringLiteral("CITY"));
        // Indexes refer to the available list at the moment of the call: 2 is N, and after that
        // choice 0 is CITY.
        m.choose(2); // N
        m.choose(0); // CITY
        // The chosen list keeps the order of choosing, so N comes first.
        QCOMPARE(m.chosen()[0].entry.caption, QStringLiteral("Count; all"));
        m.setValue(1, QStringLiteral("a;b:c"));
        const std::vector<FieldValue> pairs = m.pairs();
        QCOMPARE(pairs.size(), size_t(2));
        QCOMPARE(pairs[0].fieldName, QStringLiteral("N"));
        // No value was set for N, so its pair carries a null.
        QVERIFY(pairs[0].value.isNull());
        QCOMPARE(pairs[1].value.toString(), QStringLiteral("a;b:c"));
        // Puts N back; available becomes ID, N, still sorted.
        m.unchoose(0);
        QCOMPARE(m.available().size(), size_t(2));
        QCOMPARE(m.available()[1].name, QStringLiteral("N"));
        m.unchooseAll();
        QVERIFY(m.chosen().empty());
        QCOMPARE(m.available().size(), size_t(3));
    }

    // The desktop's update: CITY emptied on every row of the result, under
    // "Updating..."; Cancel and ReadOnly change nothing; an error is shown.
    void desktopUpdate()
    {
        auto f = fixture(Kind::Sqlite);
        QVERIFY2(f->why.isEmpty(), qPrintable(f->why));
        Desk desk(f->db.get(), [](DesktopController &) { return false; });
        DesktopController &c = *desk.c;
        // The document must run before Update is enabled; its three columns give three update
        // entries.
        QVERIFY(c.RunActiveDocument());
        QVERIFY(c.button(DesktopButton::Update).enabled);
        QCOMPARE(c.updateEntries().size(), size_t(3));

        // With the script set to cancel at its second step, COUNT(CITY) stays 5, so no row was
        // left changed.
        desk.script.cancelAfter = 2;
        QVERIFY(!c.runMassUpdate({{"CITY", QVariant()}}, true));
        QCOMPARE(scalar(*f->db, QStringLiteral("SELECT COUNT(CITY) FROM MU")), 5);

        desk.script.cancelAfter = -1;
        // The conversion error does not escape to the caller; it reaches the script as one shown
        // error naming 'abc'.
        QVERIFY(!c.runMassUpdate({{"N", "abc"}}, true));
        QCOMPARE(desk.script.errors.size(), 1);
        QVERIFY2(desk.script.errors[0].contains(u"'abc'"), qPrintable(desk.script.errors[0]));

        QVERIFY(c.runMassUpdate({{"CITY", QVariant()}}, true));
        // COUNT(CITY) counts non-null values, so 0 means every row was cleared.
        QCOMPARE(scalar(*f->db, QStringLiteral("SELECT COUNT(CITY) FROM MU")), 0);
        QCOMPARE(desk.script.progressCaptions.last(), QStringLiteral("Updating..."));
        // The progress window opened under "Updating..." has been closed again.
        QCOMPARE(desk.script.openProgress, 0);
        // The controller keeps the last update's pairs, here CITY alone.
        QCOMPARE(c.updatePairs().size(), size_t(1));
        QCOMPARE(c.updatePairs()[0].fieldName, QStringLiteral("CITY"));

        // Read-only turns the button off, and runMassUpdate then refuses without writing.
        desk.launcher.setReadOnly(true);
        QVERIFY(!c.button(DesktopButton::Update).enabled);
        QVERIFY(!c.runMassUpdate({{"CITY", "x"}}, true));
        QCOMPARE(scalar(*f->db, QStringLiteral("SELECT COUNT(CITY) FROM MU")), 0);
    }

    // The window: Enter chooses, Delete puts back, OK runs the update.
    void windowKeysAndOk()
    {
        auto f = fixture(Kind::Sqlite);
        QVERIFY2(f->why.isEmpty(), qPrintable(f->why));
        // Here the Update button opens the real window.
        Desk desk(f->db.get(), runMassUpdateWindow);
        DesktopController &c = *desk.c;
        QVERIFY(c.RunActiveDocument());
        QStringList seen;
        auto script =
            std::make_unique<test::ModalScript>(QList<test::ModalScript::Step>{[&seen](QWidget *w) {
                // Any other modal window is passed over.
                auto *form = qobject_cast<TUpdateForm *>(w);
                if (!form)
                    return;
                seen << form->windowTitle();
                auto *all = form->findChild<QTableWidget *>(QStringLiteral("AllFieldsGrid"));
                auto *update = form->findChild<QTableWidget *>(QStringLiteral("UpdateFieldsGrid"));
                // The update grid starts disabled while nothing is chosen.
                seen << QString::number(update->isEnabled());
                all->setFocus();
                // Row 2 of the sorted all-fields grid is N and row 0 is CITY; Return and Enter
                // both choose.
                all->setCurrentCell(2, 0); // N
                QTest::keyClick(all, Qt::Key_Return);
                all->setCurrentCell(0, 0); // CITY
                QTest::keyClick(all, Qt::Key_Enter);
                // The update grid is enabled now and lists N then CITY, in the order chosen.
                seen << QString::number(update->isEnabled()) << update->item(0, 0)->text()
                     << update->item(1, 0)->text();
                update->setFocus();
                update->setCurrentCell(0, 1);
                // N returns to the available list, giving ID, N, so its row 1 is N and one update
                // row is left.
                QTest::keyClick(update, Qt::Key_Delete); // N goes back
                seen << QString::number(update->rowCount()) << all->item(1, 0)->text();
                update->item(0, 1)->setText(QStringLiteral("a;b:c"));
                // A screenshot is saved only when the environment variable names a folder that can
                // be made.
                const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOTS");
                if (!folder.isEmpty() && QDir().mkpath(folder)) {
                    QImage image(form->size(), QImage::Format_ARGB32);
                    form->render(&image);
                    image.save(QDir(folder).filePath(QStringLiteral("massive-update.png")));
                }
                form->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            }});
        // OK makes openWindow return true, and exactly one script step ran.
        QVERIFY(c.openWindow(DesktopButton::Update));
        QCOMPARE(script->done(), 1);
        // The first script is destroyed before the second is made.
        script.reset();
        QCOMPARE(seen, (QStringList{"Massive update", "0", "1", "N", "CITY", "1", "N"}));
        // CITY was set on all five rows, while N, which was put back, kept its sum of 150.
        QCOMPARE(scalar(*f->db, QStringLiteral("SELECT COUNT(*) FROM MU WHERE CITY = 'a;b:c'")), 5);
        QCOMPARE(scalar(*f->db, QStringLiteral("SELECT SUM(N) FROM MU")), 150);

        // Cancel runs nothing.
        test::ModalScript cancel({[](QWidget *w) {
            auto *all = w->findChild<QTableWidget *>(QStringLiteral("AllFieldsGrid"));
            all->setCurrentCell(0, 0);
            QTest::keyClick(all, Qt::Key_Return);
            w->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        }});
        QVERIFY(!c.openWindow(DesktopButton::Update));
        QCOMPARE(cancel.done(), 1);
        QCOMPARE(scalar(*f->db, QStringLiteral("SELECT COUNT(*) FROM MU WHERE CITY = 'a;b:c'")), 5);
    }
};

// Builds the application object and runs each private slot, feeding each _data table to its test.
QTEST_MAIN(TestMassUpdate)
#include "tst_massupdate.moc"
