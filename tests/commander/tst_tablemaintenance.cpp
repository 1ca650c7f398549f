// Table maintenance from the commander's panes, in a real window over real
// tables: the index window and switching a table's index, the repair of a
// folder of dBASE or Paradox tables, Delete All in one transaction, and the
// external table tool started with both panes' table files.
#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/maintenancecommands.h"
#include "commander/tablemaintenance.h"
#include "common/registrystore.h"
#include "controls/dblookupgrid.h"
#include "demo/demodatabases.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/session.h"
#include "engine/table.h"
#include "panetestsupport.h"
#include "widgets/errorsform.h"
#include "widgets/exceptiondlg.h"

#include <QAbstractButton>
#include <QBrush>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;
using namespace dorvane::test;
using dialogtesting::whenModal;

namespace {

// Colour the grid is expected to give the column titles of the fields in the current key; the
// checks compare it exactly, so any change to the pane's key colouring has to be made here as
// well.
const QColor kKeyColor(27, 241, 209);
// Colour expected on the titles of fields outside the current key; after an index switch the
// former key field must fall back to it.
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Finds the field's column through the shared test support and returns that column title's colour,
// so the checks can name fields instead of column numbers.
QColor titleColor(const TDBLookupGrid *grid, const QString &field)
{
    return dorvane::test::titleColor(grid, dorvane::test::columnOf(grid, field));
}

// Returns the texts of a list control's rows, top to bottom. Anything that is not a QListWidget,
// null included, gives an empty list, which matches the empty lists of an IndexDetails when no
// index is selected.
QStringList listLines(QWidget *control)
{
    QStringList lines;
    auto *list = qobject_cast<QListWidget *>(control);
    // The cast is checked in the loop condition, so a failed cast ends the loop before any row is
    // read.
    for (int row = 0; list && row < list->count(); ++row)
        lines.append(list->item(row)->text());
    return lines;
}

// Answers every window that comes up while it lives, other than the input
// dialog: questions with the answer given, messages with OK, the error
// list and the exception window by closing them.  It remembers what each
// one showed.
class Answers
{
public:
    // The timer fires every 10 ms on the event loop, which keeps running inside a modal window's
    // exec, so respond sees each window while it is the active modal one. An Answers made in a
    // block stops answering when the block ends.
    explicit Answers(QMessageBox::StandardButton button = QMessageBox::Yes) : m_answer(button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { respond(); });
        m_timer.start(10);
    }

    QStringList messages;   // message boxes, in order
    QStringList errorLines; // the last error list
    QString errorCaption;
    QStringList exceptions; // exception windows

private:
    // Handles only the active modal widget. It skips the call when there is none, when that widget
    // is hidden, or when it is the one already answered, so a window that is still closing is not
    // clicked twice. The input dialog matches no branch and is left to the whenModal handlers.
    void respond()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_last = modal;
            messages.append(box->text());
            // A box that lacks the configured answer, such as a plain notice with only OK, is
            // closed with OK instead. That is how the "successfully finished" message is dismissed
            // while the answer is Yes.
            QAbstractButton *b = box->button(m_answer);
            (b ? b : box->button(QMessageBox::Ok))->click();
        } else if (auto *errors = qobject_cast<TErrorsForm *>(modal)) {
            m_last = modal;
            // Lines and caption are copied before accept closes the list; a later list overwrites
            // them.
            errorLines = errors->lines();
            errorCaption = errors->windowTitle();
            errors->accept();
        } else if (auto *form = qobject_cast<TTExceptionForm *>(modal)) {
            m_last = modal;
            exceptions.append(form->message());
            // The exception window is closed through its button named OKBtn, after its message is
            // recorded.
            form->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        }
    }

    QMessageBox::StandardButton m_answer;
    // A QPointer, so it turns null once the answered window is deleted and cannot be mistaken for
    // a new window.
    QPointer<QWidget> m_last;
    // Declared last, so it is destroyed first and cannot fire into members that are already gone.
    QTimer m_timer;
};

// Cancels a window that is still open when a check inside it failed.
auto closeWhenDone(QDialog *w)
{
    // The guard fires when the returned object leaves scope, also when a QCOMPARE or QVERIFY
    // returns early from a whenModal handler. It rejects the window only if it is still visible,
    // so exec returns and the test moves on. Callers keep it in a named const so it lives to the
    // end of the handler.
    return qScopeGuard([w] {
        if (w->isVisible())
            w->reject();
    });
}

// Does nothing unless DORVANE_SCREENSHOTS names a folder. Otherwise it creates that folder and
// saves the widget's image under the given file name.
void saveShot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + u'/' + name));
}

// The IDs of a data set in its current order.
QList<int> ids(DataSet &ds, const QString &field = QStringLiteral("ID"))
{
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next())
        out.append(int(ds.fieldByName(field)->asInteger()));
    ds.first();
    return out;
}

// Sums every file named baseName.* in the folder, which takes in the table file and any other
// files that share its base name. The size checks therefore cover a whole table, not one file.
qint64 filesSize(const QString &folder, const QString &baseName)
{
    qint64 size = 0;
    for (const QFileInfo &f :
         QDir(folder).entryInfoList({baseName + QStringLiteral(".*")}, QDir::Files))
        size += f.size();
    return size;
}

} // namespace

// Every test builds its own folders, registry files and scripts under one temporary directory.
// m_run numbers them so data rows never share a file.
class TestTableMaintenance : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_run = 0;
    // Each window keeps a reference to its registry store, so the stores are held here for the
    // whole test case and outlive every window that window() returns.
    std::vector<std::unique_ptr<RegistryStore>> m_registries;

    // A fresh copy of the demo databases, in a folder whose name has
    // blanks.
    QString freshDemo()
    {
        // The counter goes up first, so the third call gives the folder "demo 3 with blanks". The
        // blanks check path handling.
        const QString folder = m_dir.filePath(QStringLiteral("demo %1 with blanks").arg(++m_run));
        createDemoDatabases(folder);
        return folder;
    }

    // Runs each statement on the SQLite file through a connection named "fixture". The inner block
    // destroys the database and query handles before removeDatabase; otherwise Qt warns that the
    // connection is still in use.
    static void sql(const QString &file, const QStringList &statements)
    {
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString &s : statements)
                QVERIFY2(q.exec(s), qPrintable(s));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }

    // A table of count records (ID 1.., NAME running the other way) in the
    // format of its file name, keyed on ID with a second index on NAME.
    // Every record whose ID is not a multiple of keepEvery is deleted again.
    static void makeTable(Session &session, const QString &folder, const QString &fileName,
                          int count, int keepEvery = 1)
    {
        // The table is reached through the STANDARD driver, with the folder passed as the PATH
        // parameter.
        Database db(&session);
        db.setDriverName(QStringLiteral("STANDARD"));
        db.setParams({QStringLiteral("PATH=") + folder});
        QVERIFY(db.connect());
        Table t;
        t.setDatabase(&db);
        t.setTableName(fileName);
        t.setFieldDefs({FieldDef(QStringLiteral("ID"), FieldType::Integer),
                        FieldDef(QStringLiteral("NAME"), FieldType::String, 20)});
        IndexDef key;
        IndexDef byName;
        key.fields = QStringLiteral("ID");
        byName.fields = byName.name = QStringLiteral("NAME");
        // The extension picks the key. A .DB table gets an unnamed primary unique key, any other
        // table a unique index named ID. NAME is both the fields and the name of the second index.
        if (fileName.endsWith(u".DB")) {
            key.primary = key.unique = true;
        } else {
            key.name = QStringLiteral("ID");
            key.unique = true;
        }
        t.setIndexDefs({key, byName});
        t.createTable();
        t.open();
        for (int i = 1; i <= count; ++i)
            t.appendRecord({i, QStringLiteral("Name %1").arg(count - i, 4, 10, QLatin1Char('0'))});
        // next is called only for a record that is kept; after a delete, the loop tests the record
        // the cursor now stands on. With keepEvery 3 and count 900, IDs 3, 6, …, 900 remain, which
        // is 300 records.
        for (t.first(); !t.eof();) {
            if (t.fieldByName(u"ID")->asInteger() % keepEvery != 0)
                t.deleteRecord();
            else
                t.next();
        }
        t.close();
    }

    // Each window gets a registry file of its own, so settings written by one test do not reach
    // another. The function returns null if the window is never exposed, which callers check with
    // QVERIFY(form).
    std::unique_ptr<TDorvaneForm> window(Session &session)
    {
        m_registries.push_back(std::make_unique<RegistryStore>(
            m_dir.filePath(QStringLiteral("reg%1.conf").arg(++m_run))));
        auto form = std::make_unique<TDorvaneForm>(*m_registries.back(), &session);
        form->resize(1280, 800);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The index window lists the table's indexes, selects the one in use
    // and describes whichever the user picks; the button's hint describes
    // the index in use.
    void indexWindowDescribesIndexes_data()
    {
        // entries are the list's rows, selected is the row picked on opening (-1 for none), and
        // picked is the entry the test then clicks. fields and props describe that entry; hint is
        // the button's tooltip; repairOffered says whether a RepairBtn exists.
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("sqlite");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("props");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("repairOffered");
        // The only property of the NAME index on CONTACTS.DB.
        const QStringList ci{QStringLiteral("CASE SENSITIVE")};
        // No primary index: nothing is selected and the lists start empty.
        QTest::newRow("dBASE tags, no primary")
            << "CUSTOMER.DBF" << false << QStringList{"CUSTNO", "COMPANY"} << -1 << "CUSTNO"
            << QStringList{"CUSTNO"} << QStringList{"UNIQUE", "CASE SENSITIVE"} << QString()
            << true;
        // NAMES.DBF is created by the test itself, with one unique descending expression index.
        QTest::newRow("dBASE expression")
            << "NAMES.DBF" << false << QStringList{"BYNAME"} << -1 << "BYNAME"
            << QStringList{"UPPER(NAME)"}
            << QStringList{"UNIQUE", "DESCENDING", "EXPRESSION", "CASE SENSITIVE"} << QString()
            << true;
        // CONTACTS.DB comes from makeTable: a primary key on ID, listed and selected first, and a
        // secondary on NAME.
        QTest::newRow("Paradox primary and secondary")
            << "CONTACTS.DB" << false << QStringList{"PRIMARY", "NAME"} << 0 << "NAME"
            << QStringList{"NAME"} << ci
            << QStringLiteral("Index Name: Primary\r\n\r\nFields:\r\nID") << true;
        QTest::newRow("Paradox composite key")
            << "ITEMS.DB" << false << QStringList{"PRIMARY"} << 0 << "PRIMARY"
            << QStringList{"OrderNo", "ItemNo"}
            << QStringList{"PRIMARY", "UNIQUE", "CASE SENSITIVE"}
            << QStringLiteral("Index Name: Primary\r\n\r\nFields:\r\nOrderNo\r\nItemNo") << true;
        // BYCOMPANY comes from the sql call in the test. It uses COLLATE NOCASE, so CASE SENSITIVE
        // is absent from its properties. The SQLite auto-index comes first and the hint names
        // CUSTNO. No repair button is offered for SQLite.
        QTest::newRow("SQLite unique descending without case")
            << "CUSTOMER" << true
            << QStringList{"sqlite_autoindex_CUSTOMER_1", "BYCOMPANY", "CUSTOMER_COMPANY"} << 0
            << "BYCOMPANY" << QStringList{"COMPANY"} << QStringList{"UNIQUE", "DESCENDING"}
            << QStringLiteral("Index Name: Primary\r\n\r\nFields:\r\nCUSTNO") << false;
    }
    void indexWindowDescribesIndexes()
    {
        QFETCH(QString, table);
        QFETCH(bool, sqlite);
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        QFETCH(QString, picked);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, props);
        QFETCH(QString, hint);
        QFETCH(bool, repairOffered);

        // Every row builds the same fixture, with the BYCOMPANY index, CONTACTS.DB and NAMES.DBF;
        // each row reads the table it names.
        const QString demo = freshDemo();
        const QString sqliteFile = demo + QStringLiteral("/dorvane_demo.sqlite");
        sql(sqliteFile, {QStringLiteral("CREATE UNIQUE INDEX BYCOMPANY ON CUSTOMER (COMPANY "
                                        "COLLATE NOCASE DESC)")});
        auto session = demoSession(sqliteFile, demo);
        makeTable(*session, demo, QStringLiteral("CONTACTS.DB"), 5);
        {
            // An expression index, unique and descending.
            Database db(session.get());
            // The folder is reached through the DEMO_FOLDER alias of the session. The table is
            // only created, never opened.
            db.setAliasName(QStringLiteral("DEMO_FOLDER"));
            QVERIFY(db.connect());
            Table t;
            t.setDatabase(&db);
            t.setTableName(QStringLiteral("NAMES.DBF"));
            t.setFieldDefs({FieldDef(QStringLiteral("NAME"), FieldType::String, 20)});
            IndexDef upper;
            upper.name = QStringLiteral("BYNAME");
            upper.expression = QStringLiteral("UPPER(NAME)");
            upper.unique = upper.descending = true;
            t.setIndexDefs({upper});
            t.createTable();
        }
        auto form = window(*session);
        QVERIFY(form);
        // SQLite tables are reached by alias; folder tables by opening the folder's path in the
        // left pane.
        if (sqlite)
            activate(form->pane(0).alias, QStringLiteral("DEMO_SQLITE"));
        else
            form->OpenDatabaseByPath(0, demo);
        activate(form->pane(0).tables, table);
        QVERIFY(form->pane(0).indexInfoBtn->isEnabled());
        // The hint is empty for the dBASE rows, which have no primary index.
        QCOMPARE(form->pane(0).indexInfoBtn->toolTip(), hint);

        // The dialog object is fetched before the click because the handler below runs inside the
        // click, while the index window is modal.
        TInputDLG &dlg = form->maintenance().IDLG();
        bool seen = false;
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            const auto close = closeWhenDone(w);
            seen = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("Index information"));
            QCOMPARE(dlg.caption(), QStringLiteral("Table:") + table);
            auto *indexes =
                qobject_cast<QListWidget *>(dlg.controlByName(QStringLiteral("Indexes")));
            QCOMPARE(listLines(indexes), entries);
            QCOMPARE(indexes->currentRow(), selected);
            // The lists shown on opening must match indexDetails for the selected entry, read from
            // the table's own index definitions. With no selection, both lists must be empty.
            const IndexDetails shown =
                selected < 0
                    ? IndexDetails()
                    : indexDetails(form->paneData(0).table().indexDefs(), entries.at(selected));
            QCOMPARE(listLines(dlg.controlByName(QStringLiteral("Fields"))), shown.fields);
            QCOMPARE(listLines(dlg.controlByName(QStringLiteral("Props"))), shown.properties);
            QCOMPARE(dlg.hasItem(QStringLiteral("RepairBtn")), repairOffered);
            if (table == u"CONTACTS.DB")
                saveShot(*w, QStringLiteral("index-information.png"));
            // Picking an entry describes it.
            indexes->setCurrentRow(int(entries.indexOf(picked)));
            QCOMPARE(listLines(dlg.controlByName(QStringLiteral("Fields"))), fields);
            QCOMPARE(listLines(dlg.controlByName(QStringLiteral("Props"))), props);
            // Rejecting stands for Cancel.
            w->reject();
        });
        form->pane(0).indexInfoBtn->click();
        QVERIFY(seen);
        // Cancel keeps the index; the window's events are let go.
        QCOMPARE(form->paneData(0).table().indexName(), QString());
        // All three handlers of the shared dialog must be cleared after closing, so a later window
        // built on it does not call this window's code.
        QVERIFY(!dlg.onShow && !dlg.onCtrlClick && !dlg.onCtrlChange);
    }

    // OK in the index window orders the table by the index chosen, colours
    // its fields as the key and describes it in the button's hint; PRIMARY
    // goes back to the primary index.
    void switchingIndexReordersTheTable_data()
    {
        QTest::addColumn<bool>("sqlite");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("otherField");
        // In the Paradox row NAME becomes the key and ID, the primary key, becomes the other
        // field. In the SQLite row the key is BYCOMPANY on COMPANY, and CUSTNO is the other field.
        QTest::newRow("Paradox secondary") << false << "CONTACTS.DB"
                                           << "NAME"
                                           << "NAME"
                                           << "ID";
        QTest::newRow("SQLite descending") << true << "CUSTOMER"
                                           << "BYCOMPANY"
                                           << "COMPANY"
                                           << "CUSTNO";
    }
    void switchingIndexReordersTheTable()
    {
        QFETCH(bool, sqlite);
        QFETCH(QString, table);
        QFETCH(QString, index);
        QFETCH(QString, keyField);
        QFETCH(QString, otherField);

        const QString demo = freshDemo();
        const QString sqliteFile = demo + QStringLiteral("/dorvane_demo.sqlite");
        sql(sqliteFile, {QStringLiteral("CREATE UNIQUE INDEX BYCOMPANY ON CUSTOMER (COMPANY "
                                        "COLLATE NOCASE DESC)")});
        auto session = demoSession(sqliteFile, demo);
        makeTable(*session, demo, QStringLiteral("CONTACTS.DB"), 6);
        auto form = window(*session);
        QVERIFY(form);
        if (sqlite)
            activate(form->pane(1).alias, QStringLiteral("DEMO_SQLITE"));
        else
            form->OpenDatabaseByPath(1, demo);
        activate(form->pane(1).tables, table);
        CommanderPane &pane = form->paneData(1);
        Table &t = pane.table();
        const TDBLookupGrid *grid = form->pane(1).grid;
        // Before the switch, the field of the primary index is the one coloured as the key.
        QCOMPARE(titleColor(grid, otherField), kKeyColor);

        // The values of the chosen field, in the order the index gives them.
        QStringList expected;
        for (t.first(); !t.eof(); t.next())
            expected.append(t.fieldByName(keyField)->asString());
        // The sort is case-insensitive, descending for SQLite because BYCOMPANY is DESC with
        // NOCASE, ascending for Paradox. For the six CONTACTS records the NAME values "Name 0000"
        // … "Name 0005" then run against ID.
        std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
            const int c = a.compare(b, Qt::CaseInsensitive);
            return sqlite ? c > 0 : c < 0;
        });

        // Filled from the list's first row during the first choose, so the test can return to the
        // primary index without knowing the label that entry carries.
        QString firstEntry;
        auto choose = [&](const QString &entry) {
            // Selects the entry by its exact text and then goes through tryAccept, the OK path.
            // value(0) gives null when no row matches.
            whenModal<InputDlgWindow>([&, entry](InputDlgWindow *w) {
                const auto close = closeWhenDone(w);
                auto *list = qobject_cast<QListWidget *>(
                    form->maintenance().IDLG().controlByName(QStringLiteral("Indexes")));
                firstEntry = list->item(0)->text();
                list->setCurrentItem(list->findItems(entry, Qt::MatchExactly).value(0));
                w->tryAccept();
            });
            form->pane(1).indexInfoBtn->click();
        };
        choose(index);
        QCOMPARE(t.indexName(), index);
        QStringList shown;
        for (t.first(); !t.eof(); t.next())
            shown.append(t.fieldByName(keyField)->asString());
        QCOMPARE(shown, expected);
        QCOMPARE(pane.keyFields(), QStringList{keyField});
        QCOMPARE(titleColor(grid, keyField), kKeyColor);
        QCOMPARE(titleColor(grid, otherField), kSilver);
        // Same hint layout as in the index window test, here with the chosen index and its single
        // field.
        QCOMPARE(form->pane(1).indexInfoBtn->toolTip(),
                 QStringLiteral("Index Name: %1\r\n\r\nFields:\r\n%2").arg(index, keyField));

        // The first entry is the primary index.
        choose(firstEntry);
        // The table's index name must be whatever indexNameOfEntry maps the first entry to, and
        // the key colouring moves back to the primary field.
        QCOMPARE(t.indexName(), indexNameOfEntry(firstEntry));
        QCOMPARE(pane.keyFields(), QStringList{otherField});
        QCOMPARE(titleColor(grid, otherField), kKeyColor);
        QCOMPARE(titleColor(grid, keyField), kSilver);
    }

    // The repair reindexes and packs every table of the folder in its own
    // format: the records left read back in both orders, no file grows and
    // the deleted records' space is gone.  A damaged table is listed and
    // the others are repaired all the same; the other pane, showing the same
    // table, lets it go for the repair and shows it again afterwards.
    void repairPacksTheFolder_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("dBASE") << "DBF";
        QTest::newRow("Paradox") << "DB";
    }
    void repairPacksTheFolder()
    {
        QFETCH(QString, extension);
        // The folder name has a blank, like the demo folders.
        const QString folder = m_dir.filePath(QStringLiteral("repair %1").arg(++m_run));
        QVERIFY(QDir().mkpath(folder));
        // Only the folder matters here; neither repair test creates the SQLite file named.
        auto session = demoSession(m_dir.filePath(QStringLiteral("none.sqlite")), folder);
        const QString tableName = QStringLiteral("PEOPLE.") + extension;
        const QString brokenName = QStringLiteral("BROKEN.") + extension;
        // PEOPLE keeps every third of 900 records, which is 300 records (IDs 3 to 900), and SECOND
        // keeps every second of 300, which is 150. The deleted records leave space for the pack to
        // reclaim.
        makeTable(*session, folder, tableName, 900, 3);
        makeTable(*session, folder, QStringLiteral("SECOND.") + extension, 300, 2);
        {
            QFile bad(QDir(folder).filePath(brokenName));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            // 300 bytes that make no valid table, so both reindex and pack fail on it.
            bad.write(QByteArray(300, '\x7f'));
        }
        // Sizes are taken before any window opens the tables, for the no-growth checks below.
        const qint64 before = filesSize(folder, QStringLiteral("PEOPLE"));
        const qint64 mainBefore = QFileInfo(QDir(folder).filePath(tableName)).size();
        const qint64 secondBefore = filesSize(folder, QStringLiteral("SECOND"));

        auto form = window(*session);
        QVERIFY(form);
        form->OpenDatabaseByPath(0, folder);
        activate(form->pane(0).tables, tableName);
        // The right pane shows the same table through the alias, so the repair has to let it go
        // and open it again afterwards.
        activate(form->pane(1).alias, QStringLiteral("DEMO_FOLDER"));
        activate(form->pane(1).tables, tableName);
        // Deleted records are not counted: 300 of 900 remain.
        QCOMPARE(form->paneData(1).table().recordCount(), 300);

        const QStringList keys = form->paneData(0).keyFields();
        Answers answers(QMessageBox::Yes);
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            const auto close = closeWhenDone(w);
            auto *repair = qobject_cast<QAbstractButton *>(
                form->maintenance().IDLG().controlByName(QStringLiteral("RepairBtn")));
            QVERIFY(repair);
            // The accelerator ampersands are removed before comparing; both rows expect this
            // caption, the dBASE row too.
            QCOMPARE(repair->text().remove(u'&'), QStringLiteral("Repair Paradox database"));
            repair->click();
            w->reject();
        });
        // Answers replies Yes to the backup question, clicks OK on the notice about users, and
        // closes the error list, all while the click is running.
        form->pane(0).indexInfoBtn->click();

        QCOMPARE(answers.messages.mid(0, 2),
                 (QStringList{QStringLiteral("Before database repair you should make backup! Do "
                                             "you want to proceed?"),
                              QStringLiteral("All users must be disconnected before database "
                                             "repair!")}));
        QCOMPARE(answers.errorCaption, QStringLiteral("Problems during database repair"));
        // Exactly two lines, both about BROKEN: PEOPLE and SECOND must repair without an error.
        QCOMPARE(answers.errorLines.size(), 2);
        QVERIFY2(answers.errorLines.at(0).startsWith(
                     QStringLiteral("Reindex problem: %1 - ").arg(brokenName)),
                 qPrintable(answers.errorLines.join(u'\n')));
        QVERIFY(answers.errorLines.at(1).startsWith(
            QStringLiteral("Pack problem: %1 - ").arg(brokenName)));

        // Both panes show the table again, with what was kept, in both
        // orders.
        QList<int> kept;
        // The IDs makeTable kept: multiples of 3 up to 900, which is 300 values.
        for (int id = 3; id <= 900; id += 3)
            kept.append(id);
        for (int side : {0, 1}) {
            Table &t = form->paneData(side).table();
            QVERIFY(t.isActive());
            QCOMPARE(ids(t), kept);
        }
        QCOMPARE(form->paneData(0).keyFields(), keys);
        Table &left = form->paneData(0).table();
        // NAME runs against ID, so this index must give the kept IDs in reverse.
        left.setIndexName(QStringLiteral("NAME"));
        QList<int> byName = kept;
        std::reverse(byName.begin(), byName.end());
        QCOMPARE(ids(left), byName);

        // The deleted records' space is gone, and nothing grew.
        QVERIFY2(QFileInfo(QDir(folder).filePath(tableName)).size() < mainBefore,
                 qPrintable(QString::number(mainBefore)));
        QVERIFY(filesSize(folder, QStringLiteral("PEOPLE")) <= before);
        QVERIFY(filesSize(folder, QStringLiteral("SECOND")) <= secondBefore);
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(tableName)));
        // The tables kept their format.
        const QString otherFormat =
            extension == u"DB" ? QStringLiteral("DBF") : QStringLiteral("DB");
        // Repair must keep each table in its own format and create no copy in the other.
        for (const QString &base : {QStringLiteral("PEOPLE."), QStringLiteral("SECOND.")}) {
            QVERIFY(QFileInfo::exists(QDir(folder).filePath(base + extension)));
            QVERIFY(!QFileInfo::exists(QDir(folder).filePath(base + otherFormat)));
        }
        // SECOND is in neither pane, so it is opened on its own through the right pane's database
        // to count its records.
        Table second;
        second.setDatabase(&form->paneData(1).database());
        second.setTableName(QStringLiteral("SECOND.") + extension);
        second.open();
        QCOMPARE(second.recordCount(), 150);
    }

    // Without a damaged table the repair says it finished; No to the
    // question leaves every file alone.
    void repairAsksFirst()
    {
        const QString folder = m_dir.filePath(QStringLiteral("repair %1").arg(++m_run));
        QVERIFY(QDir().mkpath(folder));
        auto session = demoSession(m_dir.filePath(QStringLiteral("none.sqlite")), folder);
        // 30 records, every second one deleted, so 15 remain.
        makeTable(*session, folder, QStringLiteral("PEOPLE.DBF"), 30, 2);
        const qint64 before = filesSize(folder, QStringLiteral("PEOPLE"));
        auto form = window(*session);
        QVERIFY(form);
        form->OpenDatabaseByPath(0, folder);
        activate(form->pane(0).tables, QStringLiteral("PEOPLE.DBF"));
        auto repair = [&] {
            whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
                const auto close = closeWhenDone(w);
                qobject_cast<QAbstractButton *>(
                    form->maintenance().IDLG().controlByName(QStringLiteral("RepairBtn")))
                    ->click();
                w->reject();
            });
            form->pane(0).indexInfoBtn->click();
        };
        {
            // With No, only the backup question appears and no file changes size. The block ends
            // this responder before the Yes one starts, so the two timers never answer the same
            // window.
            Answers no(QMessageBox::No);
            repair();
            QCOMPARE(no.messages.size(), 1);
            QCOMPARE(filesSize(folder, QStringLiteral("PEOPLE")), before);
        }
        Answers yes(QMessageBox::Yes);
        repair();
        // The third message, after the backup question and the notice about users; value gives an
        // empty string if fewer were shown.
        QCOMPARE(yes.messages.value(2),
                 QStringLiteral("Database repair is successfully finished!"));
        QVERIFY(yes.errorLines.isEmpty());
        // Packing away the 15 deleted records must shrink the files.
        QVERIFY(filesSize(folder, QStringLiteral("PEOPLE")) < before);
        QCOMPARE(form->paneData(0).table().recordCount(), 15);
    }

    // Delete All removes what the pane shows: a whole table at once, or
    // the records a filter lets through, in any kind of database.  With a
    // filter on, the question says how many records go, not all.
    void deleteAllRemovesWhatIsShown_data()
    {
        QTest::addColumn<bool>("sqlite");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("filter");
        QTest::newRow("dBASE whole") << false << "ORDERS.DBF" << QString();
        QTest::newRow("dBASE filtered") << false << "ORDERS.DBF"
                                        << "CUSTNO > 1005";
        QTest::newRow("Paradox filtered") << false << "ITEMS.DB"
                                          << "Qty > 2";
        QTest::newRow("Paradox whole") << false << "EMPLOYEE.DB" << QString();
        QTest::newRow("SQLite filtered") << true << "ORDERS"
                                         << "CUSTNO > 1005";
        QTest::newRow("SQLite whole") << true << "ORDERS" << QString();
        // A filter that lets one record through checks the singular wording of the question.
        QTest::newRow("SQLite one record") << true << "ORDERS"
                                           << "ORDERNO = 5010";
    }
    void deleteAllRemovesWhatIsShown()
    {
        QFETCH(bool, sqlite);
        QFETCH(QString, table);
        QFETCH(QString, filter);
        const QString demo = freshDemo();
        auto session = demoSession(demo + QStringLiteral("/dorvane_demo.sqlite"), demo);
        auto form = window(*session);
        QVERIFY(form);
        activate(form->pane(0).alias,
                 sqlite ? QStringLiteral("DEMO_SQLITE") : QStringLiteral("DEMO_FOLDER"));
        activate(form->pane(0).tables, table);
        Table &t = form->paneData(0).table();
        // total is counted before the filter and shown after it. shown must be above zero and,
        // with a filter, below total; otherwise the row could not tell a filtered delete from a
        // whole one.
        const qint64 total = t.recordCount();
        if (!filter.isEmpty()) {
            t.setFilterText(filter);
            t.setFiltered(true);
        }
        const qint64 shown = t.recordCount();
        QVERIFY(shown > 0 && (filter.isEmpty() || shown < total));
        QVERIFY(form->pane(0).deleteAllBtn->isEnabled());

        Answers answers(QMessageBox::Yes);
        form->pane(0).deleteAllBtn->click();
        // With no filter the question is about all records. With a filter it gives the count, for
        // example "only the 1 record" when shown is 1 and "only the %1 records" otherwise.
        QString question = QStringLiteral("You are about to delete all records! Are you sure?");
        if (!filter.isEmpty())
            question = shown == 1 ? QStringLiteral("A filter is on: only the 1 record it shows "
                                                   "will be deleted. Are you sure?")
                                  : QStringLiteral("A filter is on: only the %1 records it shows "
                                                   "will be deleted. Are you sure?")
                                        .arg(shown);
        // The question must be the only message, so no further notice follows a delete that
        // worked.
        QCOMPARE(answers.messages, QStringList{question});
        QVERIFY2(answers.exceptions.isEmpty(), qPrintable(answers.exceptions.join(u'\n')));
        // While the filter is on nothing is left; without it exactly total minus shown records
        // remain.
        QCOMPARE(t.recordCount(), 0);
        t.setFiltered(false);
        QCOMPARE(t.recordCount(), total - shown);
        // A new view of the table sees the same.
        Table other;
        other.setDatabase(&form->paneData(0).database());
        other.setTableName(table);
        other.open();
        QCOMPARE(other.recordCount(), total - shown);
    }

    // A record that cannot be deleted undoes the whole Delete All, whether
    // the table was emptied at once or record by record; No deletes
    // nothing either.
    void deleteAllIsOneTransaction_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("whole table") << QString() << true;
        QTest::newRow("record by record") << "ORDERNO >= 5010" << true;
        QTest::newRow("declined") << QString() << false;
    }
    void deleteAllIsOneTransaction()
    {
        QFETCH(QString, filter);
        QFETCH(bool, answerYes);
        const QString demo = freshDemo();
        const QString sqliteFile = demo + QStringLiteral("/dorvane_demo.sqlite");
        // Records before 5020 go first when deleting one by one.
        sql(sqliteFile, {QStringLiteral("CREATE TRIGGER KEEP5020 BEFORE DELETE ON ORDERS WHEN "
                                        "old.ORDERNO = 5020 BEGIN SELECT RAISE(ABORT, 'order 5020 "
                                        "is kept'); END")});
        auto session = demoSession(sqliteFile, demo);
        auto form = window(*session);
        QVERIFY(form);
        activate(form->pane(1).alias, QStringLiteral("DEMO_SQLITE"));
        activate(form->pane(1).tables, QStringLiteral("ORDERS"));
        Table &t = form->paneData(1).table();
        const QList<int> before = ids(t, QStringLiteral("ORDERNO"));
        // The demo ORDERS table holds 40 orders, read in their current order for the comparison
        // below.
        QCOMPARE(before.size(), 40);
        if (!filter.isEmpty()) {
            t.setFilterText(filter);
            t.setFiltered(true);
        }

        // The declined row answers No to the question.
        Answers answers(answerYes ? QMessageBox::Yes : QMessageBox::No);
        form->pane(1).deleteAllBtn->click();
        QCOMPARE(answers.messages.size(), 1);
        // With Yes, the trigger's abort shows up as exactly one exception window, whose text
        // carries the trigger's message.
        QCOMPARE(answers.exceptions.size(), answerYes ? 1 : 0);
        if (answerYes)
            QVERIFY2(answers.exceptions.first().contains(u"order 5020 is kept"),
                     qPrintable(answers.exceptions.first()));
        // After the failed delete the table is still open, its filter is as it was, every order is
        // back in the same order, no transaction is left open and the key is still ORDERNO.
        QVERIFY(t.isActive());
        QCOMPARE(t.isFiltered(), !filter.isEmpty());
        t.setFiltered(false);
        QCOMPARE(ids(t, QStringLiteral("ORDERNO")), before);
        QVERIFY(!form->paneData(1).database().inTransaction());
        QCOMPARE(form->paneData(1).keyFields(), QStringList{QStringLiteral("ORDERNO")});
        {
            // A separate connection counts the rows in the file itself, so the rollback is checked
            // on disk and not only in the pane's cached records. The block ends its handles before
            // removeDatabase.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(sqliteFile);
            QVERIFY(db.open());
            QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM ORDERS"), db);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 40);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // The table tool gets the table files of both panes, left first, each
    // as one argument however many blanks its path has; edits are stored
    // first and the panes let the tables go.  A pane without a table of a
    // folder adds nothing.
    void tableToolGetsBothTables_data()
    {
        QTest::addColumn<bool>("rightIsSqlite");
        QTest::newRow("two folder tables") << false;
        QTest::newRow("right pane on SQLite") << true;
    }
    void tableToolGetsBothTables()
    {
        QFETCH(bool, rightIsSqlite);
        const QString demo = freshDemo();
        // Named with the current m_run, already raised by freshDemo, so each row has its own
        // files; the blanks in the names check that each path is passed as one argument.
        const QString out = m_dir.filePath(QStringLiteral("tool %1.out").arg(m_run));
        const QString tool = m_dir.filePath(QStringLiteral("table tool %1.sh").arg(m_run));
        {
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes its argument count, then each argument on its own line, to a .tmp
            // file and renames it, so the test never reads a half-written file. "%s" passes
            // through QString::arg untouched, since arg replaces only %1-style markers.
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp'\n"
                                        "mv '%1.tmp' '%1'\n")
                             .arg(out)
                             .toUtf8());
            script.close();
            // The script must be executable for the form to start it.
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        auto session = demoSession(demo + QStringLiteral("/dorvane_demo.sqlite"), demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("tool%1.conf").arg(m_run)));
        // The form reads the tool's path from this TableTool setting.
        reg.writeString(QStringLiteral("Software\\Harnwick\\Dorvane"), QStringLiteral("TableTool"),
                        tool);
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.dbdShowBtn()->isEnabled());
        // Left by path, right by alias: both name the files of the folder.
        form.OpenDatabaseByPath(0, demo);
        // The table is activated under a lower-case name, yet the tool must get the file as
        // CUSTOMER.DBF.
        activate(form.pane(0).tables, QStringLiteral("customer.dbf"));
        activate(form.pane(1).alias,
                 rightIsSqlite ? QStringLiteral("DEMO_SQLITE") : QStringLiteral("DEMO_FOLDER"));
        activate(form.pane(1).tables,
                 rightIsSqlite ? QStringLiteral("ITEMS") : QStringLiteral("ITEMS.DB"));
        Table &left = form.paneData(0).table();
        // An edit that is not yet posted; the form has to store it before starting the tool.
        left.edit();
        left.fieldByName(u"COMPANY")->setAsString(QStringLiteral("Typed but not stored"));

        form.dbdShowBtn()->click();
        QStringList expected{QDir(demo).filePath(QStringLiteral("CUSTOMER.DBF"))};
        if (!rightIsSqlite)
            expected.append(QDir(demo).filePath(QStringLiteral("ITEMS.DB")));
        // The first expected line is the argument count: 2 for two folder tables, 1 when the right
        // pane is on SQLite and adds nothing.
        expected.prepend(QString::number(expected.size()));
        // The tool runs as a separate process, so the file is polled until it matches; until the
        // file exists, the lambda gives an empty list.
        QTRY_COMPARE(
            [&] {
                QFile f(out);
                return f.open(QIODevice::ReadOnly)
                           ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                           : QStringList();
            }(),
            expected);
        // The left pane must have closed its table. The right pane closes only a folder table, and
        // a SQLite table stays open.
        QVERIFY(!left.isActive());
        QCOMPARE(form.paneData(1).table().isActive(), rightIsSqlite);
        // Reopening shows the edit was posted before the panes let the table go.
        left.open();
        QCOMPARE(left.fieldByName(u"COMPANY")->asString(), QStringLiteral("Typed but not stored"));
    }

    // A tool that cannot be started is reported.
    void tableToolThatDoesNotStart()
    {
        const QString demo = freshDemo();
        auto session = demoSession(demo + QStringLiteral("/dorvane_demo.sqlite"), demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("tool%1.conf").arg(m_run)));
        // A path with no file behind it, so the tool cannot start.
        const QString missing = m_dir.filePath(QStringLiteral("no such tool"));
        reg.writeString(QStringLiteral("Software\\Harnwick\\Dorvane"), QStringLiteral("TableTool"),
                        missing);
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Answers answers;
        form.dbdShowBtn()->click();
        // One exception window, whose message names the missing path.
        QCOMPARE(answers.exceptions.size(), 1);
        QVERIFY2(answers.exceptions.first().contains(missing),
                 qPrintable(answers.exceptions.first()));
    }
};

// QTEST_MAIN creates the application object that the windows and timers need, then runs every
// private slot above.
QTEST_MAIN(TestTableMaintenance)
#include "tst_tablemaintenance.moc"
