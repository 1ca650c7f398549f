// The find dialog on real data: FindIn on queries of a SQLite file (rows
// found, a rejected condition, clearing, ten long conditions) and on an
// in-memory table through the engine's filter; the remembered values saved
// and read back (and a damaged record dropped); and the window itself
// offscreen: rows, operators, typed characters, "Delete all", the "..."
// condition window, pages, a borrowed lookup list, and a picture of it.
#include "common/errors.h"
#include "controls/dblookuparea.h"
#include "controls/finddlg.h"
#include "controls/findrowitems.h"
#include "controls/lookuparea.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/expressionform.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "sqltext/generatedsql.h"

#include "controlsfixture.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using dialogtesting::whenModal;

namespace {

// CUSTOMER in a new SQLite file, made through the engine.
struct Shop
{
    // The database file lives in this folder, so it goes away with the Shop; dir, session and
    // database are built in this order, and database needs session to exist already.
    QTemporaryDir dir;
    Session session;
    // Takes the address of session, which works only because session is declared above it.
    Database database{&session};

    // Registers the drivers, makes an empty file, connects to it through the SQLite driver and
    // fills CUSTOMER with three rows; every query in these slots opens on this connection.
    Shop()
    {
        registerBuiltinDrivers(session.drivers());
        // The driver opens only files that exist; an empty one is a new
        // database to SQLite.
        const QString file = dir.filePath(QStringLiteral("shop.db"));
        // The temporary QFile closes at the end of the statement, leaving a zero-byte file on disk
        // before connect runs.
        QFile(file).open(QIODevice::WriteOnly);
        database.setDriverName(QStringLiteral("SQLITE"));
        database.setParams({QStringLiteral("DATABASE NAME=") + file});
        database.setLoginPrompt(false);
        database.connect();
        Query q;
        q.setDatabase(&database);
        // The three rows feed every later count: CREDIT is 10.5, 20 and 0, so "CREDIT > 1" keeps
        // CUSTNO 1 and 2, and Birch has no SINCE. The doubled quote in 'O''Brien' is SQL's escape
        // for one quote.
        for (const char *sql :
             {"CREATE TABLE CUSTOMER (CUSTNO INTEGER PRIMARY KEY, NAME VARCHAR(40), "
              "CITY VARCHAR(30), SINCE DATE, CREDIT DOUBLE)",
              "INSERT INTO CUSTOMER VALUES (1, 'Alder', 'Brno', '2001-03-05', 10.5), "
              "(2, 'O''Brien', 'Praha', '2003-01-02', 20), (3, 'Birch', 'Brno', NULL, 0)"}) {
            // The statements are plain ASCII char literals, so Latin-1 decoding reads them
            // unchanged.
            q.setSqlText(QString::fromLatin1(sql));
            q.execSql();
        }
    }
};

// A statement in the layout the designer generates.
const QStringList kCustomers = {
    "SELECT CUSTNO, NAME, CITY, SINCE, CREDIT", "FROM CUSTOMER", "", "", "", "ORDER BY CUSTNO"};

// Walks the data set from first to eof and collects field 0 (CUSTNO or ID) as text; it leaves the
// cursor at eof, and calling it again starts over from first.
QStringList numbers(DataSet &data)
{
    QStringList out;
    for (data.first(); !data.eof(); data.next())
        out << data.field(0)->asString();
    return out;
}

// Sets operator and value of rows by number, then OK.
using Criteria = QList<std::tuple<int, QString, QString>>;
// Must be called before the FindIn or Execute that opens the window, since it only registers what
// to do once the next InputDlgWindow is modal; rows not named keep what the window showed.
void enterAndAccept(const Criteria &criteria)
{
    // The criteria are captured by value because the handler runs after this function has
    // returned.
    whenModal<InputDlgWindow>([criteria](InputDlgWindow *w) {
        for (const auto &[row, op, value] : criteria) {
            // "C<n>" takes the operator and "E<n>" the value of row n; an empty operator with an
            // empty value clears that row.
            w->dialog().setCtrlValue(QStringLiteral("C%1").arg(row), op);
            w->dialog().setCtrlValue(QStringLiteral("E%1").arg(row), value);
        }
        w->tryAccept();
    });
}

// Four rows, with "birch" in lower case so that case-insensitive matching can be seen; NOTES is a
// memo, which gets no find row by default.
std::unique_ptr<MemoryTable> people()
{
    auto table = std::make_unique<MemoryTable>();
    table->setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                         {QStringLiteral("NAME"), FieldType::String, 30},
                         {QStringLiteral("CITY"), FieldType::String, 30},
                         {QStringLiteral("NOTES"), FieldType::Memo}});
    // The table is created and opened before appendRecord, which adds the rows in ID order 1 to 4.
    table->createTable();
    table->open();
    table->appendRecord({1, QStringLiteral("Alder"), QStringLiteral("Brno"), QVariant()});
    table->appendRecord({2, QStringLiteral("birch"), QStringLiteral("Praha"), QVariant()});
    table->appendRecord({3, QStringLiteral("Beech"), QStringLiteral("Brno"), QVariant()});
    table->appendRecord({4, QStringLiteral("Cedar"), QStringLiteral("Brno"), QVariant()});
    return table;
}

} // namespace

// Each slot builds its own database or table and its own dialog, so no slot depends on another
// one's state.
class TestFindDlg : public QObject
{
    Q_OBJECT

private slots:
    // SQL mode on a query: the rows a condition finds, the base line kept
    // in front of it, literals for text and dates.
    void findOnQuery()
    {
        Shop shop;
        Query query;
        query.setDatabase(&shop.database);
        query.setSql(kCustomers);
        query.open();
        TFindDlg dlg;
        QStringList messages;
        // Messages are collected instead of shown, so a slot can count them and read their text.
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        // False puts the condition into the query's SQL text; a table in this mode is refused, as
        // refusedBeforeTheWindow shows.
        dlg.setForFiltering(false);
        dlg.setDataSet(&query);
        // One row per field in field order: CUSTNO 0, NAME 1, CITY 2, SINCE 3, CREDIT 4.
        dlg.RowsFromDataSet(&query, false);
        QCOMPARE(dlg.RowCount(), 5);

        // Row 1 is NAME: the typed value is upper-cased and its quote doubled, so o'brien becomes
        // 'O''BRIEN' against UPPER(NAME).
        enterAndAccept({{1, "=", "o'brien"}});
        // Index 2 is the WHERE slot of kCustomers, which is empty; the empty base adds nothing in
        // front of the condition.
        QVERIFY(dlg.FindIn(&query, 2, QString()));
        QCOMPARE(query.sql().at(2), QStringLiteral("WHERE (UPPER(NAME) = 'O''BRIEN')"));
        QCOMPARE(numbers(query), QStringList{"2"});

        // The base line stays in front; the old criteria are cleared first.
        enterAndAccept({{1, "", ""}, {2, "=", "brno"}, {3, ">=", "3/1/2001"}});
        // The base goes in front unchanged, tab included, joined by " And ". Trace: CREDIT > 1
        // keeps 1 and 2, Brno keeps 1 and 3, and SINCE >= 2001-03-01 drops Birch's NULL, leaving
        // only 1. The date 3/1/2001 is read month first.
        QVERIFY(dlg.FindIn(&query, 2, QStringLiteral("WHERE \t(CREDIT > 1)")));
        QCOMPARE(query.sql().at(2),
                 QStringLiteral("WHERE \t(CREDIT > 1) And (UPPER(CITY) = 'BRNO') AND "
                                "(SINCE >= '2001-03-01')"));
        QCOMPARE(numbers(query), QStringList{"1"});
        QVERIFY(messages.isEmpty());
        // The remembered values hold what was typed, still in lower case, and row 1 is empty after
        // being cleared.
        QCOMPARE(dlg.oldValues().rows[2].operation, QStringLiteral("="));
        QCOMPARE(dlg.oldValues().rows[2].typedValue, QStringLiteral("brno"));
        QCOMPARE(dlg.oldValues().rows[1].operation, QString());

        // Cancel changes nothing.
        whenModal<InputDlgWindow>([](InputDlgWindow *w) { w->reject(); });
        // After a cancel FindIn returns false and the query still shows the previous result.
        QVERIFY(!dlg.FindIn(&query, 2, QString()));
        QCOMPARE(numbers(query), QStringList{"1"});

        // Clearing every row puts the base back, the layout's empty lines
        // with it.
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            // The button is clicked while the window is open; the rows are empty by the time the
            // window is accepted.
            dlg.deleteAllButton()->click();
            w->tryAccept();
        });
        QVERIFY(dlg.FindIn(&query, 2, QString()));
        // With no base and no condition, the statement equals kCustomers exactly, including its
        // empty lines.
        QCOMPARE(query.sql(), kCustomers);
        QVERIFY(isGeneratedLayout(query.sql()));
        QCOMPARE(numbers(query), (QStringList{"1", "2", "3"}));
    }

    // A condition the database rejects: the base line back, the query open
    // on it, and the database's own message shown.
    void rejectedCondition()
    {
        Shop shop;
        Query query;
        query.setDatabase(&shop.database);
        query.setSql(kCustomers);
        query.open();
        TFindDlg dlg;
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        dlg.setForFiltering(false);
        dlg.setDataSet(&query);
        dlg.RowsFromDataSet(&query, false);
        // The hook swaps the field name for a column the table lacks, so the database itself
        // refuses the statement.
        dlg.onCreateCond = [](TFindDlg &, bool, QString &field, QString &, QString &) {
            field = QStringLiteral("NO_SUCH_COLUMN");
        };
        enterAndAccept({{1, "=", "x"}});
        // FindIn returns false and the database's message goes through errorHandler exactly once.
        QVERIFY(!dlg.FindIn(&query, 2, QStringLiteral("WHERE CREDIT > 1")));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("NO_SUCH_COLUMN"), Qt::CaseInsensitive),
                 qPrintable(messages.first()));
        // The query is reopened on the base line alone: CREDIT > 1 gives 1 and 2.
        QVERIFY(query.isActive());
        QCOMPARE(query.sql().at(2), QStringLiteral("WHERE CREDIT > 1"));
        QCOMPARE(numbers(query), (QStringList{"1", "2"}));
    }

    // Ten long conditions on one query: every one applies, though they
    // show on several lines.
    void tenLongConditions()
    {
        Shop shop;
        Query query;
        query.setDatabase(&shop.database);
        query.setSql(kCustomers);
        query.open();
        TFindDlg dlg;
        dlg.setForFiltering(false);
        dlg.setDataSet(&query);
        Criteria criteria;
        // This dialog never read the data set, so rows 0 to 9 exist only through AddRow, each on
        // NAME.
        for (int i = 0; i < 10; ++i) {
            // AddRow returns the new row, whose field name is set in place.
            dlg.AddRow().fieldName = QStringLiteral("NAME");
            // Nine rule nothing out; the last one, far down the text, does.
            criteria.append({i, "<>", i < 9 ? QString(50, QChar(u'q' + i)) : "birch"});
        }
        enterAndAccept(criteria);
        QVERIFY(dlg.FindIn(&query, 2, QString()));
        // The long text is split into more than one line, each shorter than kLineLimit.
        QVERIFY(dlg.ConditionLines().size() > 1);
        for (const QString &line : dlg.ConditionLines())
            QVERIFY(line.size() < FindConditions::kLineLimit);
        QCOMPARE(query.sql().at(2), QStringLiteral("WHERE ") + dlg.ConditionText());
        // Rows 0 to 8 compare against 50 copies of 'q' to 'y', which no name equals; only row 9,
        // <> 'BIRCH', drops a row, leaving 1 and 2.
        QCOMPARE(dlg.ConditionText().count(QStringLiteral("UPPER(NAME) <>")), 10);
        QCOMPARE(numbers(query), (QStringList{"1", "2"}));
    }

    // Nothing is asked when the condition could not be applied: a query in
    // another shape, SQL criteria for a table, a row whose field is
    // unknown.
    void refusedBeforeTheWindow()
    {
        Shop shop;
        Query query;
        query.setDatabase(&shop.database);
        // A plain one-line statement, not the six-line generated layout, so SQL mode cannot place
        // a condition in it.
        query.setSqlText(QStringLiteral("SELECT * FROM CUSTOMER WHERE CREDIT > 1"));
        query.open();
        auto table = people();
        TFindDlg dlg;
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        dlg.setForFiltering(false);
        dlg.RowsFromDataSet(&query, false);
        bool shown = false;
        bool missed = false;
        // The flag passed in lets the wait below end whether or not a window appears; the slot
        // passes only if the handler never ran.
        whenModal<InputDlgWindow>(
            [&](InputDlgWindow *w) {
                shown = true;
                w->reject();
            },
            &missed);
        // Refused for the query's shape ("layout"), then for SQL criteria on a table ("need a
        // query"), before any window opens.
        QVERIFY(!dlg.FindIn(&query, 2, QString()));
        QVERIFY(!dlg.FindIn(table.get(), 2, QString()));
        dlg.setForFiltering(true);
        dlg.setDataSet(table.get());
        dlg.ClearRows();
        // The table has no SURNAME field and the row has no label, so Execute is refused with the
        // third message.
        dlg.AddRow().fieldName = QStringLiteral("SURNAME");
        QVERIFY(!dlg.Execute());
        QTRY_VERIFY(missed || shown);
        QVERIFY(!shown);
        QCOMPARE(messages.size(), 3);
        QVERIFY(messages.at(0).contains(QStringLiteral("layout")));
        QVERIFY(messages.at(1).contains(QStringLiteral("need a query")));
        QCOMPARE(messages.at(2),
                 QStringLiteral("Define label for field SURNAME if you want to use it!"));
        // A refused find leaves the query's text as it was.
        QCOMPARE(query.sqlText(), QStringLiteral("SELECT * FROM CUSTOMER WHERE CREDIT > 1"));

        // With find not allowed, Execute throws.
        dlg.setAllowFind(false);
        QVERIFY_THROWS_EXCEPTION(Error, dlg.Execute());
        // After ClearRows and AddRow only row 0 exists, so 1, -1 and 5 are outside the rows.
        QVERIFY_THROWS_EXCEPTION(Error, dlg.DeleteRow(1));
        QVERIFY_THROWS_EXCEPTION(Error, dlg.Rows(-1));
        try {
            dlg.Rows(5);
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Find row index out of range"));
        }
    }

    // Filtering a table: the engine's filter text, the base in front,
    // text compared without regard to case; a rejected filter leaves the
    // previous one.
    void filterOnTable()
    {
        auto table = people();
        TFindDlg dlg;
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        // setForFiltering is not called here; the filter text below shows the table is filtered
        // through the engine.
        dlg.setDataSet(table.get());
        dlg.RowsFromDataSet(table.get(), false);
        // The NOTES memo is left out, so the rows are ID, NAME and CITY.
        QCOMPARE(dlg.RowCount(), 3); // the memo has no row

        // LIKE b becomes NAME = 'b*', and brno stays in lower case with no UPPER; case is handled
        // by the filter's caseInsensitive option.
        enterAndAccept({{1, "LIKE", "b"}, {2, "=", "brno"}});
        // A table has no SQL lines, hence -1. The base is wrapped in parentheses so its OR does
        // not mix with the ANDs after it.
        QVERIFY(dlg.FindIn(table.get(), -1, QStringLiteral("ID > 1 OR ID = 1")));
        QCOMPARE(table->filterText(),
                 QStringLiteral("(ID > 1 OR ID = 1) AND (NAME = 'b*') AND (CITY = 'brno')"));
        QVERIFY(table->isFiltered());
        QVERIFY(table->filterOptions().caseInsensitive);
        // Trace: every ID passes the base, 'b*' matches birch and Beech without regard to case,
        // and Brno drops birch (Praha), leaving 3.
        QCOMPARE(numbers(*table), QStringList{"3"});

        // A field the table lacks makes the engine refuse the filter.
        dlg.onCreateCond = [](TFindDlg &, bool, QString &field, QString &, QString &) {
            field = QStringLiteral("NO_SUCH_FIELD");
        };
        enterAndAccept({{1, "=", "x"}});
        QVERIFY(!dlg.FindIn(table.get(), -1, QString()));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("NO_SUCH_FIELD")),
                 qPrintable(messages.first()));
        // The refused filter leaves the previous text and filtering in force.
        QCOMPARE(table->filterText(),
                 QStringLiteral("(ID > 1 OR ID = 1) AND (NAME = 'b*') AND (CITY = 'brno')"));
        QVERIFY(table->isFiltered());
        QCOMPARE(numbers(*table), QStringList{"3"});

        // No condition and no base: the filter goes off.
        dlg.onCreateCond = nullptr;
        // Both rows are cleared; with no base and no condition FindIn still succeeds and switches
        // the filter off, so all four rows show.
        enterAndAccept({{1, "", ""}, {2, "", ""}});
        QVERIFY(dlg.FindIn(table.get(), -1, QString()));
        QVERIFY(!table->isFiltered());
        QCOMPARE(numbers(*table).size(), 4);
    }

    // A value that does not convert names its field; the window stays
    // open until it is put right.
    void badValueKeepsTheWindowOpen()
    {
        auto table = people();
        TFindDlg dlg;
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        dlg.setDataSet(table.get());
        dlg.RowsFromDataSet(table.get(), false);
        // The field and the row both carry the label, which is the name the error message quotes.
        table->field(0)->setDisplayLabel(QStringLiteral("Customer number"));
        dlg.Rows(0).labelName = QStringLiteral("Customer number");
        bool openAfterRefusal = false;
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            // "1--" does not convert to an integer, so accepting is refused and the window stays
            // visible; the second try with -1 goes through.
            w->dialog().setCtrlValue(QStringLiteral("C0"), QStringLiteral(">"));
            w->dialog().setCtrlValue(QStringLiteral("E0"), QStringLiteral("1--"));
            w->tryAccept();
            openAfterRefusal = w->isVisible();
            w->dialog().setCtrlValue(QStringLiteral("E0"), QStringLiteral("-1"));
            w->tryAccept();
        });
        QVERIFY(dlg.Execute());
        QVERIFY(openAfterRefusal);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("\"Customer number\"")),
                 qPrintable(messages.first()));
        // An integer value gets no quotes and no UPPER.
        QCOMPARE(dlg.ConditionText(), QStringLiteral("(ID > -1)"));
    }

    // The remembered values are saved and read back, and show in the next
    // window; a damaged record is dropped.
    void stateRoundTrip()
    {
        auto table = people();
        TFindDlg dlg;
        dlg.setDataSet(table.get());
        dlg.RowsFromDataSet(table.get(), false);
        // Row 1 is left empty, so the saved state has three rows, the middle one blank.
        enterAndAccept({{0, ">=", "2"}, {2, "LIKE", "%r%"}});
        QVERIFY(dlg.Execute());
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        // The state is written into bytes, which are then read by a second dialog with the same
        // rows.
        dlg.SaveState(out);

        TFindDlg other;
        other.setDataSet(table.get());
        other.RowsFromDataSet(table.get(), false);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        other.LoadState(in);
        QCOMPARE(other.oldValues().rowCount, 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(other.oldValues().rows[i].operation, dlg.oldValues().rows[i].operation);
            QCOMPARE(other.oldValues().rows[i].typedValue, dlg.oldValues().rows[i].typedValue);
        }
        QStringList shown;
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            for (const char *name : {"C0", "E0", "C1", "E1", "C2", "E2"})
                shown << w->dialog().getCtrlValue(QString::fromLatin1(name));
            w->tryAccept();
        });
        QVERIFY(other.Execute());
        // The next window starts from the loaded values, operator and value for each row, the
        // empty middle row included.
        QCOMPARE(shown, (QStringList{">=", "2", "", "", "LIKE", "%r%"}));
        QCOMPARE(other.ConditionText(), dlg.ConditionText());

        // A count past 50, and a record cut short: the values go and the
        // stream error reaches the caller.
        QByteArray damaged = bytes;
        // The first byte is set to 51, past the 50 rows kept; loading throws and every remembered
        // value is cleared.
        damaged[0] = char(51);
        QBuffer bad(&damaged);
        bad.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(StreamError, other.LoadState(bad));
        QCOMPARE(other.oldValues().rowCount, 0);
        QCOMPARE(other.oldValues().rows[0].operation, QString());

        // Good values are put back first, so the check below shows the short record clearing them.
        other.setOldValues(dlg.oldValues());
        // Dropping the last three bytes cuts the final record short.
        QByteArray cut = bytes.left(bytes.size() - 3);
        QBuffer shortRecord(&cut);
        shortRecord.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(StreamError, other.LoadState(shortRecord));
        QCOMPARE(other.oldValues().rows[0].operation, QString());
    }

    // Deleting a row moves the values of the rows after it up with them.
    void deletedRowTakesItsValues()
    {
        auto table = people();
        TFindDlg dlg;
        // No data set is set; the rows still come from the table: ID, NAME, CITY.
        dlg.RowsFromDataSet(table.get(), false);
        FindState state;
        // Each row's typed value is its index, "0" to "2", so the shift is visible.
        state.rowCount = 3;
        for (int i = 0; i < 3; ++i)
            state.rows[i].typedValue = QString::number(i);
        dlg.setOldValues(state);
        // Deleting NAME moves CITY and its value "2" to index 1, and the freed last slot is
        // emptied.
        dlg.DeleteRow(1);
        QCOMPARE(dlg.RowCount(), 2);
        QCOMPARE(dlg.Rows(1).fieldName, QStringLiteral("CITY"));
        QCOMPARE(dlg.oldValues().rows[0].typedValue, QStringLiteral("0"));
        QCOMPARE(dlg.oldValues().rows[1].typedValue, QStringLiteral("2"));
        QCOMPARE(dlg.oldValues().rows[2].typedValue, QString());
    }

    // A copy of a data set's lookup list reads the same rows and names
    // the same fields, and serves nobody until it is attached.
    void lookupCopies()
    {
        auto cities = people();
        QObject owner;
        TDBLookupArea area(&owner);
        area.setObjectName(QStringLiteral("Cities"));
        area.setLookupDataSet(cities.get());
        area.setLookupField(QStringLiteral("ID"));
        area.setLookupField2(QStringLiteral("NAME"));
        // An index name makes lookupFieldUseIndex true on the copy.
        area.setLookupFieldIndex(QStringLiteral("ById"));
        area.setLookupWidth(333);
        area.setLimitToLookup(false);
        QLineEdit master;
        area.setLookupMaster(&master);
        QObject window;
        // The copy is parented to window and also held here; since copy is declared after window,
        // unique_ptr deletes it first and window never deletes it again.
        std::unique_ptr<TDBLookupArea> copy(area.clone(&window));
        QCOMPARE(copy->parent(), &window);
        QCOMPARE(copy->objectName(), QStringLiteral("Cities"));
        QCOMPARE(copy->lookupDataSet(), cities.get());
        QCOMPARE(copy->lookupField2(), QStringLiteral("NAME"));
        QVERIFY(copy->lookupFieldUseIndex());
        QCOMPARE(copy->lookupWidth(), quint16(333));
        QVERIFY(!copy->limitToLookup());
        // The master is not copied; it stays with the original only.
        QCOMPARE(copy->lookupMaster(), nullptr);
        // The copy reads the same data set: ID 3 is Beech.
        QCOMPARE(copy->decode(QStringLiteral("3")), QStringLiteral("Beech"));
        QCOMPARE(area.lookupMaster(), &master);
    }

    // Every field gets a row; the window shows the first 50.
    void fiftyRowsShown()
    {
        MemoryTable wide;
        FieldDefs defs;
        // Sixty integer fields F0 to F59, then a memo.
        for (int i = 0; i < 60; ++i)
            defs.append(FieldDef(QStringLiteral("F%1").arg(i), FieldType::Integer));
        defs.append(FieldDef(QStringLiteral("NOTES"), FieldType::Memo));
        wide.setFieldDefs(defs);
        wide.createTable();
        wide.open();
        TFindDlg dlg;
        dlg.setDataSet(&wide);
        dlg.RowsFromDataSet(&wide, false);
        // By default the memo gets no row, so 60.
        QCOMPARE(dlg.RowCount(), 60);
        dlg.setLimitedFields(false);
        // With limitedFields off the rows are built again, not added to, so 61 with the memo.
        dlg.RowsFromDataSet(&wide, false);
        QCOMPARE(dlg.RowCount(), 61);
        // Drops the memo row at index 60, leaving 60 rows, of which the window shows the first 50.
        dlg.DeleteRow(60);
        bool has49 = false;
        // has50 starts true and has49 false, so both checks fail if the handler never runs.
        bool has50 = true;
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            has49 = w->dialog().hasItem(QStringLiteral("E49"));
            has50 = w->dialog().hasItem(QStringLiteral("E50"));
            w->reject();
        });
        QVERIFY(!dlg.Execute());
        QVERIFY(has49);
        QVERIFY(!has50);
    }

    // The window: a row per field on one line, operators by type, typed
    // characters filtered, "Delete all", the "..." condition window, pages
    // and a borrowed lookup list.
    void window()
    {
        Shop shop;
        Query query;
        query.setDatabase(&shop.database);
        query.setSql(kCustomers);
        query.open();
        // NAME's display label becomes the text of row 1's label L1.
        query.field(1)->setDisplayLabel(QStringLiteral("Customer"));
        QObject owner;
        // The list is owned by owner, which is also the dialog's parent; the row below names it in
        // another case than its object name, and the window still finds a copy.
        auto *cities = new TLookupArea(&owner);
        cities->setObjectName(QStringLiteral("CityList"));
        cities->setLookupValues({"Value;Description", "B;Brno", "P;Praha"});
        TFindDlg dlg(&owner);
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        dlg.setForFiltering(false);
        dlg.setDataSet(&query);
        dlg.RowsFromDataSet(&query, false);
        dlg.Rows(2).lookupName = QStringLiteral("citylist");
        dlg.Rows(2).lineBreak = true;
        // Rows 0 to 2 fall on the first page and rows 3 and 4 on the second.
        dlg.Rows(0).pageName = QStringLiteral("Page #0");
        dlg.Rows(3).pageName = QStringLiteral("Page #1");
        int cleared = 0;
        // Counts the "Delete all" calls to the owner.
        dlg.onClearAll = [&](TFindDlg &) { ++cleared; };

        // Observations are stored and checked after Execute returns, because a failing QCOMPARE
        // only returns from the lambda it is in.
        struct Seen
        {
            QStringList pages;
            QString label;
            QString hint;
            bool oneLine = false;
            QStringList textOperators;
            QStringList dateOperators;
            QString typed;
            bool copied = false;
            QString decoded;
            QString afterDelete;
            bool advancedDisabled = false;
            QString advancedText;
        } seen;
        bool missedForm = false;
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            TInputDLG &d = w->dialog();
            // The loop guards against a window without a notebook.
            for (int i = 0; w->notebook() && i < w->notebook()->count(); ++i)
                seen.pages << w->notebook()->tabText(i);
            auto *label = qobject_cast<QLabel *>(d.controlByName(QStringLiteral("L1")));
            seen.label = label->text();
            seen.hint = label->toolTip();
            QWidget *combo = d.controlByName(QStringLiteral("C1"));
            QWidget *edit = d.controlByName(QStringLiteral("E1"));
            // Label, operator box and edit of row 1 share one y and run left to right without
            // overlap.
            seen.oneLine = label->y() == combo->y() && combo->y() == edit->y() &&
                           label->geometry().right() < combo->x() &&
                           combo->geometry().right() < edit->x();
            auto items = [](QWidget *c) {
                QStringList out;
                auto *box = qobject_cast<QComboBox *>(c);
                for (int i = 0; i < box->count(); ++i)
                    out << box->itemText(i);
                return out;
            };
            seen.textOperators = items(combo);
            // C3 belongs to SINCE, which is on the second page.
            w->notebook()->setCurrentIndex(1);
            seen.dateOperators = items(d.controlByName(QStringLiteral("C3")));
            w->notebook()->setCurrentIndex(0);

            // Digits, "-" and the double quote in an integer edit.
            auto *number = qobject_cast<QLineEdit *>(d.controlByName(QStringLiteral("E0")));
            number->setFocus();
            // Typed into the integer edit, "12a.3-x\"" keeps only digits, "-" and the double
            // quote: "123-\"".
            QTest::keyClicks(number, QStringLiteral("12a.3-x\""));
            seen.typed = number->text();
            d.setCtrlValue(QStringLiteral("E0"), QStringLiteral("123"));
            d.setCtrlValue(QStringLiteral("C0"), QStringLiteral("="));

            auto *city = qobject_cast<FindValueEdit *>(d.controlByName(QStringLiteral("E2")));
            // The edit holds its own copy of the list, attached to the edit, while the original
            // stays without a master.
            seen.copied = city->lookupArea() && city->lookupArea() != cities &&
                          city->lookupArea()->lookupMaster() == city && !cities->lookupMaster();
            seen.decoded = city ? city->lookupArea()->decode(QStringLiteral("P")) : QString();
            d.setCtrlValue(QStringLiteral("E2"), QStringLiteral("B"));
            d.setCtrlValue(QStringLiteral("C2"), QStringLiteral("="));
            // Lets pending events run before the window is grabbed.
            QTest::qWait(20);
            // Pictures are saved only when the variable names a folder.
            const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOTS");
            if (!folder.isEmpty())
                w->grab().save(test::screenshotPath(QStringLiteral("finddlg.png")));

            // "..." on NAME: a condition written in the condition window.
            whenModal<TExpressionForm>(
                [&](TExpressionForm *form) {
                    form->memo()->setPlainText(
                        QStringLiteral("NAME = \"x'y\" OR NAME = \"Birch\""));
                    QTest::mouseClick(form->okButton(), Qt::LeftButton);
                },
                &missedForm);
            // The form handler above is registered first, because this click opens the modal
            // condition window and does not return until it closes.
            qobject_cast<QAbstractButton *>(d.controlByName(QStringLiteral("B1")))->click();
            // An advanced row disables its operator box and its edit, and the edit shows
            // "#ADVANCED#".
            seen.advancedDisabled = !combo->isEnabled() && !edit->isEnabled();
            seen.advancedText = d.getCtrlValue(QStringLiteral("E1"));
            if (!folder.isEmpty())
                w->grab().save(test::screenshotPath(QStringLiteral("finddlg-advanced.png")));
            w->tryAccept();
        });
        QVERIFY(dlg.Execute());
        // If the condition window never opened, the collected messages are shown with the failure.
        QVERIFY2(!missedForm, qPrintable(messages.join(u'|')));
        QCOMPARE(seen.pages, (QStringList{"Page #0", "Page #1"}));
        QCOMPARE(seen.label, QStringLiteral("Customer"));
        QCOMPARE(seen.hint, QStringLiteral("Field:=NAME:String"));
        QVERIFY(seen.oneLine);
        // Text fields offer LIKE; the date field does not.
        QCOMPARE(seen.textOperators, (QStringList{"", "=", ">", ">=", "<=", "<>", "<", "LIKE"}));
        QCOMPARE(seen.dateOperators, (QStringList{"", "=", ">", ">=", "<=", "<>", "<"}));
        QCOMPARE(seen.typed, QStringLiteral("123-\""));
        QVERIFY(seen.copied);
        QCOMPARE(seen.decoded, QStringLiteral("Praha"));
        QVERIFY(seen.advancedDisabled);
        QCOMPARE(seen.advancedText, QStringLiteral("#ADVANCED#"));
        // Trace: CUSTNO = 123 unquoted; the advanced text in parentheses, double quotes turned
        // into single ones and x'y's quote doubled; CITY's stored code B upper-cased.
        QCOMPARE(dlg.ConditionText(),
                 QStringLiteral("(CUSTNO = 123) AND (NAME = 'x''y' OR NAME = 'Birch') AND "
                                "(UPPER(CITY) = 'B')"));
        QVERIFY(dlg.oldValues().rows[1].advanced);
        QVERIFY(messages.isEmpty());

        // Next time the advanced row shows as such; "Delete all" clears it
        // and every value, and tells the owner.
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            TInputDLG &d = w->dialog();
            // The row is still advanced when the window opens again.
            const bool advancedAgain = !d.controlByName(QStringLiteral("E1"))->isEnabled();
            dlg.deleteAllButton()->click();
            // Packs four observations: advanced on reopening, E1 text, C2 text, E1 enabled after
            // the delete; "1|||1" means both texts are empty.
            seen.afterDelete =
                QStringLiteral("%1|%2|%3|%4")
                    .arg(int(advancedAgain))
                    .arg(d.getCtrlValue(QStringLiteral("E1")), d.getCtrlValue(QStringLiteral("C2")))
                    .arg(int(d.controlByName(QStringLiteral("E1"))->isEnabled()));
            w->tryAccept();
        });
        QVERIFY(dlg.Execute());
        QCOMPARE(seen.afterDelete, QStringLiteral("1|||1"));
        // "Delete all" told the owner exactly once.
        QCOMPARE(cleared, 1);
        QCOMPARE(dlg.ConditionText(), QString());
        QVERIFY(!dlg.oldValues().rows[1].advanced);
    }

    // Delete in the condition window turns an advanced row back into an
    // empty simple one.
    void advancedRowDeleted()
    {
        Shop shop;
        Query query;
        query.setDatabase(&shop.database);
        query.setSql(kCustomers);
        query.open();
        TFindDlg dlg;
        dlg.setForFiltering(false);
        dlg.setDataSet(&query);
        dlg.RowsFromDataSet(&query, false);
        // Row 1 is advanced, with a display text in double quotes and an SQL text in single
        // quotes.
        FindState state;
        state.rowCount = 5;
        state.rows[1].advanced = true;
        state.rows[1].displayText = QStringLiteral("NAME = \"Alder\"");
        state.rows[1].sqlText = QStringLiteral("NAME = 'Alder'");
        dlg.setOldValues(state);
        bool missedForm = false;
        QString startedWith;
        bool enabledAgain = false;
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            // Registered before the click on B1, which blocks while the condition window is open.
            whenModal<TExpressionForm>(
                [&](TExpressionForm *form) {
                    // The condition window opens on the display text, not the SQL text.
                    startedWith = form->memo()->toPlainText();
                    QTest::mouseClick(form->deleteButton(), Qt::LeftButton);
                },
                &missedForm);
            qobject_cast<QAbstractButton *>(w->dialog().controlByName(QStringLiteral("B1")))
                ->click();
            // After the delete the row's edit is enabled again, as a plain row.
            enabledAgain = w->dialog().controlByName(QStringLiteral("E1"))->isEnabled();
            w->tryAccept();
        });
        QVERIFY(dlg.FindIn(&query, 2, QString()));
        QVERIFY(!missedForm);
        QCOMPARE(startedWith, QStringLiteral("NAME = \"Alder\""));
        QVERIFY(enabledAgain);
        QVERIFY(!dlg.oldValues().rows[1].advanced);
        // No condition is left, so all three customers come back.
        QCOMPARE(numbers(query), (QStringList{"1", "2", "3"}));
    }
};

DORVANE_TEST_MAIN(TestFindDlg)
#include "tst_finddlg.moc"
