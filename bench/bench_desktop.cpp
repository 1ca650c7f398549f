// The query desktop over a million-row table, in a SQLite file and in a
// dBASE folder, against the same table opened as a pane opens it, measured
// in the same run:
//  - a one-table document of every field run to its first screen of rows
//    (read through the data set, as the grid reads the rows it paints), and
//    moving to the last row (Ctrl+End), against opening the table and doing
//    the same: within 2x;
//  - paging a thousand pages of 50 rows afterwards grows memory under 50 MB;
//  - the totals of a numeric column against one SELECT SUM, MIN, MAX, AVG,
//    COUNT over the same rows (SQLite): within 2x.
#include "benchprocess.h"
#include "benchrows.h"
#include "benchsqlite.h"
#include "dbffill.h"
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace dorvane;
using benchprocess::residentKb;

namespace {

constexpr int kRows = 1000000;
constexpr int kScreen = 40;
constexpr int kPages = 1000;
constexpr int kPageRows = 50;
// Each figure is the best of at least kRounds runs, run again while they
// take under kBudget seconds (sub-millisecond opens need many to settle).
constexpr int kRounds = 3;
constexpr double kBudget = 0.3;
constexpr int kMaxRounds = 500;

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

bool again(int round, double spent)
{
    return round < kRounds || (spent < kBudget && round < kMaxRounds);
}

bool makeSqlite(const QString &path)
{
    return benchsqlite::fill(
        path,
        [](QSqlQuery &q) {
            q.exec(QStringLiteral("CREATE TABLE BENCH (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), "
                                  "AMOUNT DOUBLE, QTY SMALLINT, DAY DATE, PAID BOOLEAN)"));
        },
        [](QSqlQuery &q) {
            q.prepare(QStringLiteral("INSERT INTO BENCH VALUES (?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < kRows; ++i) {
                const Record r = benchrows::row(i);
                for (int f = 0; f < r.size(); ++f) {
                    const QVariant &v = r.at(f);
                    q.addBindValue(v.typeId() == QMetaType::QDate
                                       ? QVariant(v.toDate().toString(Qt::ISODate))
                                       : v);
                }
                q.exec();
            }
        });
}

void makeDbf(const QString &folder)
{
    DirectoryContext context;
    context.directory = folder;
    context.lockDirectory = folder;
    DirectoryConnection db(context, standardTableFormats(DbfFlavour::DBase),
                           QStringLiteral("PARADOX"));
    fillDbf(db, QStringLiteral("BENCH.DBF"), benchrows::kFields, {}, kRows, benchrows::row);
}

struct Times
{
    double first = 1e9; // to the first screen
    double last = 1e9;  // to the last row
    void take(double f, double l)
    {
        first = std::min(first, f);
        last = std::min(last, l);
    }
};

// A pane: the table opened, its first screen read, then the last row.
Times pane(Database &db, const QString &table)
{
    Times best;
    QElapsedTimer spent;
    spent.start();
    for (int round = 0; again(round, seconds(spent)); ++round) {
        QElapsedTimer t;
        t.start();
        Table data;
        data.setDatabase(&db);
        data.setTableName(table);
        data.open();
        std::vector<Record> screen;
        data.readRecords(0, kScreen, screen);
        const double first = seconds(t);
        t.restart();
        data.last();
        best.take(first, seconds(t));
    }
    return best;
}

// The desktop with a one-table document of every field.
Times desktop(TTolmarDesktop &launcher, const QString &table, const QStringList &fields,
              qint64 *pagingGrowthKb)
{
    Times best;
    QElapsedTimer spent;
    spent.start();
    for (int round = 0; again(round, seconds(spent)); ++round) {
        DesktopController c(launcher);
        TTolmarDoc &doc = *c.activeDoc();
        doc.AddTable(table);
        for (const QString &field : fields) {
            TTolmarColumn *column = doc.AddColumn();
            column->SetSourceField(table, field);
            column->Visible = true;
        }
        QElapsedTimer t;
        t.start();
        if (!c.RunActiveDocument())
            return {};
        std::vector<Record> screen;
        c.query()->readRecords(0, kScreen, screen);
        const double first = seconds(t);
        t.restart();
        c.query()->last();
        best.take(first, seconds(t));
        if (pagingGrowthKb && round == 0) {
            Query &q = *c.query();
            q.first();
            const qint64 before = residentKb();
            for (int page = 0; page < kPages; ++page) {
                q.moveBy(kPageRows);
                q.readRecords(q.currentIndex(), kPageRows, screen);
            }
            *pagingGrowthKb = residentKb() - before;
        }
    }
    return best;
}

const char *verdict(double ratio, double limit)
{
    return ratio <= limit ? "ok" : "OVER";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString sqlitePath = dir.filePath(QStringLiteral("bench.sqlite"));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    if (!makeSqlite(sqlitePath)) {
        std::fprintf(stderr, "bench_desktop: the SQLite table could not be made\n");
        return 1;
    }
    makeDbf(folder);

    Session session{AliasCatalog()};
    registerBuiltinDrivers(session.drivers());
    QStringList fields;
    for (const FieldDef &def : benchrows::kFields)
        fields << def.name;

    std::printf("bench_desktop: %d rows, a one-table document of %lld fields\n", kRows,
                static_cast<long long>(fields.size()));
    bool within = true;
    struct Kind
    {
        const char *name;
        QString driver;
        QString param;
        QString table;
    };
    const Kind kinds[] = {
        {"SQLite", QStringLiteral("SQLITE"), QStringLiteral("DATABASE NAME=") + sqlitePath,
         QStringLiteral("BENCH")},
        {"dBASE folder", QStringLiteral("STANDARD"), QStringLiteral("PATH=") + folder,
         QStringLiteral("BENCH.DBF")},
    };
    for (const Kind &kind : kinds) {
        Database db(&session);
        db.setDriverName(kind.driver);
        db.setParams({kind.param});
        db.setLoginPrompt(false);
        db.connect();
        TTolmarDesktop launcher;
        launcher.setDatabase(&db);
        const Times reference = pane(db, kind.table);
        qint64 growthKb = 0;
        const Times desk = desktop(launcher, kind.table, fields, &growthKb);
        const double firstRatio = reference.first > 0 ? desk.first / reference.first : 0;
        const double lastRatio =
            reference.last > 0 ? desk.last / std::max(reference.last, 1e-4) : 0;
        const double growthMb = double(growthKb) / 1024.0;
        std::printf("  %s\n", kind.name);
        std::printf("    pane, open to first screen:    %9.3f ms\n", reference.first * 1e3);
        std::printf(
            "    desktop, run to first screen:  %9.3f ms   ratio %.2f (target <= 2.00) %s\n",
            desk.first * 1e3, firstRatio, verdict(firstRatio, 2.0));
        std::printf("    pane, to the last row:         %9.3f ms\n", reference.last * 1e3);
        std::printf(
            "    desktop, to the last row:      %9.3f ms   ratio %.2f (target <= 2.00) %s\n",
            desk.last * 1e3, lastRatio, verdict(lastRatio, 2.0));
        std::printf("    memory after %d pages:        %+8.1f MB (target < 50) %s\n", kPages,
                    growthMb, growthMb < 50 ? "ok" : "OVER");
        within = within && firstRatio <= 2.0 && lastRatio <= 2.0 && growthMb < 50;
    }

    // Totals against the one aggregate statement, on SQLite.
    {
        Database db(&session);
        db.setDriverName(QStringLiteral("SQLITE"));
        db.setParams({QStringLiteral("DATABASE NAME=") + sqlitePath});
        db.setLoginPrompt(false);
        db.connect();
        double reference = 1e9;
        double sum = 0;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer t;
            t.start();
            Query q;
            q.setDatabase(&db);
            q.setSqlText(QStringLiteral(
                "SELECT SUM(AMOUNT), MIN(AMOUNT), MAX(AMOUNT), AVG(AMOUNT), COUNT(*) FROM BENCH"));
            q.open();
            sum = q.field(0)->asFloat();
            reference = std::min(reference, seconds(t));
        }
        TTolmarDesktop launcher;
        launcher.setDatabase(&db);
        double totals = 1e9;
        double desktopSum = 0;
        for (int round = 0; round < kRounds; ++round) {
            DesktopController c(launcher);
            TTolmarDoc &doc = *c.activeDoc();
            doc.AddTable(QStringLiteral("BENCH"));
            for (const QString &field : fields) {
                TTolmarColumn *column = doc.AddColumn();
                column->SetSourceField(QStringLiteral("BENCH"), field);
                column->Visible = true;
            }
            if (!c.RunActiveDocument())
                return 1;
            QElapsedTimer t;
            t.start();
            const FieldTotals *result = c.totals(c.query()->fieldByName(u"AMOUNT"));
            totals = std::min(totals, seconds(t));
            desktopSum = result ? result->sum : 0;
        }
        const double ratio = reference > 0 ? totals / reference : 0;
        std::printf("  totals of AMOUNT (SQLite)\n");
        std::printf("    one SELECT SUM, MIN, MAX, AVG, COUNT: %9.3f ms\n", reference * 1e3);
        std::printf("    desktop totals:                       %9.3f ms   ratio %.2f (target <= "
                    "2.00) %s\n",
                    totals * 1e3, ratio, verdict(ratio, 2.0));
        if (std::abs(desktopSum - sum) > 1e-6 * std::max(1.0, std::abs(sum))) {
            std::printf("bench_desktop: the totals differ from the statement's sum\n");
            return 1;
        }
        within = within && ratio <= 2.0;
    }
    return within ? 0 : 2;
}
