#include "paradox/pxtestutil.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QtEndian>
#include <QtTest>

using namespace dorvane;

namespace {

const FieldDefs kFields = {{"ID", FieldType::Integer},
                           {"NAME", FieldType::String, 30},
                           {"NOTE", FieldType::Memo, 8},
                           {"BIN", FieldType::Graphic, 0}};

QStringList readEverything(const QString &path, const DirectoryContext &c)
{
    auto table = pxtest::open(path, c);
    QStringList rows;
    Record r(int(table->fieldDefs().size()));
    for (qint64 i = 0; i < table->rowCount(); ++i) {
        if (!table->readRow(i, r))
            throw DatabaseError(QStringLiteral("row vanished"));
        QStringList cells;
        for (int f = 0; f < r.size(); ++f)
            cells.append(r.at(f).metaType() == QMetaType::fromType<QByteArray>()
                             ? QString::fromLatin1(r.at(f).toByteArray().toHex())
                             : r.at(f).toString());
        rows.append(cells.join(u'|'));
    }
    table->findKey({17}, false);
    return rows;
}

void copyFiles(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".lck")))
            continue;
        QFile::remove(to + u'/' + name);
        QFile::copy(from + u'/' + name, to + u'/' + name);
    }
}

// Every file of a folder by name, to show that reading wrote nothing.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + u'/' + name);
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

// A table whose secondary index file was cut (with a readable header) is
// still written, and the write leaves the index whole again.
void writeRebuildsIndex(const QString &path, const DirectoryContext &c, bool check)
{
    {
        auto table = pxtest::open(path, c);
        if (!table->canModify())
            return; // the index's header is gone: read-only, as it says
        Record r(4);
        r[0] = 1000;
        r[1] = QStringLiteral("added");
        table->insertRow(r);
    }
    if (!check || qEnvironmentVariableIsEmpty("DORVANE_PX_READER"))
        return;
    QString error;
    const QJsonObject read = pxtest::readIndependently(path, error);
    QVERIFY2(!read.isEmpty(), qPrintable(error));
    QCOMPARE(read["secondary"].toObject()["t.x02"].toString(), QStringLiteral("ok"));
}

} // namespace

// Damaged and truncated files: every failure is a DatabaseError with a
// message, never a crash or a read outside the file; what still reads,
// reads right.
class TestParadoxDamage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void truncatedFiles_data();
    void truncatedFiles();
    void damagedHeaders_data();
    void damagedHeaders();
    void interruptedWriteStillOpens();
    void firstWriteAfterCrashPutsRight();

private:
    QTemporaryDir m_dir;
    QString m_original;
    QStringList m_rows;
};

void TestParadoxDamage::initTestCase()
{
    const QString folder = m_dir.filePath(QStringLiteral("original"));
    QDir().mkpath(folder);
    m_original = folder + QStringLiteral("/t.db");
    DirectoryContext c = pxtest::context(m_dir);
    c.directory = folder;
    ParadoxCreateOptions options;
    options.blockSizeKiB = 1;
    IndexDef byName;
    byName.fields = QStringLiteral("NAME");
    createParadoxTable(m_original, kFields, {pxtest::primaryKey(QStringLiteral("ID")), byName}, c,
                       options);
    auto table = pxtest::open(m_original, c);
    for (int i = 0; i < 120; ++i) {
        Record r(4);
        r[0] = (i * 37) % 120;
        r[1] = QStringLiteral("name %1").arg(i);
        r[2] = QString(i % 3 == 0 ? 5 : 40 + i, u'm');
        r[3] = QByteArray(i % 4 == 0 ? 0 : 100 + i * 30, char(i));
        table->insertRow(r);
    }
    table.reset();
    m_rows = readEverything(m_original, c);
    QCOMPARE(m_rows.size(), 120);
}

void TestParadoxDamage::truncatedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("mustRead");
    // The primary index can always be rebuilt from the data blocks.
    QTest::newRow("table") << "t.db" << false;
    QTest::newRow("primary index") << "t.px" << true;
    QTest::newRow("blobs") << "t.mb" << false;
    // Nor do secondary indexes stop a read; a write rebuilds them.
    QTest::newRow("secondary index") << "t.x02" << true;
    QTest::newRow("its index") << "t.y02" << true;
}

void TestParadoxDamage::truncatedFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, mustRead);
    const QString folder = m_dir.filePath(QStringLiteral("cut-") + file);
    const qint64 size = QFileInfo(QFileInfo(m_original).dir().filePath(file)).size();
    QVERIFY(size > 0);
    int failures = 0;
    int tries = 0;
    // Every few bytes through the header, then about a hundred cuts.
    for (qint64 at = 0; at < size; at += at < 256 ? 7 : qMax<qint64>(97, size / 100)) {
        copyFiles(QFileInfo(m_original).absolutePath(), folder);
        QVERIFY(QFile::resize(folder + u'/' + file, at));
        DirectoryContext c = pxtest::context(m_dir);
        ++tries;
        const QMap<QString, QByteArray> before = folderBytes(folder);
        try {
            const QStringList rows = readEverything(folder + QStringLiteral("/t.db"), c);
            QCOMPARE(folderBytes(folder), before);
            QCOMPARE(rows, m_rows);
            if (file.contains(u'x') || file.contains(u'y'))
                // The independent reader looks at every few cuts only: it is slow.
                writeRebuildsIndex(folder + QStringLiteral("/t.db"), c, tries % 6 == 0);
        } catch (const DatabaseError &e) {
            QCOMPARE(folderBytes(folder), before);
            QVERIFY(!e.message().isEmpty());
            QVERIFY2(!mustRead,
                     qPrintable(QStringLiteral("cut at %1: %2").arg(at).arg(e.message())));
            ++failures;
        }
    }
    QVERIFY(tries > 20);
    if (!mustRead)
        QVERIFY(failures > 0);
}

void TestParadoxDamage::damagedHeaders_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("record size zero") << 0 << QByteArray(2, '\0');
    QTest::newRow("header size beyond file") << 2 << QByteArray("\xff\xff", 2);
    QTest::newRow("unknown block size") << 5 << QByteArray("\x07", 1);
    QTest::newRow("more blocks than the file has") << 0x0C << QByteArray("\xff\x7f", 2);
    QTest::newRow("first block out of range") << 0x0E << QByteArray("\xff\x7f", 2);
    QTest::newRow("field count zero") << 0x21 << QByteArray(2, '\0');
    QTest::newRow("unknown field type") << 0x78 << QByteArray("\x33", 1);
    QTest::newRow("first block's count out of range") << 0x800 + 4 << QByteArray("\xff\x7f", 2);
    QTest::newRow("chain loops back") << 0x800 << QByteArray("\x01\x00", 2);
}

void TestParadoxDamage::damagedHeaders()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    const QString folder = m_dir.filePath(QStringLiteral("bad-%1").arg(QTest::currentDataTag()));
    copyFiles(QFileInfo(m_original).absolutePath(), folder);
    // Without the primary index the chain itself is read.
    QFile::remove(folder + QStringLiteral("/t.px"));
    QFile f(folder + QStringLiteral("/t.db"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(offset);
    f.write(bytes);
    f.close();
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, readEverything(folder + QStringLiteral("/t.db"), pxtest::context(m_dir)));
}

void TestParadoxDamage::interruptedWriteStillOpens()
{
    // A write lands in the data blocks before the counts and the index: cut
    // it short by putting the old header and index back.
    const QString folder = m_dir.filePath(QStringLiteral("crash"));
    copyFiles(QFileInfo(m_original).absolutePath(), folder);
    const QString path = folder + QStringLiteral("/t.db");
    QFile db(path);
    QVERIFY(db.open(QIODevice::ReadOnly));
    const QByteArray oldHeader = db.read(0x58);
    db.close();
    QFile px(folder + QStringLiteral("/t.px"));
    QVERIFY(px.open(QIODevice::ReadOnly));
    const QByteArray oldIndex = px.readAll();
    px.close();
    {
        auto table = pxtest::open(path, pxtest::context(m_dir));
        Record r(4);
        r[0] = 500;
        r[1] = QStringLiteral("late");
        table->insertRow(r);
    }
    QVERIFY(db.open(QIODevice::ReadWrite));
    db.write(oldHeader);
    db.close();
    QVERIFY(px.open(QIODevice::WriteOnly | QIODevice::Truncate));
    px.write(oldIndex);
    px.close();

    // So does the secondary index, as a writer that died would leave it.
    QVERIFY(QFile::remove(folder + QStringLiteral("/t.x02")) &&
            QFile::copy(QFileInfo(m_original).dir().filePath(QStringLiteral("t.x02")),
                        folder + QStringLiteral("/t.x02")));
    QFile marker(folder + QStringLiteral("/t.~xi"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();

    // Reading, on a writable open, trusts the blocks and changes no file:
    // what it found is a warning.
    const QMap<QString, QByteArray> crashed = folderBytes(folder);
    const QStringList rows = readEverything(path, pxtest::context(m_dir));
    QCOMPARE(rows.size(), m_rows.size() + 1);
    QVERIFY(rows.last().startsWith(QStringLiteral("500|late")));
    {
        // The stale index is found out when a block is read.
        auto table = pxtest::open(path, pxtest::context(m_dir));
        Record r(4);
        for (qint64 i = 0; i < table->rowCount(); ++i)
            QVERIFY(table->readRow(i, r));
        QCOMPARE(table->rowCount(), qint64(m_rows.size() + 1));
        QVERIFY(table->canModify());
        const QStringList warnings = table->warnings();
        QVERIFY2(warnings.contains(QStringLiteral("t.db is damaged: the header counts 120 "
                                                  "records, its blocks hold 121.")),
                 qPrintable(warnings.join(u'\n')));
        QVERIFY2(warnings.contains(QStringLiteral("t.db is damaged: its primary index t.px does "
                                                  "not match the table.")),
                 qPrintable(warnings.join(u'\n')));
    }
    QCOMPARE(folderBytes(folder), crashed);
    // Repair makes the counts and the index agree with the blocks again.
    makeParadoxFormat()->regenerateIndexes(path, pxtest::context(m_dir));
    auto table = pxtest::open(path, pxtest::context(m_dir));
    QCOMPARE(table->rowCount(), qint64(m_rows.size() + 1));
    QCOMPARE(table->findKey({500}, false), qint64(m_rows.size()));
    QVERIFY(table->warnings().isEmpty());
}

// The first change after a crash writes the counts and the index the
// blocks say, with the change itself.
void TestParadoxDamage::firstWriteAfterCrashPutsRight()
{
    const QString folder = m_dir.filePath(QStringLiteral("crash-write"));
    copyFiles(QFileInfo(m_original).absolutePath(), folder);
    const QString path = folder + QStringLiteral("/t.db");
    QFile db(path);
    QVERIFY(db.open(QIODevice::ReadWrite));
    const QByteArray header = db.read(0x58);
    // The header of a write cut short counts one record less.
    QByteArray fewer = header;
    qToLittleEndian<quint32>(quint32(m_rows.size() - 1), fewer.data() + 6);
    db.seek(0);
    db.write(fewer);
    db.close();
    {
        auto table = pxtest::open(path, pxtest::context(m_dir));
        QCOMPARE(table->rowCount(), qint64(m_rows.size()));
        QVERIFY(!table->warnings().isEmpty());
        Record r(4);
        r[0] = 600;
        r[1] = QStringLiteral("after");
        table->insertRow(r);
    }
    QVERIFY(db.open(QIODevice::ReadOnly));
    QCOMPARE(qFromLittleEndian<quint32>(db.read(0x58).constData() + 6), quint32(m_rows.size() + 1));
    db.close();
    auto table = pxtest::open(path, pxtest::context(m_dir));
    QVERIFY(table->warnings().isEmpty());
    QCOMPARE(table->findKey({600}, false), qint64(m_rows.size()));
    if (qEnvironmentVariableIsEmpty("DORVANE_PX_READER"))
        return;
    QString error;
    const QJsonObject read = pxtest::readIndependently(path, error);
    QVERIFY2(!read.isEmpty(), qPrintable(error));
    QCOMPARE(read["secondary"].toObject()["t.x02"].toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestParadoxDamage)
#include "tst_paradoxdamage.moc"
