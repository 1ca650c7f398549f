// "Definition of calculated field" on a document of 30 tables of 250 fields:
// the window built offscreen (its definition's field list of 7,500 rows
// and the list's model), then OK on a 250-character definition (checked
// and re-written), against filling a QStandardItemModel with the same 7,500
// texts plus TExpParser::Check of the same text over the same names, in
// the same run.  Prints the times and their ratio (target: at most 2), of
// the medians and of the fastest runs: on a machine shared with other work
// a run that the scheduler interrupts costs a time slice more, and the
// fastest runs show the cost without that.
#include "benchsqlite.h"
#include "designer/calcdefinition.h"
#include "designer/ui/calcform.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "expr/parser.h"
#include "expr/scanner.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace dorvane;

namespace {

constexpr int kTables = 30;
constexpr int kFields = 250;
constexpr int kRuns = 31;

qint64 median(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

QString tableName(int t)
{
    return QStringLiteral("T%1").arg(t, 2, 10, QChar(u'0'));
}

// Integer, text, float, date and boolean fields in turn.
QString wideColumns()
{
    static const char *const types[] = {"INTEGER", "VARCHAR(30)", "DOUBLE", "DATE", "BOOLEAN"};
    QStringList columns;
    for (int i = 0; i < kFields; ++i)
        columns
            << QStringLiteral("F%1 %2").arg(i, 3, 10, QChar(u'0')).arg(QLatin1String(types[i % 5]));
    return columns.join(QStringLiteral(", "));
}

// Fields of several tables added and multiplied, 250 characters.
QString definitionText()
{
    QString text;
    for (int i = 0;; ++i) {
        const QString op = i % 3 ? QStringLiteral(" + ") : QStringLiteral(" * ");
        const QString term = (i == 0 ? QString() : op) + tableName(i % kTables) + u'.' +
                             QStringLiteral("F%1").arg((i * 5) % kFields, 3, 10, QChar(u'0'));
        if (text.size() + term.size() > 250)
            break;
        text += term;
    }
    return text + QString(250 - text.size(), u' ');
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.db"));
    const bool made = benchsqlite::fill(
        file,
        [](QSqlQuery &q) {
            for (int t = 0; t < kTables; ++t)
                q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(t), wideColumns()));
        },
        [](QSqlQuery &) {});
    if (!made) {
        std::printf("bench_propdialogs: the tables could not be made\n");
        return 1;
    }
    Session session;
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    benchsqlite::connectFile(database, file);
    QStringList tableNames;
    TTransferClass context;
    context.Database = &database;
    context.TableNames = &tableNames;
    TTolmarDocs docs(&context);
    TTolmarDoc *doc = docs.NewDoc();
    for (int t = 0; t < kTables; ++t)
        doc->AddTable(tableName(t));

    const QString text = definitionText();
    std::vector<qint64> formTimes, referenceTimes;
    QStringList rows;
    QString built;
    int listed = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        {
            TCalcForm form(*doc, QString());
            listed = form.fieldList()->model()->rowCount();
            const CalcOutcome outcome = form.definition().accept(text, false);
            formTimes.push_back(timer.nsecsElapsed());
            if (!outcome.accepted) {
                std::printf("bench_propdialogs: the definition was refused: %s\n",
                            qPrintable(outcome.error));
                return 1;
            }
            built = form.result();
            rows = form.definition().rows();
        }

        QStringList names;
        for (qsizetype i = 1; i < rows.size(); ++i)
            names << rows.at(i).left(rows.at(i).indexOf(u':'));
        timer.restart();
        QStandardItemModel model(int(rows.size()) - 1, 1);
        for (int r = 1; r < rows.size(); ++r)
            model.setItem(r - 1, 0, new QStandardItem(rows.at(r)));
        TScanner scanner;
        scanner.SetSource(text);
        TExpParser parser(scanner, names);
        parser.Check();
        referenceTimes.push_back(timer.nsecsElapsed());
        if (model.rowCount() != listed) {
            std::printf("bench_propdialogs: the window lists %d rows, the reference %d\n", listed,
                        model.rowCount());
            return 1;
        }
    }
    if (listed != kTables * kFields) {
        std::printf("bench_propdialogs: %d rows listed instead of %d\n", listed, kTables * kFields);
        return 1;
    }

    const qint64 form = median(formTimes);
    const qint64 reference = median(referenceTimes);
    const qint64 formBest = *std::min_element(formTimes.begin(), formTimes.end());
    const qint64 referenceBest = *std::min_element(referenceTimes.begin(), referenceTimes.end());
    std::printf("bench_propdialogs: %d tables x %d fields, a %d-character definition (%d built), "
                "median of %d runs\n",
                kTables, kFields, int(text.size()), int(built.size()), kRuns);
    std::printf("                                              median   fastest\n");
    std::printf("  QStandardItemModel + TExpParser reference: %8.2f  %8.2f ms\n", ms(reference),
                ms(referenceBest));
    std::printf("  calculated field window filled, OK:        %8.2f  %8.2f ms\n", ms(form),
                ms(formBest));
    auto ratio = [](qint64 a, qint64 b) { return b > 0 ? double(a) / double(b) : 0.0; };
    std::printf("  ratio window/reference:                    %8.2f  %8.2f (target <= 2.00)\n",
                ratio(form, reference), ratio(formBest, referenceBest));
    docs.Clear();
    return 0;
}
