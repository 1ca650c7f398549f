// The commander's saved two-pane state: the blob byte for byte, and blobs
// that must not be restored.
#include "commander/dorvanestate.h"

#include <QtTest>

using namespace dorvane;

namespace {

// Builds expected blobs from hex text written in readable groups. Spaces are removed before
// decoding, so grouping never changes the bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A pane connected through an alias, with a table and an index open. Several tests use it as a
// minimal connected record. The unknown-kind row also relies on its fixed field layout to find the
// byte it overwrites.
PaneRecord byAliasTable()
{
    PaneRecord p;
    p.connected = true;
    p.byAlias = true;
    p.aliasName = QStringLiteral("DEMO");
    p.dataSetOpen = true;
    p.tableName = QStringLiteral("customer.db");
    p.indexName = QStringLiteral("ByName");
    return p;
}

// A pane connected by path, with a query open and three parameters. One parameter is a password,
// so the encoder's dropping of secret parameters shows in the expected bytes.
PaneRecord byPathQuery()
{
    PaneRecord p;
    p.recordViewShown = true;
    p.connected = true;
    p.pathText = QStringLiteral("/data/x.fdb");
    p.databaseName = QStringLiteral("RightDataBase");
    p.driverName = QStringLiteral("INTRBASE");
    p.params = {QStringLiteral("SERVER NAME=/data/x.fdb"), QStringLiteral("USER NAME=SYSDBA"),
                QStringLiteral("PASSWORD=secret")};
    p.dataSetOpen = true;
    p.isTable = false;
    p.sql = QStringLiteral("SELECT 1");
    return p;
}

} // namespace

class TestDorvaneState : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a state with the exact blob the encoder must produce. The check is byte for
    // byte, so any change to field order, widths or lengths breaks these rows.
    void blobBytes_data()
    {
        QTest::addColumn<DorvaneState>("state");
        QTest::addColumn<QByteArray>("expected");

        // A default state, with neither pane connected and both flags false, gives the baseline
        // blob.
        DorvaneState empty;
        QTest::newRow("both panes disconnected")
            << empty << hex("00 00 0d000000 0a000000  010000  010000");

        DorvaneState alias;
        alias.tablesMaximized = true;
        alias.right = byAliasTable();
        // right: flags 1 0 1, by alias, "DEMO", open, not filtered, table,
        // "customer.db", "ByName"
        QTest::newRow("by alias, table with an index")
            << alias
            << hex("01 00 29000000 0a000000"
                   "010001 01 0444454d4f 01 00 01 0b637573746f6d65722e6462 064279 4e616d65"
                   "010000");

        DorvaneState path;
        path.systemTables = true;
        path.left = byPathQuery();
        // The password is left out of the parameter list.
        QTest::newRow("by path without its password, a query")
            << path
            << hex("00 01 0d000000 0a000000 010000"
                   "010101 00 0b2f646174612f782e666462 0d526967687444617461426173 65"
                   " 08494e5452424153 45 02000000 1753455256455220 4e414d453d2f646174612f782e666462"
                   " 1055534552204e414d453d53595344 4241"
                   "01 00 00 0800 53454c4543542031");
    }
    // Beyond the exact bytes, the blob must decode when given its own length and re-encode to the
    // same bytes. The password stays absent after the round trip, because the encoder never wrote
    // it.
    void blobBytes()
    {
        QFETCH(DorvaneState, state);
        QFETCH(QByteArray, expected);
        const QByteArray blob = encodeDorvaneState(state);
        // Comparing spaced hex rather than raw bytes makes a failure show which byte group
        // differs.
        QCOMPARE(blob.toHex(' '), expected.toHex(' '));

        // The size passed is the blob's own length. The damaged-blob rows show that a size which
        // disagrees is refused.
        const auto back = decodeDorvaneState(blob, blob.size());
        QVERIFY(back.has_value());
        QCOMPARE(encodeDorvaneState(*back), blob);
        QCOMPARE(back->right.aliasName, state.right.aliasName);
        QCOMPARE(back->left.sql, state.left.sql);
        QVERIFY(!back->left.params.join(QLatin1Char('\n')).contains(QLatin1String("PASSWORD")));
    }

    // A filtered pane carries its filter text and the Find rows. Both must come back after a round
    // trip, and a short filter must not be flagged as cut.
    void filteredPaneKeepsFindState()
    {
        DorvaneState s;
        s.right = byAliasTable();
        s.right.filtered = true;
        s.right.filterText = QStringLiteral("NAME = 'ab*'");
        // One plain row (operation and typed value) and one advanced row (display and SQL text)
        // are set, so both kinds of find row go through the codec.
        s.right.findState.rowCount = 2;
        s.right.findState.rows[0].operation = QStringLiteral("LIKE");
        s.right.findState.rows[0].typedValue = QStringLiteral("ab%");
        s.right.findState.rows[1].advanced = true;
        s.right.findState.rows[1].displayText = QStringLiteral("X > 1");
        s.right.findState.rows[1].sqlText = QStringLiteral("X > 1");
        // The other pane is filled too, so the test checks that the right pane's longer, filtered
        // record leaves the left record readable.
        s.left = byAliasTable();
        const QByteArray blob = encodeDorvaneState(s);
        const auto back = decodeDorvaneState(blob, blob.size());
        QVERIFY(back.has_value());
        QCOMPARE(back->right.filterText, s.right.filterText);
        QVERIFY(!back->right.filterMaybeCut);
        QCOMPARE(back->right.findState.rowCount, 2);
        QCOMPARE(back->right.findState.rows[0].typedValue, QStringLiteral("ab%"));
        QCOMPARE(back->right.findState.rows[1].displayText, QStringLiteral("X > 1"));
        QCOMPARE(back->left.tableName, QStringLiteral("customer.db"));
    }

    void longFilterIsMarkedCut()
    {
        DorvaneState s;
        s.left = byAliasTable();
        s.left.filtered = true;
        // The filter is 8 + 300 + 1 = 309 characters. It comes back as its first 255 characters
        // with filterMaybeCut set.
        s.left.filterText =
            QStringLiteral("NAME = '") + QString(300, QLatin1Char('x')) + QLatin1Char('\'');
        const QByteArray blob = encodeDorvaneState(s);
        const auto back = decodeDorvaneState(blob, blob.size());
        QVERIFY(back.has_value());
        QCOMPARE(back->left.filterText.size(), 255);
        QVERIFY(back->left.filterMaybeCut);
    }

    // Every row gives a blob and a size that decoding must refuse. Most rows start from a good
    // encoding of two connected panes.
    void damagedBlobsRejected_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<qint64>("size");
        DorvaneState s;
        s.left = byAliasTable();
        s.right = byPathQuery();
        const QByteArray good = encodeDorvaneState(s);
        QTest::newRow("size disagrees") << good << qint64(good.size() + 1);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        // The size matches the shortened bytes, so only the content can cause the refusal.
        QTest::newRow("truncated") << good.left(good.size() - 3) << qint64(good.size() - 3);
        QByteArray badRight = good;
        // By the row's name, byte 6 lies in the right-offset field, where the decoder accepts only
        // 10.
        badRight[6] = 11;
        QTest::newRow("right offset not 10") << badRight << qint64(good.size());
        QByteArray badLeft = good;
        badLeft[2] = char(0xF0);
        QTest::newRow("left offset past the end") << badLeft << qint64(good.size());
        // One byte too many, with a size that agrees with it.
        QByteArray trailing = good + QByteArray("x");
        QTest::newRow("bytes after the left record") << trailing << qint64(trailing.size());
        // Only the left pane is set here, so the position of its kind byte is fixed by the fields
        // of byAliasTable.
        QByteArray badKind = encodeDorvaneState(DorvaneState{false, false, byAliasTable(), {}});
        badKind[13 + 3 + 1 + 5 + 1 + 1] = 7; // kind byte of the left record
        QTest::newRow("unknown data set kind") << badKind << qint64(badKind.size());
    }
    void damagedBlobsRejected()
    {
        QFETCH(QByteArray, blob);
        QFETCH(qint64, size);
        QVERIFY(!decodeDorvaneState(blob, size).has_value());
    }

    // A parameter counts as secret by its name, whatever its case and with spaces around '='. A
    // value that merely contains the word password does not make it secret.
    void secretParams()
    {
        QVERIFY(isSecretParam(QStringLiteral("PASSWORD=x")));
        QVERIFY(isSecretParam(QStringLiteral("password = x")));
        QVERIFY(isSecretParam(QStringLiteral("PWD=x")));
        QVERIFY(!isSecretParam(QStringLiteral("USER NAME=SYSDBA")));
        QVERIFY(!isSecretParam(QStringLiteral("PATH=/home/password-files")));
        // A pane opened on an ODBC connection string keeps it without PWD.
        PaneRecord pane;
        pane.connected = true;
        pane.byAlias = false;
        pane.driverName = QStringLiteral("ODBC");
        // The password appears inside the ODBC string and as a separate entry. The PWD part is cut
        // from the string, while the separate PASSWORD entry is dropped whole.
        pane.params = {QStringLiteral("ODBC DSN=DSN=sales;UID=clerk;PWD=hunter2"),
                       QStringLiteral("PASSWORD=hunter2")};
        DorvaneState state;
        state.left = pane;
        const QByteArray blob = encodeDorvaneState(state);
        // The raw blob is searched, not just the decoded list, so the password text cannot be
        // stored anywhere in it.
        QVERIFY(!blob.contains("hunter2"));
        const std::optional<DorvaneState> back = decodeDorvaneState(blob, blob.size());
        QVERIFY(back.has_value());
        QCOMPARE(back->left.params, QStringList({"ODBC DSN=DSN=sales;UID=clerk"}));
    }
};

QTEST_MAIN(TestDorvaneState)
#include "tst_dorvanestate.moc"
