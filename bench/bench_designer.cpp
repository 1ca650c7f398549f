// The query designer: every column of a 250-field table made from its table
// window and the QBE grid rebuilt, its 251 x 9 cell texts read as the grid
// widget shows them, against filling a QTableWidget with the same texts in
// the same run.  Prints the times and their ratio (target: at most 3).
#include "designer/designercontroller.h"
#include "designer/designerdialogs.h"
#include "designer/qbegrid.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/fielddef.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/transferclass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace dorvane;

namespace {

constexpr int kFields = 250;
constexpr int kRuns = 7;

// Nobody asks anything while columns are made.
class NoDialogs : public DesignerDialogs
{
public:
    bool confirm(const QString &, BoxKind) override { return false; }
    void inform(const QString &) override {}
    std::optional<QString> askDocumentName() override { return std::nullopt; }
    std::optional<ActiveDocumentAnswer> chooseActiveDocument(const std::vector<TTolmarDoc *> &,
                                                             TTolmarDoc *) override
    {
        return std::nullopt;
    }
    std::optional<int> askChoice(const ChoiceRequest &) override { return std::nullopt; }
    std::optional<CaptionAnswer> askCaption(const QString &, const QString &,
                                            const QString &) override
    {
        return std::nullopt;
    }
    std::optional<CalcTypeAnswer> askCalcType(const CalcTypeRequest &) override
    {
        return std::nullopt;
    }
    std::optional<CriteriaAnswer> editCriteria(const CriteriaRequest &) override
    {
        return std::nullopt;
    }
};

FieldDefs wideFields()
{
    static const FieldType types[] = {FieldType::Integer, FieldType::String, FieldType::Float,
                                      FieldType::Date, FieldType::Boolean};
    FieldDefs defs;
    for (int i = 0; i < kFields; ++i) {
        const FieldType type = types[i % 5];
        defs.append(FieldDef(QStringLiteral("FIELD_%1").arg(i, 3, 10, QChar(u'0')), type,
                             type == FieldType::String ? 30 : 0));
    }
    return defs;
}

qint64 median(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.db"));
    {
        // The driver opens existing files only.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench-create");
        db.setDatabaseName(file);
        db.open();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-create"));
    Session session;
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    database.setDriverName(QStringLiteral("SQLITE"));
    database.setParams({QStringLiteral("DATABASE NAME=") + file});
    database.setLoginPrompt(false);
    database.connect();
    {
        Table table;
        table.setDatabase(&database);
        table.setTableName(QStringLiteral("WIDE"));
        table.setFieldDefs(wideFields());
        table.createTable();
    }

    std::vector<qint64> designerTimes;
    std::vector<qint64> referenceTimes;
    QStringList texts; // the designer's texts, which the reference shows too
    qsizetype designerChars = 0;
    qsizetype referenceChars = 0;
    for (int run = 0; run < kRuns; ++run) {
        QStringList tableNames;
        TTransferClass context;
        context.Database = &database;
        context.TableNames = &tableNames;
        NoDialogs dialogs;
        DesignerController designer(&context, &dialogs);
        designer.ShowDesigner(true);
        TTolmarTable *table = designer.AddTableFromCombo(QStringLiteral("WIDE"));

        QElapsedTimer t;
        t.start();
        designer.AddAllColumns(table);
        QbeGridController &grid = designer.grid();
        grid.RebuildGrid(nullptr);
        texts.clear();
        for (int row = 0; row < QbeGridController::kFixedRows; ++row) {
            for (int column = 0; column < grid.columnCount(); ++column)
                texts << grid.cellText(column, row);
        }
        designerTimes.push_back(t.nsecsElapsed());
        designerChars = 0;
        for (const QString &text : texts)
            designerChars += text.size();
        if (grid.columnCount() != kFields + 1) {
            std::printf("bench_designer: %d grid columns instead of %d\n", grid.columnCount(),
                        kFields + 1);
            return 1;
        }

        QTableWidget widget;
        t.restart();
        widget.setColumnCount(kFields + 1);
        widget.setRowCount(QbeGridController::kFixedRows);
        int at = 0;
        for (int row = 0; row < QbeGridController::kFixedRows; ++row) {
            for (int column = 0; column <= kFields; ++column)
                widget.setItem(row, column, new QTableWidgetItem(texts.at(at++)));
        }
        referenceTimes.push_back(t.nsecsElapsed());
        referenceChars = 0;
        for (int row = 0; row < widget.rowCount(); ++row) {
            for (int column = 0; column < widget.columnCount(); ++column)
                referenceChars += widget.item(row, column)->text().size();
        }
    }
    if (designerChars != referenceChars || designerChars == 0) {
        std::printf("bench_designer: the reference shows other texts than the grid\n");
        return 1;
    }
    const qint64 designer = median(designerTimes);
    const qint64 reference = median(referenceTimes);
    auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    std::printf("bench_designer: %d fields, %d x %d cells, median of %d runs\n", kFields,
                kFields + 1, int(QbeGridController::kFixedRows), kRuns);
    std::printf("  QTableWidget reference:        %8.2f ms\n", ms(reference));
    std::printf("  columns made, grid rebuilt:    %8.2f ms\n", ms(designer));
    const double ratio = reference > 0 ? double(designer) / double(reference) : 0.0;
    std::printf("  ratio designer/QTableWidget:   %.2f (target <= 3.00)\n", ratio);
    return 0;
}
