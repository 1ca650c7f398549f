// The query designer: every column of a 250-field table made from its table
// window and the QBE grid rebuilt, its 251 x 9 cell texts read as the grid
// widget shows them, against filling a QTableWidget with the same texts in
// the same run.  Prints the times and their ratio (target: at most 3).
//
// Then the designer window's table area with 30 tables and 60 relations
// rendered into an image, against drawing the same cells, texts and arrows
// with QPainter straight into an image of the same size (target: at most 2).
#include "common/registrystore.h"
#include "designer/designercontroller.h"
#include "designer/designerdialogs.h"
#include "designer/qbegrid.h"
#include "designer/tablewindows.h"
#include "designer/ui/designerform.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/fielddef.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace dorvane;

namespace {

// Columns of the WIDE table. The QBE grid is expected to have one column more than this.
constexpr int kFields = 250;
// Odd, so median picks the middle time exactly.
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
    bool runForm(PropForm &) override { return false; }
    bool hasForms() const override { return false; }
    bool editColumnStyle(TColStyle &, TTolmarDoc &) override { return false; }
    bool hasColumnStyle() const override { return false; }
    std::optional<QString> defineSqlCalculated(TTolmarDoc &, const QString &) override
    {
        return std::nullopt;
    }
    bool hasSqlDefinition() const override { return false; }
    std::optional<CriteriaAnswer> editCriteria(const CriteriaRequest &) override
    {
        return std::nullopt;
    }
};

// Field types cycle through five kinds, and only strings get a size of 30. For example, i = 6
// gives FIELD_006 as a String, and i = 7 gives FIELD_007 as a Float.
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

// Laid out six to a row in the table area, which makes five rows.
constexpr int kAreaTables = 30;
constexpr int kAreaRuns = 15;

// Six fields a table: a key, two that relations join, and three more.
FieldDefs areaFields()
{
    return {FieldDef("ID", FieldType::Integer, 0, true), FieldDef("NEXT_ID", FieldType::Integer),
            FieldDef("FAR_ID", FieldType::Integer),      FieldDef("NAME", FieldType::String, 20),
            FieldDef("AMOUNT", FieldType::Float),        FieldDef("BORN", FieldType::Date)};
}

// What the table area shows, drawn straight with QPainter: each window's
// cells (fill, grid lines, text), its frame, and each arrow's lines and tip.
void drawAreaDirectly(QPainter &p, const DesignerController &designer)
{
    using namespace tablewindow;
    const QColor line(160, 160, 160);
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    p.setFont(small);
    const int widths[] = {kNumberWidth, kNameWidth, kTypeWidth};
    for (TTolmarTable *table : designer.tablesOnArea()) {
        const QRect bounds = designer.tableWindow(table)->bounds;
        p.fillRect(bounds, Qt::white);
        // Rows run from 0 through FieldCount, one more than the number of fields.
        for (int row = 0; row <= table->FieldCount(); ++row) {
            int left = bounds.left();
            for (int column = 0; column < 3; ++column) {
                const QRect cell(left, bounds.top() + kRowPitch * row, widths[column], kRowHeight);
                left += widths[column];
                const CellLook look = cellLook(*table, row, column, false);
                // The clDefault background is drawn as white.
                p.fillRect(cell, look.background == colors::clDefault ? QColor(Qt::white)
                                                                      : toQColor(look.background));
                p.setPen(line);
                p.drawLine(cell.topRight() + QPoint(1, 0), cell.bottomRight() + QPoint(1, 1));
                p.drawLine(cell.bottomLeft() + QPoint(0, 1), cell.bottomRight() + QPoint(1, 1));
                p.setPen(Qt::black);
                p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           cellText(*table, row, column));
            }
        }
        p.setPen(Qt::black);
        p.drawRect(bounds.adjusted(0, 0, -1, -1));
    }
    const QPen thick(Qt::black, 2);
    const QPen thin(Qt::black, 1);
    // Each arrow is a thick stem, a thin middle segment, a thick segment to the neck, and a filled
    // polygon for the tip.
    for (const DesignerController::Arrow &arrow : designer.RelationArrows()) {
        const RelationArrow &a = arrow.shape;
        p.setPen(thick);
        p.drawLine(a.start, a.out);
        p.setPen(thin);
        p.drawLine(a.out, a.bend);
        p.setPen(thick);
        p.drawLine(a.bend, a.neck);
        p.setPen(thin);
        p.setBrush(Qt::black);
        p.drawPolygon(a.tip.data(), int(a.tip.size()));
        p.setBrush(Qt::NoBrush);
    }
}

// Sorts its own copy and returns the middle element: index 3 of 7 runs, or 7 of 15.
qint64 median(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is already set, so the benchmark runs without a
    // display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.db"));
    {
        // The driver opens existing files only.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench-create");
        // Opening and closing makes an empty SQLite file for the driver to open.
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
    // A new controller and designer every run, so AddAllColumns always starts from a table with no
    // columns.
    for (int run = 0; run < kRuns; ++run) {
        QStringList tableNames;
        TTransferClass context;
        context.Database = &database;
        context.TableNames = &tableNames;
        NoDialogs dialogs;
        DesignerController designer(&context, &dialogs);
        designer.ShowDesigner(true);
        TTolmarTable *table = designer.AddTableFromCombo(QStringLiteral("WIDE"));

        // The clock starts after the table has been added. Each time covers making the columns,
        // rebuilding the grid and reading every cell text.
        QElapsedTimer t;
        t.start();
        designer.AddAllColumns(table);
        QbeGridController &grid = designer.grid();
        grid.RebuildGrid(nullptr);
        texts.clear();
        // Texts are collected row by row. The reference below fills its items in the same order
        // through at++.
        for (int row = 0; row < QbeGridController::kFixedRows; ++row) {
            for (int column = 0; column < grid.columnCount(); ++column)
                texts << grid.cellText(column, row);
        }
        designerTimes.push_back(t.nsecsElapsed());
        designerChars = 0;
        for (const QString &text : texts)
            designerChars += text.size();
        // Checked after the time is recorded, so the check costs nothing in the measurement.
        if (grid.columnCount() != kFields + 1) {
            std::printf("bench_designer: %d grid columns instead of %d\n", grid.columnCount(),
                        kFields + 1);
            return 1;
        }

        // The reference time covers sizing the widget and creating and setting every item. The
        // widget is never shown.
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
        // The reference texts are read back outside the timing, only to compare character totals.
        for (int row = 0; row < widget.rowCount(); ++row) {
            for (int column = 0; column < widget.columnCount(); ++column)
                referenceChars += widget.item(row, column)->text().size();
        }
    }
    // Equal totals show the reference held the grid's texts. A total of zero fails too, since
    // nothing would have been compared.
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
    // Guarded against a zero reference time; the target is at most 3.
    const double ratio = reference > 0 ? double(designer) / double(reference) : 0.0;
    std::printf("  ratio designer/QTableWidget:   %.2f (target <= 3.00)\n", ratio);

    // The table area ------------------------------------------------------------------
    for (int i = 0; i < kAreaTables; ++i) {
        Table table;
        table.setDatabase(&database);
        table.setTableName(QStringLiteral("T%1").arg(i, 2, 10, QChar(u'0')));
        table.setFieldDefs(areaFields());
        table.createTable();
    }
    QStringList tableNames;
    TTransferClass context;
    context.Database = &database;
    context.TableNames = &tableNames;
    TTolmarDocs docs(&context);
    RegistryStore registry(dir.filePath(QStringLiteral("bench.conf")));
    DesignerWindowOptions options;
    options.registry = &registry;
    int relations = 0;
    {
        // The form lives in this block, so it is destroyed before docs.Clear runs.
        TTolmarDesignerForm form(docs, nullptr, options);
        form.resize(1400, 1400);
        form.prepare(true);
        form.show();
        DesignerController &designer = form.controller();
        std::vector<TTolmarTable *> tables;
        for (int i = 0; i < kAreaTables; ++i) {
            TTolmarTable *t =
                designer.AddTableFromCombo(QStringLiteral("T%1").arg(i, 2, 10, QChar(u'0')));
            // Column i % 6 sits at x = 20 + 220 * column and row i / 6 at y = 20 + 170 * row. For
            // example, i = 13 is placed at (240, 360) and is sized for six fields.
            designer.SetWindowBounds(t, QRect(20 + (i % 6) * 220, 20 + (i / 6) * 170,
                                              tablewindow::kWidth, tablewindow::height(6)));
            tables.push_back(t);
        }
        for (int i = 0; i < kAreaTables; ++i) {
            // Table i's NEXT_ID is joined to the ID of table i + 1 and its FAR_ID to the ID of
            // table i + 7, both modulo 30. For example, table 25 links to tables 26 and 2. That
            // gives 60 relations, which are checked at the end.
            designer.DropField(tables[size_t(i)], 1, tables[size_t((i + 1) % kAreaTables)], 0);
            designer.DropField(tables[size_t(i)], 2, tables[size_t((i + 7) % kAreaTables)], 0);
        }
        relations = int(designer.RelationArrows().size());
        // Pending events are handled before the first timed render.
        app.processEvents();

        std::vector<qint64> windowTimes;
        std::vector<qint64> directTimes;
        QSize size;
        for (int run = 0; run < kAreaRuns; ++run) {
            QElapsedTimer t;
            t.start();
            // The size of the rendered image sets the size of the direct image, so both paint the
            // same number of pixels.
            const QImage shown = form.renderTableArea();
            windowTimes.push_back(t.nsecsElapsed());
            size = shown.size();

            t.restart();
            // Allocating and filling the image counts toward the direct time.
            QImage direct(size, QImage::Format_ARGB32_Premultiplied);
            direct.fill(QColor(240, 240, 240));
            {
                // The painter's scope ends before the clock is read, so the painting has finished
                // when the time is taken.
                QPainter p(&direct);
                drawAreaDirectly(p, designer);
            }
            directTimes.push_back(t.nsecsElapsed());
        }
        const qint64 window = median(windowTimes);
        const qint64 direct = median(directTimes);
        std::printf("bench_designer: table area of %d tables and %d relations, %dx%d pixels, "
                    "median of %d runs\n",
                    kAreaTables, relations, size.width(), size.height(), kAreaRuns);
        std::printf("  QPainter drawing directly:     %8.2f ms\n", ms(direct));
        std::printf("  table area rendered:           %8.2f ms\n", ms(window));
        const double areaRatio = direct > 0 ? double(window) / double(direct) : 0.0;
        std::printf("  ratio area/QPainter:           %.2f (target <= 2.00)\n", areaRatio);
    }
    docs.Clear();
    // The relation count is checked after the times are printed; any count other than 60 gives
    // exit status 1.
    if (relations != 2 * kAreaTables) {
        std::printf("bench_designer: %d relations drawn instead of %d\n", relations,
                    2 * kAreaTables);
        return 1;
    }
    return 0;
}
