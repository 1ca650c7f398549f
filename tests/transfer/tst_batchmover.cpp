// Transfers between real tables of every kind the commander copies
// between: a SQLite file, the test PostgreSQL server, and folders of dBASE
// and Paradox tables.

#include "engine/batchmove.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/connecteddatabase.h"
#include "transfer/batchmover.h"
#include "transfer/transfermode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace dorvane;

namespace {

enum class Kind { Sqlite, Postgres, Dbase, Paradox };

// One database of a kind with a table-name suffix for the file formats.
class Place
{
public:
    // Members are built in declaration order, so m_session and m_dir exist before m_db takes the
    // session's address. When the SQL backend cannot be used, the constructor returns before
    // connecting and leaves the reason in m_unavailable for the test to check.
    explicit Place(Kind kind) : m_kind(kind), m_db(&m_session)
    {
        // The built-in drivers go into this place's own session, so each Place has its own driver
        // registry as well as its own database.
        registerBuiltinDrivers(m_session.drivers());
        m_db.setDatabaseName(QStringLiteral("place"));
        m_db.setLoginPrompt(false);
        // The SQL kinds take their driver name and parameters from a sqltest TestDatabase. The
        // file kinds use the STANDARD driver with PATH set to the temporary folder, so their
        // tables are files that go away with the Place.
        if (kind == Kind::Sqlite || kind == Kind::Postgres) {
            m_sql = std::make_unique<sqltest::TestDatabase>(
                kind == Kind::Sqlite ? sqltest::Backend::Sqlite : sqltest::Backend::Postgres);
            // A non-empty reason means this backend cannot be used here; m_db is then left
            // unconnected.
            if (!m_sql->unavailable().isEmpty()) {
                m_unavailable = m_sql->unavailable();
                return;
            }
            const ConnectParams p = m_sql->params();
            m_db.setDriverName(p.driverName);
            m_db.setParams(p.params);
        } else {
            m_db.setDriverName(QStringLiteral("STANDARD"));
            m_db.setParams({QStringLiteral("PATH=") + m_dir.path()});
        }
        // Only reached when the backend is usable, whichever of the four kinds this is.
        m_db.connect();
    }

    const QString &unavailable() const { return m_unavailable; }
    Database &db() { return m_db; }
    // Table names per kind, e.g. "SRC" becomes "SRC.dbf" for dBASE, "SRC.db" for Paradox and "src"
    // for SQLite and PostgreSQL; refusals() relies on this to give DST its name back.
    QString name(const QString &base) const
    {
        switch (m_kind) {
        case Kind::Dbase:
            return base + QStringLiteral(".dbf");
        case Kind::Paradox:
            return base + QStringLiteral(".db");
        default:
            return base.toLower();
        }
    }

    // A table ID (key), NAME, AMOUNT, FLAG holding rows.  dBASE tables have
    // no primary index: their key is a unique index.
    std::unique_ptr<Table> make(const QString &base, const QList<QVariantList> &rows,
                                bool keyed = true, int nameSize = 20)
    {
        // The four fields match the order of row(): ID, NAME, AMOUNT, FLAG. nameSize sets NAME's
        // length, e.g. 5 in the truncation tests, so that "far too long" does not fit.
        return make(base,
                    {FieldDef(QStringLiteral("ID"), FieldType::Integer, 0, true),
                     FieldDef(QStringLiteral("NAME"), FieldType::String, nameSize),
                     FieldDef(QStringLiteral("AMOUNT"), FieldType::Float),
                     FieldDef(QStringLiteral("FLAG"), FieldType::Boolean)},
                    rows, keyed);
    }
    // The same with other fields, the first the key.
    std::unique_ptr<Table> make(const QString &base, const FieldDefs &fields,
                                const QList<QVariantList> &rows, bool keyed)
    {
        // A table left by an earlier make of the same base is dropped first, e.g. DST made again
        // in resultTablesKept. Each make therefore starts from only the rows it is given.
        const QString tableName = name(base);
        if (m_db.connection()->tableExists(tableName))
            m_db.connection()->deleteTable(tableName);
        auto t = std::make_unique<Table>();
        t->setDatabase(&m_db);
        t->setTableName(tableName);
        t->setFieldDefs(fields);
        if (keyed) {
            IndexDef key;
            key.fields = QStringLiteral("ID");
            key.unique = true;
            // Every kind but dBASE gets an unnamed primary key; dBASE gets a unique index named
            // "ID" instead.
            key.primary = m_kind != Kind::Dbase;
            key.name = m_kind == Kind::Dbase ? QStringLiteral("ID") : QString();
            t->setIndexDefs({key});
        }
        t->createTable();
        // On a keyed dBASE table the ID index is selected by name after creation and before the
        // table is opened.
        if (m_kind == Kind::Dbase && keyed)
            t->setIndexName(QStringLiteral("ID"));
        t->open();
        // Rows go in in the given order; the cursor then returns to the first record, because
        // droppedRow and the modes test rely on where the source stands.
        for (const QVariantList &r : rows)
            t->appendRecord(r);
        t->first();
        return t;
    }

    // Reopens an existing table by its base name; for dBASE the first defined index, if there is
    // one, is selected before opening.
    std::unique_ptr<Table> open(const QString &base)
    {
        auto t = std::make_unique<Table>();
        t->setDatabase(&m_db);
        t->setTableName(name(base));
        if (m_kind == Kind::Dbase && !t->indexDefs().isEmpty())
            t->setIndexName(t->indexDefs().first().name);
        t->open();
        return t;
    }

private:
    // Chooses the suffix in name() and the kind of key in make().
    Kind m_kind;
    Session m_session;
    QTemporaryDir m_dir;
    Database m_db;
    // Set only for the SQL kinds; it supplies their connection parameters.
    std::unique_ptr<sqltest::TestDatabase> m_sql;
    // Empty whenever the place connected.
    QString m_unavailable;
};

// Values in the field order of make(): ID, NAME, AMOUNT, FLAG.
QVariantList row(int id, const QString &name, double amount, bool flag)
{
    return {id, name, amount, flag};
}

// Keys 1-5 in the source, 4-7 in the destination; key 4 alike on both
// sides, key 5 with another name and flag.
QList<QVariantList> sourceRows()
{
    return {row(1, "one", 1.5, true), row(2, "two", 2.5, false), row(3, "three", 3.5, true),
            row(4, "four", 4.5, false), row(5, "five", 5.5, true)};
}
QList<QVariantList> destRows()
{
    return {row(4, "four", 4.5, false), row(5, "FIVE", 5.5, false), row(6, "six", 6.5, true),
            row(7, "seven", 7.5, false)};
}

// Every record as "ID:NAME:FLAG", in key order.
QStringList contents(Table &t)
{
    // The table is refreshed first so that rows written by Run through other handles are seen.
    QStringList out;
    t.refresh();
    // AMOUNT is left out; row(5, "FIVE", 5.5, false) reads as "5:FIVE:0".
    for (t.first(); !t.eof(); t.next())
        out << QStringLiteral("%1:%2:%3")
                   .arg(t.fieldByName(u"ID")->asInteger())
                   .arg(t.fieldByName(u"NAME")->asString())
                   .arg(t.fieldByName(u"FLAG")->asBoolean() ? 1 : 0);
    // The strings are sorted as text, which matches key order only while the keys are single
    // digits, as they are in every table built here.
    out.sort();
    return out;
}

// Used as both the source and the destination field list, so each field maps to itself.
const QStringList kFields = {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("AMOUNT"),
                             QStringLiteral("FLAG")};

} // namespace

// Lets Kind travel in QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Kind)

class TestBatchMover : public QObject
{
    Q_OBJECT

private:
    // A private helper rather than a slot, so QTest does not run it as a test; the *_data slots
    // call it to run a test once per kind.
    void kinds()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("sqlite") << Kind::Sqlite;
        QTest::newRow("postgres") << Kind::Postgres;
        QTest::newRow("dbase") << Kind::Dbase;
        QTest::newRow("paradox") << Kind::Paradox;
    }

private slots:
    void modes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("after");
        // The four counters in the order they are compared after Run.
        QTest::addColumn<QList<qint64>>("counts"); // changed, moved, deleted, key violations
        // 0: every record; otherwise a fast copy's count from the source's
        // last record, which the modes that match by key still walk whole.
        QTest::addColumn<qint64>("recordCount");
        // The name of each kind is the first word of each row name.
        const QList<QPair<const char *, Kind>> kinds = {{"sqlite", Kind::Sqlite},
                                                        {"postgres", Kind::Postgres},
                                                        {"dbase", Kind::Dbase},
                                                        {"paradox", Kind::Paradox}};
        // The union of both tables, with the source's versions of keys 4 and 5.
        const QStringList all = {"1:one:1",  "2:two:0", "3:three:1", "4:four:0",
                                 "5:five:1", "6:six:1", "7:seven:0"};
        // Each kind and mode gives one row that moves every record. Update, Append/Update and
        // Delete get a second row that starts from the source's last record with the large count
        // and expects the same result.
        for (const auto &[name, kind] : kinds) {
            auto add = [&](const char *mode, int m, const QStringList &after,
                           const QList<qint64> &counts) {
                QTest::addRow("%s %s", name, mode) << kind << m << after << counts << qint64(0);
                if (m == tmUpdate || m == tmAppendUpdate || m == tmDelete)
                    QTest::addRow("%s %s, fast copy from the last record", name, mode)
                        << kind << m << after << counts << qint64(2147483646);
            };
            // Append keeps the destination's key 5 and sets 4 and 5 aside.
            add("append", tmAppend,
                {"1:one:1", "2:two:0", "3:three:1", "4:four:0", "5:FIVE:0", "6:six:1", "7:seven:0"},
                {0, 3, 0, 2});
            // Update changes key 5 only (key 4 is alike), flag included.
            add("update", tmUpdate, {"4:four:0", "5:five:1", "6:six:1", "7:seven:0"}, {1, 0, 0, 0});
            // Key 5 is changed and keys 1-3 are moved; key 4 is alike, so it counts as neither.
            add("append/update", tmAppendUpdate, all, {1, 3, 0, 0});
            // Only the destination's keys that also occur in the source (4 and 5) are deleted.
            add("delete", tmDelete, {"6:six:1", "7:seven:0"}, {0, 0, 2, 0});
            // NEWT ends up holding exactly the five source rows, counted as moved.
            add("copy", tmCopy, {"1:one:1", "2:two:0", "3:three:1", "4:four:0", "5:five:1"},
                {0, 5, 0, 0});
        }
    }

    // Runs one mode on one kind, then checks the table, the counters, the summary and, on full
    // runs, the report.
    void modes()
    {
        QFETCH(Kind, kind);
        QFETCH(int, mode);
        QFETCH(QStringList, after);
        QFETCH(QList<qint64>, counts);
        QFETCH(qint64, recordCount);
        Place place(kind);
        // The case goes on only when the place's backend is usable.
        DORVANE_REQUIRE(place.unavailable().isEmpty(), place.unavailable());
        auto src = place.make(QStringLiteral("SRC"), sourceRows());
        auto dst = place.make(QStringLiteral("DST"), destRows());
        // A NEWT holding key 9 exists before the copy, so the expected keys 1-5 show that the copy
        // replaced it instead of adding to it.
        if (mode == tmCopy)
            place.make(QStringLiteral("NEWT"), {row(9, "old", 0, false)});

        // With a nonzero count the source is put on its last record, as the fast-copy rows
        // require.
        TOvBatchMover mover;
        mover.RecordCount = recordCount;
        if (recordCount > 0)
            src->last();
        QStringList shown;
        TransferCallbacks callbacks;
        // Keeps the lines the mover shows and checks their caption; if it is never called, shown
        // stays empty.
        callbacks.showReport = [&](const QStringList &lines, const QString &caption) {
            shown = lines;
            QCOMPARE(caption, QStringLiteral("Errors"));
        };
        mover.setCallbacks(callbacks);
        // Arguments: no trimming, the new table's name (used by Copy), source and destination
        // field lists, the mode, then the destination and the source.
        mover.Run(false, QStringLiteral("NEWT"), kFields, kFields, mode, dst.get(), src.get());

        // Copy's result is read by reopening NEWT; the other modes are read through dst.
        QCOMPARE(contents(mode == tmCopy ? *place.open(QStringLiteral("NEWT")) : *dst), after);
        QCOMPARE((QList<qint64>{mover.changedCount(), mover.movedCount(), mover.deletedCount(),
                                mover.keyViolCount()}),
                 counts);
        QCOMPARE(mover.problemCount(), 0);
        // A successful run leaves no transaction open.
        QVERIFY(!place.db().inTransaction());
        // For Append on SQLite this is "dst (Append): Changed 0, Moved 3, Key violation 2, Problem
        // 0"; only Delete adds "Deleted n, " before the key violations.
        QCOMPARE(
            mover.summary(),
            QStringLiteral("%1 (%2): Changed %3, Moved %4, %5Key violation %6, Problem 0")
                .arg(dst->tableName(), transferModeName(mode))
                .arg(counts[0])
                .arg(counts[1])
                .arg(mode == tmDelete ? QStringLiteral("Deleted %1, ").arg(counts[2]) : QString())
                .arg(counts[3]));
        // The fast-copy rows stop here; the report details are checked only on runs over every
        // record.
        if (recordCount > 0)
            return;
        // The report lists the violating keys; the result tables are gone.
        QVERIFY(mover.Report.first().startsWith(QStringLiteral("Changed records        \t")));
        // With key violations, the report is shown through the callback exactly as in Report.
        // Below its title come the header "ID\t" and the keys 4 and 5.
        if (counts[3] > 0) {
            QCOMPARE(shown, mover.Report);
            const qsizetype title =
                mover.Report.indexOf(QStringLiteral("Key violation errors: Key values"));
            QVERIFY(title > 0);
            QCOMPARE(mover.Report.mid(title + 1, 3),
                     (QStringList{QStringLiteral("ID\t"), QStringLiteral("4\t"),
                                  QStringLiteral("5\t")}));
            // Exactly one line tells where the KeyViol table can be found.
            QVERIFY(mover.Report.filter(QStringLiteral("KeyViol table is available at")).size() ==
                    1);
        } else {
            // Without violations the report is never shown.
            QVERIFY(shown.isEmpty());
        }
        // After Run returns, the folder of result tables is gone.
        QVERIFY(mover.resultDirectory().isEmpty());
        // Copy leaves no table under a temporary name behind.
        if (mode == tmCopy)
            QVERIFY(place.db()
                        .tableNames()
                        .filter(QStringLiteral("tmp_"), Qt::CaseInsensitive)
                        .isEmpty());
    }

    // Runs once per kind.
    void droppedRow_data() { kinds(); }
    // A dropped row: only the source's current record, in Update and
    // Delete too.
    void droppedRow()
    {
        QFETCH(Kind, kind);
        Place place(kind);
        DORVANE_REQUIRE(place.unavailable().isEmpty(), place.unavailable());
        auto src =
            place.make(QStringLiteral("SRC"), {row(4, "FOUR", 1, true), row(5, "five", 5.5, true)});
        auto dst = place.make(QStringLiteral("DST"), destRows());
        TOvBatchMover mover;
        // The default count of 1 makes this a dropped row: only the current record is used.
        QCOMPARE(mover.RecordCount, 1);
        src->first(); // key 4
        // With the source on key 4, Update rewrites only the destination's key 4; key 5 keeps
        // "FIVE".
        mover.Run(false, QString(), kFields, kFields, tmUpdate, dst.get(), src.get());
        QCOMPARE(contents(*dst), (QStringList{"4:FOUR:1", "5:FIVE:0", "6:six:1", "7:seven:0"}));
        // Moving to key 5 makes Delete remove key 5 alone.
        src->last(); // key 5
        mover.Run(false, QString(), kFields, kFields, tmDelete, dst.get(), src.get());
        QCOMPARE(contents(*dst), (QStringList{"4:FOUR:1", "6:six:1", "7:seven:0"}));
        // The source stays on its record.
        QCOMPARE(src->fieldByName(u"ID")->asInteger(), 5);
    }

    // SQLite and dBASE, each with and without trimming.
    void overlongText_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("trim");
        for (bool trim : {false, true}) {
            QTest::addRow("sqlite trim=%d", trim) << Kind::Sqlite << trim;
            QTest::addRow("dbase trim=%d", trim) << Kind::Dbase << trim;
        }
    }
    // SQLite does not check VARCHAR(n) itself: the mover does, for Append
    // and Update alike.
    void overlongText()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, trim);
        Place place(kind);
        // The NAME "far too long" is 12 characters, against the destination's 5.
        auto src = place.make(QStringLiteral("SRC"),
                              {row(1, "short", 1, true), row(2, "far too long", 2, false)});
        // An empty destination whose NAME field holds 5 characters.
        auto dst = place.make(QStringLiteral("DST"), {}, true, 5);
        TOvBatchMover mover;
        // A count of 0 moves every source record.
        mover.RecordCount = 0;
        mover.Run(trim, QString(), kFields, kFields, tmAppend, dst.get(), src.get());
        // With trimming, key 2 arrives as "far t" and counts as moved and trimmed. Without it, key
        // 2 becomes a problem record, only key 1 arrives, and the report lists key 2 two lines
        // below its title, after the "ID" header.
        if (trim) {
            QCOMPARE(contents(*dst), (QStringList{"1:short:1", "2:far t:0"}));
            QCOMPARE(mover.changedCount(), 0);
            QCOMPARE(mover.movedCount(), 2);
            QCOMPARE(mover.trimmedCount(), 1);
            QCOMPARE(mover.problemCount(), 0);
        } else {
            QCOMPARE(contents(*dst), (QStringList{"1:short:1"}));
            QCOMPARE(mover.problemCount(), 1);
            const qsizetype title =
                mover.Report.indexOf(QStringLiteral("Truncation problems: Key values"));
            QVERIFY(title > 0);
            QCOMPARE(mover.Report.at(title + 2), QStringLiteral("2\t"));
        }
        // Update by key: the same rule.
        auto src2 = place.make(QStringLiteral("SRC2"), {row(1, "muchtoolong", 1, true)});
        // Updating key 1 with "muchtoolong" gives "mucht" when trimming; otherwise it is a problem
        // and "short" stays. The counters are those of this run alone, so problemCount is 1 here,
        // not 2.
        mover.Run(trim, QString(), kFields, kFields, tmUpdate, dst.get(), src2.get());
        QCOMPARE(contents(*dst).first(),
                 trim ? QStringLiteral("1:mucht:1") : QStringLiteral("1:short:1"));
        QCOMPARE(mover.problemCount(), trim ? 0 : 1);
    }

    // Runs on SQLite and dBASE only.
    void eachRecordCountedOnce_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("sqlite") << Kind::Sqlite;
        QTest::newRow("dbase") << Kind::Dbase;
    }
    // Records cut to fit and then set aside for their key were neither
    // moved nor changed; Append changes no record that was there.
    void eachRecordCountedOnce()
    {
        QFETCH(Kind, kind);
        Place place(kind);
        // The destination already holds key 2 in its cut form, "far t".
        auto src = place.make(QStringLiteral("SRC"),
                              {row(1, "short", 1, true), row(2, "far too long", 2, false),
                               row(3, "alsotoolong", 3, true)});
        auto dst = place.make(QStringLiteral("DST"),
                              {row(1, "short", 1, true), row(2, "far t", 2, false)}, true, 5);
        TOvBatchMover mover;
        mover.RecordCount = 0;
        // Appending with trimming moves key 3 as "alsot". Keys 1 and 2 are key violations, key 2
        // even though it was cut, so only key 3 counts as trimmed.
        mover.Run(true, QString(), kFields, kFields, tmAppend, dst.get(), src.get());
        QCOMPARE(contents(*dst), (QStringList{"1:short:1", "2:far t:0", "3:alsot:1"}));
        QCOMPARE((QList<qint64>{mover.changedCount(), mover.movedCount(), mover.keyViolCount(),
                                mover.problemCount(), mover.trimmedCount()}),
                 (QList<qint64>{0, 1, 2, 0, 1}));
        // The report opens with the four counters, then the trimmed count when it is nonzero.
        QCOMPARE(mover.Report.mid(0, 5),
                 (QStringList{"Changed records        \t0", "Moved records          \t1",
                              "Key violation records  \t2", "Problem records        \t0",
                              "Values were cut to fit in 1 of the records changed or moved"}));
        // The trimmed count is added to the summary after a semicolon.
        QCOMPARE(mover.summary(), QStringLiteral("%1 (Append): Changed 0, Moved 1, Key violation "
                                                 "2, Problem 0; values cut to fit in 1")
                                      .arg(dst->tableName()));

        // Append / update: key 2 cut is what the destination holds already,
        // key 3 cut changes it; the others are alike.
        auto src2 = place.make(QStringLiteral("SRC2"),
                               {row(2, "far too long", 2, false), row(3, "alsoXtoo", 3, true)});
        // Key 2 cuts to "far t", which the destination already holds, so it neither changes nor
        // counts as trimmed. Key 3 cuts from "alsoXtoo" to "alsoX", which replaces "alsot": 1
        // changed and 1 trimmed.
        mover.Run(true, QString(), kFields, kFields, tmAppendUpdate, dst.get(), src2.get());
        QCOMPARE(contents(*dst), (QStringList{"1:short:1", "2:far t:0", "3:alsoX:1"}));
        QCOMPARE((QList<qint64>{mover.changedCount(), mover.movedCount(), mover.keyViolCount(),
                                mover.problemCount(), mover.trimmedCount()}),
                 (QList<qint64>{1, 0, 0, 0, 1}));
    }

    // The result tables outlive the run only where they are kept: in a
    // folder named before the run (checked before anything changes), or
    // copied from the report while it is shown.
    void resultTablesKept()
    {
        // Uses SQLite only.
        Place place(Kind::Sqlite);
        auto src = place.make(QStringLiteral("SRC"), sourceRows());
        auto dst = place.make(QStringLiteral("DST"), destRows());
        const QStringList before = contents(*dst);
        QTemporaryDir dir;
        // An empty file named "file" makes "file/kept" impossible to create as a folder.
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        TOvBatchMover mover;
        mover.RecordCount = 0;
        mover.setKeepResultsIn(dir.filePath(QStringLiteral("file/kept")));
        try {
            // The run is refused with DatabaseError, and the unchanged destination below shows
            // that the folder was checked before any write.
            mover.Run(false, QString(), kFields, kFields, tmAppend, dst.get(), src.get());
            QFAIL("a folder that cannot be made was taken");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Cannot keep the result tables in")),
                     qPrintable(e.message()));
        }
        QCOMPARE(contents(*dst), before);

        // Two folder levels that do not exist yet.
        const QString kept = dir.filePath(QStringLiteral("kept/here"));
        mover.setKeepResultsIn(kept);
        mover.Run(false, QString(), kFields, kFields, tmAppend, dst.get(), src.get());
        QCOMPARE(mover.keyViolCount(), 2);
        // The kept KeyViol table is named by its full path in that folder.
        QVERIFY2(mover.Report.contains(QStringLiteral("KeyViol table is kept as \"%1\"")
                                           .arg(QDir(kept).filePath(QStringLiteral("KeyViol.db")))),
                 qPrintable(mover.Report.join(u'\n')));
        // Kept tables need no copy while the report is shown, so the line about closing the dialog
        // is absent.
        QVERIFY(mover.Report.filter(QStringLiteral("before close of this dialog")).isEmpty());
        QVERIFY(mover.resultDirectory().isEmpty());
        // The records of the key-violation table kept in a folder.
        auto keyViolIn = [&](const QString &folder) {
            auto db = support::connectedDatabase(place.db().session(), QStringLiteral("STANDARD"),
                                                 QStringLiteral("PATH=") + folder);
            Table keyViol;
            keyViol.setDatabase(db.get());
            keyViol.setTableName(QStringLiteral("KeyViol.db"));
            keyViol.open();
            return contents(keyViol);
        };
        // The KeyViol table holds the source's versions of keys 4 and 5, e.g. "5:five:1" and not
        // "FIVE".
        QCOMPARE(keyViolIn(kept), (QStringList{"4:four:0", "5:five:1"}));

        // From the report window: copied while it is shown, an existing
        // table replaced only when asked to.
        const QString picked = dir.filePath(QStringLiteral("picked"));
        // The target folder exists before the run.
        QVERIFY(QDir().mkpath(picked));
        // DST is made again because the earlier Append added keys 1-3 to it.
        auto dst2 = place.make(QStringLiteral("DST"), destRows());
        TOvBatchMover shown;
        shown.RecordCount = 0;
        TransferCallbacks callbacks;
        QStringList inside;
        QString runFolder;
        // While the report is shown, the run's KeyViol and Problem tables exist and can be copied.
        // A second copy without replacing fails because they are there, and the third replaces
        // them.
        callbacks.showReport = [&](const QStringList &lines, const QString &) {
            inside = lines;
            runFolder = shown.resultDirectory();
            QCOMPARE(shown.resultTables(), (QStringList{"KeyViol.db", "Problem.db"}));
            QVERIFY(shown.resultTablesIn(picked).isEmpty());
            shown.keepResultTables(picked, false);
            QCOMPARE(shown.resultTablesIn(picked), (QStringList{"KeyViol.db", "Problem.db"}));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, shown.keepResultTables(picked, false));
            shown.keepResultTables(picked, true);
        };
        shown.setCallbacks(callbacks);
        shown.Run(false, QString(), kFields, kFields, tmAppend, dst2.get(), src.get());
        // The report names the run's own folder and says the tables last only while the dialog is
        // open.
        QVERIFY(inside.contains(QStringLiteral("KeyViol table is available at \"%1\" before "
                                               "close of this dialog")
                                    .arg(runFolder)));
        // Once Run returns, that folder and its table list are gone, but the copies in picked
        // remain.
        QVERIFY(!QFileInfo::exists(runFolder));
        QVERIFY(shown.resultTables().isEmpty());
        QCOMPARE(keyViolIn(picked), (QStringList{"4:four:0", "5:five:1"}));
    }

    // Runs once per kind.
    void failureLeavesDestination_data() { kinds(); }
    // A cancel at record 3 of 5 and an error the driver reports both leave
    // the destination as it was, with no transaction left open.
    void failureLeavesDestination()
    {
        QFETCH(Kind, kind);
        Place place(kind);
        DORVANE_REQUIRE(place.unavailable().isEmpty(), place.unavailable());
        auto src = place.make(QStringLiteral("SRC"), sourceRows());
        auto dst = place.make(QStringLiteral("DST"), destRows());
        const QStringList before = contents(*dst);
        // Each mode gets a fresh mover, while the source and destination are shared.
        for (int mode : {int(tmAppendUpdate), int(tmAppend), int(tmCopy)}) {
            TOvBatchMover mover;
            mover.RecordCount = 0;
            TransferCallbacks callbacks;
            int calls = 0;
            // The callback's false return is what stops the run: at position 3 for Append/Update,
            // and at the second call for the others.
            callbacks.progress = [&](qint64 position, const QString &) {
                // Update by key reports each record; the batch move by
                // percent: stop after some work was done either way.
                ++calls;
                return mode == tmAppendUpdate ? position < 3 : calls < 2;
            };
            mover.setCallbacks(callbacks);
            // The copy targets dst's own table name, and dst is opened again before its contents
            // are compared.
            if (mode == tmCopy) {
                // A failed copy keeps the table it was to replace.
                QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                         mover.Run(false, dst->tableName(), kFields, kFields, mode,
                                                   dst.get(), src.get()));
                dst->open();
            } else {
                QVERIFY_THROWS_EXCEPTION(
                    DatabaseError,
                    mover.Run(false, QString(), kFields, kFields, mode, dst.get(), src.get()));
            }
            // The two non-copy modes must have reported progress more than once before they
            // stopped.
            QVERIFY2(calls > 1 || mode == tmCopy, qPrintable(QString::number(mode)));
            // After each failure the destination rows, the transaction, dst's state and both
            // tables' controls are all as they were before Run.
            QCOMPARE(contents(*dst), before);
            QVERIFY(!place.db().inTransaction());
            QCOMPARE(dst->state(), DataSetState::Browse);
            QVERIFY(!dst->controlsDisabled());
            QVERIFY(!src->controlsDisabled());
        }
        // A transaction the caller opened stays open and uncommitted.
        place.db().startTransaction();
        TOvBatchMover mover;
        mover.RecordCount = 0;
        mover.Run(false, QString(), kFields, kFields, tmAppendUpdate, dst.get(), src.get());
        QVERIFY(place.db().inTransaction());
        place.db().rollback();
        QCOMPARE(contents(*dst), before);
    }

    // A report of more set-aside records than anyone reads is cut after
    // 30,000 lines with their number.
    void reportIsCut()
    {
        // Uses SQLite only.
        Place place(Kind::Sqlite);
        auto src = place.make(QStringLiteral("SRC"), {});
        auto dst = place.make(QStringLiteral("DST"), {});
        // Fills both tables with keys 1 to 30005 by a recursive query, using their lower-case
        // SQLite names, so every source key is a key violation.
        for (const QString &t : {QStringLiteral("src"), QStringLiteral("dst")})
            place.db().connection()->execute(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 30005) INSERT INTO %1 SELECT i, 'x', 0, 0 FROM n")
                    .arg(t),
                {});
        // The source is refreshed so that it sees the rows inserted behind it.
        src->refresh();
        TOvBatchMover mover;
        mover.RecordCount = 0;
        mover.Run(false, QString(), kFields, kFields, tmAppend, dst.get(), src.get());
        QCOMPARE(mover.keyViolCount(), 30005);
        // Although 30005 keys are set aside, the report stays under 30010 lines, gives their
        // number on one line, and still lists key 29990.
        QVERIFY(mover.Report.size() < 30010);
        QVERIFY(mover.Report.contains(QStringLiteral("Too much problem records. [30005]")));
        QVERIFY(mover.Report.contains(QStringLiteral("29990\t")));
    }

    // Runs once per kind.
    void refusals_data() { kinds(); }
    // Refused before any change: no key, keys of other lengths, a query as
    // the source of Update, unknown fields, a destination field twice, a
    // path as the new table's name.
    void refusals()
    {
        QFETCH(Kind, kind);
        Place place(kind);
        DORVANE_REQUIRE(place.unavailable().isEmpty(), place.unavailable());
        auto src = place.make(QStringLiteral("SRC"), sourceRows());
        // (SQL tables without a key cannot be written through a table.)
        auto plain = place.make(QStringLiteral("PLAIN"), {}, false);
        auto dst = place.make(QStringLiteral("DST"), destRows());
        const QStringList before = contents(*dst);
        TOvBatchMover mover;
        mover.RecordCount = 0;
        auto refused = [&](auto run, const QString &words) {
            try {
                run();
            } catch (const DatabaseError &e) {
                QVERIFY2(e.message().contains(words, Qt::CaseInsensitive), qPrintable(e.message()));
                return;
            }
            QFAIL(qPrintable(QStringLiteral("not refused: ") + words));
        };
        // An unkeyed table is refused both as the destination of Update and as the source of
        // Delete.
        refused([&] { mover.Run(false, {}, kFields, kFields, tmUpdate, plain.get(), src.get()); },
                QStringLiteral("no primary key"));
        refused([&] { mover.Run(false, {}, kFields, kFields, tmDelete, dst.get(), plain.get()); },
                QStringLiteral("no primary key"));
        Query query;
        query.setDatabase(&place.db());
        // The source table's name is quoted in the style of the database's SQL.
        query.setSqlText(QStringLiteral("SELECT * FROM %1")
                             .arg(place.db().sqlStyle().quoteName(src->tableName())));
        refused([&] { mover.Run(false, {}, kFields, kFields, tmUpdate, dst.get(), &query); },
                QStringLiteral("needs a table"));
        // An unknown field is named in the refusal, whether it is in the source list or the
        // destination list.
        refused(
            [&] {
                mover.Run(false, {}, {"ID", "NOPE"}, {"ID", "NAME"}, tmAppend, dst.get(),
                          src.get());
            },
            QStringLiteral("NOPE"));
        refused(
            [&] {
                mover.Run(false, {}, {"ID", "NAME"}, {"ID", "NOPE"}, tmUpdate, dst.get(),
                          src.get());
            },
            QStringLiteral("NOPE"));
        // NAME appears twice in the destination list, which is refused.
        refused(
            [&] {
                mover.Run(false, {}, {"ID", "NAME", "name"}, {"ID", "NAME", "NAME"}, tmAppend,
                          dst.get(), src.get());
            },
            QStringLiteral("more than once"));
        // A new table name holding a path is refused for Copy.
        refused(
            [&] {
                mover.Run(false, QStringLiteral("../evil"), kFields, kFields, tmCopy, dst.get(),
                          src.get());
            },
            QStringLiteral("not a table name"));
        // dst is given its name again and reopened before the final comparison.
        dst->setTableName(place.name(QStringLiteral("DST")));
        dst->open();
        QCOMPARE(contents(*dst), before);
        QVERIFY(!place.db().inTransaction());
    }

    // The Copy rows read the values as they are in the table the copy created; the Append rows
    // read them in the SQL-made table.
    void valuesArriveAsTheyWere_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("held");
        // Each row as the server holds it, the columns in order: PostgreSQL's
        // text of each value, SQLite's storage class and quote().
        QTest::newRow("postgres copy")
            << Kind::Postgres << int(tmCopy)
            << QStringList{"1|Žluťoučký kůň úpěl|1234.5|-7|1990-01-01|true",
                           "2|tab\there \\ back|-0.01|0|2024-02-29|false",
                           "3|null|null|null|null|null",
                           "4|x|-2500|32767|0001-01-01|true",
                           "5|last|99999999.99|-32768|9999-12-31|false",
                           "6|mid|0.1|1|2000-06-15|true",
                           "7|neg|-123456.78|-1|1969-12-31|null"};
        // NUMERIC(12,2) shows two decimals, e.g. 1234.50 where the copy gives 1234.5.
        QTest::newRow("postgres append")
            << Kind::Postgres << int(tmAppend)
            << QStringList{"1|Žluťoučký kůň úpěl|1234.50|-7|1990-01-01|true",
                           "2|tab\there \\ back|-0.01|0|2024-02-29|false",
                           "3|null|null|null|null|null",
                           "4|x|-2500.00|32767|0001-01-01|true",
                           "5|last|99999999.99|-32768|9999-12-31|false",
                           "6|mid|0.10|1|2000-06-15|true",
                           "7|neg|-123456.78|-1|1969-12-31|null"};
        // In the copied SQLite table the ID is held as real (real:1.0), and -2500 as real:-2500.0.
        QTest::newRow("sqlite copy")
            << Kind::Sqlite << int(tmCopy)
            << QStringList{
                   "real:1.0|text:'Žluťoučký kůň "
                   "úpěl'|real:1234.5|integer:-7|text:'1990-01-01'|integer:1",
                   "real:2.0|text:'tab\there \\ "
                   "back'|real:-0.01|integer:0|text:'2024-02-29'|integer:0",
                   "real:3.0|null:NULL|null:NULL|null:NULL|null:NULL|null:NULL",
                   "real:4.0|text:'x'|real:-2500.0|integer:32767|text:'0001-01-01'|integer:1",
                   "real:5.0|text:'last'|real:99999999.99|integer:-32768|text:'9999-12-31'|integer:"
                   "0",
                   "real:6.0|text:'mid'|real:0.1|integer:1|text:'2000-06-15'|integer:1",
                   "real:7.0|text:'neg'|real:-123456.78|integer:-1|text:'1969-12-31'|null:NULL"};
        // The INTEGER PRIMARY KEY holds ID as integer. NUMERIC affinity stores -2500.0 as
        // integer:-2500, while fractions like 1234.5 stay real.
        QTest::newRow("sqlite append")
            << Kind::Sqlite << int(tmAppend)
            << QStringList{
                   "integer:1|text:'Žluťoučký kůň "
                   "úpěl'|real:1234.5|integer:-7|text:'1990-01-01'|integer:1",
                   "integer:2|text:'tab\there \\ "
                   "back'|real:-0.01|integer:0|text:'2024-02-29'|integer:0",
                   "integer:3|null:NULL|null:NULL|null:NULL|null:NULL|null:NULL",
                   "integer:4|text:'x'|integer:-2500|integer:32767|text:'0001-01-01'|integer:1",
                   "integer:5|text:'last'|real:99999999.99|integer:-32768|text:'9999-12-31'|"
                   "integer:0",
                   "integer:6|text:'mid'|real:0.1|integer:1|text:'2000-06-15'|integer:1",
                   "integer:7|text:'neg'|real:-123456.78|integer:-1|text:'1969-12-31'|null:NULL"};
    }
    // A dBASE table of the values a copy must carry exactly (decimals with
    // their digits, negative numbers, the ends of the ranges, dates far
    // apart, text of the code page and with what COPY escapes, nulls) into
    // a new table and into one made as other tools make it, read back as
    // the server keeps it.
    void valuesArriveAsTheyWere()
    {
        QFETCH(Kind, kind);
        QFETCH(int, mode);
        QFETCH(QStringList, held);
        // The values come from an unkeyed dBASE table made in a place of its own.
        Place source(Kind::Dbase);
        Place place(kind);
        DORVANE_REQUIRE(place.unavailable().isEmpty(), place.unavailable());
        // AMOUNT has 2 decimals in a field of width 12; QTY is a SmallInt, which is why 32767 and
        // -32768 are used as its ends.
        const FieldDefs fields = {
            FieldDef(QStringLiteral("ID"), FieldType::Integer, 0, true),
            FieldDef(QStringLiteral("NAME"), FieldType::String, 30),
            FieldDef(QStringLiteral("AMOUNT"), FieldType::Float, 12, false, 2),
            FieldDef(QStringLiteral("QTY"), FieldType::SmallInt),
            FieldDef(QStringLiteral("DAY"), FieldType::Date),
            FieldDef(QStringLiteral("PAID"), FieldType::Boolean)};
        // A null QVariant, used for row 3 and for key 7's PAID.
        const QVariant null;
        auto src = source.make(
            QStringLiteral("VALUES"), fields,
            {{1, QStringLiteral("Žluťoučký kůň úpěl"), 1234.5, -7, QDate(1990, 1, 1), true},
             {2, QStringLiteral("tab\there \\ back"), -0.01, 0, QDate(2024, 2, 29), false},
             {3, null, null, null, null, null},
             {4, QStringLiteral("x"), -2500.0, 32767, QDate(1, 1, 1), true},
             {5, QStringLiteral("last"), 99999999.99, -32768, QDate(9999, 12, 31), false},
             {6, QStringLiteral("mid"), 0.1, 1, QDate(2000, 6, 15), true},
             {7, QStringLiteral("neg"), -123456.78, -1, QDate(1969, 12, 31), null}},
            false);
        const QString columns[] = {"ID", "NAME", "AMOUNT", "QTY", "DAY", "PAID"};
        const bool postgres = kind == Kind::Postgres;
        const QString name = place.name(QStringLiteral("HELD"));
        // Append goes into a table typed as the other tools type it.
        if (mode == tmAppend) {
            if (place.db().connection()->tableExists(name))
                place.db().connection()->deleteTable(name);
            place.db().connection()->execute(
                QStringLiteral("CREATE TABLE %1 (\"ID\" INTEGER PRIMARY KEY, \"NAME\" "
                               "VARCHAR(40), \"AMOUNT\" NUMERIC(12,2), \"QTY\" %2, \"DAY\" DATE, "
                               "\"PAID\" BOOLEAN)")
                    .arg(name, postgres ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER")),
                {});
        } else {
            // For Copy an empty HELD with the usual four fields exists first, and the copy under
            // the same name replaces it.
            place.make(QStringLiteral("HELD"), {});
        }
        auto dst = place.open(QStringLiteral("HELD"));
        const QStringList names(std::begin(columns), std::end(columns));
        TOvBatchMover mover;
        mover.RecordCount = 0;
        // The six columns map to themselves, and Copy creates its table under name.
        mover.Run(false, name, names, names, mode, dst.get(), src.get());
        QCOMPARE(mover.movedCount(), 7);

        // One expression per column, joined with "|": PostgreSQL's text of the value, or 'null';
        // SQLite's storage class, a colon and quote().
        QStringList parts;
        for (const QString &c : columns) {
            const QString q = u'"' + c + u'"';
            parts << (postgres ? QStringLiteral("coalesce(%1::text, 'null')").arg(q)
                               : QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(q));
        }
        Query query;
        query.setDatabase(&place.db());
        // Rows are read in ID order to match the expected list.
        query.setSqlText(QStringLiteral("SELECT %1 AS v FROM %2 ORDER BY \"ID\"")
                             .arg(parts.join(QStringLiteral(" || '|' || ")), name));
        query.open();
        QStringList got;
        for (query.first(); !query.eof(); query.next())
            got << query.field(0)->asString();
        QCOMPARE(got, held);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestBatchMover)
#include "tst_batchmover.moc"
