// Copying records between the commander's panes in a real window: the
// demo dBASE folder on the left, the demo SQLite file on the right, the
// field mapper, the trimming question, the report, Fast copy and a row
// dropped from one grid onto the other.

#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/transfercommands.h"
#include "common/registrystore.h"
#include "controls/dblookupgrid.h"
#include "demo/demodatabases.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/field.h"
#include "panetestsupport.h"
#include "transfer/ui/copyform.h"
#include "widgets/errorsform.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using namespace dorvane::test;
using dialogtesting::whenModal;

namespace {

// Answers the trimming question with its first choice; *missed tells when
// it was not asked (any other window that came instead is closed).
void answerTrim(bool *missed = nullptr)
{
    whenModal<InputDlgWindow>([](InputDlgWindow *w) { w->tryAccept(); }, missed);
}

// Sends a row of side from onto the grid of side to, as a drop does.
void dropRow(TDorvaneForm &form, int from, int to, QPoint at = QPoint(20, 30))
{
    QMimeData data;
    data.setData(TransferCommands::rowMimeType(), QByteArray::number(from));
    QWidget *viewport = form.pane(to).grid->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The run starts after the drag has ended.
    QCoreApplication::processEvents();
}

} // namespace

class TestTransferCommands : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_demo;
    QString m_sqlite;

    void sql(const QString &statement)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(m_sqlite);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY2(q.exec(statement), qPrintable(statement));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("t"));
    }

    // The COMPANY of every customer of the right pane, by number.
    QMap<int, QString> rightCompanies(TDorvaneForm &form)
    {
        QMap<int, QString> out;
        Table &t = form.paneData(1).table();
        t.refresh();
        for (t.first(); !t.eof(); t.next())
            out.insert(int(t.fieldByName(u"CUSTNO")->asInteger()),
                       t.fieldByName(u"COMPANY")->asString());
        return out;
    }

    void openPanes(TDorvaneForm &form, const QString &rightTable = QStringLiteral("CUSTOMER"))
    {
        form.OpenDatabaseByPath(0, m_demo);
        activate(form.pane(0).tables, QStringLiteral("CUSTOMER.DBF"));
        activate(form.pane(1).alias, QStringLiteral("DEMO_SQLITE"));
        activate(form.pane(1).tables, rightTable);
    }

    // The window over this test's demo databases with settings of its own.
    struct Commander
    {
        Commander(const QString &sqlite, const QString &demo, const QString &settings)
            : session(demoSession(sqlite, demo)), reg(settings), form(reg, session.get())
        {}
        std::unique_ptr<Session> session;
        RegistryStore reg;
        TDorvaneForm form;
    };
    // The window shown, the folder's CUSTOMER.DBF on the left and the SQLite
    // CUSTOMER on the right.
    std::unique_ptr<Commander> shownCommander()
    {
        static int n = 0;
        auto c = std::make_unique<Commander>(
            m_sqlite, m_demo, m_dir.filePath(QStringLiteral("commander%1.conf").arg(++n)));
        c->form.resize(1280, 800);
        c->form.show();
        if (!QTest::qWaitForWindowExposed(&c->form))
            return nullptr;
        openPanes(c->form);
        return c;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        // Fresh demo databases for every test.  The right CUSTOMER holds
        // every other customer; two of them under another company name.
        static int n = 0;
        m_demo = m_dir.filePath(QStringLiteral("demo%1").arg(++n));
        createDemoDatabases(m_demo);
        m_sqlite = m_demo + QStringLiteral("/dorvane_demo.sqlite");
        sql(QStringLiteral("DELETE FROM CUSTOMER WHERE rowid % 2 = 0"));
        sql(QStringLiteral("UPDATE CUSTOMER SET COMPANY = 'CHANGED' WHERE rowid IN (1, 3)"));
    }

    void copyAllAppendReportsViolations()
    {
        auto session = demoSession(m_sqlite, m_demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("a.conf")));
        TDorvaneForm form(reg, session.get());
        form.resize(1280, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openPanes(form);
        const int leftCount = int(form.paneData(0).table().recordCount());
        const int before = int(form.paneData(1).table().recordCount());
        QVERIFY(form.pane(0).copyBtn->isEnabled());
        QVERIFY(form.pane(0).fastCopyBtn->isEnabled());

        QStringList report;
        QString reportCaption;
        whenModal<TCopyForm>([&](TCopyForm *w) {
            w->findChild<QPushButton *>(QStringLiteral("DefaultBtn"))->click();
            QCOMPARE(w->sourceFields().size(), 6);
            answerTrim();
            whenModal<TErrorsForm>([&](TErrorsForm *e) {
                report = e->lines();
                reportCaption = e->windowTitle();
                e->accept();
            });
            w->findChild<QPushButton *>(QStringLiteral("CopyBtn"))->click();
        });
        form.pane(0).copyBtn->click();

        QCOMPARE(form.paneData(1).table().recordCount(), leftCount);
        QCOMPARE(reportCaption, QStringLiteral("Errors"));
        QVERIFY(
            report.contains(QStringLiteral("Moved records          \t%1").arg(leftCount - before)));
        QVERIFY(report.contains(QStringLiteral("Key violation records  \t%1").arg(before)));
        QVERIFY(report.contains(QStringLiteral("Key violation errors: Key values")));
        // Records already there are left alone.
        QCOMPARE(rightCompanies(form).values().count(QStringLiteral("CHANGED")), 2);
        QCOMPARE(form.batchModeLabel()->text(), QStringLiteral("Append>>"));
        // Opening another table forgets the mapping.
        activate(form.pane(1).tables, QStringLiteral("ORDERS"));
        QCOMPARE(form.batchModeLabel()->text(), QStringLiteral("Append"));
        QVERIFY(form.transfer().SourceFields.isEmpty());
    }

    // Update chosen and the mapper closed: the mode stays, and a dropped
    // row updates that one record only; Delete asks first.
    void droppedRowsUpdateAndDelete()
    {
        auto session = demoSession(m_sqlite, m_demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("b.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openPanes(form);
        const QMap<int, QString> before = rightCompanies(form);
        QList<int> changed;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (it.value() == u"CHANGED")
                changed << it.key();
        QCOMPARE(changed.size(), 2);

        whenModal<TCopyForm>([&](TCopyForm *w) {
            w->findChild<QPushButton *>(QStringLiteral("DefaultBtn"))->click();
            w->findChild<QRadioButton *>(QStringLiteral("UpdateRadio"))->click();
            w->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        form.pane(0).copyBtn->click();
        QCOMPARE(form.batchModeLabel()->text(), QStringLiteral("Update>>"));
        QCOMPARE(form.paneData(1).table().recordCount(), before.size());

        // A drop from the wrong side, or in the other direction, does nothing.
        dropRow(form, 1, 0);
        QCOMPARE(rightCompanies(form), before);

        Table &left = form.paneData(0).table();
        QVERIFY(left.locate(QStringLiteral("CUSTNO"), changed.first()));
        answerTrim();
        dropRow(form, 0, 1);
        QMap<int, QString> after = rightCompanies(form);
        QCOMPARE(after.value(changed.first()), left.fieldByName(u"COMPANY")->asString());
        QCOMPARE(after.value(changed.last()), QStringLiteral("CHANGED"));
        QCOMPARE(after.size(), before.size());

        // Delete: asked, No keeps the record; Yes deletes that one.
        whenModal<TCopyForm>([&](TCopyForm *w) {
            w->findChild<QRadioButton *>(QStringLiteral("DeleteRadio"))->click();
            w->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        form.pane(0).copyBtn->click();
        QCOMPARE(form.batchModeLabel()->text(), QStringLiteral("Delete>>"));
        for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            QString question;
            whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
                whenModal<QMessageBox>([&](QMessageBox *box) {
                    question = box->text();
                    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                    box->button(answer)->click();
                });
                w->tryAccept();
            });
            dropRow(form, 0, 1);
            QVERIFY(question.startsWith(QStringLiteral("Delete the records of CUSTOMER")));
            QCOMPARE(rightCompanies(form).size(),
                     answer == QMessageBox::No ? before.size() : before.size() - 1);
        }
        QVERIFY(!rightCompanies(form).contains(changed.first()));
    }

    // Fast copy in Update mode from the source's last record updates every
    // record; a mapping kept from Copy all that leaves fields out is
    // completed, and a fast copy with the mapping kept from the last one
    // runs again.  The counts show in the destination's status bar.
    void fastCopyUpdatesEveryRecord()
    {
        auto commander = shownCommander();
        QVERIFY(commander);
        TDorvaneForm &form = commander->form;
        const QMap<int, QString> before = rightCompanies(form);
        QCOMPARE(before.values().count(QStringLiteral("CHANGED")), 2);

        // Update, with the company left out of the mapping.
        whenModal<TCopyForm>([&](TCopyForm *w) {
            w->findChild<QPushButton *>(QStringLiteral("DefaultBtn"))->click();
            const int company = int(w->sourceFields().indexOf(QStringLiteral("COMPANY")));
            QVERIFY(company >= 0);
            auto *pairs = w->findChild<QListWidget *>(QStringLiteral("results"));
            emit pairs->itemDoubleClicked(pairs->item(company));
            QVERIFY(!w->sourceFields().contains(QStringLiteral("COMPANY")));
            w->findChild<QRadioButton *>(QStringLiteral("UpdateRadio"))->click();
            w->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        form.pane(0).copyBtn->click();
        QCOMPARE(form.batchModeLabel()->text(), QStringLiteral("Update>>"));

        Table &left = form.paneData(0).table();
        for (int round = 0; round < 2; ++round) {
            left.last();
            bool notAsked = false;
            answerTrim(&notAsked);
            form.pane(0).fastCopyBtn->click();
            QVERIFY2(!notAsked, "the copy did not run");
            const QMap<int, QString> after = rightCompanies(form);
            QCOMPARE(after.size(), before.size());
            QCOMPARE(after.values().count(QStringLiteral("CHANGED")), 0);
            QCOMPARE(form.pane(1).statusBar->currentMessage(),
                     QStringLiteral("CUSTOMER (Update): Changed 2, Moved 0, Key violation 0, "
                                    "Problem 0"));
            // Shown below the grids, though the tables are not maximized.
            QVERIFY(!form.tablesMaximized());
            QVERIFY(form.pane(1).statusBar->isVisible());
            QCOMPARE(form.transfer().SourceFields.size(), 6);
            // Changed again for the fast copy with the kept mapping.
            sql(QStringLiteral("UPDATE CUSTOMER SET COMPANY = 'CHANGED' WHERE rowid IN (1, 3)"));
            QCOMPARE(rightCompanies(form).values().count(QStringLiteral("CHANGED")), 2);
        }
    }

    // The report of records set aside opens their table in the other pane,
    // kept in a folder the user picks.
    void reportOpensResultTable()
    {
        auto commander = shownCommander();
        QVERIFY(commander);
        TDorvaneForm &form = commander->form;
        const int before = int(form.paneData(1).table().recordCount());
        const QString kept = m_dir.filePath(QStringLiteral("kept%1").arg(before));
        QVERIFY(QDir().mkpath(kept));

        QStringList report;
        QString openText;
        whenModal<TCopyForm>([&](TCopyForm *w) {
            w->findChild<QPushButton *>(QStringLiteral("DefaultBtn"))->click();
            answerTrim();
            whenModal<TErrorsForm>([&](TErrorsForm *e) {
                report = e->lines();
                auto *open = e->findChild<QPushButton *>(QStringLiteral("OpenResultsBtn"));
                if (!open) {
                    e->accept();
                    return;
                }
                openText = open->text();
                // Cancelled first: the report stays.
                whenModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
                open->click();
                QVERIFY(e->isVisible());
                whenModal<QFileDialog>([&](QFileDialog *d) {
                    d->setDirectory(kept);
                    QMetaObject::invokeMethod(d, "accept");
                });
                open->click();
            });
            w->findChild<QPushButton *>(QStringLiteral("CopyBtn"))->click();
        });
        form.pane(0).copyBtn->click();

        QCOMPARE(openText, QStringLiteral("&Open in the other pane"));
        QVERIFY(report.filter(QStringLiteral("before close of this dialog")).size() == 1);
        QVERIFY(QFileInfo::exists(QDir(kept).filePath(QStringLiteral("KeyViol.db"))));
        QCOMPARE(form.pane(0).dbPathLabel->text(), kept);
        QCOMPARE(form.pane(0).activeTable->text(), QStringLiteral("KeyViol.db"));
        QCOMPARE(form.paneData(0).table().recordCount(), before);
        QCOMPARE(form.pane(1).statusBar->currentMessage(),
                 QStringLiteral("CUSTOMER (Append): Changed 0, Moved %1, Key violation %2, "
                                "Problem 0")
                     .arg(form.paneData(1).table().recordCount() - before)
                     .arg(before));
    }

    // Copy to a new table opens it in the destination pane, named as its
    // table list names it, and the next Copy all shows that name.
    void copyOpensNewTable()
    {
        auto commander = shownCommander();
        QVERIFY(commander);
        TDorvaneForm &form = commander->form;
        const qint64 count = form.paneData(1).table().recordCount();

        whenModal<TCopyForm>([&](TCopyForm *w) {
            w->findChild<QRadioButton *>(QStringLiteral("CopyRadio"))->click();
            answerTrim();
            w->findChild<QPushButton *>(QStringLiteral("CopyBtn"))->click();
        });
        form.pane(1).copyBtn->click();

        QCOMPARE(form.currentSide(), 0);
        QCOMPARE(form.pane(0).activeTable->text(), QStringLiteral("NewTable.dbf"));
        QCOMPARE(form.pane(0).tables->currentItem()->text(), QStringLiteral("NewTable.dbf"));
        QCOMPARE(form.paneData(0).table().recordCount(), count);
        QCOMPARE(form.pane(0).grid->model()->rowCount() > 0, true);
        QCOMPARE(form.pane(0).statusBar->currentMessage(),
                 QStringLiteral("NewTable (Copy): Changed 0, Moved %1, Key violation 0, Problem 0")
                     .arg(count));
        QString destCaption;
        whenModal<TCopyForm>([&](TCopyForm *w) {
            destCaption = w->findChild<QLabel *>(QStringLiteral("DestLabel"))->text();
            w->reject();
        });
        form.pane(1).copyBtn->click();
        QCOMPARE(destCaption, QStringLiteral("NewTable.dbf"));
    }

    // Fast copy refuses when a field differs in size and lists it.
    void fastCopyListsUnassigned()
    {
        sql(QStringLiteral(
            "CREATE TABLE WIDE (CUSTNO FLOAT PRIMARY KEY, COMPANY VARCHAR(40), "
            "CITY VARCHAR(20), COUNTRY VARCHAR(20), PHONE VARCHAR(18), SINCE DATE)"));
        auto session = demoSession(m_sqlite, m_demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("c.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openPanes(form, QStringLiteral("WIDE"));
        QStringList lines;
        QString caption;
        whenModal<TErrorsForm>([&](TErrorsForm *e) {
            lines = e->lines();
            caption = e->windowTitle();
            e->accept();
        });
        form.pane(0).fastCopyBtn->click();
        QCOMPARE(caption, QStringLiteral("Unassigned fields"));
        QCOMPARE(lines, (QStringList{QStringLiteral("Unassigned fields"),
                                     QStringLiteral("\tCOMPANY(STRING[30])")}));
        QCOMPARE(form.paneData(1).table().recordCount(), 0);
    }
};

QTEST_MAIN(TestTransferCommands)
#include "tst_transfercommands.moc"
