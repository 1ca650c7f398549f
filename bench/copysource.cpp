// The source table of bench/copy-pairs.sh: a dBASE table without indexes
// of a million rows (DORVANE_BENCH_ROWS, or the second argument, for
// another count) holding an integer, text of varying length, a number with
// two decimals, a small integer, a date and a logical field.
//   copysource DIR [ROWS]     writes DIR/T.dbf
#include "dbffill.h"
#include "engine/drivers/standard/sqlover/standardformats.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

using namespace dorvane;

namespace {

const FieldDefs kFields = {
    FieldDef("ID", FieldType::Integer),
    FieldDef("NAME", FieldType::String, 40),
    FieldDef("AMOUNT", FieldType::Float, 12, false, 2),
    FieldDef("QTY", FieldType::SmallInt),
    FieldDef("DAY", FieldType::Date),
    FieldDef("PAID", FieldType::Boolean),
};

// Names of 8 to 39 characters, so that text columns are not all of one
// width.
Record row(int i)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");
    Record r(int(kFields.size()));
    r[0] = i + 1;
    r[1] = QStringLiteral("Client %1 ").arg(i % 9973) + letters.left((i * 7) % 28);
    r[2] = double((qint64(i) * 7919) % 1000000) / 100.0 - 2500.0;
    r[3] = i % 500;
    r[4] = QDate(1990, 1, 1).addDays(i % 12000);
    r[5] = i % 3 == 0;
    return r;
}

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
