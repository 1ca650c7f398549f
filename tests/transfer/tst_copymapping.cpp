// The state behind the copy field mapper, driven without a window over real
// tables: a SQLite table as source, a dBASE table as destination.
#include "transfer/copymapping.h"

#include "common/errors.h"
#include "transferfixture.h"

#include <QtTest>

using namespace dorvane;
using dorvane::test::TransferFixture;

namespace {

// Caption given to prepare for the source side; sourceCaption() hands it back unchanged, while an
// empty caption reads as QUERY (see emptyCaptionIsAQuery).
const QString kSource = QStringLiteral("CUSTOMER");
const QString kDest = QStringLiteral("CLIENTS.DBF");

// One character per transfer mode, in mode order, '1' where the mode is enabled: "10001" means
// only the first and last modes (append and copy) can be chosen.
QString modeMask(const CopyMapping &m)
{
    QString mask;
    for (int mode = 0; mode < kTransferModeCount; ++mode)
        mask += m.modeEnabled(mode) ? u'1' : u'0';
    return mask;
}

// "NAME:Type" for each row, so that a failure shows the rows.
QStringList rowTexts(const QList<MappingField> &rows)
{
    QStringList out;
    for (const MappingField &row : rows)
        out.append(row.name + u':' + row.typeText);
    return out;
}

} // namespace

// Drives CopyMapping through prepare, link, defaultMapping, removePair and setMode and checks the
// rows, pairs and enabled state it reports, with no widget involved.
class TestCopyMapping : public QObject
{
    Q_OBJECT

    TransferFixture m_db;

    // The mapping over CUSTOMER -> CLIENTS.DBF with the given pairs.
    void prepare(CopyMapping &m, Table &source, Table &dest, const QStringList &sourceFields = {},
                 const QStringList &destFields = {}, int mode = tmAppend)
    {
        // CopyMapping::prepare takes the destination caption before the source caption and the
        // destination fields before the source fields, so this helper swaps each pair back into
        // source-first order for its callers.
        m.prepare(mode, &source, kDest, kSource, destFields, sourceFields, &dest);
    }

private slots:
    // QtTest runs initTestCase before any other slot, so every test below finds the fixture's
    // tables ready.
    void initTestCase() { m_db.init(); }

    void typeText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << int(FieldType::String) << 20 << "String[20]";
        QTest::newRow("integer") << int(FieldType::Integer) << 0 << "Integer";
        // A memo's size is dropped from the text: 10 goes in, plain "Memo" comes out.
        QTest::newRow("memo has no length") << int(FieldType::Memo) << 10 << "Memo";
        QTest::newRow("formatted memo") << int(FieldType::FmtMemo) << 0 << "Fmt memo";
    }

    void typeText()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QString, text);
        // The type travels as an int code, so fieldTypeFromCode must map each code back to the
        // FieldType it came from.
        QCOMPARE(mappingTypeText(fieldTypeFromCode(type), size), text);
    }

    void prepareListsBothSides()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        CopyMapping m;
        prepare(m, *source, *dest, {}, {}, tmUpdate);
        QCOMPARE(m.sourceCaption(), kSource);
        QCOMPARE(m.destCaption(), kDest);
        // Each side keeps its table's own spelling and field order: mixed case from SQLite, upper
        // case from dBASE, with length only on strings.
        QCOMPARE(rowTexts(m.sourceRows()),
                 QStringList({"CustNo:Float", "Name:String[20]", "city:String[15]", "Since:Date",
                              "Notes:Memo"}));
        QCOMPARE(rowTexts(m.destRows()),
                 QStringList({"CUSTNO:Float", "NAME:String[30]", "CITY:String[15]", "SINCE:Date",
                              "REGION:String[5]"}));
        // prepare leaves both data sets open.
        QVERIFY(source->isActive());
        QVERIFY(dest->isActive());
        QCOMPARE(m.mode(), int(tmUpdate));
        // A table into an existing named table enables all five modes, and the requested update
        // mode is kept.
        QCOMPARE(modeMask(m), QStringLiteral("11111"));
        // Nothing to move yet.
        QCOMPARE(m.pairCount(), 0);
        // -1 marks that no pair is chosen; execute stays off because append-like modes need at
        // least one pair.
        QCOMPARE(m.currentPair(), -1);
        QVERIFY(!m.executeEnabled());
        QVERIFY(!m.tableNameEnabled());
    }

    void modes_data()
    {
        QTest::addColumn<QString>("sourceKind"); // table, query
        QTest::addColumn<QString>("destKind");   // table, missing (not made yet), unnamed
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("enabled"); // Append, Update, Append / update, Delete, Copy
        QTest::newRow("table to table, update") << "table"
                                                << "table" << 1 << 1 << "11111";
        QTest::newRow("table to table, delete") << "table"
                                                << "table" << 3 << 3 << "11111";
        // A mode number outside the range falls back to mode 0, append.
        QTest::newRow("table to table, no such mode") << "table"
                                                      << "table" << 9 << 0 << "11111";
        // From a query only append and copy are offered, and update, append/update and delete are
        // each turned into append.
        QTest::newRow("query: update becomes append") << "query"
                                                      << "table" << 1 << 0 << "10001";
        QTest::newRow("query: append/update becomes append") << "query"
                                                             << "table" << 2 << 0 << "10001";
        QTest::newRow("query: delete becomes append") << "query"
                                                      << "table" << 3 << 0 << "10001";
        QTest::newRow("query: copy") << "query"
                                     << "table" << 4 << 4 << "10001";
        // A destination file that does not exist yet, or has no name, leaves copy as the only
        // mode, whatever mode was asked for.
        QTest::newRow("destination not made yet") << "table"
                                                  << "missing" << 0 << 4 << "00001";
        QTest::newRow("destination without a name") << "table"
                                                    << "unnamed" << 2 << 4 << "00001";
        QTest::newRow("query to nothing") << "query"
                                          << "missing" << 1 << 4 << "00001";
    }

    void modes()
    {
        QFETCH(QString, sourceKind);
        QFETCH(QString, destKind);
        QFETCH(int, requested);
        QFETCH(int, mode);
        QFETCH(QString, enabled);
        std::unique_ptr<DataSet> source;
        if (sourceKind == QLatin1String("query"))
            source = m_db.sourceQuery();
        else
            source = m_db.source();
        std::unique_ptr<Table> dest;
        if (destKind == QLatin1String("table"))
            dest = m_db.dest();
        else
            dest = TransferFixture::table(
                m_db.folder(), destKind == QLatin1String("missing") ? "NOTYET.DBF" : QString());

        CopyMapping m;
        m.prepare(requested, source.get(), kDest, kSource, {}, {}, dest.get());
        QCOMPARE(m.mode(), mode);
        QCOMPARE(modeMask(m), enabled);
        // Source rows are listed in every case; destination rows stay empty whenever the
        // destination is not an existing table.
        QVERIFY(!m.sourceRows().isEmpty());
        if (destKind != QLatin1String("table"))
            QVERIFY(m.destRows().isEmpty());
        // Copy needs only its table name; the other modes need a pair.
        QCOMPARE(m.executeEnabled(), mode == tmCopy);
        QCOMPARE(m.tableNameEnabled(), mode == tmCopy);

        // A disabled mode cannot be chosen.
        for (int other = 0; other < kTransferModeCount; ++other) {
            // The mask's character index equals the mode number, so enabled[other] tells whether
            // mode other may be set.
            if (enabled[other] == u'0') {
                // setMode refuses a disabled mode with false and leaves the current mode as it
                // was.
                QVERIFY(!m.setMode(other));
                QCOMPARE(m.mode(), mode);
            }
        }
    }

    void sourceThatCannotOpenIsAnError()
    {
        // No table of this name exists in the SQLite database, so opening the source during
        // prepare must raise Error.
        auto source = TransferFixture::table(m_db.sqlite(), QStringLiteral("NOSUCH"));
        auto dest = m_db.dest();
        CopyMapping m;
        QVERIFY_THROWS_EXCEPTION(Error, prepare(m, *source, *dest));
    }

    void emptyCaptionIsAQuery()
    {
        auto source = m_db.sourceQuery();
        auto dest = m_db.dest();
        CopyMapping m;
        m.prepare(tmAppend, source.get(), QString(), QString(), {}, {}, dest.get());
        // An empty caption on either side is shown as QUERY.
        QCOMPARE(m.sourceCaption(), QStringLiteral("QUERY"));
        QCOMPARE(m.destCaption(), QStringLiteral("QUERY"));
        // Its grid takes no links by hand.
        QVERIFY(!m.destAcceptsLinks());
        QVERIFY(!m.link(0, 0));
        QCOMPARE(m.pairCount(), 0);

        // Only the destination caption decides this: with kDest given, links work again although
        // the source caption is still empty.
        m.prepare(tmAppend, source.get(), kDest, QString(), {}, {}, dest.get());
        QVERIFY(m.destAcceptsLinks());
        QVERIFY(m.link(0, 0));
    }

    void initialPairs()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        CopyMapping m;
        prepare(m, *source, *dest, {"CustNo", "Name"}, {"CUSTNO", "REGION"});
        // Given pairs are matched by position and taken as they are, even Name onto REGION; their
        // lines show names only, without types.
        QCOMPARE(m.pairLines(), QStringList({"CustNo => CUSTNO", "Name => REGION"}));
        // The last of the given pairs becomes the current one.
        QCOMPARE(m.currentPair(), 1);
        QVERIFY(m.executeEnabled());
        const CopyResult r = m.result();
        QCOMPARE(r.mode, int(tmAppend));
        // Outside copy mode the result carries no table name.
        QCOMPARE(r.tableName, QString());
        QCOMPARE(r.sourceFields, QStringList({"CustNo", "Name"}));
        QCOMPARE(r.destFields, QStringList({"CUSTNO", "REGION"}));

        // A new transfer starts from its own pairs.
        prepare(m, *source, *dest);
        QCOMPARE(m.pairCount(), 0);
    }

    void linkByHand()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        CopyMapping m;
        prepare(m, *source, *dest);
        QVERIFY(!m.executeEnabled());
        // Arguments are row indexes into sourceRows and destRows: 1 and 1 link Name to NAME.
        QVERIFY(m.link(1, 1));
        // A hand-made pair lists each side's type next to its name.
        QCOMPARE(m.pairLines(), QStringList{"Name(String[20]) => NAME(String[30])"});
        QCOMPARE(m.currentPair(), 0);
        QVERIFY(m.executeEnabled());
        // isDestPaired takes a destination row index: NAME at 1 is taken, CITY at 2 is still free.
        QVERIFY(m.isDestPaired(1));
        QVERIFY(!m.isDestPaired(2));

        // NAME would be written twice.
        QVERIFY(!m.link(2, 1));
        // Rows that are no field: the title above the first row, past the
        // last one.
        QVERIFY(!m.link(-1, 2));
        QVERIFY(!m.link(0, -1));
        // size() is one past the last row, so it is refused like -1.
        QVERIFY(!m.link(int(m.sourceRows().size()), 2));
        QVERIFY(!m.link(0, int(m.destRows().size())));
        QCOMPARE(m.pairCount(), 1);

        // One source field may feed two destination fields.
        QVERIFY(m.link(2, 2));
        QVERIFY(m.link(2, 4));
        // sourceFields and destFields run in parallel in pair order, so a source name repeats once
        // per destination it feeds.
        QCOMPARE(m.sourceFields(), QStringList({"Name", "city", "city"}));
        QCOMPARE(m.destFields(), QStringList({"NAME", "CITY", "REGION"}));
        QCOMPARE(m.currentPair(), 2);
    }

    void defaultMapping()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        CopyMapping m;
        prepare(m, *source, *dest);
        // Names meet without regard to case (city, CITY); NAME differs in
        // length and Notes has no counterpart.
        QVERIFY(!m.defaultMapping());
        // A heading line, then each unpaired source field upper-cased with its type, one tab in.
        QCOMPARE(m.unassignedFields(),
                 QStringList({"Unassigned fields", "\tNAME(STRING[20])", "\tNOTES(MEMO)"}));
        QCOMPARE(m.pairLines(),
                 QStringList({"CustNo => CUSTNO", "city => CITY", "Since => SINCE"}));
        // The current pair is the last one made, index 2 of 3.
        QCOMPARE(m.currentPair(), 2);
        QVERIFY(m.executeEnabled());

        // Again: the pairs made are kept and not made twice, and the same
        // fields are left over.
        QVERIFY(!m.defaultMapping());
        QCOMPARE(m.pairCount(), 3);
        QCOMPARE(m.unassignedFields().size(), 3);
    }

    void defaultMappingKeepsPairs()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        CopyMapping m;
        prepare(m, *source, *dest, {"Name"}, {"CITY"});
        // Pairs already present are kept first and the new ones appended; city finds CITY taken by
        // Name and is listed as left over.
        QVERIFY(!m.defaultMapping());
        // city's counterpart is taken by Name already.
        QCOMPARE(m.pairLines(),
                 QStringList({"Name => CITY", "CustNo => CUSTNO", "Since => SINCE"}));
        QCOMPARE(m.unassignedFields(),
                 QStringList({"Unassigned fields", "\tCITY(STRING[15])", "\tNOTES(MEMO)"}));
    }

    void defaultMappingLinksEverything()
    {
        // A table onto a table of the same structure.
        auto source = m_db.dest();
        auto dest = m_db.dest();
        CopyMapping m;
        prepare(m, *source, *dest);
        // true once every source field is paired; the unassigned list then holds only its heading.
        QVERIFY(m.defaultMapping());
        QCOMPARE(m.unassignedFields(), QStringList{"Unassigned fields"});
        QCOMPARE(m.pairCount(), 5);
        QVERIFY(m.allSourceFieldsPaired());
    }

    void removeAndClear()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        CopyMapping m;
        prepare(m, *source, *dest, {"CustNo", "Name", "city"}, {"CUSTNO", "NAME", "CITY"});
        // A double click with no line chosen.
        m.setCurrentPair(-1);
        m.removePair(m.currentPair());
        m.removePair(3);
        QCOMPARE(m.pairCount(), 3);

        // After a removal the current pair is the removed position, or the last pair if that
        // position is gone: 1 of 2 here, then 0 of 1.
        m.removePair(1);
        QCOMPARE(m.pairLines(), QStringList({"CustNo => CUSTNO", "city => CITY"}));
        QCOMPARE(m.currentPair(), 1);
        m.removePair(1);
        QCOMPARE(m.currentPair(), 0);
        QVERIFY(m.executeEnabled());
        // The freed field can be linked again.
        QVERIFY(m.link(1, 1));

        // clearAll empties the pairs and sets the current pair back to -1.
        m.clearAll();
        QCOMPARE(m.pairCount(), 0);
        QCOMPARE(m.currentPair(), -1);
        QVERIFY(!m.executeEnabled());
    }

    void copyModeDropsPairs()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        CopyMapping m;
        prepare(m, *source, *dest, {"CustNo"}, {"CUSTNO"});
        // Entering copy mode drops every pair and proposes NewTable; a valid name alone enables
        // execute.
        QVERIFY(m.setMode(tmCopy));
        QCOMPARE(m.pairCount(), 0);
        QVERIFY(m.tableNameEnabled());
        QCOMPARE(m.tableName(), QStringLiteral("NewTable"));
        QVERIFY(m.executeEnabled());
        QCOMPARE(m.result().tableName, QStringLiteral("NewTable"));

        // Back to a mode that needs pairs: there are none left.
        QVERIFY(m.setMode(tmAppend));
        QVERIFY(!m.tableNameEnabled());
        QVERIFY(!m.executeEnabled());
        QCOMPARE(m.result().tableName, QString());
        // There the table name does not matter.
        m.setTableName(QStringLiteral("../x"));
        QVERIFY(m.link(0, 0));
        QVERIFY(m.executeEnabled());
    }

    void tableName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "NewTable" << true;
        QTest::newRow("with extension") << "ORDERS.DBF" << true;
        // Blanks around the name are trimmed before the check and in the result.
        QTest::newRow("blanks around") << "  Archive " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("parent folder") << "../x" << false;
        QTest::newRow("subfolder") << "a/b" << false;
        QTest::newRow("absolute") << "/tmp/x" << false;
        // Either kind of slash is refused, so the table stays in the destination folder.
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        // ".." is refused anywhere in the name, not only as a whole path part.
        QTest::newRow("dot dot inside") << "x..y" << false;
        QTest::newRow("control character") << "a\nb" << false;
    }

    void tableName()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        auto source = m_db.source();
        auto dest = m_db.dest();
        CopyMapping m;
        // Copy mode needs no pairs, so executeEnabled here depends on the name alone.
        prepare(m, *source, *dest, {}, {}, tmCopy);
        m.setTableName(name);
        QCOMPARE(m.executeEnabled(), valid);
        // The error text is empty exactly when the name is valid.
        QCOMPARE(m.tableNameError().isEmpty(), valid);
        if (valid)
            QCOMPARE(m.result().tableName, name.trimmed());
        else if (!name.trimmed().isEmpty())
            QVERIFY2(m.tableNameError().contains(name.trimmed()), qPrintable(m.tableNameError()));
    }
};

// Runs the tests under a QCoreApplication, with no window.
QTEST_GUILESS_MAIN(TestCopyMapping)
#include "tst_copymapping.moc"
