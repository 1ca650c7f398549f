// A statement selecting columns of one whole table reads the table itself
// on SQLite files and folders of tables: the same rows and names as the
// statement gives, written back only as whole rows, and never a field lost
// to a result that holds some of them.  Tables read with some fields left
// out keep the others when a row is written.
#include "common/errors.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;

namespace {

const QString kNote = QStringLiteral("a long note ").repeated(200);

FieldDefs fields()
{
    return {FieldDef(u"ID"_qs, FieldType::Integer, 0, true),
            FieldDef(u"NAME"_qs, FieldType::String, 20), FieldDef(u"AMOUNT"_qs, FieldType::Float),
            FieldDef(u"NOTE"_qs, FieldType::Memo)};
}

// A database of one kind with table T (keyed by ID, an index on AMOUNT)
// of three rows.
struct Store
{
    QTemporaryDir dir;
    Session session;
    Database db{&session};
    QString table;

    explicit Store(const QString &kind)
    {
        registerBuiltinDrivers(session.drivers());
        db.setLoginPrompt(false);
        if (kind == u"SQLite") {
            const QString file = dir.filePath(u"t.sqlite"_qs);
            QFile(file).open(QIODevice::WriteOnly);
            db.setDriverName(u"SQLITE"_qs);
            db.setParams({u"DATABASE NAME="_qs + file});
            table = u"T"_qs;
        } else {
            db.setDriverName(u"STANDARD"_qs);
            db.setParams({u"PATH="_qs + dir.path()});
            table = kind == u"Paradox" ? u"T.DB"_qs : u"T.DBF"_qs;
        }
        db.connect();
        if (kind == u"SQLite") {
            db.connection()->execute(u"CREATE TABLE G (ID INTEGER PRIMARY KEY, TWICE INTEGER "
                                     u"GENERATED ALWAYS AS (ID * 2) VIRTUAL, NAME VARCHAR(10))"_qs,
                                     {});
            db.connection()->execute(u"INSERT INTO G (ID, NAME) VALUES (4, 'x')"_qs, {});
        }
        db.connection()->createTable(table, fields(),
                                     {IndexDef{QString(), u"ID"_qs, true, true},
                                      IndexDef{u"BYAMOUNT"_qs, u"AMOUNT"_qs, false, false}});
        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.open();
        for (int id = 1; id <= 3; ++id) {
            t.append();
            t.fieldByName(u"ID")->setAsInteger(id);
            t.fieldByName(u"NAME")->setAsString(QStringLiteral("Name %1").arg(id));
            t.fieldByName(u"AMOUNT")->setAsFloat(id * 1.5);
            t.fieldByName(u"NOTE")->setAsString(kNote + QString::number(id));
            t.post();
        }
    }

    // q set to run sql on this database, asking for a live result or not.
    void aim(Query &q, const QString &sql, bool live = true)
    {
        q.setDatabase(&db);
        q.setSqlText(sql);
        q.setRequestLive(live);
    }

    // Every row of a statement as text: field names, then values.
    QStringList rows(const QString &sql)
    {
        Query q;
        q.setDatabase(&db);
        q.setSqlText(sql);
        q.open();
        QStringList out;
        QStringList names;
        for (int i = 0; i < q.fieldCount(); ++i)
            names << q.field(i)->fieldName();
        out << names.join(u'|');
        for (q.first(); !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << q.field(i)->asString();
            out << values.join(u'|');
        }
        out << QString::number(q.recordCount());
        return out;
    }

    // The stored row of ID 2, read by a plain table.
    QStringList stored()
    {
        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.open();
        if (!t.locate(u"ID"_qs, 2))
            return {};
        return {t.fieldByName(u"NAME")->asString(), t.fieldByName(u"AMOUNT")->asString(),
                t.fieldByName(u"NOTE")->asString()};
    }
};

const QStringList kKinds = {u"SQLite"_qs, u"Paradox"_qs, u"dBASE"_qs};

} // namespace

class TestTableSelect : public QObject
{
    Q_OBJECT
private slots:
    void sameRowsAsTheStatement_data();
    void sameRowsAsTheStatement();
    void writesOnlyWholeRows_data();
    void writesOnlyWholeRows();
    void ambiguousFolderNamesStayTheStatements();
    void statementsSqlRefusesStayRefused();
    void askingForFieldsHoldsNothing();
    void othersChangesToUnchangedFieldsStay();
    void fieldsLeftUnreadAreKept();
};

void TestTableSelect::sameRowsAsTheStatement_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("select");
    for (const QString &kind : kKinds) {
        const QString from = kind == u"SQLite"
                                 ? u"T"_qs
                                 : u"\"T."_qs + (kind == u"Paradox" ? u"DB\""_qs : u"DBF\""_qs);
        QTest::addRow("%s star", qPrintable(kind)) << kind << u"SELECT * FROM "_qs + from;
        QTest::addRow("%s renamed", qPrintable(kind))
            << kind << u"SELECT NAME AS WHO, ID, \"AMOUNT\" FROM "_qs + from + u";"_qs;
        QTest::addRow("%s qualified", qPrintable(kind))
            << kind << u"SELECT x.ID, x.NOTE FROM "_qs + from + u" x"_qs;
        QTest::addRow("%s without extension", qPrintable(kind))
            << kind << u"SELECT ID, NAME FROM T"_qs;
        QTest::addRow("%s names in other letter case", qPrintable(kind))
            << kind << u"SELECT id, \"Name\" AS \"Who\", amount FROM "_qs + from;
    }
    // Generated columns are in the statement's * but not in the table's
    // own list of columns.
    QTest::addRow("SQLite generated column") << u"SQLite"_qs << u"SELECT * FROM G"_qs;
}

// The statement with a condition that keeps every row is run as SQL; its
// rows, names and count are what the table read must give.
void TestTableSelect::sameRowsAsTheStatement()
{
    QFETCH(QString, kind);
    QFETCH(QString, select);
    Store store(kind);
    QString statement = select;
    if (statement.endsWith(u';'))
        statement.chop(1);
    const QStringList expected = store.rows(statement + u" WHERE 1 = 1"_qs);
    QVERIFY(expected.size() >= 3);
    QCOMPARE(store.rows(select), expected);
}

void TestTableSelect::writesOnlyWholeRows_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : kKinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestTableSelect::writesOnlyWholeRows()
{
    QFETCH(QString, kind);
    Store store(kind);
    auto edited = [&](const QString &sql, bool live, const QString &name) {
        Query q;
        store.aim(q, sql, live);
        q.open();
        if (!q.isLive())
            return false;
        q.locate(u"ID"_qs, 2);
        q.edit();
        q.fieldByName(u"NAME")->setAsString(name);
        q.post();
        return true;
    };
    // Every field: written straight to the table.
    QVERIFY(edited(u"SELECT * FROM T"_qs, true, u"Whole"_qs));
    QCOMPARE(store.stored(), (QStringList{u"Whole"_qs, u"3"_qs, kNote + u"2"_qs}));
    // Some of the fields: the others keep what is stored.
    QVERIFY(edited(u"SELECT ID, NAME FROM T"_qs, true, u"Some"_qs));
    QCOMPARE(store.stored(), (QStringList{u"Some"_qs, u"3"_qs, kNote + u"2"_qs}));
    // Not asked live: read-only.
    QVERIFY(!edited(u"SELECT * FROM T"_qs, false, u"Never"_qs));
    QVERIFY(!edited(u"SELECT ID, NAME FROM T"_qs, false, u"Never"_qs));
    QCOMPARE(store.stored().value(0), u"Some"_qs);

    // A new row through some of the fields, and a row deleted through a
    // result without the key.
    {
        Query q;
        store.aim(q, u"SELECT NAME AS WHO, ID FROM T"_qs);
        q.open();
        q.append();
        q.fieldByName(u"WHO")->setAsString(u"Added"_qs);
        q.fieldByName(u"ID")->setAsInteger(9);
        q.post();
    }
    {
        Query q;
        store.aim(q, u"SELECT NAME FROM T"_qs);
        q.open();
        QVERIFY(q.locate(u"NAME"_qs, u"Name 3"_qs));
        q.deleteRecord();
    }
    QCOMPARE(store.rows(u"SELECT ID, NAME, AMOUNT FROM T WHERE 1 = 1 ORDER BY ID"_qs),
             (QStringList{u"ID|NAME|AMOUNT"_qs, u"1|Name 1|1.5"_qs, u"2|Some|3"_qs, u"9|Added|"_qs,
                          u"3"_qs}));
}

// T.DB and T.DBF side by side: T alone means neither, in SQL as before.
void TestTableSelect::ambiguousFolderNamesStayTheStatements()
{
    Store store(u"Paradox"_qs);
    store.db.connection()->createTable(u"T.DBF"_qs, fields(), {});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.rows(u"SELECT * FROM T"_qs));
    QCOMPARE(store.rows(u"SELECT * FROM \"T.DB\""_qs).size(), 5);
    QCOMPARE(store.rows(u"SELECT * FROM \"T.DBF\""_qs).size(), 2);
}

// What SQL refuses after the table, the table read must not take.
void TestTableSelect::statementsSqlRefusesStayRefused()
{
    Store store(u"SQLite"_qs);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.rows(u"SELECT ID FROM T INDEXED BY NOSUCH"_qs));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.rows(u"SELECT ID FROM nosuch.T"_qs));
}

// The fields of a result are read without keeping the table open: it can
// be opened exclusively or dropped at once, and an open after a new
// connection writes through that connection, inside its transaction.
void TestTableSelect::askingForFieldsHoldsNothing()
{
    {
        Store store(u"Paradox"_qs);
        Query q;
        store.aim(q, u"SELECT * FROM \"T.DB\""_qs);
        QCOMPARE(q.fieldDefs().size(), 4);
        Table exclusive;
        exclusive.setDatabase(&store.db);
        exclusive.setTableName(store.table);
        exclusive.setExclusive(true);
        exclusive.open();
        QVERIFY(exclusive.isActive());
    }
    Store store(u"SQLite"_qs);
    Query q;
    store.aim(q, u"SELECT ID, NAME FROM T"_qs);
    QCOMPARE(q.fieldDefs().size(), 2);
    store.db.disconnect();
    store.db.connect();
    store.db.startTransaction();
    q.open();
    QVERIFY(q.locate(u"ID"_qs, 2));
    q.edit();
    q.fieldByName(u"NAME")->setAsString(u"Rolled back"_qs);
    q.post();
    q.close();
    store.db.rollback();
    QCOMPARE(store.stored().value(0), u"Name 2"_qs);
}

// Another user changes AMOUNT while this result edits NAME of the same row
// (a server's table has no record locks): a result of some of the fields
// writes only what it changed, so this is no conflict and AMOUNT stays.
void TestTableSelect::othersChangesToUnchangedFieldsStay()
{
    Store store(u"SQLite"_qs);
    Query q;
    store.aim(q, u"SELECT ID, NAME, AMOUNT FROM T"_qs);
    q.open();
    QVERIFY(q.locate(u"ID"_qs, 2));
    q.edit();
    q.fieldByName(u"NAME")->setAsString(u"Mine"_qs);
    store.db.connection()->execute(u"UPDATE T SET AMOUNT = 7 WHERE ID = 2"_qs, {});
    q.post();
    QCOMPARE(store.stored(), (QStringList{u"Mine"_qs, u"7"_qs, kNote + u"2"_qs}));
}

// A server's table read for some fields gives the others as null, except
// those of an index; writing a row read that way keeps them.
void TestTableSelect::fieldsLeftUnreadAreKept()
{
    Store store(u"SQLite"_qs);
    Table t;
    t.setDatabase(&store.db);
    t.setTableName(store.table);
    t.setFieldsToRead({u"ID"_qs, u"NAME"_qs});
    t.open();
    QVERIFY(t.locate(u"ID"_qs, 2));
    QCOMPARE(t.fieldByName(u"NAME")->asString(), u"Name 2"_qs);
    QCOMPARE(t.fieldByName(u"AMOUNT")->asFloat(), 3.0); // indexed
    QVERIFY(t.fieldByName(u"NOTE")->isNull());
    t.edit();
    t.fieldByName(u"NAME")->setAsString(u"Renamed"_qs);
    t.post();
    t.close();
    QCOMPARE(store.stored(), (QStringList{u"Renamed"_qs, u"3"_qs, kNote + u"2"_qs}));
}

QTEST_GUILESS_MAIN(TestTableSelect)
#include "tst_tableselect.moc"
