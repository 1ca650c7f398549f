// The source table of bench/copy-pairs.sh: a dBASE table without indexes
// of a million rows (DORVANE_BENCH_ROWS, or the second argument, for
// another count) holding an integer, text of varying length, a number with
// two decimals, a small integer, a date and a logical field.
//   copysource DIR [ROWS]     writes DIR/T.dbf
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
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: copysource DIR [ROWS]\n");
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
    fillDbf(db, u"T.dbf"_qs, kFields, {}, rows, row);
    return 0;
}
