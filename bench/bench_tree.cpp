// Building the database tree: 100,000 records of a SQLite table whose
// parents are scattered over the whole key range (some nil, some missing,
// cycles among them), against reading the same key, parent and text
// through the data set in one loop, in the same run.  Prints the times and
// their ratio (target: at most 2).  Each is the best of three runs.
#include "controls/dbtreemodel.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace dorvane;

namespace {

constexpr int kRecords = 100000;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Session session;
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    const QString file = dir.filePath(QStringLiteral("tree.db"));
    QFile(file).open(QIODevice::WriteOnly);
    database.setDriverName(QStringLiteral("SQLITE"));
    database.setParams({QStringLiteral("DATABASE NAME=") + file});
    database.setLoginPrompt(false);
    database.connect();
    {
        Query q;
        q.setDatabase(&database);
        q.setSqlText(QStringLiteral(
            "CREATE TABLE NODES (ID INTEGER PRIMARY KEY, PARENT INTEGER, NAME VARCHAR(40))"));
        q.execSql();
        // Parents by a multiplicative scramble of the key: every 50th record
        // is a top one, keys above 100,000 are missing.
        q.setSqlText(
            QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x < %1) "
                           "INSERT INTO NODES SELECT x, CASE WHEN x % 50 = 0 THEN -1 "
                           "ELSE (x * 48271) % 100003 END, 'Folder ' || x FROM c")
                .arg(kRecords));
        q.execSql();
    }

    Table table;
    table.setDatabase(&database);
    table.setTableName(QStringLiteral("NODES"));
    table.open();
    Field *id = table.fieldByName(u"ID");
    Field *parent = table.fieldByName(u"PARENT");
    Field *name = table.fieldByName(u"NAME");

    DBTreeModel model;
    model.setTable(&table);
    model.setPrimaryKeyField(QStringLiteral("ID"));
    model.setParentKeyField(QStringLiteral("PARENT"));
    model.setRootValue(QStringLiteral("Documents"));
    model.onGetNodeData = [name](QString &text) { text = name->asString(); };

    qint64 reference = std::numeric_limits<qint64>::max();
    qint64 built = std::numeric_limits<qint64>::max();
    qint64 readRows = 0;
    qint64 checksum = 0;
    QElapsedTimer t;
    for (int run = 0; run < 3; ++run) {
        t.start();
        readRows = 0;
        checksum = 0;
        for (table.first(); !table.eof(); table.next()) {
            checksum += id->asInteger() + parent->asInteger() + name->asString().size();
            ++readRows;
        }
        reference = std::min(reference, t.nsecsElapsed());

        t.restart();
        model.buildTree();
        built = std::min(built, t.nsecsElapsed());
    }

    if (readRows != kRecords || model.count() != kRecords + 1) {
        std::printf("bench_tree: read %lld records, built %d nodes, expected %d\n",
                    static_cast<long long>(readRows), model.count(), kRecords);
        return 1;
    }
    int topNodes = model.childCount(1);
    auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    std::printf("bench_tree: %d records, %d under the root (checksum %lld)\n", kRecords, topNodes,
                static_cast<long long>(checksum));
    std::printf("  data set read loop:     %8.1f ms\n", ms(reference));
    std::printf("  BuildTree:              %8.1f ms\n", ms(built));
    const double ratio = reference > 0 ? double(built) / double(reference) : 0.0;
    std::printf("  ratio BuildTree/read:   %.2f (target <= 2.00)\n", ratio);
    return 0;
}
