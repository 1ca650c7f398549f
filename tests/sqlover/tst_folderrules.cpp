#include "engine/drivers/standard/paradox/pxdefs.h"
#include "engine/drivers/standard/paradox/pxfile.h"
#include "engine/drivers/standard/paradox/pxvalidity.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/recordsource.h"
#include "sqlover/nativecopy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace dorvane;
using namespace sqlovertest;

namespace {

// A referential-integrity rule as a Paradox validity file keeps it: the
// master as a path, this table's field numbers from 1.
struct ValReference
{
    QByteArray name;
    QByteArray master;
    QList<int> fieldNumbers;
    bool cascade = false;
};

// Writes the table's .val file with the rules after its checks, where the
// file's header points at them.
void writeReferences(const QString &tablePath, const QList<ValReference> &refs)
{
    const paradox::PxHeader header = paradox::readTableHeader(tablePath);
    QList<bool> required(header.fields.size(), false);
    required[0] = true;
    paradox::writeValidity(tablePath, header, required);
    QFile file(paradox::siblingPath(tablePath, QStringLiteral("val")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 0x0D);
    QByteArray block(2, '\0');
    qToLittleEndian<quint16>(quint16(refs.size()), block.data());
    for (const ValReference &ref : refs) {
        QByteArray r(0x1E0, '\0');
        r.replace(0, ref.name.size(), ref.name);
        r.replace(0xD4, ref.master.size(), ref.master);
        qToLittleEndian<quint32>(ref.cascade ? 1 : 0, r.data() + 0x19A);
        qToLittleEndian<quint16>(quint16(ref.fieldNumbers.size()), r.data() + 0x19E);
        for (qsizetype i = 0; i < ref.fieldNumbers.size(); ++i)
            qToLittleEndian<quint16>(quint16(ref.fieldNumbers[i]), r.data() + 0x1A0 + 2 * i);
        block.append(r);
    }
    bytes.append(block);
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

void makeTable(Connection &c, const QString &name, const QStringList &fields, const QString &key)
{
    FieldDefs defs;
    for (const QString &f : fields)
        defs.append(FieldDef(f, FieldType::Integer));
    IndexDef primary;
    primary.fields = key;
    primary.primary = true;
    primary.unique = true;
    c.createTable(name, defs, key.isEmpty() ? IndexDefs() : IndexDefs{primary});
}

QStringList texts(const ReferentialRules &rules)
{
    QStringList out;
    for (const ReferentialRule &r : rules)
        out.append(QStringList{
            QString::number(int(r.kind)), r.name, r.otherTable, referentialActionWord(r.modifyRule),
            referentialActionWord(r.deleteRule), r.fields.join(u';'), r.otherFields.join(u';')}
                       .join(u'|'));
    return out;
}

} // namespace

// The rules of a folder of Paradox tables: a table's own from its .val
// file, and those where it is the master from the other tables' .val files.
class FolderRules : public QObject
{
    Q_OBJECT

private slots:
    void rulesOfEachTable()
    {
        QTemporaryDir dir;
        auto c = connectTo(dir.path());
        makeTable(*c, u"CUSTOMER.DB"_qs, {u"ID"_qs}, u"ID"_qs);
        makeTable(*c, u"PART.DB"_qs, {u"MAKER"_qs, u"CODE"_qs}, u"MAKER;CODE"_qs);
        makeTable(*c, u"ORDERS.DB"_qs,
                  {u"ORDER_NO"_qs, u"CUST"_qs, u"OMAKER"_qs, u"OCODE"_qs, u"PREV"_qs},
                  u"ORDER_NO"_qs);
        makeTable(*c, u"NOTES.DBF"_qs, {u"ID"_qs}, QString());
        // The masters as the machine that made the rules named them: a
        // drive path in other letters, a path without extension, a bare
        // name.
        writeReferences(dir.filePath(u"ORDERS.DB"_qs),
                        {{"FK_CUST", "C:\\DATA\\customer.db", {2}, true},
                         {"ToPart", "/data/part", {3, 4}, false},
                         {"Self", "Orders.DB", {5}, false}});
        QCOMPARE(texts(*c->referentialRules(u"orders"_qs)),
                 (QStringList{u"0|Self|ORDERS.DB|RESTRICT|RESTRICT|ORDER_NO|PREV"_qs,
                              u"1|FK_CUST|CUSTOMER.DB|CASCADE|RESTRICT|CUST|ID"_qs,
                              u"1|Self|ORDERS.DB|RESTRICT|RESTRICT|PREV|ORDER_NO"_qs,
                              u"1|ToPart|PART.DB|RESTRICT|RESTRICT|OMAKER;OCODE|MAKER;CODE"_qs}));
        QCOMPARE(texts(*c->referentialRules(u"PART.DB"_qs)),
                 (QStringList{u"0|ToPart|ORDERS.DB|RESTRICT|RESTRICT|MAKER;CODE|OMAKER;OCODE"_qs}));
        QCOMPARE(texts(*c->referentialRules(u"customer"_qs)),
                 (QStringList{u"0|FK_CUST|ORDERS.DB|CASCADE|RESTRICT|ID|CUST"_qs}));
        const auto none = c->referentialRules(u"NOTES.DBF"_qs);
        QVERIFY(none.has_value());
        QVERIFY(none->isEmpty());
        QVERIFY(!errorOf([&] { c->referentialRules(u"MISSING"_qs); }).isEmpty());
    }

    // A rule whose field numbers the table does not have ends the read
    // with its name, where the rule concerns the table asked about; the
    // table still opens.  A master that is not in the folder is named
    // with the table naming it.
    void damagedRules()
    {
        QTemporaryDir dir;
        auto c = connectTo(dir.path());
        makeTable(*c, u"CUSTOMER.DB"_qs, {u"ID"_qs}, u"ID"_qs);
        makeTable(*c, u"BROKEN.DB"_qs, {u"NO"_qs, u"CUST"_qs}, u"NO"_qs);
        makeTable(*c, u"LOST.DB"_qs, {u"NO"_qs, u"REF"_qs}, u"NO"_qs);
        writeReferences(dir.filePath(u"BROKEN.DB"_qs), {{"Bad", "CUSTOMER", {9}, false}});
        writeReferences(dir.filePath(u"LOST.DB"_qs), {{"Gone", "GHOST.DB", {2}, false}});

        const QString broken = errorOf([&] { c->referentialRules(u"BROKEN.DB"_qs); });
        QVERIFY2(broken.contains(u"Bad") && broken.contains(u"BROKEN.DB"), qPrintable(broken));
        QCOMPARE(errorOf([&] { c->referentialRules(u"CUSTOMER.DB"_qs); }), broken);
        QVERIFY(c->openTable({u"BROKEN.DB"_qs}) != nullptr);

        const QString lost = errorOf([&] { c->referentialRules(u"LOST.DB"_qs); });
        QVERIFY2(lost.contains(u"GHOST.DB") && lost.contains(u"LOST.DB") && lost.contains(u"Gone"),
                 qPrintable(lost));
    }
};

QTEST_GUILESS_MAIN(FolderRules)
#include "tst_folderrules.moc"
