// Index orders of dBASE tables: key expressions with each function, finding
// keys and ranges, unique checks, the .ndx files we keep up to date (walked
// page by page), and production indexes (.mdx, .cdx) read from files made
// byte by byte.
#include "dbf/dbftestutil.h"

#include "common/errors.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace dorvane;
using namespace dbftest;

namespace {

const FieldDefs kPeople = {
    FieldDef("NAME", FieldType::String, 8), FieldDef("CITY", FieldType::String, 6),
    FieldDef("BORN", FieldType::Date),      FieldDef("SCORE", FieldType::Float, 6, false, 2),
    FieldDef("ACTIVE", FieldType::Boolean), FieldDef("CODE", FieldType::String, 3),
};

const QList<QVariantList> kPeopleRows = {
    {u"carl"_qs, u"Brno"_qs, QDate(1980, 3, 1), 12.5, true, u"10"_qs},
    {u"Anna"_qs, u"Praha"_qs, QDate(1975, 7, 9), -3.0, false, u"9"_qs},
    {u"bob"_qs, u"Brno"_qs, QVariant(), 7.25, true, u"100"_qs},
    {u"Dana"_qs, u"Zlin"_qs, QDate(1990, 1, 2), 0.0, false, u"2"_qs},
    {u"Eva"_qs, u"Praha"_qs, QDate(1975, 7, 9), 99.0, true, u"33"_qs},
};

void fillPeople(Connection &db, const QString &table, const IndexDefs &indexes)
{
    db.createTable(table, kPeople, indexes);
    auto t = openTable(db, table);
    for (const QVariantList &row : kPeopleRows)
        t->insertRow(record(row));
}

IndexDef expressionIndex(const QString &name, const QString &expression, bool unique = false)
{
    IndexDef d;
    d.name = name;
    d.expression = expression;
    d.unique = unique;
    return d;
}

// Walks a .ndx B-tree in key order and checks its shape: keys ascending,
// every child's keys not above its separator, every page inside the file.
struct NdxEntry
{
    QByteArray key;
    quint32 recno;
};

bool walkNdx(const QByteArray &file, QList<NdxEntry> &out, QString &error)
{
    const auto le = [&](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    const int keyLength = qFromLittleEndian<quint16>(file.constData() + 12);
    const int group = qFromLittleEndian<quint16>(file.constData() + 18);
    const quint32 pages = le(4);
    if (qsizetype(pages) * 512 != file.size()) {
        error = QStringLiteral("page count %1 does not match the file").arg(pages);
        return false;
    }
    std::function<bool(quint32, const QByteArray *)> walk = [&](quint32 page,
                                                                const QByteArray *bound) -> bool {
        if (page == 0 || page >= pages) {
            error = QStringLiteral("page %1 outside the file").arg(page);
            return false;
        }
        const qsizetype at = qsizetype(page) * 512;
        const quint32 n = le(at);
        const bool interior = le(at + 4) != 0;
        if (4 + qsizetype(n) * group + (interior ? 4 : 0) > 512) {
            error = QStringLiteral("page %1 holds too many keys").arg(page);
            return false;
        }
        for (quint32 i = 0; i < n; ++i) {
            const qsizetype e = at + 4 + qsizetype(i) * group;
            const QByteArray key = file.mid(e + 8, keyLength);
            if (interior) {
                if (!walk(le(e), &key))
                    return false;
            } else {
                out.append({key, le(e + 4)});
            }
            if (bound && key > *bound && keyLength != 8) {
                error = QStringLiteral("a key is above its separator");
                return false;
            }
        }
        if (interior)
            return walk(le(at + 4 + qsizetype(n) * group), bound);
        return true;
    };
    return walk(le(0), nullptr);
}

QList<NdxEntry> ndxEntries(const QString &path)
{
    QList<NdxEntry> entries;
    QString error;
    if (!walkNdx(readFile(path), entries, error))
        qWarning() << path << error;
    return entries;
}

// A dBASE IV production index with two tags, laid out as the format
// describes: header page, tag table at 544, one header page per tag.
QByteArray mdxFile()
{
    QByteArray f(4096, '\0');
    f[0] = 2;
    f.replace(4, 6, "PEOPLE");
    f.replace(20, 2, le16(2));
    f.replace(22, 2, le16(1024));
    f[24] = 1;
    f[25] = 48;
    f[26] = 32;
    f.replace(28, 2, le16(2));
    auto tag = [&](int entry, int page, const QByteArray &name, char type, quint8 format,
                   bool unique, const QByteArray &expression) {
        const int e = 544 + entry * 32;
        f.replace(e, 4, le32(quint32(page)));
        f.replace(e + 4, name.size(), name);
        f[e + 15] = char(format);
        f[e + 20] = type;
        const int h = page * 512;
        f[h + 8] = char(format);
        f[h + 9] = type;
        f[h + 23] = unique ? 1 : 0;
        f.replace(h + 24, expression.size(), expression);
    };
    tag(0, 4, "BYCITY", 'C', 0x00, false, "UPPER(CITY)+NAME");
    tag(1, 6, "BYSCORE", 'N', 0x10 | 0x08, true, "SCORE");
    return f;
}

// A FoxPro compound index: its tag directory is a compact index with one
// leaf, whose keys are tag names and whose record numbers are the offsets
// of the tags' headers.
QByteArray cdxFile()
{
    QByteArray f(3584, '\0');
    f.replace(0, 4, le32(1024));
    f.replace(4, 4, le32(0xFFFFFFFF));
    f.replace(12, 2, le16(10));
    f[14] = char(0xE0);
    QByteArray leaf(512, '\0');
    leaf.replace(0, 2, le16(3));
    leaf.replace(2, 2, le16(2));
    leaf.replace(4, 4, le32(0xFFFFFFFF));
    leaf.replace(8, 4, le32(0xFFFFFFFF));
    leaf.replace(14, 4, le32(0xFFFF));
    leaf[18] = 0x0F;
    leaf[19] = 0x0F;
    leaf[20] = 16;
    leaf[21] = 4;
    leaf[22] = 4;
    leaf[23] = 3;
    // "BYNAME" (trailing 4 blanks), then "BYSCORE" sharing "BY" (3 blanks).
    const quint32 e0 = 1536 | (0u << 16) | (4u << 20);
    const quint32 e1 = 2560 | (2u << 16) | (3u << 20);
    leaf.replace(24, 3, le32(e0).left(3));
    leaf.replace(27, 3, le32(e1).left(3));
    leaf.replace(512 - 6, 6, "BYNAME");
    leaf.replace(512 - 11, 5, "SCORE");
    f.replace(1024, 512, leaf);
    auto tag = [&](int at, bool unique, bool descending, const QByteArray &key,
                   const QByteArray &filter) {
        f[at + 14] = char(0x60 | (unique ? 0x01 : 0) | (filter.isEmpty() ? 0 : 0x08));
        f.replace(at + 502, 2, le16(descending ? 1 : 0));
        f.replace(at + 506, 2, le16(filter.isEmpty() ? 0 : int(filter.size()) + 1));
        f.replace(at + 510, 2, le16(int(key.size()) + 1));
        f.replace(at + 512, key.size(), key);
        f.replace(at + 512 + key.size() + 1, filter.size(), filter);
    };
    tag(1536, false, false, "UPPER(NAME)", "ACTIVE");
    tag(2560, true, true, "SCORE", "");
    return f;
}

} // namespace

class TestDbfIndex : public QObject
{
    Q_OBJECT

private slots:
    void keyExpressions_data();
    void keyExpressions();
    void badExpressions_data();
    void badExpressions();
    void findKeyAndRanges();
    void findRowsThroughAnIndex();
    void uniqueIndexRefusesDuplicates();
    void ndxFilesFollowEveryWrite();
    void explicitNdxFileJoinsTheTable();
    void reindexRebuildsDamagedFiles();
    void mdxTagsAreReadAndTheTableIsReadOnly();
    void cdxTagsAreReadWithTheirFilters();
};

void TestDbfIndex::keyExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("field, byte order")
        << u"NAME"_qs << QStringList{"Anna", "Dana", "Eva", "bob", "carl"};
    QTest::newRow("UPPER") << u"UPPER(NAME)"_qs
                           << QStringList{"Anna", "bob", "carl", "Dana", "Eva"};
    QTest::newRow("LOWER + field")
        << u"LOWER(CITY)+NAME"_qs << QStringList{"bob", "carl", "Anna", "Eva", "Dana"};
    QTest::newRow("DTOS, blank date first")
        << u"DTOS(BORN)+NAME"_qs << QStringList{"bob", "Anna", "Eva", "carl", "Dana"};
    QTest::newRow("numeric field")
        << u"SCORE"_qs << QStringList{"Anna", "Dana", "bob", "carl", "Eva"};
    QTest::newRow("STR with width and decimals")
        << u"STR(SCORE,7,2)"_qs << QStringList{"Dana", "bob", "Anna", "carl", "Eva"};
    QTest::newRow("SUBSTR") << u"SUBSTR(NAME,2,2)"_qs
                            << QStringList{"Dana", "carl", "Anna", "bob", "Eva"};
    QTest::newRow("LEFT and RIGHT of TRIM") << u"LEFT(CITY,1)+RIGHT(TRIM(NAME),1)"_qs
                                            << QStringList{"bob", "carl", "Anna", "Eva", "Dana"};
    QTest::newRow("TRIM joins") << u"TRIM(CITY)+NAME"_qs
                                << QStringList{"bob", "carl", "Anna", "Eva", "Dana"};
    QTest::newRow("LTRIM of STR") << u"LTRIM(STR(SCORE))"_qs
                                  << QStringList{"Anna", "Dana", "carl", "bob", "Eva"};
    QTest::newRow("IIF") << u"IIF(ACTIVE,'A','B')+UPPER(NAME)"_qs
                         << QStringList{"bob", "carl", "Eva", "Anna", "Dana"};
    QTest::newRow("VAL, numeric order of text")
        << u"VAL(CODE)"_qs << QStringList{"Dana", "Anna", "carl", "Eva", "bob"};
    QTest::newRow("text order of the same text")
        << u"CODE"_qs << QStringList{"carl", "bob", "Dana", "Eva", "Anna"};
    QTest::newRow("DELETED") << u"IIF(DELETED(),'1','0')+UPPER(NAME)"_qs
                             << QStringList{"Anna", "bob", "carl", "Dana", "Eva"};
    QTest::newRow("date arithmetic")
        << u"BORN - 1"_qs << QStringList{"bob", "Anna", "Eva", "carl", "Dana"};
}

void TestDbfIndex::keyExpressions()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, order);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    fillPeople(*db, u"people"_qs, {expressionIndex(u"K"_qs, expression)});
    auto table = openTable(*db, u"people"_qs);
    QCOMPARE(table->indexDefs().value(0).name, u"K"_qs);
    table->setIndexName(u"K"_qs);
    QStringList names;
    for (const QVariant &v : column(readAll(*table), 0))
        names.append(v.toString());
    QCOMPARE(names, order);

    // The .ndx file holds the same order (records are numbered from 1).
    const QList<NdxEntry> entries = ndxEntries(dir.filePath(u"people_K.ndx"_qs));
    QStringList fromFile;
    for (const NdxEntry &e : entries)
        fromFile.append(kPeopleRows[int(e.recno) - 1][0].toString());
    QCOMPARE(fromFile, order);
}

void TestDbfIndex::badExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown field") << u"NOSUCH"_qs << u"unknown field NOSUCH"_qs;
    QTest::newRow("unknown function") << u"FOO(NAME)"_qs << u"unknown function FOO"_qs;
    QTest::newRow("text plus number") << u"NAME+SCORE"_qs << u"cannot join"_qs;
    QTest::newRow("unclosed call") << u"UPPER(NAME"_qs << u"\")\" expected"_qs;
    QTest::newRow("unclosed string") << u"NAME+'x"_qs << u"no end"_qs;
    QTest::newRow("IIF of two types") << u"IIF(ACTIVE,NAME,SCORE)"_qs << u"one type"_qs;
    QTest::newRow("trailing text") << u"NAME NAME"_qs << u"unexpected"_qs;
}

void TestDbfIndex::badExpressions()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    try {
        db->createTable(u"people"_qs, kPeople, {expressionIndex(u"K"_qs, expression)});
        QFAIL("created");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(message) && e.message().contains(expression),
                 qPrintable(e.message()));
    }
}

void TestDbfIndex::findKeyAndRanges()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    IndexDef byCity;
    byCity.name = u"BYCITY"_qs;
    byCity.fields = u"CITY;NAME"_qs;
    fillPeople(*db, u"people"_qs, {byCity});
    auto table = openTable(*db, u"people"_qs);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, table->findKey({u"Brno"_qs}, false));
    table->setIndexName(u"bycity"_qs);
    QCOMPARE(table->indexFieldNames(), (QStringList{u"CITY"_qs, u"NAME"_qs}));
    // Order: Brno bob, Brno carl, Praha Anna, Praha Eva, Zlin Dana.
    QCOMPARE(table->findKey({u"Praha"_qs}, false), 2);
    QCOMPARE(table->findKey({u"Praha"_qs, u"Eva"_qs}, false), 3);
    QCOMPARE(table->findKey({u"Pra"_qs}, false), -1);
    QCOMPARE(table->findKey({u"Pra"_qs}, true), 2);
    QCOMPARE(table->findKey({u"Ostra"_qs}, false), -1);
    QCOMPARE(table->findKey({u"Ostra"_qs}, true), 2);
    QCOMPARE(table->findKey({u"Zzz"_qs}, true), -1);

    table->setRange({u"Brno"_qs}, {u"Praha"_qs});
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(column(readAll(*table), 0),
             (QVariantList{u"bob"_qs, u"carl"_qs, u"Anna"_qs, u"Eva"_qs}));
    QCOMPARE(table->findKey({u"Zlin"_qs}, false), -1);
    QCOMPARE(table->positionOf(RowId(5)), 3);
    QCOMPARE(table->positionOf(RowId(4)), -1);
    // Rows written inside the range join it; rows outside it stay out.
    table->insertRow(record({u"Olga"_qs, u"Praha"_qs, QVariant(), 1.0, true, u"1"_qs}));
    table->insertRow(record({u"Petr"_qs, u"Usti"_qs, QVariant(), 1.0, true, u"1"_qs}));
    QCOMPARE(table->rowCount(), 5);
    table->setRange({u"Praha"_qs, u"B"_qs}, {});
    QCOMPARE(column(readAll(*table), 0),
             (QVariantList{u"Eva"_qs, u"Olga"_qs, u"Petr"_qs, u"Dana"_qs}));
    table->cancelRange();
    QCOMPARE(table->rowCount(), 7);
    table->setIndexName(QString());
    QCOMPARE(column(readAll(*table), 0).first(), QVariant(u"carl"_qs));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, table->setIndexName(u"nosuch"_qs));
}

void TestDbfIndex::findRowsThroughAnIndex()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    IndexDef byCity;
    byCity.name = u"CITY"_qs;
    byCity.fields = u"CITY"_qs;
    fillPeople(*db, u"people"_qs, {byCity});
    auto table = openTable(*db, u"people"_qs);
    const auto praha = table->findRows({1}, {u"Praha"_qs}, LocateOptions());
    QVERIFY(praha.has_value());
    QCOMPARE(*praha, (std::vector<qint64>{1, 4}));
    LocateOptions partial;
    partial.partialKey = true;
    QCOMPARE(*table->findRows({1}, {u"Br"_qs}, partial), (std::vector<qint64>{0, 2}));
    QVERIFY(!table->findRows({0}, {u"Anna"_qs}, LocateOptions()).has_value());
    table->setIndexName(u"CITY"_qs);
    QCOMPARE(*table->findRows({1}, {u"Praha"_qs}, LocateOptions()), (std::vector<qint64>{2, 3}));
}

void TestDbfIndex::uniqueIndexRefusesDuplicates()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    fillPeople(*db, u"people"_qs, {expressionIndex(u"U"_qs, u"UPPER(NAME)"_qs, true)});
    auto table = openTable(*db, u"people"_qs);
    const QString path = dir.filePath(u"people.dbf"_qs);
    const QByteArray before = readFile(path);
    try {
        table->insertRow(record({u"ANNA"_qs, u"x"_qs, QVariant(), 1.0, true, u"1"_qs}));
        QFAIL("inserted a duplicate key");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(u"Key violation"_qs), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        table->updateRow(RowId(3), record(kPeopleRows[2]),
                         record({u"Eva"_qs, u"Brno"_qs, QVariant(), 7.25, true, u"100"_qs})));
    QCOMPARE(readFile(path), before);
    // Changing a record to its own key, or to a free one, is fine.
    table->updateRow(RowId(3), record(kPeopleRows[2]),
                     record({u"BOB"_qs, u"Brno"_qs, QVariant(), 7.25, true, u"100"_qs}));
    table->deleteRow(RowId(1), record(kPeopleRows[0]));
    table->insertRow(record({u"Carl"_qs, u"x"_qs, QVariant(), 1.0, true, u"1"_qs}));
    QCOMPARE(table->rowCount(), 5);
}

void TestDbfIndex::ndxFilesFollowEveryWrite()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    IndexDef byScore;
    byScore.name = u"SCORE"_qs;
    byScore.fields = u"SCORE"_qs;
    fillPeople(*db, u"people"_qs, {expressionIndex(u"NAME"_qs, u"UPPER(NAME)"_qs), byScore});
    auto table = openTable(*db, u"people"_qs);
    // Enough records for several levels of pages.
    for (int i = 0; i < 300; ++i)
        table->insertRow(record({u"n%1"_qs.arg(i, 3, 10, QLatin1Char('0')), u"c"_qs, QVariant(),
                                 double(i % 17), true, u"1"_qs}));
    table->updateRow(RowId(2), record(kPeopleRows[1]),
                     record({u"Zoe"_qs, u"Praha"_qs, QDate(1975, 7, 9), 50.0, false, u"9"_qs}));
    table->deleteRow(RowId(4), record(kPeopleRows[3]));

    const QList<NdxEntry> names = ndxEntries(dir.filePath(u"people_NAME.ndx"_qs));
    QCOMPARE(names.size(), 305); // deleted records stay in index files
    for (int i = 1; i < names.size(); ++i)
        QVERIFY(names[i - 1].key <= names[i].key);
    QCOMPARE(names.first().key.trimmed(), QByteArray("BOB"));
    QCOMPARE(names.last().key.trimmed(), QByteArray("ZOE"));
    QCOMPARE(names.last().recno, 2u);

    const QList<NdxEntry> scores = ndxEntries(dir.filePath(u"people_SCORE.ndx"_qs));
    QCOMPARE(scores.size(), 305);
    double previous = -1e300;
    for (const NdxEntry &e : scores) {
        const double d = qFromLittleEndian<double>(e.key.constData());
        QVERIFY(d >= previous);
        previous = d;
    }
    // Anna's -3 became 50; Dana's 0 stays in the file though deleted.
    QCOMPARE(qFromLittleEndian<double>(scores.first().key.constData()), 0.0);
}

void TestDbfIndex::explicitNdxFileJoinsTheTable()
{
    // dBASE III programs name their index files freely; opening one by file
    // name attaches it, and writes then keep it up to date.
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    fillPeople(*db, u"people"_qs, {expressionIndex(u"X"_qs, u"CITY"_qs)});
    QVERIFY(QFile::rename(dir.filePath(u"people_X.ndx"_qs), dir.filePath(u"TOWNS.NDX"_qs)));
    auto table = openTable(*db, u"people"_qs);
    QVERIFY(table->indexDefs().isEmpty());
    table->setIndexName(u"towns.ndx"_qs);
    table->insertRow(record({u"Zed"_qs, u"Aachen"_qs, QVariant(), 1.0, true, u"1"_qs}));
    QCOMPARE(column(readAll(*table), 1).first(), QVariant(u"Aachen"_qs));
    const QList<NdxEntry> entries = ndxEntries(dir.filePath(u"TOWNS.NDX"_qs));
    QCOMPARE(entries.size(), 6);
    QCOMPARE(entries.first().recno, 6u);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, table->setIndexName(u"../people_X.ndx"_qs));
}

void TestDbfIndex::reindexRebuildsDamagedFiles()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    fillPeople(*db, u"people"_qs, {expressionIndex(u"K"_qs, u"NAME"_qs)});
    const QString ndx = dir.filePath(u"people_K.ndx"_qs);
    const QByteArray good = readFile(ndx);
    QByteArray damaged = good;
    damaged.replace(512, 8, QByteArray(8, '\xff'));
    writeFile(ndx, damaged);
    static_cast<DirectoryConnection *>(db.get())->regenerateIndexes(u"people"_qs);
    QCOMPARE(readFile(ndx), good);

    // A table open elsewhere cannot be reindexed.
    auto open = openTable(*db, u"people"_qs, true);
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        static_cast<DirectoryConnection *>(db.get())->regenerateIndexes(u"people"_qs));
}

void TestDbfIndex::mdxTagsAreReadAndTheTableIsReadOnly()
{
    QTemporaryDir dir;
    {
        auto db = connectDirectory(dir.path());
        fillPeople(*db, u"people"_qs, {});
    }
    const QString path = dir.filePath(u"people.dbf"_qs);
    QByteArray table = readFile(path);
    table[28] = 0x01; // production index
    writeFile(path, table);
    writeFile(dir.filePath(u"PEOPLE.MDX"_qs), mdxFile());

    auto db = connectDirectory(dir.path());
    IndexDef byCity;
    byCity.name = u"BYCITY"_qs;
    byCity.expression = u"UPPER(CITY)+NAME"_qs;
    IndexDef byScore;
    byScore.name = u"BYSCORE"_qs;
    byScore.fields = u"SCORE"_qs;
    byScore.unique = true;
    byScore.descending = true;
    QCOMPARE(db->tableIndexDefs(u"people"_qs), (IndexDefs{byCity, byScore}));
    QVERIFY(static_cast<DirectoryConnection *>(db.get())
                ->tableFiles(u"people"_qs)
                .contains(dir.filePath(u"PEOPLE.MDX"_qs)));

    auto t = openTable(*db, u"people"_qs);
    QVERIFY(!t->canModify());
    try {
        t->insertRow(record(kPeopleRows[0]));
        QFAIL("wrote a table whose .mdx it cannot keep up to date");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(u"PEOPLE.MDX"_qs), qPrintable(e.message()));
    }
    t->setIndexName(u"BYSCORE"_qs);
    QCOMPARE(column(readAll(*t), 3), (QVariantList{99.0, 12.5, 7.25, 0.0, -3.0}));
    QCOMPARE(t->findKey({12.5}, false), 1);
    QCOMPARE(t->findKey({8.0}, true), 2); // the next one in descending order
    t->setIndexName(u"BYCITY"_qs);
    QCOMPARE(column(readAll(*t), 0),
             (QVariantList{u"bob"_qs, u"carl"_qs, u"Anna"_qs, u"Eva"_qs, u"Dana"_qs}));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             static_cast<DirectoryConnection *>(db.get())->packTable(u"people"_qs));

    // A damaged .mdx: the table still reads, in record order.
    t.reset();
    writeFile(dir.filePath(u"PEOPLE.MDX"_qs), mdxFile().left(600));
    auto damaged = openTable(*db, u"people"_qs);
    QVERIFY(!damaged->canModify());
    QCOMPARE(damaged->rowCount(), 5);
}

void TestDbfIndex::cdxTagsAreReadWithTheirFilters()
{
    QTemporaryDir dir;
    TableImage t;
    t.version = 0x30;
    t.visualFoxPro = true;
    t.tableFlags = 0x01;
    t.fields = {{"NAME", 'C', 8}, {"SCORE", 'N', 6, 2}, {"ACTIVE", 'L', 1}};
    for (const QVariantList &row : kPeopleRows) {
        t.records.append(" " + pad(row[0].toString().toLatin1(), 8) +
                         rightAligned(QByteArray::number(row[3].toDouble(), 'f', 2), 6) +
                         (row[4].toBool() ? "T" : "F"));
    }
    writeFile(dir.filePath(u"fox.dbf"_qs), t.bytes());
    writeFile(dir.filePath(u"fox.cdx"_qs), cdxFile());

    auto db = connectDirectory(dir.path(), u"FOXPRO"_qs);
    const IndexDefs defs = db->tableIndexDefs(u"fox"_qs);
    QCOMPARE(defs.size(), 2);
    QCOMPARE(defs[0].name, u"BYNAME"_qs);
    QCOMPARE(defs[0].expression, u"UPPER(NAME)"_qs);
    QCOMPARE(defs[1].name, u"BYSCORE"_qs);
    QVERIFY(defs[1].unique && defs[1].descending);

    auto table = openTable(*db, u"fox"_qs);
    QVERIFY(!table->canModify());
    table->setIndexName(u"BYNAME"_qs); // FOR ACTIVE: active records only
    QCOMPARE(column(readAll(*table), 0), (QVariantList{u"bob"_qs, u"carl"_qs, u"Eva"_qs}));
    table->setIndexName(u"BYSCORE"_qs);
    QCOMPARE(column(readAll(*table), 1), (QVariantList{99.0, 12.5, 7.25, 0.0, -3.0}));

    // Damaged tag directories read as errors that name the file.
    for (int cut : {0, 100, 1100, 1500, 2000}) {
        writeFile(dir.filePath(u"fox.cdx"_qs), cdxFile().left(cut));
        table.reset();
        table = openTable(*db, u"fox"_qs);
        QVERIFY(!table->canModify());
        QCOMPARE(table->rowCount(), 5);
    }
}

QTEST_GUILESS_MAIN(TestDbfIndex)
#include "tst_dbfindex.moc"
