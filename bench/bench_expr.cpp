// Calculated-column programs over a million rows, against the same
// computation in Lua 5.4 measured in the same run.
#include "expr/eeprog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace dorvane;

namespace {

constexpr int kRows = 1000000;
constexpr int kRounds = 3;
const char *const kProgram = "IF (A > 0) THEN RESULT = A * B + C / 2; ELSE RESULT = 0; ENDIF;";

// The same rows and the same program, compiled by Lua once and called per
// row; only the loop is timed.
const char *const kLuaScript = R"(
local n, rounds = ...
n, rounds = tonumber(n), tonumber(rounds)
local A, B, C = {}, {}, {}
for i = 0, n - 1 do
  A[i + 1] = i % 7 - 3
  B[i + 1] = i % 13 * 0.5
  C[i + 1] = i % 11
end
local function program(a, b, c)
  local result
  if a > 0 then result = a * b + c / 2 else result = 0 end
  return result
end
local best, sum = math.huge, 0
for round = 1, rounds do
  local t0 = os.clock()
  sum = 0
  for i = 1, n do
    sum = sum + program(A[i], B[i], C[i])
  end
  best = math.min(best, os.clock() - t0)
end
print(string.format("%.9f %.17g", best, sum))
)";

struct Rows
{
    std::vector<double> a, b, c;
};

Rows makeRows()
{
    Rows rows;
    rows.a.resize(kRows);
    rows.b.resize(kRows);
    rows.c.resize(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows.a[i] = i % 7 - 3;
        rows.b[i] = i % 13 * 0.5;
        rows.c[i] = i % 11;
    }
    return rows;
}

struct Timing
{
    double seconds = 0;
    double sum = 0;
};

// Best of a few rounds; each round runs the program once per row.
template <typename PerRow> Timing measure(TeeProg &prog, double &result, PerRow setRow)
{
    Timing best{1e300, 0};
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        double sum = 0;
        for (int i = 0; i < kRows; ++i) {
            setRow(i);
            prog.Run();
            sum += result;
        }
        best.seconds = std::min(best.seconds, timer.nsecsElapsed() / 1e9);
        best.sum = sum;
    }
    return best;
}

TeeProg *newProgram(double &result)
{
    auto *prog = new TeeProg(RegionalSettings::fromLocale(QLocale::c()));
    prog->SetVars({"RESULT", "A", "B", "C"});
    prog->OnAssignVar = [&result](TeeProg &, int, double value) { result = value; };
    prog->Compile(kProgram);
    return prog;
}

bool runLua(Timing &timing, QString &problem)
{
    QTemporaryFile script;
    if (!script.open()) {
        problem = QStringLiteral("cannot write the Lua script");
        return false;
    }
    script.write(kLuaScript);
    script.flush();
    QProcess lua;
    lua.start(QStringLiteral("lua5.4"),
              {script.fileName(), QString::number(kRows), QString::number(kRounds)});
    if (!lua.waitForFinished(600000) || lua.exitCode() != 0) {
        problem = QStringLiteral("lua5.4 did not run: ") + lua.errorString() +
                  QString::fromLocal8Bit(lua.readAllStandardError());
        return false;
    }
    const QStringList parts = QString::fromLatin1(lua.readAllStandardOutput()).split(u' ');
    if (parts.size() != 2) {
        problem = QStringLiteral("unexpected output from lua5.4");
        return false;
    }
    timing.seconds = parts[0].toDouble();
    timing.sum = parts[1].toDouble();
    return true;
}

void report(const char *label, const Timing &timing, const Timing &lua, bool haveLua)
{
    std::printf("  %-28s %9.1f ms  %6.1f ns/row", label, timing.seconds * 1e3,
                timing.seconds * 1e9 / kRows);
    if (haveLua)
        std::printf("  ratio to Lua %.2f (%s)", timing.seconds / lua.seconds,
                    timing.sum == lua.sum ? "same sum" : "SUM DIFFERS");
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Rows rows = makeRows();

    double result = 0;
    std::unique_ptr<TeeProg> byEvent(newProgram(result));
    const double *a = rows.a.data(), *b = rows.b.data(), *c = rows.c.data();
    // A handler as calculated columns have one: the variable's column, read
    // at the current row.
    const double *const columns[4] = {nullptr, a, b, c};
    int row = 0;
    byEvent->OnGetVarValue = [&](TeeCustomExpr &, int index, double &value) {
        value = columns[index][row];
    };
    const Timing events = measure(*byEvent, result, [&](int i) { row = i; });

    // The way calculated columns run: each variable bound to the column's
    // current value, which the row cursor fills.
    std::unique_ptr<TeeProg> bound(newProgram(result));
    double current[3] = {0, 0, 0};
    for (int var = 1; var <= 3; ++var)
        bound->BindVariable(var, &current[var - 1]);
    const Timing direct = measure(*bound, result, [&](int i) {
        current[0] = a[i];
        current[1] = b[i];
        current[2] = c[i];
    });

    Timing lua;
    QString problem;
    const bool haveLua = runLua(lua, problem);

    std::printf("bench_expr: %d rows of %s (best of %d)\n", kRows, kProgram, kRounds);
    report("program, values by event", events, lua, haveLua);
    report("program, bound values", direct, lua, haveLua);
    if (haveLua)
        std::printf("  %-28s %9.1f ms  %6.1f ns/row  (reference)\n", "lua5.4", lua.seconds * 1e3,
                    lua.seconds * 1e9 / kRows);
    else
        std::printf("  lua5.4 reference missing: %s\n", qPrintable(problem));
    return haveLua ? 0 : 1;
}
