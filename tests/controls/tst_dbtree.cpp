// The database tree over SQLite tables: the tree built from parent keys
// (chains, orphans, self-parents, cycles, long text keys, repeated keys),
// moves with their checks and the owner's veto, the leaf rule, finding by
// text, the navigator's level and sibling moves, showing a node's records
// through a typed filter, the refused settings, and the real widget
// offscreen with a picture of it.
#include "common/errors.h"
#include "controls/dbtree.h"
#include "controls/dbtreemodel.h"
#include "controls/dbtreenavigator.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"

#include "controlsfixture.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// A new SQLite file with one table NODES (ID, PARENT, NAME) filled from
// "key|parent|name" rows; the key column's declaration decides the kind of
// key (and whether keys may repeat).
struct TreeDb
{
    // The temporary directory, and the tree.db file inside it, is removed when the TreeDb is
    // destroyed. Members are built in declaration order, so session exists before database takes
    // its address.
    QTemporaryDir dir;
    Session session;
    Database database{&session};
    Table table;

    // The keyType string, such as "INTEGER PRIMARY KEY" or "VARCHAR(40) PRIMARY KEY", goes into
    // the CREATE TABLE as written. A plain "INTEGER" has no primary key, so the "repeated keys"
    // row can store two records with ID 1.
    TreeDb(const QString &keyType, const QStringList &rows)
    {
        registerBuiltinDrivers(session.drivers());
        // The database file goes inside the temporary directory. The QFile is a temporary, so it
        // creates the file empty and closes it at the end of this statement, before the driver
        // connects.
        const QString file = dir.filePath(QStringLiteral("tree.db"));
        QFile(file).open(QIODevice::WriteOnly);
        database.setDriverName(QStringLiteral("SQLITE"));
        database.setParams({QStringLiteral("DATABASE NAME=") + file});
        // With the login prompt turned off, connect() runs without asking for credentials.
        database.setLoginPrompt(false);
        database.connect();
        // PARENT gets only the first word of the key type: "INTEGER PRIMARY KEY" gives INTEGER and
        // "VARCHAR(40) PRIMARY KEY" gives VARCHAR(40). The parent column is therefore never a key
        // itself and may repeat or be NULL.
        const QString parentType = keyType.section(u' ', 0, 0);
        exec(QStringLiteral("CREATE TABLE NODES (ID %1, PARENT %2, NAME VARCHAR(40))")
                 .arg(keyType, parentType));
        for (const QString &row : rows) {
            const QStringList parts = row.split(u'|');
            // Values are quoted only when the parent column is text. For integer tables a row
            // value such as "NULL" or "-1" reaches SQL unquoted, so "1|NULL" stores a real NULL
            // parent.
            const bool text = parentType.startsWith(QLatin1String("VARCHAR"));
            // This quotes a text value and doubles any quote inside it, so "O'Neil" becomes
            // 'O''Neil'. Under a text key "NULL" would become the string 'NULL', not a SQL NULL.
            const auto literal = [text](const QString &v) {
                return text ? u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'' : v;
            };
            // NAME is parts.value(2), which is empty when a row gives only "key|parent". Such
            // nodes then show an empty text.
            exec(QStringLiteral("INSERT INTO NODES VALUES (%1, %2, '%3')")
                     .arg(literal(parts[0]), literal(parts[1]), parts.value(2)));
        }
        // The table is attached and named but not opened. buildTree() is expected to leave a
        // closed table closed, and nodeTextsAndKeys opens it on purpose to check the opposite
        // case.
        table.setDatabase(&database);
        table.setTableName(QStringLiteral("NODES"));
    }

    // This runs any statement through a fresh Query on the same database. It serves the
    // CREATE/INSERT statements here and the CREATE INDEX in showNodeRecords.
    void exec(const QString &sql)
    {
        Query q;
        q.setDatabase(&database);
        q.setSqlText(sql);
        q.execSql();
    }

    // "key>parent" of every row in key order, read with SQL.
    QString parents()
    {
        // This reads straight from SQL rather than through the model, so tests compare what a move
        // really wrote against what the tree shows. For text keys, ORDER BY ID sorts as strings.
        Query q;
        q.setDatabase(&database);
        q.setSqlText(QStringLiteral("SELECT ID, PARENT FROM NODES ORDER BY ID"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0)->asString() + u'>' + q.field(1)->asString();
        return out.join(u' ');
    }
};

// This wires the model to NODES with ID as key and PARENT as parent key, and gives the root the
// text "All". Every model test relies on this: node 1 is that root, with key "-1" and level 1.
void setUp(DBTreeModel &model, Table &table)
{
    model.setTable(&table);
    model.setPrimaryKeyField(QStringLiteral("ID"));
    model.setParentKeyField(QStringLiteral("PARENT"));
    model.setRootValue(QStringLiteral("All"));
    // The handler reads NAME from the table's current record. The texts "Alpha Beta Gamma" in
    // nodeTextsAndKeys show the model calls it with the table on the record of the node being
    // added.
    model.onGetNodeData = [&table](QString &text) {
        text = table.fieldByName(u"NAME")->asString();
    };
}

// "level key" per node in display order.
QString dump(const DBTreeModel &model)
{
    // Nodes are numbered from 1 in display order, so node 1 is always the root line "1 -1". An
    // empty table still yields that root line, yet the "empty table" row expects "", which shows
    // count() does not include the root when there are no records.
    QStringList lines;
    for (int n = 1; n <= model.count(); ++n)
        lines << QStringLiteral("%1 %2").arg(model.level(n)).arg(model.nodeKey(n));
    return lines.join(u'\n');
}

int nodeOfKey(const DBTreeModel &model, const QString &key)
{
    // findKey() returns 0 when no node has the key. qFatal stops the whole run, so a wrong key in
    // a test can never turn silently into node 0.
    const int n = model.findKey(key);
    if (n == 0)
        qFatal("no node with key %s", qPrintable(key));
    return n;
}

// This is the chain Alpha(1) under the root, Beta(2) under 1, Gamma(3) under 2. The tree dumps as
// levels 1 to 4: "1 -1\n2 1\n3 2\n4 3".
const QStringList kChain = {"1|-1|Alpha", "2|1|Beta", "3|2|Gamma"};

} // namespace

class TestDBTree : public QObject
{
    Q_OBJECT

private slots:
    void buildTree_data()
    {
        QTest::addColumn<QString>("keyType");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("expected");

        // The integer key makes the model compare keys as numbers. The VARCHAR key makes it
        // compare them as whole strings.
        const QString integer = QStringLiteral("INTEGER PRIMARY KEY");
        const QString text = QStringLiteral("VARCHAR(40) PRIMARY KEY");
        // Each expected line is "level key" in display order. The root comes first as "1 -1", and
        // a child appears right after its parent, one level deeper.
        QTest::newRow("chain 1-2-3") << integer << kChain << "1 -1\n2 1\n3 2\n4 3";
        // A missing parent: under the root, not under a neighbouring key.
        QTest::newRow("orphan") << integer << QStringList{"1|-1", "2|1", "4|3", "6|1"}
                                << "1 -1\n2 1\n3 2\n3 6\n2 4";
        // Row 1 names itself as parent, and that is treated like a missing parent: 1 goes under
        // the root, 2 under 1, and 3 under the root.
        QTest::newRow("self-parent")
            << integer << QStringList{"1|1", "2|1", "3|-1"} << "1 -1\n2 1\n3 2\n2 3";
        // In table order: 1 goes under 2; 2's parent 1 now hangs below it,
        // so 2 stays under the root.
        QTest::newRow("2-cycle") << integer << QStringList{"1|2", "2|1", "3|1"}
                                 << "1 -1\n2 2\n3 1\n4 3";
        // Cycle 1→3→2→1 with 4 under 3. Here 3 ends up at the top, 1 under 3, 2 under 1, and 4 as
        // 3's second child at level 3.
        QTest::newRow("3-cycle with a tail")
            << integer << QStringList{"1|3", "2|1", "3|2", "4|3"} << "1 -1\n2 3\n3 1\n4 2\n3 4";
        // Keys alike in their first 15 characters are still two keys.
        QTest::newRow("long text keys")
            << text
            << QStringList{"department-of-finance|-1", "department-of-fisheries|-1",
                           "loans|department-of-finance", "trawlers|department-of-fisheries"}
            << "1 -1\n2 department-of-finance\n3 loans\n2 department-of-fisheries\n3 trawlers";
        // "a*" checks that '*' in a key is not taken as a pattern, so "a" is not placed under it
        // by a match. "O'Neil" checks that the quoted literal survives the round trip.
        QTest::newRow("text nil and quotes")
            << text << QStringList{"O'Neil|-1", "a*|O'Neil", "a|a*"} << "1 -1\n2 O'Neil\n3 a*\n4 a";
        // Keys repeat: every record shows, children go under the first.
        QTest::newRow("repeated keys")
            << QStringLiteral("INTEGER") << QStringList{"1|-1|first", "1|-1|second", "2|1|child"}
            << "1 -1\n2 1\n3 2\n2 1";
        QTest::newRow("empty table") << integer << QStringList{} << "";
        // A parent that is NULL (not 0) hangs the record under the root.
        QTest::newRow("null parents") << integer << QStringList{"1|NULL", "2|1", "3|NULL", "4|0"}
                                      << "1 -1\n2 1\n3 2\n2 3\n2 4";
    }

    // Each data row builds a fresh database and model, so rows never share state.
    void buildTree()
    {
        QFETCH(QString, keyType);
        QFETCH(QStringList, rows);
        QFETCH(QString, expected);
        TreeDb db(keyType, rows);
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        QCOMPARE(dump(model), expected);
        // The table is left as it was found: closed.
        QVERIFY(!db.table.isActive());
    }

    void nodeTextsAndKeys()
    {
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"), kChain);
        // The table is opened and moved to its last record (ID 3) before building, to check that
        // building restores the cursor.
        db.table.open();
        db.table.last();
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        QStringList texts;
        for (int n = 1; n <= model.count(); ++n)
            texts << model.text(n) + u':' + model.nodeParentKey(n);
        QCOMPARE(texts.join(u' '), QStringLiteral("All:-1 Alpha:-1 Beta:1 Gamma:2"));
        QCOMPARE(model.nodeKey(1), QStringLiteral("-1"));
        // The root has no key index (null). Other nodes carry one whose kind follows the key
        // column's type.
        QVERIFY(!model.nodeIndex(1));
        QCOMPARE(model.nodeIndex(4)->kind, TreeKeyKind::Integer);
        // An open table stays open on its record.
        QVERIFY(db.table.isActive());
        QCOMPARE(db.table.fieldByName(u"ID")->asInteger(), 3);
        // Keys are compared whole, as numbers for an integer key.
        QCOMPARE(model.findKey(QStringLiteral("2")), 3);
        QCOMPARE(model.findKey(QStringLiteral(" 2")), 3);
        QCOMPARE(model.findKey(QStringLiteral("2.5")), 0);
        QCOMPARE(model.findKey(QStringLiteral("-1")), 0);
    }

    void moveOntoDescendantIsRefused()
    {
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"), kChain);
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        bool asked = false;
        // The lambda records the call and returns true. It must stay unset, because the descendant
        // check happens before the owner is asked.
        model.onCanMove = [&asked](const QString &, const QString &) { return asked = true; };
        try {
            // Node of key 3 (Gamma) is below node of key 1 (Alpha). A move of 1 onto 3 is refused
            // by throwing Error, not by a MoveResult.
            model.moveNode(nodeOfKey(model, "1"), nodeOfKey(model, "3"));
            QFAIL("the move went through");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Ancestor node cannot become descendant of its descendant!"));
        }
        QVERIFY(!asked);
        // The refused move wrote nothing, changed no node, and left the table closed as it was
        // found.
        QCOMPARE(db.parents(), QStringLiteral("1>-1 2>1 3>2"));
        QCOMPARE(dump(model), QStringLiteral("1 -1\n2 1\n3 2\n4 3"));
        QVERIFY(!db.table.isActive());
    }

    void moves_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target"); // empty: the root
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("table");

        // The empty target stands for node 1, the root. The moved node is appended after Alpha's
        // subtree at level 2, and its PARENT becomes -1.
        QTest::newRow("3 onto the root") << kChain << "3"
                                         << ""
                                         << "1 -1\n2 1\n3 2\n2 3"
                                         << "1>-1 2>1 3>-1";
        QTest::newRow("3 onto 1") << kChain << "3"
                                  << "1"
                                  << "1 -1\n2 1\n3 2\n3 3"
                                  << "1>-1 2>1 3>1";
        // Only record 2's PARENT changes to 4. Record 3 follows with its subtree and ends at level
        // 4 under 2, which is now at level 3 under 4.
        QTest::newRow("2 with its subtree onto a new top")
            << QStringList{"1|-1", "2|1", "3|2", "4|-1"} << "2"
            << "4"
            << "1 -1\n2 1\n2 4\n3 2\n4 3"
            << "1>-1 2>4 3>2 4>-1";
    }

    void moves()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, tree);
        QFETCH(QString, table);
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"), rows);
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        QStringList asked;
        model.onCanMove = [&asked](const QString &s, const QString &t) {
            asked << s + u'>' + t;
            return true;
        };
        // The root is node 1, so an empty target maps to it. For the root, onCanMove receives the
        // key "-1", as the check below expects.
        const int to = target.isEmpty() ? 1 : nodeOfKey(model, target);
        // onCanMove returns true, so the move is written and reported as Moved.
        QCOMPARE(model.moveNode(nodeOfKey(model, source), to), DBTreeModel::MoveResult::Moved);
        QCOMPARE(asked, QStringList{source + u'>' + (target.isEmpty() ? "-1" : target)});
        QCOMPARE(dump(model), tree);
        QCOMPARE(db.parents(), table);
        // The tree built afresh from the table agrees.
        model.buildTree();
        QCOMPARE(dump(model), tree);
    }

    void vetoedMoveWritesNothing()
    {
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"), kChain);
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        model.onCanMove = [](const QString &, const QString &) { return false; };
        // The veto comes back as MoveResult::Vetoed, with no exception. Both the table and the
        // tree keep the kChain shape.
        QCOMPARE(model.moveNode(nodeOfKey(model, "3"), 1), DBTreeModel::MoveResult::Vetoed);
        QCOMPARE(db.parents(), QStringLiteral("1>-1 2>1 3>2"));
        QCOMPARE(dump(model), QStringLiteral("1 -1\n2 1\n3 2\n4 3"));
    }

    // The chain above the target, read from the table, ends on a repeated
    // key and on a key with no record.
    void brokenChainsAreRefused_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        // In the built tree, 2 is at the top and 1 under it. Reading upward from target 1 in the
        // table goes 1→2→1, so the chain repeats and the move of 3 is refused.
        QTest::newRow("cycle above the target")
            << QStringList{"1|2", "2|1", "3|-1"} << "1"
            << "Ancestor node cannot become descendant of its descendant!";
        // The chain above target 2 goes 2→1→7, and no record has key 7, so the move of 3 is
        // refused with "Parent is missing!".
        QTest::newRow("missing parent above the target") << QStringList{"1|7", "2|1", "3|-1"} << "2"
                                                         << "Parent is missing!";
    }

    void brokenChainsAreRefused()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, target);
        QFETCH(QString, message);
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"), rows);
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        // The snapshots of the table and the tree taken before the attempt must match those taken
        // after it.
        const QString before = db.parents();
        const QString tree = dump(model);
        try {
            model.moveNode(nodeOfKey(model, "3"), nodeOfKey(model, target));
            QFAIL("the move went through");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(db.parents(), before);
        QCOMPARE(dump(model), tree);
    }

    void leafRule()
    {
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"), kChain);
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        const int three = nodeOfKey(model, "3");
        // Key 3 is a leaf (node 4). With leaves not allowed, selectableNode gives its parent, key
        // 2 (node 3). With leaves allowed it gives the node itself, and node 2 (key 1) has
        // children, so it is kept either way.
        QCOMPARE(model.selectableNode(three, false), nodeOfKey(model, "2"));
        QCOMPARE(model.selectableNode(three, true), three);
        QCOMPARE(model.selectableNode(2, false), 2);
    }

    void findText_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("found"); // node text, empty for none

        // Nodes: All, Crab, Slab, grab, Abbey.
        QTest::newRow("joker, any case") << 1 << "*ab" << false << "Crab";
        // The search starts at node 3 itself, since it finds Slab there and not the next match.
        QTest::newRow("joker after the first match") << 3 << "*ab" << false << "Slab";
        // With case kept, Crab/Slab/grab hold only lowercase "ab", so "*Ab" reaches Abbey. The
        // joker may therefore match no characters before "Ab".
        QTest::newRow("joker, case kept") << 1 << "*Ab" << true << "Abbey";
        QTest::newRow("prefix") << 1 << "gr" << false << "grab";
        QTest::newRow("prefix, any case") << 1 << "ABB" << false << "Abbey";
        // Without a joker the text matches from the start, and "GR" with case kept fits no node.
        QTest::newRow("prefix, case kept") << 1 << "GR" << true << "";
        // Node 6 is past the last node (5), so nothing is found and 0 comes back.
        QTest::newRow("nothing after") << 6 << "*ab" << false << "";
        QTest::newRow("empty text") << 1 << "" << false << "";
    }

    void findText()
    {
        QFETCH(int, from);
        QFETCH(QString, text);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, found);
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"),
                  {"1|-1|Crab", "2|1|Slab", "3|-1|grab", "4|3|Abbey"});
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        // '*' is passed as the joker character, so the same symbol can mean a pattern here and a
        // plain key character in the tree tests.
        const int n = model.findText(from, text, u'*', caseSensitive);
        QCOMPARE(n == 0 ? QString() : model.text(n), found);
    }

    void levelMoves()
    {
        // All / A (B (C), D), E (F)
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"),
                  {"1|-1|A", "2|1|B", "3|2|C", "4|1|D", "5|-1|E", "6|5|F"});
        DBTreeModel model;
        setUp(model, db.table);
        model.buildTree();
        QStringList texts;
        for (int n = 1; n <= model.count(); ++n)
            texts << model.text(n);
        // Display numbers are All 1, A 2, B 3, C 4, D 5, E 6, F 7.
        QCOMPARE(texts.join(u' '), QStringLiteral("All A B C D E F"));
        const auto t = [&model](int n) { return n == 0 ? QStringLiteral("-") : model.text(n); };
        // From D (level 3): B before it, F after it.
        QCOMPARE(t(model.firstOnLevel(5)), QStringLiteral("B"));
        QCOMPARE(t(model.priorOnLevel(5)), QStringLiteral("B"));
        QCOMPARE(t(model.nextOnLevel(5)), QStringLiteral("F"));
        QCOMPARE(t(model.lastOnLevel(5)), QStringLiteral("F"));
        // B is the first node on level 3, so there is no prior one and the result is 0.
        QCOMPARE(t(model.priorOnLevel(3)), QStringLiteral("-"));
        QCOMPARE(t(model.firstLeafBelow(1)), QStringLiteral("C"));
        QCOMPARE(t(model.parentNode(4)), QStringLiteral("B"));
        // The root has no parent node, so 0 comes back.
        QCOMPARE(model.parentNode(1), 0);
    }

    void refusedSettings()
    {
        TDBTree tree;
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"), kChain);
        tree.setDataSet(&db.table);
        Query query;
        try {
            // Only a Table is accepted. A Query throws, and the earlier Table stays set.
            tree.setDataSet(&query);
            QFAIL("a query was taken");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Data set can be only TTable Component!"));
        }
        QCOMPARE(tree.dataSet(), &db.table);
        tree.setPrimaryKeyField(QStringLiteral("ID"));
        try {
            // Field names are compared ignoring case: "id" clashes with the key field "ID", and
            // below, "Parent" clashes with "PARENT".
            tree.setParentKeyField(QStringLiteral("id"));
            QFAIL("the key field was taken as parent");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("You cannot have the same name as KeyField"));
        }
        tree.setParentKeyField(QStringLiteral("PARENT"));
        try {
            tree.setPrimaryKeyField(QStringLiteral("Parent"));
            QFAIL("the parent field was taken as key");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("You cannot have the same name as TreeField"));
        }
        QCOMPARE(tree.primaryKeyField(), QStringLiteral("ID"));
    }

    // The records of the selected node in a second view of the table: its
    // children, or its siblings with the cursor on it; text keys with a
    // quote and a '*' are matched whole.
    void showNodeRecords_data()
    {
        QTest::addColumn<bool>("useRange");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("current");
        for (const bool range : {false, true}) {
            const char *how = range ? "range" : "filter";
            // Each case runs once with a filter and once with a range, and expects the same
            // records and cursor. The root shows the top records with the cursor on the first,
            // O'Neil.
            QTest::addRow("%s: root", how) << range << ""
                                           << "O'Neil Smith"
                                           << "O'Neil";
            QTest::addRow("%s: children", how) << range << "O'Neil"
                                               << "a* b"
                                               << "a*";
            // With leaf selection allowed, selecting leaf b shows the records that share its
            // parent, with the cursor placed on b.
            QTest::addRow("%s: leaf shows its siblings", how) << range << "b"
                                                              << "a* b"
                                                              << "b";
            // If "a*" were a pattern it would also take "ab", and x would show. Matching whole
            // leaves only ab, the single child of a*.
            QTest::addRow("%s: star key, whole", how) << range << "a*"
                                                      << "ab"
                                                      << "ab";
        }
    }

    void showNodeRecords()
    {
        QFETCH(bool, useRange);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QFETCH(QString, current);
        TreeDb db(QStringLiteral("VARCHAR(40) PRIMARY KEY"),
                  {"O'Neil|-1", "Smith|-1", "a*|O'Neil", "b|O'Neil", "ab|a*", "s|Smith", "x|ab"});
        TDBTree tree;
        tree.setDataSet(&db.table);
        tree.setPrimaryKeyField(QStringLiteral("ID"));
        tree.setParentKeyField(QStringLiteral("PARENT"));
        // Leaves must be selectable here, or SelectNodeByKey("b") would settle on O'Neil.
        tree.setAllowLeafSelect(true);
        tree.BuildTree();
        if (key.isEmpty())
            tree.selectNode(1);
        else
            QVERIFY(tree.SelectNodeByKey(key));
        // The index on (PARENT, ID) is created after the tree is built and before the view opens,
        // so the view sees it.
        db.exec(QStringLiteral("CREATE INDEX BYPARENT ON NODES (PARENT, ID)"));
        Table view;
        view.setDatabase(&db.database);
        view.setTableName(QStringLiteral("NODES"));
        view.open();
        int scrolled = 0;
        DataSetEvents events;
        // This counts afterScroll calls. It must still be 0 right after ShowNodeRecords, and
        // positive after stepping the view, so the handler is held back only during the call.
        events.afterScroll = [&scrolled](DataSet &) { ++scrolled; };
        view.setEvents(events);
        tree.ShowNodeRecords(&view, QStringLiteral("ID"), QString(), useRange,
                             QStringLiteral("PARENT"));
        QCOMPARE(scrolled, 0);
        QCOMPARE(view.hasRange(), useRange);
        QCOMPARE(view.isFiltered(), !useRange);
        // The cursor's ID is read before the loop below moves it, to check where ShowNodeRecords
        // left it.
        const QString at = view.fieldByName(u"ID")->asString();
        QStringList ids;
        for (view.first(); !view.eof(); view.next())
            ids << view.fieldByName(u"ID")->asString();
        QCOMPARE(ids.join(u' '), shown);
        QCOMPARE(at, current);
        QVERIFY(scrolled > 0); // the handler is back
    }

    void extraFilterAndIntegerKeys()
    {
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"),
                  {"1|-1|A", "2|1|Bee", "3|1|Cat", "4|1|Bat", "5|2|Egg"});
        TDBTree tree;
        tree.setDataSet(&db.table);
        tree.setPrimaryKeyField(QStringLiteral("ID"));
        tree.setParentKeyField(QStringLiteral("PARENT"));
        tree.BuildTree();
        QVERIFY(tree.SelectNodeByKey(QStringLiteral("1")));
        Table view;
        view.setDatabase(&db.database);
        view.setTableName(QStringLiteral("NODES"));
        view.open();
        tree.ShowNodeRecords(&view, QStringLiteral("ID"), QStringLiteral("NAME <> 'Cat'"), false,
                             QStringLiteral("PARENT"));
        // The extra filter comes first, joined with "and" to a parent test, and the integer key
        // appears unquoted. Children of 1 are Bee, Cat and Bat; dropping Cat leaves 2.
        QCOMPARE(view.filterText(), QStringLiteral("NAME <> 'Cat' and [PARENT]=1"));
        QCOMPARE(view.recordCount(), 2);
    }

    // The widget offscreen: built, a node selected by key with its
    // ancestors expanded, the navigator's buttons, the leaf rule on a
    // click, a move by Ctrl+X / Ctrl+V written to the table, the hint panel
    // and finding from the find box; and a picture.
    void widget()
    {
        // Display order is root "Documents", 1 Documents of the year, 2 Invoices, 3 Paid invoices,
        // 4 Orders, 5 Archive, 6 Old orders, 7 Very old orders.
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"),
                  {"1|-1|Documents of the year", "2|1|Invoices", "3|2|Paid invoices", "4|1|Orders",
                   "5|-1|Archive", "6|5|Old orders", "7|6|Very old orders"});
        QWidget form;
        form.resize(360, 280);
        auto *layout = new QVBoxLayout(&form);
        auto *navigator = new TDBTreeNavigator;
        auto *tree = new TDBTree;
        layout->addWidget(navigator);
        layout->addWidget(tree);
        navigator->setDBTree(tree);
        tree->setDataSet(&db.table);
        tree->setPrimaryKeyField(QStringLiteral("ID"));
        tree->setParentKeyField(QStringLiteral("PARENT"));
        tree->setRootValue(QStringLiteral("Documents"));
        tree->setAllowNodeMove(true);
        tree->onGetNodeData = [&db](TDBTree &, QString &text) {
            text = db.table.fieldByName(u"NAME")->asString();
        };
        QStringList clicks;
        // The handler logs the selected node's key on each click event, to check what the leaf
        // rule and a paste report.
        tree->onClick = [&clicks](TDBTree &t) { clicks << t.NodeKey(t.selectedNode()); };
        QList<TDBTreeItem> pressed;
        navigator->onButtonClick = [&pressed](TDBTreeNavigator &, TDBTreeItem item) {
            pressed << item;
        };
        tree->BuildTree();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Node 6 starts collapsed. Selecting 7 by key expands its ancestors, and an unknown key 8
        // returns false.
        QVERIFY(!tree->isNodeExpanded(tree->treeModel().findKey("6")));
        QVERIFY(tree->SelectNodeByKey(QStringLiteral("7")));
        QCOMPARE(tree->NodeKey(tree->selectedNode()), QStringLiteral("7"));
        QVERIFY(tree->isNodeExpanded(tree->treeModel().findKey("6")));
        QVERIFY(!tree->SelectNodeByKey(QStringLiteral("8")));

        // Level and sibling moves.
        const auto key = [tree] { return tree->NodeKey(tree->selectedNode()); };
        // Traced by key: root -1, then 1 (down into it), then 5 (next sibling), back to 1, then 3,
        // then 2 (back up), then 6, the last on 2's level under Archive.
        navigator->click(TDBTreeItem::DBFirstH);
        QCOMPARE(key(), QStringLiteral("-1"));
        navigator->button(TDBTreeItem::DBnextH)->click();
        QCOMPARE(key(), QStringLiteral("1"));
        navigator->click(TDBTreeItem::DBnextV);
        QCOMPARE(key(), QStringLiteral("5"));
        navigator->click(TDBTreeItem::dbPriorV);
        QCOMPARE(key(), QStringLiteral("1"));
        navigator->click(TDBTreeItem::DBLastH);
        QCOMPARE(key(), QStringLiteral("3"));
        navigator->click(TDBTreeItem::dbPriorH);
        QCOMPARE(key(), QStringLiteral("2"));
        navigator->click(TDBTreeItem::DBLastV);
        QCOMPARE(key(), QStringLiteral("6"));
        // There were seven presses, one of them through button()->click(). Both ways reach
        // onButtonClick.
        QCOMPARE(pressed.size(), 7);
        QCOMPARE(pressed.first(), TDBTreeItem::DBFirstH);
        // DBFull toggles: the first press collapses (node 1 closes), the second expands all (key 2
        // opens).
        navigator->click(TDBTreeItem::DBFull);
        QVERIFY(!tree->isNodeExpanded(1));
        navigator->click(TDBTreeItem::DBFull);
        QVERIFY(tree->isNodeExpanded(tree->treeModel().findKey("2")));

        // A click on a leaf settles on its parent.
        tree->scrollToTop();
        const QModelIndex paid = tree->treeModel().indexOfNode(tree->treeModel().findKey("3"));
        // Leaves are not selectable by default, so clicking Paid invoices (key 3) selects and
        // reports its parent, key 2.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(paid).center());
        QCOMPARE(key(), QStringLiteral("2"));
        QCOMPARE(clicks.last(), QStringLiteral("2"));

        // Ctrl+X on "Orders", Ctrl+V on "Archive": moved and written.
        QVERIFY(tree->SelectNodeByKey(QStringLiteral("4")));
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(tree->SelectNodeByKey(QStringLiteral("5")));
        clicks.clear();
        QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
        // The moved node was selected and clicked once; the key's release
        // then settles on its parent, as "Orders" has no children.
        QCOMPARE(clicks, QStringList{"4"});
        QCOMPARE(key(), QStringLiteral("5"));
        // In memory and in the table, Orders (4) now has parent 5. It was appended after Old
        // orders, so display order becomes …5, 6, 7, 4.
        QCOMPARE(tree->NodeParentKey(tree->treeModel().findKey("4")), QStringLiteral("5"));
        QCOMPARE(db.parents(), QStringLiteral("1>-1 2>1 3>2 4>5 5>-1 6>5 7>6"));

        // The find box: Enter finds from the node after the current one.
        navigator->click(TDBTreeItem::DBFirstH);
        // Ignoring case, from the node after the root, the first "*ORDERS" match is Old orders
        // (6). Orders (4) now sits last. The next Enter starts after 6 and finds Very old orders
        // (7).
        navigator->findBox()->setText(QStringLiteral("*ORDERS"));
        QTest::keyClick(navigator->findBox(), Qt::Key_Return);
        QCOMPARE(key(), QStringLiteral("6"));
        QTest::keyClick(navigator->findBox(), Qt::Key_Return);
        QCOMPARE(key(), QStringLiteral("7"));

        // The hint panel shows the node's full text.
        const QModelIndex first = tree->treeModel().indexOfNode(tree->treeModel().findKey("1"));
        // A right press shows the node's full text in a hint panel whose parent is the top-level
        // form.
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualRect(first).center());
        QVERIFY(THintPanel::current());
        QCOMPARE(THintPanel::current()->text(), QStringLiteral("Documents of the year"));
        QCOMPARE(THintPanel::current()->parentWidget(), &form);

        // A right double click spreads the tree over the window and back.
        const QRect placed = tree->geometry();
        // A right double click anywhere in the viewport maximizes the tree to the form's rect. The
        // second one restores it, and layout->activate() puts it back to its earlier geometry.
        QTest::mouseDClick(tree->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(tree->isMaximized());
        QCOMPARE(tree->geometry(), form.rect());
        QTest::mouseDClick(tree->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!tree->isMaximized());
        layout->activate();
        QCOMPARE(tree->geometry(), placed);

        // The picture path comes from the fixture. The saved PNG is checked, and its path is
        // printed.
        const QString png = screenshotPath(QStringLiteral("dbtree.png"));
        QVERIFY(form.grab().save(png));
        qInfo("picture: %s", qPrintable(png));
    }

    void findBoxTypedAtOnce()
    {
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"),
                  {"1|-1|Crab", "2|1|Slab", "3|-1|grab", "4|3|Abbey"});
        TDBTreeNavigator navigator;
        TDBTree tree;
        tree.setDataSet(&db.table);
        tree.setPrimaryKeyField(QStringLiteral("ID"));
        tree.setParentKeyField(QStringLiteral("PARENT"));
        tree.onGetNodeData = [&db](TDBTree &, QString &text) {
            text = db.table.fieldByName(u"NAME")->asString();
        };
        tree.BuildTree();
        tree.selectNode(1);
        navigator.setDBTree(&tree);
        // With immediate search, each keystroke runs a find. A typed character that finds nothing
        // is removed from the box again.
        navigator.setSearchImediatelly(true);
        QLineEdit *box = navigator.findBox();
        // Without jokers the joker symbol is dropped; a character that
        // matches nothing too.
        QTest::keyClicks(box, QStringLiteral("*gz"));
        QCOMPARE(box->text(), QStringLiteral("g"));
        QCOMPARE(tree.NodeKey(tree.selectedNode()), QStringLiteral("3"));
        box->clear();
        tree.selectNode(1);
        navigator.setUseJokersInFind(true);
        // With jokers on, the lone "x" finds nothing and is dropped, and "*bb" then finds Abbey
        // (4).
        QTest::keyClicks(box, QStringLiteral("x*bb"));
        QCOMPARE(box->text(), QStringLiteral("*bb"));
        QCOMPARE(tree.NodeKey(tree.selectedNode()), QStringLiteral("4"));
        // Typing on keeps the current node while it still matches.
        navigator.setUseJokersInFind(false);
        box->clear();
        tree.selectNode(tree.treeModel().findKey("1"));
        // Crab (1) already matches "C" and "Cr", so the selection stays on it instead of moving to
        // a later match.
        QTest::keyClicks(box, QStringLiteral("Cr"));
        QCOMPARE(box->text(), QStringLiteral("Cr"));
        QCOMPARE(tree.NodeKey(tree.selectedNode()), QStringLiteral("1"));
    }

    void arrowKeysPassLeaves()
    {
        TreeDb db(QStringLiteral("INTEGER PRIMARY KEY"),
                  {"1|-1|Alpha", "2|1|leaf", "3|1|leaf", "4|-1|Beta", "5|4|leaf"});
        TDBTree tree;
        tree.setDataSet(&db.table);
        tree.setPrimaryKeyField(QStringLiteral("ID"));
        tree.setParentKeyField(QStringLiteral("PARENT"));
        tree.BuildTree();
        tree.expandAll();
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QVERIFY(tree.SelectNodeByKey(QStringLiteral("1")));
        const auto key = [&tree] { return tree.NodeKey(tree.selectedNode()); };
        // Down goes over Alpha's leaves to Beta; past Beta only a leaf is
        // left, so it stays; Up goes back over the leaves to Alpha.
        QTest::keyClick(&tree, Qt::Key_Down);
        QCOMPARE(key(), QStringLiteral("4"));
        QTest::keyClick(&tree, Qt::Key_Down);
        QCOMPARE(key(), QStringLiteral("4"));
        QTest::keyClick(&tree, Qt::Key_Up);
        QCOMPARE(key(), QStringLiteral("1"));
        // With leaves allowed the arrow stops on each.
        tree.setAllowLeafSelect(true);
        QTest::keyClick(&tree, Qt::Key_Down);
        QCOMPARE(key(), QStringLiteral("2"));
    }

    void navigatorLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("findBox");
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<int>("navigatorWidth");
        QTest::addColumn<int>("findLeft");
        // The arguments are width, button count, find box and find box width (100). When narrow,
        // the width grows to fit 11 buttons of 18 plus the box: 11×18+100 = 298, with the box at
        // 198. With no buttons the box starts at 0.
        QTest::newRow("default 350") << 350 << 11 << true << 23 << 350 << 250;
        QTest::newRow("narrow widens") << 120 << 11 << true << 18 << 298 << 198;
        QTest::newRow("no find box") << 110 << 5 << false << 22 << 110 << 110;
        QTest::newRow("find box alone") << 200 << 0 << true << 18 << 200 << 0;
    }

    void navigatorLayout()
    {
        QFETCH(int, width);
        QFETCH(int, buttons);
        QFETCH(bool, findBox);
        QFETCH(int, buttonWidth);
        QFETCH(int, navigatorWidth);
        QFETCH(int, findLeft);
        const TreeNavigatorGeometry g = treeNavigatorGeometry(width, buttons, findBox, 100);
        QCOMPARE(g.buttonWidth, buttonWidth);
        QCOMPARE(g.width, navigatorWidth);
        QCOMPARE(g.findLeft, findLeft);
    }

    void navigatorWidget()
    {
        TDBTreeNavigator navigator;
        // The default size is 350×18, with the 100-wide find box at the right edge, x = 250.
        QCOMPARE(navigator.size(), QSize(350, 18));
        QCOMPARE(navigator.button(TDBTreeItem::DBFirstH)->toolTip(), QStringLiteral("Go to root"));
        QCOMPARE(navigator.findBox()->geometry(), QRect(250, 0, 100, 18));
        // setHints replaces hints from the first item on. Items past the given list keep their
        // defaults, such as "Searching for".
        navigator.setHints({"Top"});
        QCOMPARE(navigator.button(TDBTreeItem::DBFirstH)->toolTip(), QStringLiteral("Top"));
        QCOMPARE(navigator.hint(TDBTreeItem::dbFastFind), QStringLiteral("Searching for"));
        // With no visible items no buttons exist, and the find box fills the whole width.
        navigator.setVisibleItems({});
        QVERIFY(!navigator.button(TDBTreeItem::DBFirstH));
        QCOMPARE(navigator.findBox()->geometry(), QRect(0, 0, 350, 18));
        // The height stays 18 even when a smaller height is asked for.
        navigator.resize(350, 5);
        QCOMPARE(navigator.height(), 18);
    }
};

DORVANE_TEST_MAIN(TestDBTree)
#include "tst_dbtree.moc"
