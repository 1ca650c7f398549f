// Index orders of dBASE tables: key expressions with each function, finding
// keys and ranges, unique checks, the index files we keep up to date (.ndx
// walked page by page here; production .mdx and .cdx files read by the
// independent reader indexfiles.py), and production indexes made byte by
// byte as other programs write them.
#include "dbf/dbftestutil.h"

#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfindexfiles.h"
#include "engine/rowwriter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <sys/stat.h>

using namespace dorvane;
using namespace dbftest;

namespace {

// Six columns that the index expressions below read. The rows in kPeopleRows give their values by
// position, so the two lists must keep the same order.
const FieldDefs kPeople = {
    FieldDef("NAME", FieldType::String, 8), FieldDef("CITY", FieldType::String, 6),
    FieldDef("BORN", FieldType::Date),      FieldDef("SCORE", FieldType::Float, 6, false, 2),
    FieldDef("ACTIVE", FieldType::Boolean), FieldDef("CODE", FieldType::String, 3),
};

// Five rows that expose ordering rules. The names mix upper and lower case, so byte order and
// UPPER order differ. bob has a blank date. Anna and Eva share a date, so their keys tie. CODE
// holds numbers as text, so VAL order and text order differ.
const QList<QVariantList> kPeopleRows = {
    {u"carl"_qs, u"Brno"_qs, QDate(1980, 3, 1), 12.5, true, u"10"_qs},
    {u"Anna"_qs, u"Praha"_qs, QDate(1975, 7, 9), -3.0, false, u"9"_qs},
    {u"bob"_qs, u"Brno"_qs, QVariant(), 7.25, true, u"100"_qs},
    {u"Dana"_qs, u"Zlin"_qs, QDate(1990, 1, 2), 0.0, false, u"2"_qs},
    {u"Eva"_qs, u"Praha"_qs, QDate(1975, 7, 9), 99.0, true, u"33"_qs},
};

// Creates the table with the given indexes, then inserts the rows in list order, so record number
// n holds kPeopleRows[n - 1]. Later checks use that to map record numbers from index files back to
// names.
void fillPeople(Connection &db, const QString &table, const IndexDefs &indexes)
{
    db.createTable(table, kPeople, indexes);
    auto t = openTable(db, table);
    for (const QVariantList &row : kPeopleRows)
        t->insertRow(record(row));
}

// An empty .ndx file beside a table, as dBASE III programs leave them; the
// table's next write or reindex fills it.
void addNdx(const QString &path, const QString &expression, bool numeric, int keyLength)
{
    DbfIndexTag tag;
    tag.expression = expression;
    writeNdxFile(path, tag, numeric, keyLength, {});
}

// Builds an index defined by an expression, where the other tests fill in the fields list instead.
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
    // The record number stored beside the key, counted from 1.
    quint32 recno;
};

// Reads the header fields this walk needs: root page at 0, page count at 4, key length at 12 and
// entry size at 18. It recurses from the root and appends leaf entries to out in tree order. It
// stops at the first problem, leaving its reason in error and returning false.
bool walkNdx(const QByteArray &file, QList<NdxEntry> &out, QString &error)
{
    const auto le = [&](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    const int keyLength = qFromLittleEndian<quint16>(file.constData() + 12);
    const int group = qFromLittleEndian<quint16>(file.constData() + 18);
    const quint32 pages = le(4);
    // Pages are 512 bytes each, so a 3-page file must be exactly 1536 bytes long.
    if (qsizetype(pages) * 512 != file.size()) {
        error = QStringLiteral("page count %1 does not match the file").arg(pages);
        return false;
    }
    // A std::function lets the lambda call itself. bound is the parent entry's key, which every
    // key below it must not exceed. It is null at the root.
    std::function<bool(quint32, const QByteArray *)> walk = [&](quint32 page,
                                                                const QByteArray *bound) -> bool {
        // Page 0 is the header, so a child pointer of 0, or one at or past the page count, points
        // outside the tree.
        if (page == 0 || page >= pages) {
            error = QStringLiteral("page %1 outside the file").arg(page);
            return false;
        }
        const qsizetype at = qsizetype(page) * 512;
        const quint32 n = le(at);
        // Each entry holds a child page number, a record number and then the key. A page counts as
        // interior when its first entry has a nonzero child pointer.
        const bool interior = le(at + 4) != 0;
        // The 4-byte count plus n entries, plus the extra child pointer on interior pages, must
        // fit in 512 bytes. With 16-byte entries a leaf holds at most 31 keys, because 4 + 32 × 16
        // = 516.
        if (4 + qsizetype(n) * group + (interior ? 4 : 0) > 512) {
            error = QStringLiteral("page %1 holds too many keys").arg(page);
            return false;
        }
        for (quint32 i = 0; i < n; ++i) {
            const qsizetype e = at + 4 + qsizetype(i) * group;
            const QByteArray key = file.mid(e + 8, keyLength);
            if (interior) {
                // On an interior page, this entry's key separates its child subtree, so the
                // subtree is walked with that key as its bound before the key itself is checked.
                if (!walk(le(e), &key))
                    return false;
            } else {
                out.append({key, le(e + 4)});
            }
            // Only applied when keys are not 8 bytes long. That excludes the 8-byte numeric keys,
            // whose bytes are read as doubles elsewhere, and also the 8-byte text keys in these
            // tests.
            if (bound && key > *bound && keyLength != 8) {
                error = QStringLiteral("a key is above its separator");
                return false;
            }
        }
        // After its n separators, an interior page holds one more child pointer, for keys above
        // the last separator. That child inherits this page's own bound.
        if (interior)
            return walk(le(at + 4 + qsizetype(n) * group), bound);
        return true;
    };
    return walk(le(0), nullptr);
}

// On a bad tree it only warns and returns whatever was collected before the error. The callers'
// count checks then fail.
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
    // Eight 512-byte pages, zero-filled, so every byte not set below reads as zero.
    QByteArray f(4096, '\0');
    f[0] = 2;
    f.replace(4, 6, "PEOPLE");
    f.replace(20, 2, le16(2));
    f.replace(22, 2, le16(1024));
    f[24] = 1;
    f[25] = 48;
    f[26] = 32;
    f.replace(28, 2, le16(2));
    // Writes one 32-byte tag table entry at 544 + 32 × entry, holding the header page, name,
    // format byte and key type. It also writes the tag's header page at page × 512, holding the
    // same format and type, the unique flag and the expression text.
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
    // Header pages 4 and 6 put the tag headers at 2048 and 3072, within the 4096-byte buffer.
    // BYSCORE is read back as unique and descending by the test below.
    tag(0, 4, "BYCITY", 'C', 0x00, false, "UPPER(CITY)+NAME");
    tag(1, 6, "BYSCORE", 'N', 0x10 | 0x08, true, "SCORE");
    return f;
}

// A FoxPro compound index: its tag directory is a compact index with one
// leaf, whose keys are tag names and whose record numbers are the offsets
// of the tags' headers.
QByteArray cdxFile()
{
    // Seven 512-byte blocks. The header points at the directory leaf at 1024. The directory's key
    // length is 10, room for "BYNAME" plus four blanks or "BYSCORE" plus three.
    QByteArray f(3584, '\0');
    f.replace(0, 4, le32(1024));
    f.replace(4, 4, le32(0xFFFFFFFF));
    f.replace(12, 2, le16(10));
    f[14] = char(0xE0);
    // The one leaf of the tag directory, built separately and copied to offset 1024. It holds two
    // entries, each packed into three bytes.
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
    // Only three bytes of each 32-bit value are stored, matching the entry size set just above.
    leaf.replace(24, 3, le32(e0).left(3));
    leaf.replace(27, 3, le32(e1).left(3));
    // Key text is packed from the end of the leaf backwards. The first key keeps 10 − 0 − 4 = 6
    // bytes ("BYNAME", at 506). The second keeps 10 − 2 − 3 = 5 bytes ("SCORE", at 501), with "BY"
    // taken from the key before it.
    leaf.replace(512 - 6, 6, "BYNAME");
    leaf.replace(512 - 11, 5, "SCORE");
    f.replace(1024, 512, leaf);
    // Writes a tag header at offset at. Byte 14 combines 0x60 with 0x01 for unique and 0x08 when a
    // FOR filter is present. Byte 502 is the descending word. The filter and key lengths at 506
    // and 510 each count a terminating zero. The key text starts at at + 512, and the filter
    // follows one byte after it.
    auto tag = [&](int at, bool unique, bool descending, const QByteArray &key,
                   const QByteArray &filter) {
        f[at + 14] = char(0x60 | (unique ? 0x01 : 0) | (filter.isEmpty() ? 0 : 0x08));
        f.replace(at + 502, 2, le16(descending ? 1 : 0));
        f.replace(at + 506, 2, le16(filter.isEmpty() ? 0 : int(filter.size()) + 1));
        f.replace(at + 510, 2, le16(int(key.size()) + 1));
        f.replace(at + 512, key.size(), key);
        f.replace(at + 512 + key.size() + 1, filter.size(), filter);
    };
    // Tag header offsets match the record numbers packed into e0 (1536) and e1 (2560). The second
    // header's text area starts at 3072, inside the 3584-byte buffer.
    tag(1536, false, false, "UPPER(NAME)", "ACTIVE");
    tag(2560, true, true, "SCORE", "");
    return f;
}

} // namespace

// QtTest runs the private slots in declaration order. Each _data slot supplies the rows for the
// test slot of the same name.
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
    void productionIndexFollowsEveryWrite_data();
    void productionIndexFollowsEveryWrite();
    void productionIndexLimits_data();
    void productionIndexLimits();
    void mdxFromOtherProgramsIsKeptUpToDate();
    void cdxTagsAreReadWithTheirFilters();
    void productionIndexInPlaceMatchesRewrite_data();
    void productionIndexInPlaceMatchesRewrite();
    void crashBetweenTableAndIndexIsRepaired_data();
    void crashBetweenTableAndIndexIsRepaired();
    void bulkLoadWritesWhatSingleInsertsWrite_data();
    void bulkLoadWritesWhatSingleInsertsWrite();
};

// Each row gives an expression and the NAME order expected when reading through it. Ties keep
// record order. "STR with width and decimals" shows that text keys sort by bytes: "   0.00" and "
// 7.25" begin with three blanks and come first, then "  -3.00", "  12.50" and "  99.00", because a
// blank sorts before '-' and '-' before the digits.
void TestDbfIndex::keyExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("order");
    // The .mdx order where it differs: dBASE files a blank date after
    // every other day.
    QTest::addColumn<QStringList>("fileOrder");
    // Upper-case letters sort before lower-case ones in bytes, so Anna, Dana and Eva come before
    // bob and carl.
    QTest::newRow("field, byte order")
        << u"NAME"_qs << QStringList{"Anna", "Dana", "Eva", "bob", "carl"} << QStringList();
    QTest::newRow("UPPER") << u"UPPER(NAME)"_qs << QStringList{"Anna", "bob", "carl", "Dana", "Eva"}
                           << QStringList();
    QTest::newRow("LOWER + field")
        << u"LOWER(CITY)+NAME"_qs << QStringList{"bob", "carl", "Anna", "Eva", "Dana"}
        << QStringList();
    // The blank date gives bob the lowest key. Anna and Eva share a date, so the NAME part orders
    // them.
    QTest::newRow("DTOS, blank date first")
        << u"DTOS(BORN)+NAME"_qs << QStringList{"bob", "Anna", "Eva", "carl", "Dana"}
        << QStringList();
    QTest::newRow("numeric field")
        << u"SCORE"_qs << QStringList{"Anna", "Dana", "bob", "carl", "Eva"} << QStringList();
    QTest::newRow("STR with width and decimals")
        << u"STR(SCORE,7,2)"_qs << QStringList{"Dana", "bob", "Anna", "carl", "Eva"}
        << QStringList();
    // The two-letter slices are "an" (Dana), "ar" (carl), "nn" (Anna), "ob" (bob) and "va" (Eva).
    QTest::newRow("SUBSTR") << u"SUBSTR(NAME,2,2)"_qs
                            << QStringList{"Dana", "carl", "Anna", "bob", "Eva"} << QStringList();
    // The keys are "Bb", "Bl", "Pa", "Pa" and "Za". Anna and Eva tie on "Pa" and stay in record
    // order.
    QTest::newRow("LEFT and RIGHT of TRIM")
        << u"LEFT(CITY,1)+RIGHT(TRIM(NAME),1)"_qs
        << QStringList{"bob", "carl", "Anna", "Eva", "Dana"} << QStringList();
    QTest::newRow("TRIM joins") << u"TRIM(CITY)+NAME"_qs
                                << QStringList{"bob", "carl", "Anna", "Eva", "Dana"}
                                << QStringList();
    // The trimmed texts start with "-3", "0", "1", "7" and "99", and they sort in that byte order.
    QTest::newRow("LTRIM of STR") << u"LTRIM(STR(SCORE))"_qs
                                  << QStringList{"Anna", "Dana", "carl", "bob", "Eva"}
                                  << QStringList();
    // The active rows bob, carl and Eva get 'A' and come first, each group in UPPER(NAME) order.
    QTest::newRow("IIF") << u"IIF(ACTIVE,'A','B')+UPPER(NAME)"_qs
                         << QStringList{"bob", "carl", "Eva", "Anna", "Dana"} << QStringList();
    // As numbers, the codes order as 2, 9, 10, 33, 100.
    QTest::newRow("VAL, numeric order of text")
        << u"VAL(CODE)"_qs << QStringList{"Dana", "Anna", "carl", "Eva", "bob"} << QStringList();
    // As 3-byte text, "10 " sorts before "100" because a blank is below '0'. Then come "2  ", "33
    // " and "9  ".
    QTest::newRow("text order of the same text")
        << u"CODE"_qs << QStringList{"carl", "bob", "Dana", "Eva", "Anna"} << QStringList();
    // No record is deleted, so every key starts with '0' and the order is that of UPPER(NAME).
    QTest::newRow("DELETED") << u"IIF(DELETED(),'1','0')+UPPER(NAME)"_qs
                             << QStringList{"Anna", "bob", "carl", "Dana", "Eva"} << QStringList();
    // The view puts the blank date first, while the .mdx puts it last, so bob moves to the end of
    // fileOrder.
    QTest::newRow("date arithmetic")
        << u"BORN - 1"_qs << QStringList{"bob", "Anna", "Eva", "carl", "Dana"}
        << QStringList{"Anna", "Eva", "carl", "Dana", "bob"};
}

// Reads the table through tag K and compares names in view order. It then has the separate reader
// parse the .mdx, expecting no errors, the same expression, and the same order or fileOrder where
// that is given.
void TestDbfIndex::keyExpressions()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, order);
    QFETCH(QStringList, fileOrder);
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

    // The production index holds the same order (records are numbered
    // from 1), with the expression.
    const QJsonObject file = indexFileContents(dir.filePath(u"people.mdx"_qs));
    QCOMPARE(file.value(u"errors"_qs).toArray(), QJsonArray());
    const QJsonObject tag = indexFileTag(file, u"K"_qs);
    QCOMPARE(tag.value(u"expression"_qs).toString(), expression);
    QStringList fromFile;
    for (int recno : indexFileRecords(tag))
        fromFile.append(kPeopleRows[recno - 1][0].toString());
    QCOMPARE(fromFile, fileOrder.isEmpty() ? order : fileOrder);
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

// createTable must throw. The error text has to contain both the expected fragment and the whole
// expression.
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

// With no index chosen, findKey throws. The index name matches without regard to case. findKey
// returns a 0-based position in index order, or −1. Its second argument set to true returns the
// first key not below the given one, so "Ostra" finds Praha Anna at 2, while "Zzz" finds nothing.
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

    // The range includes both ends on the leading field, Brno to Praha, so 4 rows. Zlin falls
    // outside it. positionOf maps Eva's record 5 to position 3 and gives −1 for Dana's record 4,
    // which lies outside.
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
    // An empty upper bound leaves the range open. The lower bound {Praha, B} drops Praha Anna,
    // because "Anna" sorts below "B".
    table->setRange({u"Praha"_qs, u"B"_qs}, {});
    QCOMPARE(column(readAll(*table), 0),
             (QVariantList{u"Eva"_qs, u"Olga"_qs, u"Petr"_qs, u"Dana"_qs}));
    table->cancelRange();
    // All seven records come back once the range is cancelled: five original rows and two inserts.
    QCOMPARE(table->rowCount(), 7);
    // An empty name returns to record order, where carl, record 1, comes first.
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
    // Searches field 1 (CITY) and returns 0-based positions in the current order. In record order
    // the Praha rows are Anna at 1 and Eva at 4.
    const auto praha = table->findRows({1}, {u"Praha"_qs}, LocateOptions());
    QVERIFY(praha.has_value());
    QCOMPARE(*praha, (std::vector<qint64>{1, 4}));
    LocateOptions partial;
    partial.partialKey = true;
    QCOMPARE(*table->findRows({1}, {u"Br"_qs}, partial), (std::vector<qint64>{0, 2}));
    // No index covers NAME (field 0), and the result holds no value at all rather than an empty
    // list.
    QVERIFY(!table->findRows({0}, {u"Anna"_qs}, LocateOptions()).has_value());
    table->setIndexName(u"CITY"_qs);
    // In CITY order, the two Brno rows come first in record order, so the Praha rows sit at
    // positions 2 and 3.
    QCOMPARE(*table->findRows({1}, {u"Praha"_qs}, LocateOptions()), (std::vector<qint64>{2, 3}));
}

// UPPER(NAME) is unique, so "ANNA" clashes with Anna and an edit of bob to Eva clashes with Eva.
// Both refusals leave the .dbf byte for byte as it was.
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
        QCOMPARE(e.message(), u"Key violation in index U of table people.dbf."_qs);
    }
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        table->updateRow(RowId(3), record(kPeopleRows[2]),
                         record({u"Eva"_qs, u"Brno"_qs, QVariant(), 7.25, true, u"100"_qs})));
    QCOMPARE(readFile(path), before);
    // Changing a record to its own key, or to a free one, is fine.
    table->updateRow(RowId(3), record(kPeopleRows[2]),
                     record({u"BOB"_qs, u"Brno"_qs, QVariant(), 7.25, true, u"100"_qs}));
    // Deleting carl frees CARL for the new Carl. rowCount leaves out the deleted record: 6 records
    // minus 1 gives 5.
    table->deleteRow(RowId(1), record(kPeopleRows[0]));
    table->insertRow(record({u"Carl"_qs, u"x"_qs, QVariant(), 1.0, true, u"1"_qs}));
    QCOMPARE(table->rowCount(), 5);
}

// The two empty .ndx files, named after the table, are found when the table is opened. 300 inserts
// with names n000 to n299 make trees several pages deep. Each file is then walked and checked for
// order and shape.
void TestDbfIndex::ndxFilesFollowEveryWrite()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    fillPeople(*db, u"people"_qs, {});
    addNdx(dir.filePath(u"people_NAME.ndx"_qs), u"UPPER(NAME)"_qs, false, 8);
    addNdx(dir.filePath(u"people_SCORE.ndx"_qs), u"SCORE"_qs, true, 8);
    auto table = openTable(*db, u"people"_qs);
    QCOMPARE(table->indexDefs().size(), 2);
    // Enough records for several levels of pages.
    for (int i = 0; i < 300; ++i)
        table->insertRow(record({u"n%1"_qs.arg(i, 3, 10, QLatin1Char('0')), u"c"_qs, QVariant(),
                                 double(i % 17), true, u"1"_qs}));
    table->updateRow(RowId(2), record(kPeopleRows[1]),
                     record({u"Zoe"_qs, u"Praha"_qs, QDate(1975, 7, 9), 50.0, false, u"9"_qs}));
    table->deleteRow(RowId(4), record(kPeopleRows[3]));

    const QList<NdxEntry> names = ndxEntries(dir.filePath(u"people_NAME.ndx"_qs));
    // 5 rows plus 300 inserts make 305 entries. The deleted Dana keeps hers.
    QCOMPARE(names.size(), 305); // deleted records stay in index files
    for (int i = 1; i < names.size(); ++i)
        QVERIFY(names[i - 1].key <= names[i].key);
    // Anna became Zoe, so BOB is the lowest key, because "B" sorts below "D" and "N". ZOE, record
    // 2, is the highest.
    QCOMPARE(names.first().key.trimmed(), QByteArray("BOB"));
    QCOMPARE(names.last().key.trimmed(), QByteArray("ZOE"));
    QCOMPARE(names.last().recno, 2u);

    const QList<NdxEntry> scores = ndxEntries(dir.filePath(u"people_SCORE.ndx"_qs));
    QCOMPARE(scores.size(), 305);
    double previous = -1e300;
    for (const NdxEntry &e : scores) {
        // Numeric .ndx keys are read as 8-byte little-endian doubles.
        const double d = qFromLittleEndian<double>(e.key.constData());
        QVERIFY(d >= previous);
        previous = d;
    }
    // Anna's -3 became 50; Dana's 0 stays in the file though deleted.
    QCOMPARE(qFromLittleEndian<double>(scores.first().key.constData()), 0.0);
}

// TOWNS.NDX does not follow the table's naming pattern, so it is not listed in indexDefs. Opening
// it by file name works without regard to case. The one insert then fills the file with all six
// records, and the new Aachen row, record 6, comes first. A name that leaves the directory is
// refused.
void TestDbfIndex::explicitNdxFileJoinsTheTable()
{
    // dBASE III programs name their index files freely; opening one by file
    // name attaches it, and writes then keep it up to date.
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    fillPeople(*db, u"people"_qs, {});
    addNdx(dir.filePath(u"TOWNS.NDX"_qs), u"CITY"_qs, false, 6);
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

// The expression index K goes into people.mdx, and the empty people_K.ndx is added beside it.
// Reindexing fills both. Bytes are then overwritten in the first page after each header, and a
// second reindex must give back byte-identical files, which shows that the rebuild does not depend
// on their earlier content.
void TestDbfIndex::reindexRebuildsDamagedFiles()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    fillPeople(*db, u"people"_qs, {expressionIndex(u"K"_qs, u"NAME"_qs)});
    const QString ndx = dir.filePath(u"people_K.ndx"_qs);
    addNdx(ndx, u"NAME"_qs, false, 8);
    auto *directory = static_cast<DirectoryConnection *>(db.get());
    directory->regenerateIndexes(u"people"_qs);
    QCOMPARE(ndxEntries(ndx).size(), 5);
    const QString mdx = dir.filePath(u"people.mdx"_qs);
    const QByteArray goodNdx = readFile(ndx);
    const QByteArray goodMdx = readFile(mdx);
    QByteArray damaged = goodNdx;
    damaged.replace(512, 8, QByteArray(8, '\xff'));
    writeFile(ndx, damaged);
    // The first node of the only tag of the .mdx.
    damaged = goodMdx;
    damaged.replace(3072, 16, QByteArray(16, '\xff'));
    writeFile(mdx, damaged);
    directory->regenerateIndexes(u"people"_qs);
    QCOMPARE(readFile(ndx), goodNdx);
    QCOMPARE(readFile(mdx), goodMdx);

    // A table open elsewhere cannot be reindexed.
    auto open = openTable(*db, u"people"_qs, true);
    // The table handle opened just above stays open during this call.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, directory->regenerateIndexes(u"people"_qs));
}

void TestDbfIndex::productionIndexFollowsEveryWrite_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("file");
    QTest::newRow("dBASE .mdx") << u"STANDARD"_qs << u"people.mdx"_qs;
    QTest::newRow("FoxPro .cdx") << u"FOXPRO"_qs << u"people.cdx"_qs;
}

// Four tags: a text expression, a descending number, a date and a unique text key. 1000 inserts
// give interior nodes. Because 7919 is not divisible by 2 or 5, (i × 7919) mod 1000 takes each
// value 0 to 999 once, so the names are all distinct but arrive out of order.
void TestDbfIndex::productionIndexFollowsEveryWrite()
{
    QFETCH(QString, driver);
    QFETCH(QString, file);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver);
    IndexDef byScore;
    byScore.name = u"SCORE"_qs;
    byScore.fields = u"SCORE"_qs;
    byScore.descending = true;
    IndexDef byBorn;
    byBorn.name = u"BORN"_qs;
    byBorn.fields = u"BORN"_qs;
    fillPeople(*db, u"people"_qs,
               {expressionIndex(u"NAME"_qs, u"UPPER(NAME)+CITY"_qs), byScore, byBorn,
                expressionIndex(u"UNAME"_qs, u"UPPER(NAME)"_qs, true)});
    const QString path = dir.filePath(file);
    QVERIFY(QFileInfo::exists(path));
    auto table = openTable(*db, u"people"_qs);
    QVERIFY(table->canModify());
    // Enough keys for interior nodes in both kinds of file.
    const int extra = 1000;
    for (int i = 0; i < extra; ++i)
        table->insertRow(record({u"p%1"_qs.arg((i * 7919) % extra, 4, 10, QLatin1Char('0')),
                                 u"c%1"_qs.arg(i % 13), QDate(2000, 1, 1).addDays(i % 400),
                                 double(i % 50) - 20.25, true, u"%1"_qs.arg(i % 90)}));
    // Anna becomes Zoe with 500, the highest score. Dana's record 4 is then deleted.
    table->updateRow(RowId(2), record(kPeopleRows[1]),
                     record({u"Zoe"_qs, u"Praha"_qs, QDate(1975, 7, 9), 500.0, false, u"9"_qs}));
    table->deleteRow(RowId(4), record(kPeopleRows[3]));
    // Free for a live record again, though the deleted one keeps it in the
    // file.
    table->insertRow(record({u"dana"_qs, u"Zlin"_qs, QDate(1990, 1, 2), 1.0, true, u"2"_qs}));
    // 5 + 1000 + 1 = 1006 records, counting the deleted one.
    const int records = int(kPeopleRows.size()) + extra + 1;

    // The list gives the reader the key types of the SCORE and BORN tags.
    const QJsonObject contents = indexFileContents(path, {u"SCORE=N"_qs, u"BORN=D"_qs});
    QCOMPARE(contents.value(u"errors"_qs).toArray(), QJsonArray());
    QCOMPARE(contents.value(u"tags"_qs).toArray().size(), 4);

    // Every record once in each tag but the unique one, deleted ones too
    // (as other programs keep them), in the order our own index views read.
    for (const QString &name : {u"NAME"_qs, u"SCORE"_qs, u"BORN"_qs}) {
        const QJsonObject tag = indexFileTag(contents, name);
        QList<int> recnos = indexFileRecords(tag);
        QCOMPARE(recnos.size(), records);
        table->setIndexName(name);
        QList<int> live;
        Record r(6);
        // readRow returns false past the last row. rowId is the record number.
        for (qint64 i = 0; table->readRow(i, r); ++i)
            live.append(r.rowId.toInt());
        QList<int> fileLive;
        const QJsonArray keys = tag.value(u"keys"_qs).toArray();
        // Groups runs of equal keys. Only for a FoxPro descending tag is a run longer than one
        // key, and it is appended last record first.
        for (qsizetype i = 0; i < keys.size();) {
            // A .cdx tree is ascending, read backwards for a descending tag:
            // equal keys come last record first.
            qsizetype end = i + 1;
            while (driver == u"FOXPRO" && tag.value(u"descending"_qs).toBool() &&
                   end < keys.size() && keys[end].toArray().at(0) == keys[i].toArray().at(0))
                ++end;
            for (qsizetype j = end - 1; j >= i; --j) {
                // Record 4 is the only deleted record at this point, and the view does not show
                // it.
                if (keys[j].toArray().at(1).toInt() != 4)
                    fileLive.append(keys[j].toArray().at(1).toInt());
            }
            i = end;
        }
        // Bob's record 3 is the only blank date, so it is moved from the end of the file order to
        // the front.
        if (name == u"BORN" && driver == u"STANDARD") {
            // dBASE files blank dates last; the view shows them first.
            QCOMPARE(fileLive.last(), 3);
            fileLive.removeLast();
            fileLive.prepend(3);
        }
        QCOMPARE(fileLive, live);
        // Sorted, the record numbers must run exactly 1 to 1006, with none missing or repeated.
        std::sort(recnos.begin(), recnos.end());
        for (int i = 0; i < records; ++i)
            QCOMPARE(recnos[i], i + 1);
    }
    const QJsonObject score = indexFileTag(contents, u"SCORE"_qs);
    QVERIFY(score.value(u"descending"_qs).toBool());
    // The top key is Zoe's 500. The lowest is −20.25, from i mod 50 = 0, below every original
    // score.
    QCOMPARE(score.value(u"keys"_qs).toArray().first().toArray().at(0).toDouble(), 500.0);
    QCOMPARE(score.value(u"keys"_qs).toArray().last().toArray().at(0).toDouble(), -20.25);
    const QJsonObject born = indexFileTag(contents, u"BORN"_qs);
    // A blank date is day 0 to FoxPro, first in the tree; dBASE files it
    // last.
    const QJsonArray bornKeys = born.value(u"keys"_qs).toArray();
    const bool fox = driver == u"FOXPRO";
    // The earliest real date is 9 July 1975, stored as its Julian day number. On FoxPro it is
    // second, after the blank date stored as 0. On dBASE it is first, and the blank comes last as
    // null.
    QCOMPARE(bornKeys.at(fox ? 1 : 0).toArray().at(0).toDouble(),
             double(QDate(1975, 7, 9).toJulianDay()));
    if (fox)
        QCOMPARE(bornKeys.first().toArray().at(0).toDouble(), 0.0);
    else
        QVERIFY(bornKeys.last().toArray().at(0).isNull());
    // A unique tag holds each key once, for its first record.
    const QJsonObject unique = indexFileTag(contents, u"UNAME"_qs);
    QVERIFY(unique.value(u"unique"_qs).toBool());
    QCOMPARE(unique.value(u"expression"_qs).toString(), u"UPPER(NAME)"_qs);
    const QList<int> uniqueRecords = indexFileRecords(unique);
    // The deleted Dana and the new dana both give DANA. The unique tag keeps only record 4's, so
    // 1005 keys remain, and the last record, 1006, is absent.
    QCOMPARE(uniqueRecords.size(), records - 1);
    QVERIFY(uniqueRecords.contains(4) && !uniqueRecords.contains(records));

    // A delete changes only keys that read the deleted flag: the file stays
    // as it was.
    const QByteArray before = readFile(path);
    // No tag reads DELETED(), so deleting Eva leaves the index bytes unchanged.
    table->deleteRow(RowId(5), record(kPeopleRows[4]));
    QCOMPARE(readFile(path), before);
    // The table is closed before packing. Packing drops records 4 and 5, so NAME holds 1004
    // records.
    table.reset();
    static_cast<DirectoryConnection *>(db.get())->packTable(u"people"_qs);
    const QJsonObject packed = indexFileContents(path, {u"SCORE=N"_qs, u"BORN=D"_qs});
    QCOMPARE(packed.value(u"errors"_qs).toArray(), QJsonArray());
    QCOMPARE(indexFileRecords(indexFileTag(packed, u"NAME"_qs)).size(), records - 2);
}

// Each row gives a driver, a tag name, an expression and a fragment of the expected error.
// "ELEVENCHARS" is 11 characters. Thirteen 8-byte NAME fields make a 104-byte key.
void TestDbfIndex::productionIndexLimits_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    QTest::newRow("logical key in a .mdx")
        << u"STANDARD"_qs << u"A"_qs << u"ACTIVE"_qs << u"logical"_qs;
    QTest::newRow("tag name too long")
        << u"FOXPRO"_qs << u"ELEVENCHARS"_qs << u"NAME"_qs << u"ELEVENCHARS"_qs;
    QTest::newRow("key too long for a .mdx")
        << u"STANDARD"_qs << u"LONG"_qs
        << u"NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME"_qs
        << u"100 bytes"_qs;
}

void TestDbfIndex::productionIndexLimits()
{
    QFETCH(QString, driver);
    QFETCH(QString, name);
    QFETCH(QString, expression);
    QFETCH(QString, message);
    const IndexDef index = expressionIndex(name, expression);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver);
    try {
        db->createTable(u"people"_qs, kPeople, {index});
        QFAIL("created");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // After the refused create, the directory holds no files at all.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // A logical key is fine in a .cdx.
    if (driver == u"STANDARD" && message == u"logical") {
        // The same directory is now empty, so the FoxPro create can use the same table name.
        auto fox = connectDirectory(dir.path(), u"FOXPRO"_qs);
        fox->createTable(u"people"_qs, kPeople, {index});
        QVERIFY(QFileInfo::exists(dir.filePath(u"people.cdx"_qs)));
    }
}

// Writes a plain table and closes the connection when the block ends. It then marks the .dbf as
// having a production index and places the hand-made PEOPLE.MDX beside it, so that a new
// connection reads the tags from that file.
void TestDbfIndex::mdxFromOtherProgramsIsKeptUpToDate()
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
    // BYSCORE is read back from a one-field expression, so it matches an index given by fields,
    // with its unique and descending flags.
    QCOMPARE(db->tableIndexDefs(u"people"_qs), (IndexDefs{byCity, byScore}));
    QVERIFY(static_cast<DirectoryConnection *>(db.get())
                ->tableFiles(u"people"_qs)
                .contains(dir.filePath(u"PEOPLE.MDX"_qs)));

    auto t = openTable(*db, u"people"_qs);
    QVERIFY(t->canModify());
    t->setIndexName(u"BYSCORE"_qs);
    QCOMPARE(column(readAll(*t), 3), (QVariantList{99.0, 12.5, 7.25, 0.0, -3.0}));
    // In descending order, 99 sits at 0 and 12.5 at 1. Searching for 8.0 with the second argument
    // true lands on 7.25 at 2.
    QCOMPARE(t->findKey({12.5}, false), 1);
    QCOMPARE(t->findKey({8.0}, true), 2); // the next one in descending order
    t->setIndexName(u"BYCITY"_qs);
    QCOMPARE(column(readAll(*t), 0),
             (QVariantList{u"bob"_qs, u"carl"_qs, u"Anna"_qs, u"Eva"_qs, u"Dana"_qs}));

    // A write rewrites the file with both tags, as dBASE lays it out.
    t->insertRow(record({u"Olga"_qs, u"Aachen"_qs, QVariant(), 42.0, true, u"1"_qs}));
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        t->insertRow(record({u"Petr"_qs, u"Aachen"_qs, QVariant(), 42.0, true, u"1"_qs})));
    const QJsonObject file = indexFileContents(dir.filePath(u"PEOPLE.MDX"_qs));
    QCOMPARE(file.value(u"errors"_qs).toArray(), QJsonArray());
    // UPPER(CITY)+NAME puts AACHEN (record 6) first, then Brno bob and carl, Praha Anna and Eva,
    // and Zlin Dana.
    QCOMPARE(indexFileRecords(indexFileTag(file, u"BYCITY"_qs)), (QList<int>{6, 3, 1, 2, 5, 4}));
    const QJsonObject score = indexFileTag(file, u"BYSCORE"_qs);
    QVERIFY(score.value(u"unique"_qs).toBool() && score.value(u"descending"_qs).toBool());
    // In descending score order: 99 (record 5), 42 (record 6), 12.5, 7.25, 0 and −3.
    QCOMPARE(indexFileRecords(score), (QList<int>{5, 6, 1, 3, 4, 2}));
    QCOMPARE(score.value(u"keys"_qs).toArray().at(1).toArray().at(0).toDouble(), 42.0);

    // A damaged .mdx: the table still reads, in record order, and says why
    // it cannot be written.
    t.reset();
    // The first 600 bytes keep the header page and the start of the tag table, but no tag headers.
    writeFile(dir.filePath(u"PEOPLE.MDX"_qs), mdxFile().left(600));
    auto damaged = openTable(*db, u"people"_qs);
    QVERIFY(!damaged->canModify());
    // The table still opens, reads all six records and refuses writes. The insert's error names
    // the index file, and packing is refused too.
    QCOMPARE(damaged->rowCount(), 6);
    try {
        damaged->insertRow(record(kPeopleRows[0]));
        QFAIL("wrote a table with a damaged .mdx");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(u"PEOPLE.MDX"_qs), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             static_cast<DirectoryConnection *>(db.get())->packTable(u"people"_qs));
}

void TestDbfIndex::cdxTagsAreReadWithTheirFilters()
{
    QTemporaryDir dir;
    // Builds the FoxPro table byte by byte with three fields. Each record starts with a blank
    // delete flag, followed by the name padded to 8 bytes, the score right-aligned in 6 bytes with
    // two decimals, and T or F.
    TableImage t;
    t.version = 0x30;
    t.visualFoxPro = true;
    t.tableFlags = 0x01;
    t.languageDriver = 0x03; // text is written below: the code page must be known
    t.fields = {{"NAME", 'C', 8}, {"SCORE", 'N', 6, 2}, {"ACTIVE", 'L', 1}};
    for (const QVariantList &row : kPeopleRows) {
        t.records.append(" " + pad(row[0].toString().toLatin1(), 8) +
                         rightAligned(QByteArray::number(row[3].toDouble(), 'f', 2), 6) +
                         (row[4].toBool() ? "T" : "F"));
    }
    writeFile(dir.filePath(u"fox.dbf"_qs), t.bytes());
    writeFile(dir.filePath(u"fox.cdx"_qs), cdxFile());

    auto db = connectDirectory(dir.path(), u"FOXPRO"_qs);
    // Tags come in directory order. Their flags and expressions come from the tag headers written
    // by cdxFile.
    const IndexDefs defs = db->tableIndexDefs(u"fox"_qs);
    QCOMPARE(defs.size(), 2);
    QCOMPARE(defs[0].name, u"BYNAME"_qs);
    QCOMPARE(defs[0].expression, u"UPPER(NAME)"_qs);
    QCOMPARE(defs[1].name, u"BYSCORE"_qs);
    QVERIFY(defs[1].unique && defs[1].descending);

    auto table = openTable(*db, u"fox"_qs);
    QVERIFY(table->canModify());
    table->setIndexName(u"BYNAME"_qs); // FOR ACTIVE: active records only
    // Only the active rows carl, bob and Eva pass the FOR condition, and they appear in
    // UPPER(NAME) order.
    QCOMPARE(column(readAll(*table), 0), (QVariantList{u"bob"_qs, u"carl"_qs, u"Eva"_qs}));
    table->setIndexName(u"BYSCORE"_qs);
    QCOMPARE(column(readAll(*table), 1), (QVariantList{99.0, 12.5, 7.25, 0.0, -3.0}));

    // Written back as a compound index that keeps the FOR condition.
    table->insertRow(record({u"Aida"_qs, 5.0, true}));
    const QJsonObject file = indexFileContents(dir.filePath(u"fox.cdx"_qs), {u"BYSCORE=N"_qs});
    QCOMPARE(file.value(u"errors"_qs).toArray(), QJsonArray());
    const QJsonObject byName = indexFileTag(file, u"BYNAME"_qs);
    QCOMPARE(byName.value(u"for"_qs).toString(), u"ACTIVE"_qs);
    // AIDA (record 6) sorts first, and the inactive Anna and Dana stay out.
    QCOMPARE(indexFileRecords(byName), (QList<int>{6, 3, 1, 5}));
    // In descending score order: 99, 12.5, 7.25, Aida's 5, 0 and −3.
    QCOMPARE(indexFileRecords(indexFileTag(file, u"BYSCORE"_qs)), (QList<int>{5, 1, 3, 6, 4, 2}));

    // Damaged tag directories read as errors that name the file.
    for (int cut : {0, 100, 1100, 1500, 2000}) {
        writeFile(dir.filePath(u"fox.cdx"_qs), cdxFile().left(cut));
        table.reset();
        table = openTable(*db, u"fox"_qs);
        QVERIFY(!table->canModify());
        QCOMPARE(table->rowCount(), 6);
    }
}

namespace {

// The same fields plus ID, the key of the unique tag.
const FieldDefs kMixed = {
    FieldDef("NAME", FieldType::String, 8), FieldDef("CITY", FieldType::String, 6),
    FieldDef("BORN", FieldType::Date),      FieldDef("SCORE", FieldType::Float, 6, false, 2),
    FieldDef("ACTIVE", FieldType::Boolean), FieldDef("CODE", FieldType::String, 3),
    FieldDef("ID", FieldType::String, 6),
};

// Fills in one tag for writeMdxFile or writeCdxFile. keyLength is in bytes.
IndexTagKeys tagOf(const QString &name, const QString &expression, IndexTagKeys::Type type,
                   int keyLength, bool unique = false, bool descending = false,
                   const QString &forExpression = QString())
{
    IndexTagKeys t;
    t.tag.name = name;
    t.tag.expression = expression;
    t.tag.forExpression = forExpression;
    t.tag.unique = unique;
    t.tag.descending = descending;
    t.type = type;
    t.keyLength = keyLength;
    return t;
}

// A table whose production index has a tag of each kind that writes treat
// differently: text with many equal keys, a descending number, dates with
// blanks, a unique key, a FOR condition and a key that reads DELETED().
QString makeMixedTable(Connection &db, const QString &dir, bool fox)
{
    // The ID index is created with the table. The production index file is then replaced with one
    // holding six tags and no keys, and its path is returned. Key lengths follow the fields: 8 + 6
    // = 14 for NAMECITY, and 1 + 3 = 4 for DEL.
    db.createTable(u"mixed"_qs, kMixed, {expressionIndex(u"ID"_qs, u"ID"_qs, true)});
    using T = IndexTagKeys::Type;
    std::vector<IndexTagKeys> tags = {
        tagOf(u"NAMECITY"_qs, u"UPPER(NAME)+CITY"_qs, T::Text, 14),
        tagOf(u"SCORE"_qs, u"SCORE"_qs, T::Number, 8, false, true),
        tagOf(u"BORN"_qs, u"BORN"_qs, T::Date, 8),
        tagOf(u"ID"_qs, u"ID"_qs, T::Text, 6, true),
        tagOf(u"ACTIVE"_qs, u"NAME"_qs, T::Text, 8, false, false, u"ACTIVE"_qs),
        tagOf(u"DEL"_qs, u"IIF(DELETED(),'*',' ')+CODE"_qs, T::Text, 4),
    };
    const QString path = dir + (fox ? u"/mixed.cdx"_qs : u"/mixed.mdx"_qs);
    if (fox)
        writeCdxFile(path, tags);
    else
        writeMdxFile(path, u"mixed"_qs, tags);
    return path;
}

// Key types, by tag name, that the reader is given for the numeric and date tags.
const QStringList kMixedTypes = {u"SCORE=N"_qs, u"BORN=D"_qs};

// Random rows whose keys often repeat, so that runs of equal keys span
// several leaves.
QVariantList randomRow(QRandomGenerator &rng)
{
    const int day = int(rng.bounded(400));
    return {u"n%1"_qs.arg(rng.bounded(40)),
            u"c%1"_qs.arg(rng.bounded(5)),
            day < 50 ? QVariant() : QVariant(QDate(2000, 1, 1).addDays(day)),
            int(rng.bounded(2000)) / 4.0 - 100.0,
            rng.bounded(2) == 1,
            u"%1"_qs.arg(rng.bounded(100)),
            u"%1"_qs.arg(rng.bounded(1000000), 6, 10, QLatin1Char('0'))};
}

// Returns 0 when stat fails. An unchanged inode means the file was written where it lies, not
// replaced by a new file.
quint64 inodeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

void TestDbfIndex::productionIndexInPlaceMatchesRewrite_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("dBASE .mdx") << u"STANDARD"_qs;
    QTest::newRow("FoxPro .cdx") << u"FOXPRO"_qs;
}

// Random appends, edits and deletes, the index file kept up to date in
// place; after each batch the independent reader checks its trees and
// reads every tag exactly as it reads the file written whole from a copy of
// the table.
void TestDbfIndex::productionIndexInPlaceMatchesRewrite()
{
    QFETCH(QString, driver);
    const bool fox = driver == u"FOXPRO";
    QTemporaryDir dir;
    QTemporaryDir copyDir;
    auto db = connectDirectory(dir.path(), driver);
    const QString path = makeMixedTable(*db, dir.path(), fox);
    auto table = openTable(*db, u"mixed"_qs);
    QVERIFY(table->canModify());

    QRandomGenerator rng(4711);
    QMap<int, QVariantList> live;
    int records = 0;
    // An insert refused for a repeated ID changes neither live nor records.
    auto insert = [&] {
        const QVariantList row = randomRow(rng);
        try {
            live.insert(table->insertRow(record(row)).toInt(), row);
            ++records;
        } catch (const DatabaseError &) {
            // the same ID twice: a key violation, nothing written
        }
    };
    // Copies the index and the table, then rebuilds the copy's indexes from its table. The two
    // files must then read alike, tag by tag. The old copies are removed first because QFile::copy
    // does not overwrite an existing file.
    auto check = [&](const QString &when) {
        const QString copy = copyDir.filePath(QFileInfo(path).fileName());
        const QString copyTable = copyDir.filePath(u"mixed.dbf"_qs);
        QFile::remove(copy);
        QFile::remove(copyTable);
        QVERIFY(QFile::copy(path, copy) && QFile::copy(dir.filePath(u"mixed.dbf"_qs), copyTable));
        auto copyDb = connectDirectory(copyDir.path(), driver);
        static_cast<DirectoryConnection *>(copyDb.get())->regenerateIndexes(u"mixed"_qs);
        const QJsonObject inPlace = indexFileContents(path, kMixedTypes);
        const QJsonObject whole = indexFileContents(copy, kMixedTypes);
        QVERIFY2(inPlace.value(u"errors"_qs).toArray().isEmpty(),
                 qPrintable(when + u": "_qs +
                            QString::fromUtf8(QJsonDocument(inPlace.value(u"errors"_qs).toArray())
                                                  .toJson(QJsonDocument::Compact))));
        QCOMPARE(whole.value(u"errors"_qs).toArray(), QJsonArray());
        const QJsonArray a = inPlace.value(u"tags"_qs).toArray();
        const QJsonArray b = whole.value(u"tags"_qs).toArray();
        QCOMPARE(a.size(), 6);
        for (qsizetype i = 0; i < a.size(); ++i)
            QVERIFY2(a[i] == b[i], qPrintable(when + u": tag "_qs +
                                              a[i].toObject().value(u"name"_qs).toString()));
        // NAMECITY has no FOR condition and no uniqueness, so it lists every record ever inserted.
        QCOMPARE(indexFileRecords(indexFileTag(inPlace, u"NAMECITY"_qs)).size(), records);
    };

    // Appends alone change the file where it lies, never by replacing it.
    const quint64 inode = inodeOf(path);
    for (int i = 0; i < 1500; ++i)
        insert();
    QCOMPARE(inodeOf(path), inode);
    check(u"appends"_qs);

    // In each batch, pick < 50 inserts (50%), 50 to 84 edits a live record (35%), and 85 to 99
    // deletes one (15%).
    for (int batch = 0; batch < 6; ++batch) {
        for (int op = 0; op < 150; ++op) {
            const quint32 pick = rng.bounded(100);
            if (pick < 50 || live.isEmpty()) {
                insert();
                continue;
            }
            const int id = live.keys().at(int(rng.bounded(quint32(live.size()))));
            const QVariantList old = live.value(id);
            if (pick < 85) {
                QVariantList now = randomRow(rng);
                // Mostly edits that keep the unique key; a changed one makes
                // the whole file be written.
                if (rng.bounded(4) != 0)
                    now[6] = old[6];
                // And some that change one field: what one or two tags
                // read, or the FOR condition.
                if (rng.bounded(3) == 0) {
                    now = old;
                    const int field = QList<int>{0, 1, 3, 4, 5}.at(int(rng.bounded(5)));
                    now[field] = randomRow(rng)[field];
                }
                try {
                    // A new ID may clash and throw. live then keeps the old row.
                    table->updateRow(RowId(id), record(old), record(now));
                    live[id] = now;
                } catch (const DatabaseError &) {
                }
            } else {
                table->deleteRow(RowId(id), record(old));
                live.remove(id);
            }
        }
        check(u"batch %1"_qs.arg(batch));
        // A QVERIFY inside check only leaves the lambda, so the test stops here after the first
        // failing batch.
        if (QTest::currentTestFailed())
            return;
    }
    // No marker file is left after the writes.
    QVERIFY(!QFileInfo::exists(dir.filePath(u"mixed.~dx"_qs)));
}

void TestDbfIndex::crashBetweenTableAndIndexIsRepaired_data()
{
    // For each driver: the index file as it was before the last writes, half old and half new, or
    // fully written but with the marker still present.
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("state"); // what the dead writer left of the index file
    for (const QString &driver : {u"STANDARD"_qs, u"FOXPRO"_qs}) {
        const QByteArray kind = driver == u"STANDARD" ? "mdx" : "cdx";
        QTest::newRow(kind + ", index not yet written") << driver << u"old"_qs;
        QTest::newRow(kind + ", index half written") << driver << u"torn"_qs;
        QTest::newRow(kind + ", index written, marker left") << driver << u"new"_qs;
    }
}

// A writer that dies after changing the table and before its index file
// has followed leaves the marker; the next write, by a table opened before
// or after, writes the index file anew.  Reading never does.
void TestDbfIndex::crashBetweenTableAndIndexIsRepaired()
{
    QFETCH(QString, driver);
    QFETCH(QString, state);
    const bool fox = driver == u"FOXPRO";
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver);
    const QString path = makeMixedTable(*db, dir.path(), fox);
    const QString marker = dir.filePath(u"mixed.~dx"_qs);
    QRandomGenerator rng(99);
    int records = 0;
    // IDs come from the running count (000001, 000002, …), so the unique ID tag never refuses an
    // insert.
    auto writeSome = [&](TableSource &t, int count) {
        for (int i = 0; i < count; ++i) {
            QVariantList row = randomRow(rng);
            row[6] = u"%1"_qs.arg(records + 1, 6, 10, QLatin1Char('0'));
            t.insertRow(record(row));
            ++records;
        }
    };
    // before is the index file taken before the last writes. "old" restores it. "torn" keeps the
    // new bytes up to half of before's size and old bytes from there to before's end. For example,
    // a 40960-byte file keeps bytes 20480 to 40959 from before. "new" leaves the file as written.
    // An empty marker is created in each case.
    auto leaveCrash = [&](const QByteArray &before) {
        const QByteArray after = readFile(path);
        if (state == u"old") {
            writeFile(path, before);
        } else if (state == u"torn") {
            // Nodes past the first half as they were, the rest as written.
            QByteArray torn = after;
            const qsizetype half = before.size() / 2;
            torn.replace(half, before.size() - half, before.mid(half));
            writeFile(path, torn);
        }
        writeFile(marker, QByteArray());
    };
    // Both tags must list all records. IDs never repeat, so the unique ID tag lists every one too.
    auto verifyFile = [&] {
        const QJsonObject contents = indexFileContents(path, kMixedTypes);
        QCOMPARE(contents.value(u"errors"_qs).toArray(), QJsonArray());
        QCOMPARE(indexFileRecords(indexFileTag(contents, u"NAMECITY"_qs)).size(), records);
        QCOMPARE(indexFileRecords(indexFileTag(contents, u"ID"_qs)).size(), records);
        QVERIFY(!QFileInfo::exists(marker));
    };

    {
        // 400 rows are written, the index is snapshotted, and 30 more rows follow. The table is
        // closed when the block ends.
        auto table = openTable(*db, u"mixed"_qs);
        writeSome(*table, 400);
        const QByteArray before = readFile(path);
        writeSome(*table, 30);
        leaveCrash(before);
    }
    // The marker is listed with the table's files, so that it goes where
    // the table goes.
    QVERIFY(static_cast<DirectoryConnection *>(db.get())->tableFiles(u"mixed"_qs).contains(marker));
    // Reading alone leaves the files as they are, on a writable open too.
    const QByteArray crashed = readFile(path);
    // Neither a second open closed at once nor a full read changes the file or removes the marker.
    // All 430 rows are still read from the table.
    openTable(*db, u"mixed"_qs, true).reset();
    {
        auto table = openTable(*db, u"mixed"_qs);
        QCOMPARE(readAll(*table).size(), records);
    }
    QVERIFY(QFileInfo::exists(marker));
    QCOMPARE(readFile(path), crashed);
    // The first write repairs.
    writeSome(*openTable(*db, u"mixed"_qs), 1);
    verifyFile();

    // A table open before the crash of another writer repairs at its next
    // write.
    auto table = openTable(*db, u"mixed"_qs);
    {
        auto other = openTable(*db, u"mixed"_qs);
        const QByteArray before = readFile(path);
        writeSome(*other, 20);
        leaveCrash(before);
    }
    writeSome(*table, 1);
    verifyFile();
}

void TestDbfIndex::bulkLoadWritesWhatSingleInsertsWrite_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("rows");
    // Each driver is run with 1, 1000 and 10000 rows. Only the 10000-row case reaches the check at
    // 5000 rows below.
    for (int rows : {1, 1000, 10000}) {
        QTest::newRow(qPrintable(u"dBASE, %1 rows"_qs.arg(rows)))
            << u"STANDARD"_qs << u"mdx"_qs << rows;
        QTest::newRow(qPrintable(u"FoxPro, %1 rows"_qs.arg(rows)))
            << u"FOXPRO"_qs << u"cdx"_qs << rows;
    }
}

// A row writer loads a table in bulk: records, memos and index changes
// gathered and written every few thousand rows.  The files come out as a
// record at a time makes them, and an independent reader finds every key;
// another open of the table sees each load step as it is written.
void TestDbfIndex::bulkLoadWritesWhatSingleInsertsWrite()
{
    QFETCH(QString, driver);
    QFETCH(QString, extension);
    QFETCH(int, rows);
    // One table name in two folders: the .mdx header holds the name.
    QTemporaryDir singleDir;
    QTemporaryDir dir;
    auto single = connectDirectory(singleDir.path(), driver);
    auto db = connectDirectory(dir.path(), driver);
    FieldDefs fields = kPeople;
    fields.append(FieldDef("NOTE", FieldType::Memo));
    IndexDef byScore;
    byScore.name = u"SCORE"_qs;
    byScore.fields = u"SCORE"_qs;
    byScore.descending = true;
    const IndexDefs indexes = {expressionIndex(u"NAME"_qs, u"UPPER(NAME)+CITY"_qs), byScore};
    // For example, i = 3 gives p23757 (3 × 7919), c3, 4 January 2000, −17.25, true (3 is divisible
    // by 3), "3" and no note. Every fourth row has a note.
    auto rowOf = [](int i) {
        Record r(7);
        r[0] = u"p%1"_qs.arg((i * 7919) % 100000, 5, 10, QLatin1Char('0'));
        r[1] = u"c%1"_qs.arg(i % 13);
        r[2] = QDate(2000, 1, 1).addDays(i % 400);
        r[3] = double(i % 500) - 20.25;
        r[4] = i % 3 == 0;
        r[5] = QString::number(i % 90);
        r[6] = i % 4 == 0 ? QVariant(u"note %1"_qs.arg(i)) : QVariant();
        return r;
    };

    single->createTable(u"people"_qs, fields, indexes);
    {
        auto table = openTable(*single, u"people"_qs);
        for (int i = 0; i < rows; ++i)
            table->insertRow(rowOf(i));
    }

    db->createTable(u"people"_qs, fields, indexes);
    std::vector<Record> all;
    for (int i = 0; i < rows; ++i)
        all.push_back(rowOf(i));
    QStringList names;
    for (const FieldDef &f : fields)
        names << f.name;
    auto other = connectDirectory(dir.path(), driver);
    {
        auto writer = db->openRowWriter(u"people"_qs, names);
        const size_t chunk = 1000;
        for (size_t first = 0; first < all.size(); first += chunk) {
            // After the fifth chunk, first + chunk is 5000, and a second connection must then see
            // 5000 rows.
            writer->writeRows(all, first, qMin(chunk, all.size() - first));
            // 4096 rows and more make a load step that others see.
            if (first + chunk == 5000)
                QCOMPARE(openTable(*other, u"people"_qs)->rowCount(), 5000);
        }
        // Writes whatever rows are still gathered after the last chunk.
        writer->finish();
    }

    // The memo file is .fpt for FoxPro and .dbt for dBASE.
    const QString ext = driver == u"FOXPRO" ? u"fpt"_qs : u"dbt"_qs;
    for (const QString &suffix : {u"dbf"_qs, extension, ext}) {
        const QByteArray one = readFile(QDir(singleDir.path()).filePath(u"people."_qs + suffix));
        const QByteArray bulk = readFile(dir.filePath(u"people."_qs + suffix));
        // A missing file reads as empty, and two empty files would compare equal.
        QVERIFY2(!one.isEmpty(), qPrintable(suffix));
        QVERIFY2(one == bulk, qPrintable(u"%1 files differ"_qs.arg(suffix)));
    }
    const QJsonObject contents =
        indexFileContents(dir.filePath(u"people."_qs + extension), {u"SCORE=N"_qs});
    QCOMPARE(contents.value(u"errors"_qs).toArray(), QJsonArray());
    for (const QString &name : {u"NAME"_qs, u"SCORE"_qs})
        QCOMPARE(indexFileRecords(indexFileTag(contents, name)).size(), rows);
    // A separate .dbf reader must find every row.
    QCOMPARE(dbfreadRecords(dir.filePath(u"people.dbf"_qs)).size(), rows);
}

// Runs the tests without a GUI. The .moc include supplies the meta-object code for the Q_OBJECT
// class defined in this file.
QTEST_GUILESS_MAIN(TestDbfIndex)
#include "tst_dbfindex.moc"
