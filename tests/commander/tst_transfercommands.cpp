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

#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using namespace dorvane::test;
using dialogtesting::whenModal;

namespace {

// Answers the trimming question with its first choice.
void answerTrim()
{
    whenModal<InputDlgWindow>([](InputDlgWindow *w) { w->tryAccept(); });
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
