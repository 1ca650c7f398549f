// The Decision support window over a desktop's grouped result on SQLite:
// opened through the program's registry, its cells against SQLite's own
// GROUP BY, the pivot bar moved by mouse and by keyboard, the graph, the
// dimension properties dialog, the export against dorvane-cli crosstab,
// and what it refuses before any window opens.
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "desktop/ui/dssform.h"
#include "desktop/ui/pivotbar.h"
#include "desktopscript.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "support/cliprocess.h"
#include "support/connecteddatabase.h"
#include "support/screenshot.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <map>

using namespace dorvane;
using dialogtesting::whenModal;

namespace {

// A desktop over ORDERS with the program's Decision support, its document
// grouped by CUSTNO and SALEDATE with the sum of AMOUNT and a count.
struct Desk
{
    TTolmarDesktop launcher;
    std::unique_ptr<DesktopController> c;
    test::DesktopScript script;

    explicit Desk(Database *database)
    {
        launcher.setDatabase(database);
        c = std::make_unique<DesktopController>(launcher);
        c->setUi(&script);
        QueryWindows windows = script.windows();
        windows.decisionSupport = runDecisionSupport;
        launcher.setWindows(windows);
    }
    TTolmarColumn *column(const QString &field, int grouping,
                          const QString &table = QStringLiteral("ORDERS"))
    {
        TTolmarColumn *column = c->activeDoc()->AddColumn();
        column->SetSourceField(table, field);
        column->Visible = true;
        column->SetGrouping(grouping);
        return column;
    }
};

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, w->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags a button and drops it at a point of another widget.
void drag(QWidget *button, QWidget *target, const QPoint &at)
{
    const QPoint from = button->mapToGlobal(button->rect().center());
    const QPoint to = target->mapToGlobal(at);
    sendMouse(button, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(button, QEvent::MouseMove, from + QPoint(20, 0), Qt::LeftButton);
    sendMouse(button, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(button, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

class TestDssWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    Session m_session;
    std::unique_ptr<Database> m_db;

    std::map<std::pair<QString, QString>, double> sqliteCells(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        if (!q.exec(sql))
            qFatal("%s", qPrintable(sql));
        std::map<std::pair<QString, QString>, double> cells;
        while (q.next())
            cells[{q.value(0).toString(), q.value(1).toString()}] = q.value(2).toDouble();
        return cells;
    }

private slots:
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("orders.sqlite"));
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(m_file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE ORDERS (ORDERNO INTEGER PRIMARY KEY, CUSTNO "
                                      "INTEGER, SALEDATE DATE, AMOUNT FLOAT)")));
        // 31 March and 1 April for one customer; a NULL date and amount.
        const char *rows[] = {"(1, 1221, '2024-03-31', 10.5)", "(2, 1221, '2024-04-01', 20)",
                              "(3, 1221, '2024-04-01', 4.25)", "(4, 1231, '2024-01-15', 100)",
                              "(5, 1231, '2023-11-30', 7)",    "(6, 1351, NULL, 3)",
                              "(7, 1351, '2024-05-05', NULL)", "(8, 1354, '2024-12-31', 1)"};
        for (const char *row : rows)
            QVERIFY(
                q.exec(QStringLiteral("INSERT INTO ORDERS VALUES ") + QString::fromLatin1(row)));
        // 70 row members by 14 column members, more than the graph draws.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE WIDE (C INTEGER, M INTEGER, A FLOAT)")));
        QVERIFY(q.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 979) "
            "INSERT INTO WIDE SELECT i / 14, i % 14, i FROM n")));
        registerBuiltinDrivers(m_session.drivers());
        m_db = support::connectedDatabase(&m_session, QStringLiteral("SQLITE"),
                                          QStringLiteral("DATABASE NAME=") + m_file);
    }

    // The window: quarter bins as SQLite sums them, a dimension dragged
    // onto rows and moved back by its menu, the graph's sets, the export
    // byte for byte what dorvane-cli crosstab prints, and a picture.
    void pivotGraphAndExport()
    {
        Desk desk(m_db.get());
        desk.column(QStringLiteral("CUSTNO"), 1);
        desk.column(QStringLiteral("SALEDATE"), 1);
        desk.column(QStringLiteral("AMOUNT"), 6);
        desk.column(QStringLiteral("ORDERNO"), 3);
        DesktopController &c = *desk.c;
        QVERIFY(c.RunActiveDocument());
        QVERIFY(c.button(DesktopButton::Decision).enabled);
        const QString sql = c.query()->sqlText();
        const QString exported = m_dir.filePath(QStringLiteral("cube.csv"));
        bool seen = false, missed = false;
        whenModal<TTolmarDSSForm>(
            [&](TTolmarDSSForm *form) {
                seen = true;
                const auto close = qScopeGuard([form] { form->reject(); });
                QVERIFY(form->buildCube());
                QCOMPARE(form->windowTitle(), QStringLiteral("Decision support system"));
                QCOMPARE(form->cube().rowCount(), 7);
                auto *props = form->findChild<QPushButton *>(QStringLiteral("PropertiesBtn"));
                QVERIFY(props->isEnabled());
                // Quarters through the dialog: pick the date, then "By quarter".
                whenModal<InputDlgWindow>(
                    [](InputDlgWindow *w) {
                        const auto close = qScopeGuard([w] {
                            if (w->isVisible())
                                w->reject();
                        });
                        auto *dims = w->findChild<QListWidget *>();
                        QCOMPARE(dims->count(), 1);
                        dims->setCurrentRow(0);
                        const auto radios = w->findChildren<QRadioButton *>();
                        QCOMPARE(radios.size(), 4);
                        QVERIFY(radios[0]->isChecked()); // no grouping yet
                        radios[2]->click();
                        w->okButton()->click();
                    },
                    &missed);
                props->click();
                QVERIFY(!missed);
                const CrossTab *tab = form->crossTab();
                std::map<std::pair<QString, QString>, double> got;
                for (int r = 0; r < tab->rowCount(); ++r)
                    for (int col = 0; col < tab->columnCount(); ++col)
                        if (const auto v = tab->value(r, col))
                            got[{tab->rowLabel(r, 0), tab->columnLabel(col, 0)}] = *v;
                const auto expected = sqliteCells(QStringLiteral(
                    "SELECT printf('%,d', CUSTNO), COALESCE(strftime('%Y', SALEDATE) || ' Q' || "
                    "((CAST(strftime('%m', SALEDATE) AS INTEGER) + 2) / 3), '(null)'), "
                    "SUM(AMOUNT) FROM ORDERS GROUP BY 1, 2 HAVING SUM(AMOUNT) IS NOT NULL"));
                QCOMPARE(got, expected);
                QVERIFY(expected.count({QStringLiteral("1,221"), QStringLiteral("2024 Q1")}));

                auto *chart = form->graph()->chart();
                const auto barSets = [chart] {
                    return qobject_cast<QBarSeries *>(chart->series().value(0))->count();
                };
                QCOMPARE(barSets(), tab->columnCount());

                // The date dragged onto rows: one column left, one set.
                PivotBar *bar = form->pivotBar();
                QWidget *rows = bar->group(PivotAxis::Rows);
                drag(bar->dimensionButton(1), rows, QPoint(rows->width() - 1, rows->height() / 2));
                QCOMPARE(bar->state().layout().rows, (std::vector<int>{0, 1}));
                QVERIFY(bar->state().layout().columns.empty());
                QCOMPARE(form->crossTab()->columnCount(), 1);
                QCOMPARE(barSets(), 1);
                // A click closes a dimension: summed over.
                bar->dimensionButton(0)->click();
                QCOMPARE(bar->state().layout().rows, std::vector<int>{1});
                bar->dimensionButton(0)->click();

                // Back to columns from the keyboard: Shift+F10, then the menu.
                QToolButton *date = bar->dimensionButton(1);
                date->setFocus();
                QTest::keyClick(date, Qt::Key_F10, Qt::ShiftModifier);
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                // Its letter alone moves it: no other item of the menu
                // shares that letter.
                QTest::keyClick(menu, Qt::Key_T);
                QTRY_VERIFY(!QApplication::activePopupWidget());
                QCOMPARE(bar->state().layout().columns, std::vector<int>{1});
                QCOMPARE(barSets(), form->crossTab()->columnCount());

                // The count as the current summary.
                bar->summaryButton(1)->click();
                QCOMPARE(form->crossTab()->summary().count, true);
                bar->summaryButton(0)->click();

                form->exportTo(exported);
                const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOTS");
                if (!folder.isEmpty() && QDir().mkpath(folder)) {
                    form->resize(1280, 800);
                    QTest::qWait(100); // the chart lays itself out anew
                    QImage image(form->size(), QImage::Format_ARGB32);
                    form->render(&image);
                    QVERIFY(test::notBlank(image));
                    QVERIFY(
                        image.save(QDir(folder).filePath(QStringLiteral("decision-support.png"))));
                }
            },
            &missed);
        QVERIFY(c.openWindow(DesktopButton::Decision));
        QVERIFY(seen);
        QVERIFY(!missed);
        QVERIFY(desk.script.errors.isEmpty());
        // Read once, though the window was active again after the dialog.
        QCOMPARE(desk.script.progressCaptions, QStringList{QStringLiteral("Building the cube...")});

        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const test::CliRun cli = test::runProgram(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli"),
            {QStringLiteral("crosstab"), m_file, sql, QStringLiteral("--bin"),
             QStringLiteral("SALEDATE=quarter")});
        QVERIFY2(cli.code == 0, qPrintable(cli.err));
        QCOMPARE(QString::fromUtf8(file.readAll()), cli.out);
    }

    // The graph draws at most 60 categories of 12 bars each (Qt Charts
    // crawls with thousands of bars); its title says what it left out,
    // while the grid keeps every cell.
    void graphCapped()
    {
        Desk desk(m_db.get());
        desk.column(QStringLiteral("C"), 1, QStringLiteral("WIDE"));
        desk.column(QStringLiteral("M"), 1, QStringLiteral("WIDE"));
        desk.column(QStringLiteral("A"), 6, QStringLiteral("WIDE"));
        QVERIFY(desk.c->RunActiveDocument());
        bool seen = false, missed = false;
        whenModal<TTolmarDSSForm>(
            [&](TTolmarDSSForm *form) {
                seen = true;
                const auto close = qScopeGuard([form] { form->reject(); });
                QVERIFY(form->buildCube());
                QCOMPARE(form->crossTab()->rowCount(), 70);
                QCOMPARE(form->crossTab()->columnCount(), 14);
                QChart *chart = form->graph()->chart();
                auto *series = qobject_cast<QBarSeries *>(chart->series().value(0));
                QVERIFY(series);
                QCOMPARE(series->count(), 12);
                QCOMPARE(series->barSets().first()->count(), 60);
                QVERIFY2(chart->title().endsWith(
                             QStringLiteral(" (first 60 of 70 rows, first 12 of 14 columns "
                                            "shown)")),
                         qPrintable(chart->title()));
            },
            &missed);
        QVERIFY(desk.c->openWindow(DesktopButton::Decision));
        QVERIFY(seen);
        QVERIFY(!missed);
        QVERIFY(desk.script.errors.isEmpty());
    }

    // Without a date "Properties" stays off; the dialog with nothing
    // selected clears the grouping it is given and changes nothing, and
    // Cancel leaves the cube as it was.
    void propertiesWithoutDatesOrSelection()
    {
        {
            Desk desk(m_db.get());
            desk.column(QStringLiteral("CUSTNO"), 1);
            desk.column(QStringLiteral("AMOUNT"), 6);
            QVERIFY(desk.c->RunActiveDocument());
            bool enabled = true;
            whenModal<TTolmarDSSForm>([&](TTolmarDSSForm *form) {
                form->buildCube();
                enabled =
                    form->findChild<QPushButton *>(QStringLiteral("PropertiesBtn"))->isEnabled();
                form->reject();
            });
            QVERIFY(desk.c->openWindow(DesktopButton::Decision));
            QVERIFY(!enabled);
        }
        Desk desk(m_db.get());
        desk.column(QStringLiteral("SALEDATE"), 1);
        desk.column(QStringLiteral("AMOUNT"), 6);
        QVERIFY(desk.c->RunActiveDocument());
        bool checked = true, done = false;
        whenModal<TTolmarDSSForm>([&](TTolmarDSSForm *form) {
            form->buildCube();
            const DimensionMap before = form->cube().dimensions();
            whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
                const auto close = qScopeGuard([w] {
                    if (w->isVisible())
                        w->reject();
                });
                const auto radios = w->findChildren<QRadioButton *>();
                radios[1]->click();
                checked = false;
                for (QRadioButton *r : radios)
                    checked = checked || r->isChecked();
                w->findChild<QListWidget *>()->setCurrentRow(0);
                radios[3]->click(); // by month, then Cancel
                w->reject();
            });
            QVERIFY(!form->editDimensions());
            QCOMPARE(form->cube().dimensions(), before);
            done = true;
            form->reject();
        });
        QVERIFY(desk.c->openWindow(DesktopButton::Decision));
        QVERIFY(done);
        QVERIFY(!checked);
    }

    // The rows are read behind the desktop's progress with the result's
    // controls held and its current record kept; Cancel closes the window.
    void cancelledReading()
    {
        struct Progress : test::DesktopScript
        {
            DataSet *data = nullptr;
            bool heldWhileReading = false;
            bool progressStep(qint64) override
            {
                heldWhileReading = data->controlsDisabled();
                return false;
            }
        };
        Desk desk(m_db.get());
        desk.column(QStringLiteral("CUSTNO"), 1);
        desk.column(QStringLiteral("AMOUNT"), 6);
        QVERIFY(desk.c->RunActiveDocument());
        Query *q = desk.c->query();
        q->moveBy(2);
        Progress progress;
        progress.data = q;
        desk.c->setUi(&progress);
        QVERIFY(desk.c->openWindow(DesktopButton::Decision));
        QCOMPARE(progress.progressCaptions, QStringList{QStringLiteral("Building the cube...")});
        QCOMPARE(progress.openProgress, 0);
        QVERIFY(progress.heldWhileReading);
        QVERIFY(!q->controlsDisabled());
        QCOMPARE(q->currentIndex(), 2);
        QVERIFY(progress.errors.isEmpty());
    }

    // AVG is no summary: the desktop shows the refusal naming the column,
    // and no window opens.
    void refusedBeforeAnyWindow()
    {
        Desk desk(m_db.get());
        desk.column(QStringLiteral("CUSTNO"), 1);
        TTolmarColumn *avg = desk.column(QStringLiteral("AMOUNT"), 2);
        avg->Caption = QStringLiteral("Mean amount");
        QVERIFY(desk.c->RunActiveDocument());
        bool opened = false;
        whenModal<TTolmarDSSForm>([&](TTolmarDSSForm *form) {
            opened = true;
            form->reject();
        });
        QVERIFY(!desk.c->openWindow(DesktopButton::Decision));
        QTest::qWait(50);
        QVERIFY(!opened);
        QCOMPARE(desk.script.errors.size(), 1);
        QVERIFY2(desk.script.errors[0].contains(QStringLiteral("Mean amount")),
                 qPrintable(desk.script.errors[0]));
    }
};

QTEST_MAIN(TestDssWindow)
#include "tst_dsswindow.moc"
