/*
 * Runs a grouped SQL statement as a cube and writes its cross-tab as CSV or TSV to standard
 * output. The statement's cube roles are worked out from the SQL text before any database is
 * opened, so a statement that cannot be a cube fails early. The query's rows build a Cube. --bin
 * groupings are then set on its date dimensions, and a PivotState sized to the dimension count is
 * arranged by --rows, --columns and --summary. Its layout picks the CrossTab that is exported. The
 * dimensions must be final (setDimensions) before the pivot is sized from them.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "cube/crosstab.h"
#include "cube/cube.h"
#include "cube/pivotstate.h"
#include "datasetoutput.h"
#include "engine/query.h"

#include <cstdio>

namespace dorvane::cli {

namespace {

// The dimension a name given to an option means; an Error names it when
// there is none (a summary's name among them).
int dimensionNamed(const Cube &cube, const QString &name, const QString &option)
{
    // A negative index means no dimension has that name. Checking the summaries next only makes
    // the error say why the name was refused.
    const int d = cube.dimensionIndex(name);
    if (d >= 0)
        return d;
    if (cube.summaryIndex(name) >= 0)
        throw Error(QStringLiteral("%1: %2 is a summary, not a dimension").arg(option, name));
    throw Error(QStringLiteral("%1: the query has no dimension %2").arg(option, name));
}

// Matching ignores case, so "Quarter" and "QUARTER" both give CubeBin::Quarter. Any other text
// throws.
CubeBin binNamed(const QString &text)
{
    if (text.compare(QLatin1String("year"), Qt::CaseInsensitive) == 0)
        return CubeBin::Year;
    if (text.compare(QLatin1String("quarter"), Qt::CaseInsensitive) == 0)
        return CubeBin::Quarter;
    if (text.compare(QLatin1String("month"), Qt::CaseInsensitive) == 0)
        return CubeBin::Month;
    throw Error(QStringLiteral("--bin: %1 is no grouping (year, quarter or month)").arg(text));
}

} // namespace

// The cross-tab of a grouped statement as the Decision support window
// exports it.
Command crosstabCommand()
{
    Command c;
    c.name = QStringLiteral("crosstab");
    c.usage = QStringLiteral(
        "ALIAS \"SELECT ...\" [--rows NAME,...] [--columns NAME,...] [--summary NAME] "
        "[--bin NAME=year|quarter|month]... [--format csv|tsv]");
    c.summary = QStringLiteral(
        "the cross-tab of a grouped statement (leading GROUP BY fields are dimensions, trailing "
        "SUM and COUNT fields summaries) as CSV or TSV: column members as header rows, row "
        "members leading; by default the first dimension on rows, the second on columns and the "
        "first summary; with --rows or --columns the dimensions named in neither are summed "
        "over");
    c.example = QStringLiteral(
        "dorvane-cli crosstab ~/demo/dorvane_demo.sqlite \"SELECT CUSTNO, SALEDATE, SUM(AMOUNT) "
        "FROM ORDERS GROUP BY CUSTNO, SALEDATE\" --bin SALEDATE=quarter");
    c.run = [usage = QStringLiteral("dorvane-cli crosstab ") + c.usage](const QStringList &args,
                                                                        QTextStream &out) {
        // positional[0] is the alias and positional[1] the statement.
        const CliArgs a = CliArgs::parse(args, usage, 2,
                                         {QStringLiteral("--rows"), QStringLiteral("--columns"),
                                          QStringLiteral("--summary"), QStringLiteral("--bin"),
                                          QStringLiteral("--format")});
        // A bad --format throws here, before the statement is read or the database opened.
        const bool tsv = isTsv(a.value(QStringLiteral("--format")));
        const QString sql = a.positional[1];
        // Refused before the database is asked anything.
        const CubeRoles roles = cubeRolesOfSelect(sql);

        CliSession cli;
        Database &db = cli.open(a.positional[0]);
        Query query;
        query.setDatabase(&db);
        query.setSqlText(sql);
        query.open();
        Cube cube;
        cube.build(query, roles);

        DimensionMap map = cube.dimensions();
        for (const QString &bin : a.all(QStringLiteral("--bin"))) {
            // A missing '=' gives -1 and a leading '=' gives 0 (an empty name), so both are
            // refused. For "SALEDATE=quarter", eq is 8, the name is "SALEDATE" and the grouping
            // text is "quarter".
            const qsizetype eq = bin.indexOf(u'=');
            if (eq <= 0)
                throw Error(QStringLiteral("--bin: %1 is not NAME=year|quarter|month").arg(bin));
            const QString name = bin.left(eq);
            const int d = dimensionNamed(cube, name, QStringLiteral("--bin"));
            // Only date dimensions take a year, quarter or month grouping.
            if (!map[size_t(d)].isDate())
                throw Error(QStringLiteral("--bin: %1 is no date dimension").arg(name));
            map[size_t(d)].bin = binNamed(bin.mid(eq + 1));
        }
        // The bins go to the cube only after every --bin has been checked, so a refused option
        // leaves the cube as it was built.
        cube.setDimensions(map);

        PivotState pivot(int(map.size()));
        const bool arranged = !a.all(QStringLiteral("--rows")).isEmpty() ||
                              !a.all(QStringLiteral("--columns")).isEmpty();
        if (arranged) {
            // With --rows or --columns, every dimension is closed first. Only the named ones are
            // then moved onto an axis, and those left closed are summed over.
            for (size_t d = 0; d < map.size(); ++d)
                pivot.setOpen(int(d), false);
            for (const auto axis : {PivotAxis::Rows, PivotAxis::Columns}) {
                const QString option = axis == PivotAxis::Rows ? QStringLiteral("--rows")
                                                               : QStringLiteral("--columns");
                for (const QString &list : a.all(option)) {
                    // Empty parts are skipped and names trimmed, so "A, B," names A and B.
                    // Repeated options add to the same axis.
                    for (const QString &name : list.split(u',', Qt::SkipEmptyParts))
                        pivot.move(dimensionNamed(cube, name.trimmed(), option), axis);
                }
            }
        }
        const QString summary = a.value(QStringLiteral("--summary"));
        if (!summary.isEmpty()) {
            const int s = cube.summaryIndex(summary);
            // A negative index means no summary has that name. The message says whether the name
            // is a dimension instead.
            if (s < 0)
                throw Error(
                    cube.dimensionIndex(summary) >= 0
                        ? QStringLiteral("--summary: %1 is a dimension, not a summary").arg(summary)
                        : QStringLiteral("--summary: the query has no summary %1").arg(summary));
            pivot.setSummary(s);
        }
        const QByteArray text =
            cube.crossTab(pivot.layout())
                ->exportText(tsv ? CrossTab::Format::Tsv : CrossTab::Format::Csv);
        // The text stream is flushed first so that anything already in it comes before the
        // cross-tab bytes, which go to stdout directly, past the stream's encoding.
        out.flush();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        std::fflush(stdout);
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
