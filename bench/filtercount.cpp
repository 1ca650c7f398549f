// The engine's side of bench/filter-pairs.sh: a table opened with a filter
// and its records counted, as a window showing a filtered table does, and
// the tables it counts in.
//   filtercount make DIR [ROWS]   writes DIR/T.dbf, DIR/T.db and DIR/t.csv,
//                                 the same rows three times (a million by
//                                 default, or DORVANE_BENCH_ROWS)
//   filtercount count DATABASE TABLE FILTER
//                                 prints the number of records of the table
//                                 that the filter keeps; DATABASE is a
//                                 folder of tables or an alias of the
//                                 catalog DORVANE_ALIASES names
// The rows: an integer, text of 9 to 40 characters, a number with two
// decimals, a small integer, a date and a logical field.
#include "benchrows.h"
#include "dbffill.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace dorvane;

namespace {

using benchrows::kFields;
using benchrows::row;

void writeParadox(DirectoryConnection &db, int rows)
{
    db.createTable(QStringLiteral("T.db"), kFields, {});
    TableOpenOptions options;
    options.tableName = QStringLiteral("T.db");
    options.exclusive = true;
    auto table = db.openTable(options);
    for (int i = 0; i < rows; ++i)
        table->insertRow(row(i));
    table->flush();
}

void writeCsv(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DatabaseError(QStringLiteral("Cannot write %1").arg(path));
    QByteArray out;
    for (int i = 0; i < rows; ++i) {
        const Record r = row(i);
        out += QByteArray::number(r.at(0).toInt()) + ',' + r.at(1).toString().toUtf8() + ',' +
               QByteArray::number(r.at(2).toDouble(), 'f', 2) + ',' +
               QByteArray::number(r.at(3).toInt()) + ',' +
               r.at(4).toDate().toString(Qt::ISODate).toUtf8() + ',' +
               (r.at(5).toBool() ? "1" : "0") + '\n';
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
}

int make(const QString &dir, int rows)
{
    DirectoryContext context;
    context.directory = dir;
    context.lockDirectory = dir;
    DirectoryConnection db(context, standardTableFormats(DbfFlavour::DBase), u"PARADOX"_qs);
    fillDbf(db, u"T.dbf"_qs, kFields, {}, rows, row);
    writeParadox(db, rows);
    writeCsv(dir + QStringLiteral("/t.csv"), rows);
    return 0;
}

int count(const QString &where, const QString &tableName, const QString &filter)
{
    AliasCatalog aliases;
    const QString catalog = qEnvironmentVariable("DORVANE_ALIASES");
    if (!catalog.isEmpty() && QFileInfo::exists(catalog))
        aliases = AliasCatalog::load(catalog);
    Session session(aliases);
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    if (QFileInfo(where).isDir()) {
        database.setDriverName(QStringLiteral("STANDARD"));
        database.setParams({QStringLiteral("PATH=") + where});
    } else {
        database.setAliasName(where);
    }
    database.setLoginPrompt(false);
    Table table;
    table.setDatabase(&database);
    table.setTableName(tableName);
    table.setReadOnly(true);
    table.setFilterText(filter);
    table.setFiltered(true);
    table.open();
    std::printf("%lld\n", static_cast<long long>(table.recordCount()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() >= 2 && args.size() <= 3 && args[0] == u"make") {
            int rows = args.size() > 2 ? args[2].toInt()
                                       : qEnvironmentVariableIntValue("DORVANE_BENCH_ROWS");
            return make(args[1], rows > 0 ? rows : 1000000);
        }
        if (args.size() == 4 && args[0] == u"count")
            return count(args[1], args[2], args[3]);
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::fprintf(stderr, "usage: filtercount make DIR [ROWS]\n"
                         "       filtercount count DATABASE TABLE FILTER\n");
    return 2;
}
