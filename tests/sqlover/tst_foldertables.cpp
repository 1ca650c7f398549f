// Tables made, replaced and deleted in a folder that others may write
// into: every file of a new table is made anew in the folder (a link
// planted under its name is never followed), inside the folder's
// transaction, so that a rollback or a crash leaves neither the new table
// nor its lock files; a replacement is hidden while it is filled and takes
// the old table's place in one transaction, keeping the table's name
// inside its files.
#include "sqlover/nativecopy.h"

#include "common/errors.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/recordsource.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvane;
using namespace sqlovertest;

namespace {

FieldDefs orderFields()
{
    return {FieldDef(u"ID"_qs, FieldType::Integer), FieldDef(u"NAME"_qs, FieldType::String, 20),
            FieldDef(u"NOTES"_qs, FieldType::Memo)};
}

IndexDefs orderIndexes(const QString &table)
{
    // Paradox: the key and a secondary index; dBASE: two tags of the .mdx.
    if (table.endsWith(u".DB"_qs))
        return {IndexDef{QString(), u"ID"_qs, true, true}, IndexDef{u"NAME"_qs, u"NAME"_qs}};
    return {IndexDef{u"ID"_qs, u"ID"_qs, false, true}, IndexDef{u"BYNAME"_qs, u"NAME"_qs}};
}

void fill(Connection &c, const QString &table, int first, int count)
{
    TableOpenOptions options;
    options.tableName = table;
    auto source = c.openTable(options);
    for (int i = first; i < first + count; ++i) {
        Record r(3);
        r[0] = i;
        r[1] = QStringLiteral("name %1").arg(i);
        r[2] = QStringLiteral("notes of %1").arg(i);
        source->insertRow(r);
    }
}

QList<QVariantList> rowsOf(Connection &c, const QString &table)
{
    TableOpenOptions options;
    options.tableName = table;
    options.readOnly = true;
    return allRows(*c.openTable(options));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names in a folder, hidden ones and dangling links included.
QStringList namesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

} // namespace

class TestFolderTables : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_dir;

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_dir = m_root->filePath(u"tables"_qs);
        QVERIFY(QDir().mkpath(m_dir));
    }

    // Someone who may write into the folder leaves links under the names
    // of a table's files before the table is made: making it is refused,
    // naming the link, and none of the files they point to is written,
    // dangling or not.
    void plantedLinksAreNotFollowed_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("dangling");
        const QList<QPair<QString, QStringList>> tables = {
            {u"ORDERS.DBF"_qs, {u"ORDERS.DBF"_qs, u"ORDERS.DBT"_qs, u"ORDERS.MDX"_qs}},
            {u"ORDERS.DB"_qs,
             {u"ORDERS.DB"_qs, u"ORDERS.MB"_qs, u"ORDERS.PX"_qs, u"ORDERS.X02"_qs,
              u"ORDERS.Y02"_qs}},
        };
        for (const auto &[table, files] : tables) {
            for (const QString &file : files) {
                for (bool dangling : {false, true}) {
                    QTest::addRow("%s %s", qPrintable(file), dangling ? "dangling" : "to a file")
                        << table << file << dangling;
                }
            }
        }
    }
    void plantedLinksAreNotFollowed()
    {
        QFETCH(QString, table);
        QFETCH(QString, planted);
        QFETCH(bool, dangling);
        const QString victim = m_root->filePath(u"victim"_qs);
        const QByteArray kept("the victim's own bytes");
        if (!dangling) {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kept);
        }
        QVERIFY(QFile::link(victim, m_dir + u'/' + planted));
        auto c = connectTo(m_dir);
        const QString error = errorOf([&] {
            c->createTable(table, orderFields(), orderIndexes(table));
            fill(*c, table, 1, 30);
        });
        // A link to a file under the table's own name is a table already.
        const QString expected = planted == table && !dangling
                                     ? QStringLiteral("Table %1 already exists.").arg(table)
                                     : QStringLiteral("%1 is a symbolic link").arg(planted);
        QVERIFY2(error.contains(expected), qPrintable(error));
        if (dangling)
            QVERIFY(!QFileInfo::exists(victim));
        else
            QCOMPARE(readFile(victim), kept);
        QCOMPARE(namesIn(m_dir), QStringList{planted});
        QVERIFY(QFileInfo(m_dir + u'/' + planted).isSymLink());

        // Without the link the table is made, its files plain ones.
        QVERIFY(QFile::remove(m_dir + u'/' + planted));
        c->createTable(table, orderFields(), orderIndexes(table));
        fill(*c, table, 1, 30);
        QCOMPARE(rowsOf(*c, table).size(), 30);
        QVERIFY(QFileInfo(m_dir + u'/' + planted).isFile());
    }

    // A new table made in a transaction goes with its rollback, every file
    // of it; one made outside a transaction is made in one of its own.
    void newTableGoesWithRollback_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("dBASE") << u"ORDERS.DBF"_qs;
        QTest::newRow("Paradox") << u"ORDERS.DB"_qs;
    }
    void newTableGoesWithRollback()
    {
        QFETCH(QString, table);
        auto c = connectTo(m_dir);
        c->startTransaction();
        c->createTable(table, orderFields(), orderIndexes(table));
        fill(*c, table, 1, 50);
        QVERIFY(c->tableExists(table));
        c->rollback();
        QVERIFY(!c->tableExists(table));
        QCOMPARE(namesIn(m_dir), QStringList());

        c->createTable(table, orderFields(), orderIndexes(table));
        QVERIFY(!c->inTransaction());
        QVERIFY(!namesIn(m_dir).contains(u".dorvane-journal"_qs));
        c->startTransaction();
        c->deleteTable(table);
        QVERIFY(!c->tableExists(table));
        c->rollback();
        QVERIFY(c->tableExists(table));
    }

    // A process killed while it makes and fills a table leaves nothing: the
    // next connection to the folder rolls its transaction back and removes
    // the lock files the killed process held.
    void killedCreationLeavesNothing()
    {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            try {
                auto c = connectTo(m_dir);
                c->startTransaction();
                c->createTable(u"ORDERS.DB"_qs, orderFields(), orderIndexes(u"ORDERS.DB"_qs));
                TableOpenOptions options;
                options.tableName = u"ORDERS.DB"_qs;
                auto open = c->openTable(options).release(); // held, with its lock file
                Q_UNUSED(open);
                fill(*c, u"ORDERS.DB"_qs, 1, 20);
                ::kill(::getpid(), SIGKILL);
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(!namesIn(m_dir).filter(u"ORDERS"_qs, Qt::CaseInsensitive).isEmpty());
        auto c = connectTo(m_dir);
        QVERIFY(!c->tableExists(u"ORDERS.DB"_qs));
        QCOMPARE(namesIn(m_dir), QStringList());
    }

    // A replacement is made under a hidden name no listing shows, keeps the
    // old table's name inside its files, and takes its place in one step.
    void replacementTakesThePlace_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("dBASE") << u"ORDERS.DBF"_qs;
        QTest::newRow("Paradox") << u"ORDERS.DB"_qs;
    }
    void replacementTakesThePlace()
    {
        QFETCH(QString, table);
        auto c = connectTo(m_dir);
        c->createTable(table, orderFields(), orderIndexes(table));
        fill(*c, table, 1, 10);
        const QStringList oldFiles = namesIn(m_dir);

        c->startTransaction();
        const QString replacement = c->createReplacement(table, orderFields(), orderIndexes(table));
        QVERIFY2(replacement.startsWith(u'.'), qPrintable(replacement));
        fill(*c, replacement, 100, 40);
        QCOMPARE(c->tableNames({}), QStringList{table});
        c->replaceTable(replacement, table);
        c->commit();

        QCOMPARE(c->tableNames({}), QStringList{table});
        QCOMPARE(namesIn(m_dir), oldFiles);
        const QList<QVariantList> rows = rowsOf(*c, table);
        QCOMPARE(rows.size(), 40);
        QCOMPARE(rows.front().value(2).toString(), u"notes of 100"_qs);
        // The name inside the files is the table's: its memo file and
        // indexes are found and read as its own by another connection.
        auto other = connectTo(m_dir);
        auto byName = other->openQuery(
            QStringLiteral("SELECT NOTES FROM \"%1\" WHERE NAME = 'name 120'").arg(table), {},
            false);
        QCOMPARE(allRows(*byName), (QList<QVariantList>{{u"notes of 120"_qs}}));
        const QByteArray stem = QFileInfo(replacement).completeBaseName().toUpper().toLatin1();
        for (const QString &file : namesIn(m_dir))
            QVERIFY2(!readFile(m_dir + u'/' + file).toUpper().contains(stem), qPrintable(file));
    }

    // Killed at any moment of a replacement, the folder holds the old
    // table or the new one whole, and nothing else once it is opened again.
    void replacementKilledAtRandomPoints()
    {
        const QString table = u"ORDERS.DBF"_qs;
        {
            auto c = connectTo(m_dir);
            c->createTable(table, orderFields(), orderIndexes(table));
            fill(*c, table, 1, 50);
        }
        const QStringList oldFiles = namesIn(m_dir);
        int sawOld = 0;
        int sawNew = 0;
        for (int round = 0; round < 12; ++round) {
            int pipe[2];
            QCOMPARE(::pipe(pipe), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(pipe[0]);
                try {
                    auto c = connectTo(m_dir);
                    c->startTransaction();
                    const QString replacement =
                        c->createReplacement(table, orderFields(), orderIndexes(table));
                    (void)!::write(pipe[1], "s", 1);
                    fill(*c, replacement, 1000, 400);
                    c->replaceTable(replacement, table);
                    c->commit();
                    ::_exit(0);
                } catch (...) {
                }
                ::_exit(1);
            }
            ::close(pipe[1]);
            char started = 0;
            QCOMPARE(::read(pipe[0], &started, 1), ssize_t(1));
            ::close(pipe[0]);
            ::usleep(useconds_t(QRandomGenerator::global()->bounded(0, 60000)));
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);

            auto c = connectTo(m_dir);
            const QList<QVariantList> rows = rowsOf(*c, table);
            QVERIFY2(rows.size() == 50 || rows.size() == 400,
                     qPrintable(QString::number(rows.size())));
            const int first = rows.front().value(0).toInt();
            QCOMPARE(first, rows.size() == 50 ? 1 : 1000);
            QCOMPARE(rows.back().value(2).toString(),
                     QStringLiteral("notes of %1").arg(first + rows.size() - 1));
            QCOMPARE(namesIn(m_dir).join(u' '), oldFiles.join(u' '));
            if (rows.size() == 400) {
                ++sawNew;
                // Back to the old rows for the next round.
                c->startTransaction();
                const QString again =
                    c->createReplacement(table, orderFields(), orderIndexes(table));
                fill(*c, again, 1, 50);
                c->replaceTable(again, table);
                c->commit();
            } else {
                ++sawOld;
            }
        }
        qInfo("old table kept %d times, new one taken %d times", sawOld, sawNew);
    }
};

QTEST_GUILESS_MAIN(TestFolderTables)
#include "tst_foldertables.moc"
