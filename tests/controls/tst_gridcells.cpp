// What the data grid's cells show and how they are edited: memo text, the
// memo editor, and default column widths that fit the values.
#include "controls/dblookupgrid.h"
#include "controlsfixture.h"
#include "dialogs/dialogtesting.h"
#include "engine/database.h"
#include "engine/datalink.h"
#include "engine/datasetmodel.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/field.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace dorvane;
using namespace dorvane::test;

namespace {

const QString kNote = QStringLiteral("First line of the note\nsecond line\nthird line");

// One grid over a table of the given fields and one row of values.
struct CellForm
{
    CellForm(const FieldDefs &defs, const QVariantList &row)
    {
        table = std::make_unique<MemoryTable>();
        table->setFieldDefs(defs);
        table->createTable();
        table->open();
        table->appendRecord(row);
        table->first();
        source.setDataSet(table.get());
        auto *layout = new QVBoxLayout(&form);
        grid = new TDBLookupGrid(&form);
        layout->addWidget(grid);
        grid->setDataSource(&source);
        form.resize(900, 400);
        form.show();
        form.activateWindow();
    }

    QString shown(int column) const { return grid->model()->index(0, column).data().toString(); }

    std::unique_ptr<MemoryTable> table;
    DataSource source;
    QWidget form;
    TDBLookupGrid *grid = nullptr;
};

} // namespace

class TestGridCells : public QObject
{
    Q_OBJECT

private slots:
    void memoCellsShowTheirFirstLine_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one line") << QVariant(QStringLiteral("Short note")) << "Short note";
        QTest::newRow("several lines")
            << QVariant(kNote) << QStringLiteral("First line of the note…");
        QTest::newRow("CR LF") << QVariant(QStringLiteral("a\r\nb")) << QStringLiteral("a…");
        QTest::newRow("empty") << QVariant(QString()) << "";
        QTest::newRow("null") << QVariant() << "";
    }
    void memoCellsShowTheirFirstLine()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        CellForm f(
            {{QStringLiteral("ID"), FieldType::Integer}, {QStringLiteral("NOTE"), FieldType::Memo}},
            {1, value});
        QCOMPARE(f.shown(1), shown);
        // The same while the record is being edited.
        f.table->edit();
        QCOMPARE(f.shown(1), shown);
        f.table->cancel();
    }

    void memoEditorKeepsTheNote()
    {
        CellForm f(
            {{QStringLiteral("ID"), FieldType::Integer}, {QStringLiteral("NOTE"), FieldType::Memo}},
            {1, kNote});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.grid->model()->index(0, 1));
        QTest::keyClick(f.grid, Qt::Key_F2);
        auto *editor = qobject_cast<QPlainTextEdit *>(f.grid->cellEditor());
        QVERIFY2(editor, "a memo is edited in a multi-line editor");
        QCOMPARE(editor->toPlainText(), kNote);
        QVERIFY(!editor->textCursor().hasSelection());
        QCOMPARE(editor->textCursor().position(), int(kNote.size()));
        // Several rows high for a note of several lines.
        QVERIFY(editor->height() >= 3 * f.grid->verticalHeader()->defaultSectionSize());

        // Typing adds to the note; Shift+Enter breaks a line, Enter posts.
        QTest::keyClicks(editor, QStringLiteral(" end"));
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, QStringLiteral("fourth"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(f.table->state(), DataSetState::Browse);
        f.table->first();
        QCOMPARE(f.table->fieldByName(QStringLiteral("NOTE"))->asString(),
                 kNote + QStringLiteral(" end\nfourth"));
    }

    // An editor that closes because the focus went elsewhere stores its
    // text; a text the field refuses is shown, and the field keeps its value.
    void editorLosingFocusShowsARefusedText()
    {
        CellForm f({{QStringLiteral("ID"), FieldType::Integer},
                    {QStringLiteral("QTY"), FieldType::Integer}},
                   {1, 10});
        auto *elsewhere = new QLineEdit(&f.form);
        f.form.layout()->addWidget(elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.grid->model()->index(0, 1));
        QTest::keyClick(f.grid, Qt::Key_F2);
        QWidget *editor = f.grid->cellEditor();
        QVERIFY(editor);
        selectAllEditor(editor);
        QTest::keyClicks(editor, QStringLiteral("ten"));
        dialogtesting::ExceptionWindows windows;
        elsewhere->setFocus();
        QTRY_VERIFY(!f.grid->cellEditor());
        QCOMPARE(windows.shown.size(), 1);
        QCOMPARE(windows.shown[0].message, QStringLiteral("'ten' is not a valid integer value"));
        QCOMPARE(f.table->fieldByName(QStringLiteral("QTY"))->asInteger(), 10);
        f.table->cancel();
    }

    void shortMemoEditsInItsCell()
    {
        // A one-line text (an SQL TEXT column) is edited like a string: in
        // its cell, caret at the end, Enter posts.
        CellForm f(
            {{QStringLiteral("ID"), FieldType::Integer}, {QStringLiteral("NAME"), FieldType::Memo}},
            {1, QStringLiteral("Plzeň")});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.grid->model()->index(0, 1));
        QTest::keyClick(f.grid, Qt::Key_F2);
        auto *editor = qobject_cast<QPlainTextEdit *>(f.grid->cellEditor());
        QVERIFY(editor);
        QVERIFY(!editor->textCursor().hasSelection());
        QVERIFY(editor->height() <= f.grid->verticalHeader()->defaultSectionSize() + 2);
        QTest::keyClicks(editor, QStringLiteral("-Sever"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(f.table->state(), DataSetState::Browse);
        f.table->first();
        QCOMPARE(f.table->fieldByName(QStringLiteral("NAME"))->asString(),
                 QStringLiteral("Plzeň-Sever"));
    }

    void twoGridsEditingOneRecord()
    {
        // Two grids over one dBASE table: the second cannot open an editor
        // on the record the first edits, and once the first has posted, the
        // second edits what was posted, not what it showed before.
        QTemporaryDir dir;
        Session session;
        addDirectoryDrivers(session.drivers());
        Database db(&session);
        db.setDriverName(QStringLiteral("STANDARD"));
        db.setParams({QStringLiteral("PATH=") + dir.path()});
        QVERIFY(db.connect());
        Table tables[2];
        DataSource sources[2];
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        TDBLookupGrid *grids[2];
        for (int i = 0; i < 2; ++i) {
            tables[i].setDatabase(&db);
            tables[i].setTableName(QStringLiteral("ORDERS.DBF"));
            if (i == 0) {
                tables[i].setFieldDefs(
                    {FieldDef("ORDERNO", FieldType::Integer), FieldDef("QTY", FieldType::Integer)});
                tables[i].createTable();
                tables[i].open();
                tables[i].appendRecord({1, 10});
                tables[i].appendRecord({2, 20});
                tables[i].close();
            }
            tables[i].open();
            sources[i].setDataSet(&tables[i]);
            grids[i] = new TDBLookupGrid(&form);
            layout->addWidget(grids[i]);
            grids[i]->setDataSource(&sources[i]);
        }
        form.resize(600, 500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto startEditing = [&](int i) {
            grids[i]->setFocus();
            grids[i]->setCurrentIndex(grids[i]->model()->index(0, 1));
            QTest::keyClick(grids[i], Qt::Key_F2);
        };

        // An editor opened and closed with nothing typed holds no lock.
        startEditing(0);
        QCOMPARE(tables[0].state(), DataSetState::Edit);
        QTest::keyClick(grids[0]->cellEditor(), Qt::Key_Escape);
        QCOMPARE(tables[0].state(), DataSetState::Browse);
        startEditing(0);
        grids[1]->setFocus(); // the editor loses the focus untouched
        QTRY_COMPARE(tables[0].state(), DataSetState::Browse);
        tables[1].edit();
        tables[1].cancel();

        startEditing(0);
        QCOMPARE(tables[0].state(), DataSetState::Edit);
        QTest::keyClicks(grids[0]->cellEditor(), QStringLiteral("7"));
        startEditing(1);
        QCOMPARE(app()->takeError(), QStringLiteral("Record locked by another user."));
        QVERIFY(!grids[1]->cellEditor());
        QCOMPARE(tables[1].state(), DataSetState::Browse);

        // The first grid's editor lost the focus to the second grid: its
        // text is in the record, which waits to be posted (the navigator's
        // Post).
        QCOMPARE(tables[0].state(), DataSetState::Edit);
        QCOMPARE(tables[0].fieldByName(QStringLiteral("QTY"))->asInteger(), 7);
        tables[0].post();
        startEditing(1);
        QVERIFY(grids[1]->cellEditor());
        QCOMPARE(editorText(grids[1]->cellEditor()), QStringLiteral("7"));
        QTest::keyClick(grids[1]->cellEditor(), Qt::Key_End);
        QTest::keyClicks(grids[1]->cellEditor(), QStringLiteral("1"));
        QTest::keyClick(grids[1]->cellEditor(), Qt::Key_Return);
        QCOMPARE(app()->takeError(), QString());
        Table check;
        check.setDatabase(&db);
        check.setTableName(QStringLiteral("ORDERS.DBF"));
        check.open();
        QCOMPARE(check.fieldByName(QStringLiteral("QTY"))->asInteger(), 71);
    }

    // A value set through the grid's model that the data set refuses (a
    // record another open edits, a text the field cannot take) is shown in
    // the exception window; setData returns false and the record stays as
    // stored.  An accepted value is posted.
    void refusedSetDataIsShown_data()
    {
        QTest::addColumn<bool>("lockedElsewhere");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("record locked by another open")
            << true << QVariant(99) << QStringLiteral("Record locked by another user.");
        QTest::newRow("text the field refuses")
            << false << QVariant(QStringLiteral("lots"))
            << QStringLiteral("'lots' is not a valid floating point value");
        QTest::newRow("accepted") << false << QVariant(QStringLiteral("55")) << QString();
    }
    void refusedSetDataIsShown()
    {
        QFETCH(bool, lockedElsewhere);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        QTemporaryDir dir;
        Session session;
        addDirectoryDrivers(session.drivers());
        Database db(&session);
        db.setDriverName(QStringLiteral("STANDARD"));
        db.setParams({QStringLiteral("PATH=") + dir.path()});
        QVERIFY(db.connect());
        auto openOrders = [&db](Table &t) {
            t.setDatabase(&db);
            t.setTableName(QStringLiteral("ORDERS.DBF"));
            t.open();
        };
        Table other;
        other.setDatabase(&db);
        other.setTableName(QStringLiteral("ORDERS.DBF"));
        other.setFieldDefs(
            {FieldDef("ORDERNO", FieldType::Integer), FieldDef("QTY", FieldType::Integer)});
        other.createTable();
        other.open();
        other.appendRecord({1, 10});
        other.first();
        if (lockedElsewhere)
            other.edit();

        Table table;
        openOrders(table);
        DataSource source;
        source.setDataSet(&table);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *grid = new TDBLookupGrid(&form);
        layout->addWidget(grid);
        grid->setDataSource(&source);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        dialogtesting::ExceptionWindows windows;
        QAbstractItemModel *model = grid->model();
        const QModelIndex qty = model->index(0, 1);
        QCOMPARE(model->setData(qty, value), message.isEmpty());
        QCOMPARE(windows.shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(windows.shown[0].message, message);
            QCOMPARE(windows.shown[0].over, &form);
        }
        QCOMPARE(table.state(), DataSetState::Browse);
        const int expected = message.isEmpty() ? value.toInt() : 10;
        QCOMPARE(model->data(qty).toString(), QString::number(expected));
        if (lockedElsewhere)
            other.cancel();
        Table check;
        openOrders(check);
        QCOMPARE(check.fieldByName(QStringLiteral("QTY"))->asInteger(), expected);
    }

    void defaultWidthsFitTheValues_data()
    {
        QTest::addColumn<FieldDef>("def");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown"); // empty: not checked
        QTest::newRow("N(12,2)") << FieldDef("AMOUNT", FieldType::Float, 12, false, 2)
                                 << QVariant(-99999999.5) << "-99999999.50";
        QTest::newRow("N(8,2) shows decimals")
            << FieldDef("PRICE", FieldType::Float, 8, false, 2) << QVariant(12.5) << "12.50";
        QTest::newRow("NUMERIC(10,3)") << FieldDef("RATE", FieldType::BCD, 3, false, 10)
                                       << QVariant(-1234567.125) << "-1234567.125";
        QTest::newRow("float") << FieldDef("SALARY", FieldType::Float) << QVariant(-1234567.25)
                               << "";
        QTest::newRow("currency") << FieldDef("C", FieldType::Currency)
                                  << QVariant::fromValue(Currency::fromDouble(-987654321.25)) << "";
        QTest::newRow("integer") << FieldDef("N", FieldType::Integer) << QVariant(-2147483647)
                                 << "";
        QTest::newRow("small") << FieldDef("S", FieldType::SmallInt) << QVariant(-32768) << "";
        QTest::newRow("date") << FieldDef("HIREDATE", FieldType::Date)
                              << QVariant(QDate(2024, 9, 28)) << "";
        QTest::newRow("date-time")
            << FieldDef("T", FieldType::DateTime)
            << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58))) << "";
        QTest::newRow("time") << FieldDef("TM", FieldType::Time) << QVariant(QTime(23, 59, 58))
                              << "";
        QTest::newRow("boolean") << FieldDef("PAID", FieldType::Boolean) << QVariant(false) << "";
        QTest::newRow("string") << FieldDef("PHONE", FieldType::String, 15)
                                << QVariant(QStringLiteral("+420 777 123 45")) << "";
        QTest::newRow("long title")
            << FieldDef("A_VERY_LONG_FIELD_TITLE", FieldType::Boolean) << QVariant(true) << "";
    }
    void defaultWidthsFitTheValues()
    {
        QFETCH(FieldDef, def);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        CellForm f({def}, {value});
        const QString text = f.shown(0);
        if (!shown.isEmpty())
            QCOMPARE(text, shown);
        // The cell's text and the title fit without "…" (the cell keeps a
        // margin of a few pixels on each side).
        const int width = f.grid->columnWidth(0);
        QVERIFY2(width >= f.grid->fontMetrics().horizontalAdvance(text) + 8,
                 qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(width)));
        QVERIFY(width >= f.grid->horizontalHeader()->fontMetrics().horizontalAdvance(def.name) + 8);
        // Not absurdly wide either.
        QVERIFY(width <= f.grid->fontMetrics().averageCharWidth() * 45);
    }
};

DORVANE_TEST_MAIN(TestGridCells)
#include "tst_gridcells.moc"
