// The source table of bench/copy-pairs.sh: a dBASE table without indexes
// of a million rows (DORVANE_BENCH_ROWS, or the second argument, for
// another count) holding an integer, text of varying length, a number with
// two decimals, a small integer, a date and a logical field.
//   copysource DIR [ROWS] [keyed]   writes DIR/T.dbf; keyed gives it a
//                                   unique tag on ID, which a copy takes
//                                   as the new table's key
#include "benchrows.h"
#include "dbffill.h"
#include "engine/drivers/standard/sqlover/standardformats.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

using namespace dorvane;

namespace {

using benchrows::kFields;
using benchrows::row;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool keyed = args.size() == 3 && args[2] == u"keyed";
    if (args.isEmpty() || args.size() > 3 || (args.size() == 3 && !keyed)) {
        std::fprintf(stderr, "usage: copysource DIR [ROWS] [keyed]\n");
        return 2;
    }
    int rows =
        args.size() > 1 ? args[1].toInt() : qEnvironmentVariableIntValue("DORVANE_BENCH_ROWS");
    if (rows <= 0)
        rows = 1000000;
    DirectoryContext context;
    context.directory = args[0];
    context.lockDirectory = args[0];
    DirectoryConnection db(context, standardTableFormats(DbfFlavour::DBase), u"PARADOX"_qs);
    IndexDefs indexes;
    if (keyed) {
        IndexDef id;
        id.name = id.fields = u"ID"_qs;
        id.unique = true;
        indexes.append(id);
    }
    fillDbf(db, u"T.dbf"_qs, kFields, indexes, rows, row);
    return 0;
}
