// The designer window on a real SQLite shop: table windows placed from the
// combo and moved by their caption, relations by dragging a field onto
// another with the mouse or by the keyboard alone, the arrow painted
// between the windows, and columns edited through the QBE grid's cells.

#include "app/gui/programwindows.h"
#include "common/registrystore.h"
#include "controls/canvaspanel.h"
#include "designer/propforms.h"
#include "designer/qbegrid.h"
#include "designer/ui/designerform.h"
#include "designer/ui/levelwindows.h"
#include "designer/ui/propformwindow.h"
#include "designer/ui/tablegrid.h"
#include "designer/ui/tolmargrid.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/expressionform.h"
#include "dialogs/groupform.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"
#include "querydoc/documentstore.h"
#include "querydoc/printgroup.h"
#include "querydoc/shopfixture.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"
#include "querydoc/ui/iodialog.h"
#include "querydoc/ui/workspacestorage.h"
#include "report/ovqrlabel.h"
#include "report/windows/lookform.h"
#include "report/windows/stylesample.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/helppage.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::ShopNames;

namespace {

// The desktop's side of one designer: the database, the context, the
// workspace and the window's options (with a settings file of the test's).
struct Workspace
{
    Session session;
    Database database{&session};
    QStringList tableNames;
    QString storeAlias;
    QString storeTable;
    TTransferClass context;
    std::unique_ptr<TTolmarDocs> docs;
    std::unique_ptr<RegistryStore> registry;
    DesignerWindowOptions options;

    // store: the SQLite file whose TOLMARDEF table keeps the documents;
    // none leaves the context without a document store.
    Workspace(const TestDatabase &db, const QString &registryFile, const QString &store = QString())
        : storeAlias(store), storeTable(store.isEmpty() ? QString() : QStringLiteral("TOLMARDEF"))
    {
        registerBuiltinDrivers(session.drivers());
        database.setDriverName(db.driverName());
        database.setParams(db.params().params);
        database.setLoginPrompt(false);
        database.connect();
        context.Database = &database;
        context.TableNames = &tableNames;
        context.DocumentAlias = &storeAlias;
        context.DocumentTable = &storeTable;
        docs = std::make_unique<TTolmarDocs>(&context);
        registry = std::make_unique<RegistryStore>(registryFile);
        options.registry = registry.get();
        // The program's property dialogs, as the desktop hands them over.
        options.windows.propertyDialogs = programWindows().propertyDialogs;
    }
};

// A workspace and the window over it.
struct Desk : Workspace
{
    std::unique_ptr<TTolmarDesignerForm> form;

    Desk(const TestDatabase &db, const QString &registryFile, const QString &store = QString())
        : Workspace(db, registryFile, store)
    {
        form = std::make_unique<TTolmarDesignerForm>(*docs, nullptr, options);
        form->resize(900, 640);
        form->prepare(true);
    }
    ~Desk()
    {
        form.reset();
        docs->Clear();
    }

    bool show() const
    {
        form->show();
        return QTest::qWaitForWindowActive(form.get());
    }
    TTolmarDoc &doc() const { return *docs->ActiveDoc(); }
    // Picks the table in the tables combo.
    TTolmarTable *place(const QString &name) const
    {
        form->tablesCombo()->setCurrentText(name);
        return doc().FindTable(name);
    }
    TTableGrid *grid(const TTolmarTable *table) const { return form->tableGrid(table); }
    static int row(const TTolmarTable *table, const QString &field)
    {
        for (int i = 0; i < table->FieldCount(); ++i) {
            if (table->Fields(i)->FieldName == field)
                return i + 1;
        }
        return -1;
    }
    // The middle of a field's name cell.
    QPoint cell(const TTolmarTable *table, const QString &field) const
    {
        return grid(table)->cellRect(row(table, field), 1).center();
    }
};

// Drags a window by its caption, the title's name cell.
void moveWindow(TTableGrid *grid, QPoint by)
{
    // The window follows the mouse, so each point is taken from the screen.
    const QPoint start = grid->mapToGlobal(grid->cellRect(0, 1).center());
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->mapFromGlobal(start));
    QTest::mouseMove(grid, grid->mapFromGlobal(start + by / 2));
    QTest::mouseMove(grid, grid->mapFromGlobal(start + by));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->mapFromGlobal(start + by));
}

// Drags the field at from of one window and lets it go at to of another.
void dragField(TTableGrid *source, QPoint from, TTableGrid *target, QPoint to)
{
    const QPoint end = source->mapFromGlobal(target->mapToGlobal(to));
    QTest::mousePress(source, Qt::LeftButton, {}, from);
    QTest::mouseMove(source, from + QPoint(12, 0));
    QTest::mouseMove(source, end);
    QTest::mouseRelease(source, Qt::LeftButton, {}, end);
}

// The middle of the arrow's tip on the rendered table area.
QPoint tipMiddle(const RelationArrow &arrow)
{
    const QPoint sum = arrow.tip[0] + arrow.tip[1] + arrow.tip[2];
    return QPoint(sum.x() / 3, sum.y() / 3);
}

bool isBlack(const QImage &image, QPoint at)
{
    return image.rect().contains(at) && QColor(image.pixel(at)).lightness() < 40;
}

QStringList relationsOf(const TTolmarTable *table)
{
    QStringList out;
    for (int i = 0; i < table->RelationCount(); ++i) {
        const TMyRelation *r = table->Relations(i);
        out << r->SourceField + u'>' + r->TargetTable + u'.' + r->TargetField;
    }
    return out;
}

} // namespace

class TestDesignerWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_sqlite;
    QTemporaryDir m_dir;

    std::unique_ptr<TestDatabase> m_store;

    std::unique_ptr<Desk> desk(bool withStore = false) const
    {
        return std::make_unique<Desk>(*m_sqlite, m_dir.filePath(QStringLiteral("registry.conf")),
                                      withStore ? m_store->filePath() : QString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The user's settings (a users table among them) stay out of it.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        m_sqlite = std::make_unique<TestDatabase>(Backend::Sqlite);
        QVERIFY2(m_sqlite->unavailable().isEmpty(), qPrintable(m_sqlite->unavailable()));
        Session session;
        registerBuiltinDrivers(session.drivers());
        Database database(&session);
        database.setDriverName(m_sqlite->driverName());
        database.setParams(m_sqlite->params().params);
        database.setLoginPrompt(false);
        database.connect();
        test::makeShop(database, ShopNames::server(), false);

        m_store = std::make_unique<TestDatabase>(Backend::Sqlite);
        Database store(&session);
        store.setDriverName(m_store->driverName());
        store.setParams(m_store->params().params);
        store.setLoginPrompt(false);
        store.connect();
        DocumentStore::createTable(store, QStringLiteral("TOLMARDEF"));
    }

    void cleanup() { TIODialog::defaultRunWindow() = nullptr; }

    // The help page lists as not in this version exactly the commands
    // whose windows the designer lacks, and describes none of them.
    void helpPageNamesOnlyWindowsThatAreThere()
    {
        auto d = desk();
        const test::HelpPage page = test::readHelpPage(QStringLiteral("designer.html"));
        QVERIFY(page.found);
        // The query module's windows, as the program fills them.
        DesignerWindowOptions options = d->options;
        options.windows = programWindows();
        TTolmarDesignerForm form(*d->docs, nullptr, options);
        QStringList lacking;
        for (QAction *action : form.actions()) {
            if (!form.hasWindow(action->objectName()))
                lacking << action->text();
        }
        QCOMPARE(page.absent, lacking);
        for (const QString &name : lacking)
            QVERIFY2(!page.text.contains(name, Qt::CaseInsensitive), qPrintable(name));
    }

    void commandsFollowWindows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("filled");
        for (const char *command :
             {"GroupBtn", "UnionBtn", "DBStructureBtn", "SetRelBtn", "PropsBtn"}) {
            QTest::addRow("%s empty", command) << QString::fromLatin1(command) << false;
            QTest::addRow("%s filled", command) << QString::fromLatin1(command) << true;
        }
    }
    // A command whose window the program hands over is on once the
    // document allows it and opens that window; without one it stays off
    // and its hint says why.
    void commandsFollowWindows()
    {
        QFETCH(QString, command);
        QFETCH(bool, filled);
        Workspace w(*m_sqlite, m_dir.filePath(QStringLiteral("registry.conf")));
        w.options.windows = QueryWindows();
        QStringList opened;
        if (filled) {
            w.options.windows.sortAndGrouping = [&](TTolmarDoc &, bool unionLevels) {
                opened << (unionLevels ? QStringLiteral("UnionBtn") : QStringLiteral("GroupBtn"));
                return true;
            };
            w.options.windows.databaseStructure =
                [&](Database &, QWidget *, std::function<void(const QString &)>) -> QWidget * {
                opened << QStringLiteral("DBStructureBtn");
                return nullptr;
            };
            // "Set all relations" reads the rules itself; the window is
            // for the table menu's "Relations...".
            w.options.windows.relations = [&](Database &, const QString &, TTolmarDoc *) {
                opened << QStringLiteral("Relations...");
                return true;
            };
            w.options.windows.propertyDialogs = [&](PropForm &form) {
                opened << QStringLiteral("PropsBtn");
                return dynamic_cast<GlobalPropsForm *>(&form) != nullptr;
            };
        }
        // A document with a table and a visible, printed column: every
        // command's own rule allows it.
        TTolmarDoc &doc = *w.docs->NewDoc();
        w.docs->SetActive(&doc);
        doc.AddTable(QStringLiteral("ORDERS"));
        TTolmarColumn *amount = doc.AddColumn();
        amount->SetSourceField(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"));
        amount->Visible = true;
        TTolmarDesignerForm form(*w.docs, nullptr, w.options);
        form.prepare(true);
        QAction *action = form.command(command);
        QCOMPARE(action->isEnabled(), filled);
        QCOMPARE(action->toolTip().contains(QStringLiteral("no window")), !filled);
        action->trigger();
        if (command == u"SetRelBtn")
            QCOMPARE(form.findChild<QStatusBar *>()->currentMessage().isEmpty(), !filled);
        else
            QCOMPARE(opened, filled ? QStringList{command} : QStringList());
        w.docs->Clear();
    }

    // "Set all relations" adds the joins the database's foreign keys define
    // between the tables on the area, once, and says so in the status bar.
    void setAllRelationsFromTheDatabase()
    {
        Workspace w(*m_sqlite, m_dir.filePath(QStringLiteral("registry.conf")));
        w.database.connection()->execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS REL_MASTER (ID INTEGER PRIMARY KEY)"), {});
        w.database.connection()->execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS REL_CHILD (NO INTEGER PRIMARY KEY, "
                           "MID INTEGER REFERENCES REL_MASTER)"),
            {});
        w.options.windows.relations = [](Database &, const QString &, TTolmarDoc *) {
            return false;
        };
        TTolmarDoc &doc = *w.docs->NewDoc();
        w.docs->SetActive(&doc);
        doc.AddTable(QStringLiteral("REL_CHILD"));
        doc.AddTable(QStringLiteral("REL_MASTER"));
        doc.Saved = true;
        TTolmarDesignerForm form(*w.docs, nullptr, w.options);
        form.prepare(true);
        QStatusBar *status = form.findChild<QStatusBar *>();
        form.command(QStringLiteral("SetRelBtn"))->trigger();
        TTolmarTable *child = doc.FindTable(QStringLiteral("REL_CHILD"));
        QCOMPARE(child->RelationCount(), 1);
        QCOMPARE(child->Relations(0)->TargetTable, QStringLiteral("REL_MASTER"));
        QCOMPARE(child->Relations(0)->TargetField, QStringLiteral("ID"));
        QCOMPARE(child->Relations(0)->SourceField, QStringLiteral("MID"));
        QVERIFY(!doc.Saved);
        QCOMPARE(status->currentMessage(),
                 QStringLiteral("Relations are successfully set: 1 added"));
        form.command(QStringLiteral("SetRelBtn"))->trigger();
        QCOMPARE(child->RelationCount(), 1);
        QCOMPARE(status->currentMessage(), QStringLiteral("The relations are already set"));
        w.docs->Clear();
    }

    // Field properties in their window, filled by item name as a user
    // would: a check's event unchecks its rival, a lookup table fills the
    // field combos, a malformed decoding line is refused with the dialog
    // still open, and OK applies the corrected values.  Cancel after edits
    // changes nothing.
    void fieldPropertiesWindow()
    {
        Workspace w(*m_sqlite, m_dir.filePath(QStringLiteral("registry.conf")));
        TTolmarDoc &doc = *w.docs->NewDoc();
        w.docs->SetActive(&doc);
        doc.AddTable(QStringLiteral("ORDERS"));
        TTolmarColumn *amount = doc.AddColumn();
        amount->SetSourceField(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"));
        amount->DataType = fieldTypeCode(FieldType::Float);
        amount->Visible = true;
        const QStringList before = FieldPropsForm(*amount).dump();

        auto control = [](TInputDLG &dlg, const char *name) {
            return dlg.controlByName(QString::fromLatin1(name));
        };
        auto check = [&](TInputDLG &dlg, const char *name) {
            return qobject_cast<QAbstractButton *>(control(dlg, name));
        };
        // Cancel after edits.
        {
            FieldPropsForm form(*amount);
            TInputDLG dlg;
            stylePropertyDialog(dlg);
            dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
                check(dlg, "Sum")->click();
                check(dlg, "DoLookup")->click();
                window->cancelButton()->click();
            });
            QVERIFY(!runPropForm(form, dlg, w.options.windows));
            QCOMPARE(FieldPropsForm(*amount).dump(), before);
        }

        FieldPropsForm form(*amount);
        TInputDLG dlg;
        stylePropertyDialog(dlg);
        QString refusal;
        bool rivalCleared = false;
        QStringList keys;
        QImage shot;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            check(dlg, "Sum")->click();
            check(dlg, "DoDecode")->click();
            check(dlg, "DoLookup")->click();
            rivalCleared = !check(dlg, "DoDecode")->isChecked();
            auto *tables = qobject_cast<QComboBox *>(control(dlg, "LookupTable"));
            tables->setCurrentIndex(
                tables->findText(QStringLiteral("CUSTOMER"), Qt::MatchFixedString));
            auto *keyCombo = qobject_cast<QComboBox *>(control(dlg, "LookKey"));
            for (int i = 0; i < keyCombo->count(); ++i)
                keys << keyCombo->itemText(i);
            check(dlg, "DoDecode")->click();
            auto *memo = qobject_cast<QPlainTextEdit *>(control(dlg, "DecodeValues"));
            memo->setPlainText(QStringLiteral("1;One\n2,5;Two"));
            dialogtesting::takeError(&refusal);
            window->okButton()->click();
            QVERIFY(window->isVisible());
            memo->setPlainText(QStringLiteral("1;One\n2;Two"));
            shot = window->grab().toImage();
            window->okButton()->click();
        });
        QVERIFY(runPropForm(form, dlg, w.options.windows));
        QVERIFY(rivalCleared);
        QVERIFY(keys.contains(QStringLiteral("CUST_NO")));
        QCOMPARE(refusal,
                 QStringLiteral("Decoding line 2: \",\" and \";\" are not allowed in a value"));
        QVERIFY(amount->Lookup.Sum);
        QVERIFY(amount->Lookup.DoDecode);
        QVERIFY(!amount->Lookup.DoLookup);
        QCOMPARE(amount->Lookup.DecodeValues(), QStringLiteral("1;One,2;Two"));
        QVERIFY(!doc.Saved);
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(m_dir.filePath(QStringLiteral("fieldproperties.png"))));
        // Not blank: the pages and their controls drew.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7)
                colours.insert(shot.pixel(x, y));
        QVERIFY(colours.size() > 3);
        w.docs->Clear();
    }

    // The style buttons of Group properties: off without the program's look
    // window; with it a band's look opens in the smaller window and a
    // numbering cell's in the text window, each shown in its panel at
    // once, and the group takes them only with the dialog's OK.
    void groupStyleButtons()
    {
        Workspace w(*m_sqlite, m_dir.filePath(QStringLiteral("registry.conf")));
        TTolmarDoc &doc = *w.docs->NewDoc();
        TPrintGroup &group = *doc.PrintGroups(0);
        QVERIFY(!group.TitleBand.GradPower.UseGradient);
        const TColor counterColor = group.CounterTitleStyle.ArtPower.Color;
        auto button = [](TInputDLG &dlg, const char *name) {
            return qobject_cast<QAbstractButton *>(dlg.controlByName(QString::fromLatin1(name)));
        };
        {
            GroupPropsForm form(doc, 0);
            TInputDLG dlg;
            bool off = false;
            dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
                off = !button(dlg, "HeaderButton")->isEnabled() &&
                      dlg.findItem(QStringLiteral("HeaderButton"))->hint().contains(u"no window");
                window->cancelButton()->click();
            });
            runPropForm(form, dlg, w.options.windows);
            QVERIFY(off);
        }
        w.options.windows.lookEditor = programWindows().lookEditor;
        for (bool ok : {false, true}) {
            GroupPropsForm form(doc, 0);
            TInputDLG dlg;
            bool bandShown = false;
            QString counterWindow;
            dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
                dialogtesting::whenModal<TQRVGradForm>([](TQRVGradForm *look) {
                    look->findChild<QAbstractButton *>(QStringLiteral("BackGradient"))->click();
                    look->findChild<QAbstractButton *>(QStringLiteral("OKBtn"))->click();
                });
                button(dlg, "HeaderButton")->click();
                auto *sample =
                    window->findChild<TStyleSample *>(QStringLiteral("HeaderPanelSample"));
                bandShown = sample && sample->label().useGradient();
                dialogtesting::whenModal<TQRVPropsForm>([&counterWindow](TQRVPropsForm *look) {
                    counterWindow = look->objectName();
                    look->findChild<QAbstractButton *>(QStringLiteral("CancelBtn"))->click();
                });
                button(dlg, "CounterHButton")->click();
                (ok ? window->okButton() : window->cancelButton())->click();
            });
            QCOMPARE(runPropForm(form, dlg, w.options.windows), ok);
            QVERIFY(bandShown);
            QCOMPARE(counterWindow, QStringLiteral("TQRVPropsForm"));
            QCOMPARE(group.TitleBand.GradPower.UseGradient, ok);
            QCOMPARE(group.CounterTitleStyle.ArtPower.Color, counterColor);
        }
        w.docs->Clear();
    }

    // Create union opens the level editor through the program's window; a
    // column moved a level up there gives the grid its union tabs.
    void createUnionThroughLevelEditor()
    {
        Workspace w(*m_sqlite, m_dir.filePath(QStringLiteral("registry.conf")));
        w.options.windows.sortAndGrouping = [](TTolmarDoc &doc, bool unionLevels) {
            return runSortAndGrouping(doc, unionLevels);
        };
        TTolmarDoc &doc = *w.docs->NewDoc();
        w.docs->SetActive(&doc);
        doc.AddTable(QStringLiteral("ORDERS"));
        std::vector<TTolmarColumn *> columns;
        for (const char *field : {"ORDER_NO", "AMOUNT"}) {
            TTolmarColumn *c = doc.AddColumn();
            c->SetSourceField(QStringLiteral("ORDERS"), QString::fromLatin1(field));
            c->Visible = true;
            columns.push_back(c);
        }
        TTolmarDesignerForm form(*w.docs, nullptr, w.options);
        form.prepare(true);
        QVERIFY(form.unionTabs()->isHidden());
        QString caption;
        bool missed = false;
        dialogtesting::whenModal<TGroupForm>(
            [&](TGroupForm *editor) {
                caption = editor->windowTitle();
                editor->fieldGrid()->setCurrentCell(1, 1);
                QTest::keyClick(editor->fieldGrid(), Qt::Key_Right, Qt::ControlModifier);
                editor->accept();
            },
            &missed);
        form.command(QStringLiteral("UnionBtn"))->trigger();
        QVERIFY(!missed);
        QCOMPARE(caption, QStringLiteral("Union definition"));
        QCOMPARE(columns[1]->UnionLevel(), 1);
        QCOMPARE(doc.UnionFlags.size(), size_t(2));
        QCOMPARE(form.unionTabs()->count(), 2);
        w.docs->Clear();
    }

    // The order's CUST_NO dragged with the mouse onto the customer's: the
    // relation is made and its arrow drawn between the two windows, the
    // tip black on the rendered area.  The window is saved as a picture for
    // review.  Dropping the same pair again takes the relation away.
    void dragRelatesAndPaintsArrow()
    {
        auto d = desk();
        QVERIFY(d->show());
        QVERIFY(d->form->tablesCombo()->findText("CUSTOMER") >= 0);
        // The commands whose windows the program does not have are grey.
        for (const char *name : {"OpenBtn", "SaveBtn", "GroupBtn", "UnionBtn", "DBStructureBtn",
                                 "SetRelBtn", "HelpBtn"})
            QVERIFY2(!d->form->command(name)->isEnabled(), name);
        TTolmarTable *customer = d->place("CUSTOMER");
        TTolmarTable *orders = d->place("ORDERS");
        QVERIFY(customer && orders);
        QVERIFY(d->grid(customer) && d->grid(orders));
        const QPoint placed = d->grid(orders)->geometry().topLeft();
        QCOMPARE(placed, QPoint(d->grid(customer)->geometry().right() + 1 + tablewindow::kSpacing,
                                tablewindow::kSpacing));

        QVERIFY(d->form->command("NewDocBtn")->isEnabled());
        QVERIFY(d->form->command("NewDocBtn")->toolTip().contains("Ctrl+N"));

        moveWindow(d->grid(orders), QPoint(250, 40));
        QCOMPARE(d->grid(orders)->geometry().topLeft(), placed + QPoint(250, 40));
        QCOMPARE(QPoint(orders->GridLeft, orders->GridTop), placed + QPoint(250, 40));

        const QImage before = d->form->renderTableArea();
        dragField(d->grid(orders), d->cell(orders, "CUST_NO"), d->grid(customer),
                  d->cell(customer, "CUST_NO"));
        QCOMPARE(relationsOf(orders), QStringList{"CUST_NO>CUSTOMER.CUST_NO"});
        QVERIFY(!d->doc().Saved);

        const auto arrows = d->form->controller().RelationArrows();
        QCOMPARE(arrows.size(), size_t(1));
        const QPoint tip = tipMiddle(arrows.front().shape) + d->form->tableCanvas()->pos();
        const QImage after = d->form->renderTableArea();
        QVERIFY(!isBlack(before, tip));
        QVERIFY2(isBlack(after, tip), "the arrow's tip is not painted");
        // The tip sits on the customer's right edge, pointing at CUST_NO.
        QCOMPARE(arrows.front().shape.tip[0], QPoint(d->grid(customer)->geometry().right() + 1,
                                                     d->grid(customer)->geometry().top() + 15 + 7));

        // Two columns for the picture, made by double clicks.
        QTest::mouseDClick(d->grid(customer), Qt::LeftButton, {}, d->cell(customer, "NAME"));
        QTest::mouseDClick(d->grid(orders), Qt::LeftButton, {}, d->cell(orders, "AMOUNT"));
        QCOMPARE(d->form->tolmarGrid()->columnCount(), 3);
        const QString picture = QDir(qEnvironmentVariable("DORVANE_SCREENSHOTS", QDir::tempPath()))
                                    .filePath(QStringLiteral("designer-window.png"));
        QVERIFY(d->form->grab().save(picture));
        qInfo("designer window saved for review: %s", qPrintable(picture));

        dragField(d->grid(orders), d->cell(orders, "CUST_NO"), d->grid(customer),
                  d->cell(customer, "CUST_NO"));
        QVERIFY(relationsOf(orders).isEmpty());
        QVERIFY(!isBlack(d->form->renderTableArea(), tip));
    }

    // With a store in the context Open and Save are offered.  A workspace
    // saved through the save window comes back through the open window as
    // it was written, its windows and grid shown again and the caption
    // naming the stored document; Shift at Save asks for the alias first.
    void saveThenOpenThroughStore()
    {
        auto d = desk(true);
        QVERIFY(d->show());
        QVERIFY(d->form->command("OpenBtn")->isEnabled());
        QVERIFY(d->form->command("SaveBtn")->isEnabled());
        TTolmarTable *customer = d->place("CUSTOMER");
        TTolmarTable *orders = d->place("ORDERS");
        QVERIFY(customer && orders);
        moveWindow(d->grid(orders), QPoint(200, 30));
        const QPoint moved = d->grid(orders)->geometry().topLeft();
        dragField(d->grid(orders), d->cell(orders, "CUST_NO"), d->grid(customer),
                  d->cell(customer, "CUST_NO"));
        QTest::mouseDClick(d->grid(customer), Qt::LeftButton, {}, d->cell(customer, "NAME"));
        QTest::mouseDClick(d->grid(orders), Qt::LeftButton, {}, d->cell(orders, "AMOUNT"));
        d->doc().Props.Caption = QStringLiteral("Orders");
        const QStringList sql = d->doc().BuildSQL();
        QVERIFY(!d->doc().Saved);

        dialogtesting::ExceptionWindows errors;
        QStringList titles;
        int storedId = -1;
        TIODialog::defaultRunWindow() = [&](TIOForm &form) {
            titles << form.windowTitle();
            if (auto *save = dynamic_cast<TIOSaveForm *>(&form)) {
                save->shortDescription()->setText(QStringLiteral("Customer orders"));
                form.button(QStringLiteral("SaveNewBtn"))->click();
            } else {
                [&] { QVERIFY(form.selectDocument(storedId)); }();
                form.button(QStringLiteral("OpenBtn"))->click();
            }
            return form.result();
        };

        // Shift held: the alias is asked for, and a cancelled choice stores
        // nothing.
        QStringList offered;
        d->form->storage()->chooseAliasWith = [&](const QStringList &aliases, const QString &) {
            offered = aliases.isEmpty() ? QStringList{QStringLiteral("asked")} : aliases;
            return std::optional<QString>();
        };
        QTest::keyPress(d->form.get(), Qt::Key_Shift, Qt::ShiftModifier);
        d->form->command("SaveBtn")->trigger();
        QTest::keyRelease(d->form.get(), Qt::Key_Shift);
        QVERIFY(errors.shown.isEmpty());
        QVERIFY(!offered.isEmpty());
        QVERIFY(titles.isEmpty());
        QVERIFY(!d->doc().Saved);

        d->form->command("SaveBtn")->trigger();
        QVERIFY2(errors.shown.isEmpty(), qPrintable(errors.shown.value(0).message));
        QCOMPARE(titles, QStringList{QStringLiteral("Document save- [Orders]")});
        QVERIFY(d->doc().Saved);
        storedId = d->docs->DocID();
        QCOMPARE(storedId, 1);
        QCOMPARE(d->form->windowTitle(),
                 QStringLiteral("Tolmar Designer - Customer orders [Orders]"));
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        d->docs->SaveToStream(written, QString());

        // The work changes and is given up for the stored one.
        d->form->controller().HideTable(orders);
        QVERIFY(!d->doc().Saved);
        d->form->storage()->askUnsaved = [](const QString &) {
            return WorkspaceStorage::Answer::No;
        };
        d->form->command("OpenBtn")->trigger();
        QCOMPARE(titles.size(), 2);
        QCOMPARE(titles.last(), QStringLiteral("Open document"));
        QCOMPARE(d->docs->Count(), 1);
        QCOMPARE(d->docs->DocID(), storedId);
        QBuffer read;
        read.open(QIODevice::WriteOnly);
        d->docs->SaveToStream(read, QString());
        QCOMPARE(read.data(), written.data());
        QCOMPARE(d->doc().BuildSQL(), sql);

        TTolmarTable *back = d->doc().FindTable("ORDERS");
        QVERIFY(back && d->grid(back));
        QCOMPARE(d->grid(back)->geometry().topLeft(), moved);
        QCOMPARE(relationsOf(back), QStringList{"CUST_NO>CUSTOMER.CUST_NO"});
        QCOMPARE(d->form->tolmarGrid()->columnCount(), 3);
        QVERIFY(d->form->tablesCombo()->findText("CUSTOMER") >= 0);
        QVERIFY(errors.shown.isEmpty());
        QCOMPARE(d->form->windowTitle(),
                 QStringLiteral("Tolmar Designer - Customer orders [Orders]"));
    }

    // Tables picked in the combo sit side by side, none over another, each
    // window wide enough for its table's name and field names in its font
    // (bold, as a chosen key field is drawn); in a narrower window the next
    // one starts a row below.  The table area is saved as a picture.
    void tableWindowsSideBySide()
    {
        TestDatabase db(Backend::Sqlite);
        QVERIFY2(db.unavailable().isEmpty(), qPrintable(db.unavailable()));
        {
            Workspace maker(db, m_dir.filePath(QStringLiteral("sidebyside.conf")));
            test::makeShop(maker.database, ShopNames::server(), false);
            test::makeShopTable(maker.database, QStringLiteral("CUSTOMER_ADDRESSES"),
                                {FieldDef("CUST_NO", FieldType::Integer),
                                 FieldDef("STREET_AND_HOUSE_NUMBER", FieldType::String, 40)},
                                QString(), {});
        }
        Desk d(db, m_dir.filePath(QStringLiteral("sidebyside.conf")));
        QVERIFY(d.show());
        const QStringList names = {"CUSTOMER_ADDRESSES", "ORDERS", "CUSTOMER"};
        QList<TTableGrid *> grids;
        for (const QString &name : names) {
            TTolmarTable *table = d.place(name);
            QVERIFY(table && d.grid(table));
            grids << d.grid(table);
        }
        QFont bold = tablewindow::font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (int i = 0; i < grids.size(); ++i) {
            TTableGrid *grid = grids[i];
            const TTolmarTable *table = grid->table();
            const int nameCell = grid->cellRect(0, 1).width();
            QVERIFY2(nameCell >= metrics.horizontalAdvance(table->TableName) + 4,
                     qPrintable(table->TableName));
            for (int f = 0; f < table->FieldCount(); ++f)
                QVERIFY2(nameCell >= metrics.horizontalAdvance(table->Fields(f)->FieldName) + 4,
                         qPrintable(table->Fields(f)->FieldName));
            // The type column stays at the window's right edge.
            QCOMPARE(grid->cellRect(0, 2).right() + 1 + 2 * tablewindow::kBorder, grid->width());
            if (i > 0)
                QCOMPARE(grid->geometry().topLeft(),
                         QPoint(grids[i - 1]->geometry().right() + 1 + tablewindow::kSpacing,
                                tablewindow::kSpacing));
        }
        QVERIFY(grids[0]->width() > tablewindow::kWidth);
        const QString picture =
            QDir::temp().filePath(QStringLiteral("dorvane-designer-tables.png"));
        QVERIFY(d.form->renderTableArea().save(picture));
        qInfo("table area saved for review: %s", qPrintable(picture));

        d.form->resize(420, 640);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(d.form->controller().tableAreaWidth(), d.form->tableArea()->viewport()->width());
        QVERIFY(grids[2]->geometry().right() + tablewindow::kSpacing + tablewindow::kWidth >=
                d.form->controller().tableAreaWidth());
        TTolmarTable *cities = d.place("CITIES");
        QVERIFY(cities && d.grid(cities));
        int rowBottom = 0;
        for (TTableGrid *grid : grids)
            rowBottom = std::max(rowBottom, grid->geometry().bottom());
        QCOMPARE(d.grid(cities)->geometry().topLeft(),
                 QPoint(tablewindow::kSpacing, rowBottom + 1 + tablewindow::kSpacing));
    }

    // A date dropped on an integer is refused with the reason in the status
    // panel; nothing is related and no arrow drawn.  A memo cannot be
    // dragged onto anything.
    void incompatibleDropRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("date on integer") << "DATE";
        QTest::newRow("memo on integer") << "NOTES";
    }
    void incompatibleDropRefused()
    {
        QFETCH(QString, field);
        auto d = desk();
        QVERIFY(d->show());
        TTolmarTable *customer = d->place("CUSTOMER");
        TTolmarTable *orders = d->place("ORDERS");
        moveWindow(d->grid(orders), QPoint(250, 0));
        dragField(d->grid(orders), d->cell(orders, field), d->grid(customer),
                  d->cell(customer, "CUST_NO"));
        QVERIFY(relationsOf(orders).isEmpty());
        QVERIFY(relationsOf(customer).isEmpty());
        QVERIFY2(d->form->statusText().contains(QStringLiteral("cannot be related")),
                 qPrintable(d->form->statusText()));
        QVERIFY(d->form->statusText().contains(field));
        QVERIFY(d->form->controller().RelationArrows().empty());
        // Nothing black between the two windows.
        const QImage area = d->form->renderTableArea();
        const QRect gap(
            QPoint(d->grid(customer)->geometry().right() + 2, 0),
            QPoint(d->grid(orders)->geometry().left() - 2, d->grid(customer)->geometry().bottom()));
        for (int x = gap.left(); x <= gap.right(); ++x) {
            for (int y = gap.top(); y <= gap.bottom(); ++y)
                QVERIFY2(!isBlack(area, QPoint(x, y)), "a line is drawn between the windows");
        }
    }

    // The keyboard alone: Ctrl+Tab from the combo to the orders window, Down
    // to CUST_NO, Shift+F10 and "Relate to..." with the customer's CUST_NO,
    // then Enter makes CUST_NO a column and Ctrl+Enter every field of it.
    void keyboardRelatesAndMakesColumns()
    {
        auto d = desk();
        QVERIFY(d->show());
        TTolmarTable *customer = d->place("CUSTOMER");
        TTolmarTable *orders = d->place("ORDERS");
        QVERIFY(customer && orders);
        d->form->tablesCombo()->setFocus();
        QTest::keyClick(d->form->tablesCombo(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), d->grid(customer));
        // The window with the keyboard comes to the front of the one placed
        // after it, which covered it.
        const QObjectList stacked = d->grid(customer)->parent()->children();
        QVERIFY(stacked.indexOf(d->grid(customer)) > stacked.indexOf(d->grid(orders)));
        QTest::keyClick(d->grid(customer), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), d->grid(orders));

        TTableGrid *grid = d->grid(orders);
        QCOMPARE(grid->currentRow(), 1);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentRow(), Desk::row(orders, "CUST_NO"));
        QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu, d->form->tableMenu());
        QTest::keyClick(menu, Qt::Key_R);
        auto *relate = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(relate && relate != menu);
        QStringList offered;
        for (QAction *a : relate->actions())
            offered << a->text();
        // Integer joins integers and text, never the float or the date.
        QCOMPARE(offered, (QStringList{"CUSTOMER.CUST_NO", "CUSTOMER.NAME", "CUSTOMER.CITY",
                                       "CUSTOMER.LAST NAME"}));
        if (relate->activeAction() != relate->actions().front())
            QTest::keyClick(relate, Qt::Key_Down);
        QCOMPARE(relate->activeAction(), relate->actions().front());
        QTest::keyClick(relate, Qt::Key_Return);
        QCOMPARE(relationsOf(orders), QStringList{"CUST_NO>CUSTOMER.CUST_NO"});
        QCOMPARE(d->form->controller().RelationArrows().size(), size_t(1));

        QTest::keyClick(grid, Qt::Key_Return);
        TolmarGrid *qbe = d->form->tolmarGrid();
        QCOMPARE(qbe->columnCount(), 2);
        QCOMPARE(qbe->cellText(QbeGridController::FieldNameRow, 1), QStringLiteral("CUST_NO"));
        QCOMPARE(qbe->cellText(QbeGridController::TableNameRow, 1), QStringLiteral("ORDERS"));

        QTest::keyClick(d->grid(customer), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(qbe->columnCount(), 2 + customer->FieldCount());
        QCOMPARE(qbe->cellText(QbeGridController::TableNameRow, 2), QStringLiteral("CUSTOMER"));
        QVERIFY(d->form->command("CalcFieldBtn")->isEnabled());

        // Ctrl+Tab goes on to the grid and from there back to the combo.
        QTest::keyClick(d->grid(customer), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(qbe));
        QTest::keyClick(qbe, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->form->tablesCombo()));
    }

    // A column made by a double click on NAME, sorted by Enter on its sort
    // cell (the sort window answered), a criterion typed in the condition
    // window opened by F2 on its criteria cell; Delete on the column asks
    // and, answered No, keeps it.
    void columnSortedAndCriteriaThroughCells()
    {
        dialogtesting::ExceptionWindows errors;
        auto d = desk();
        QVERIFY(d->show());
        TTolmarTable *customer = d->place("CUSTOMER");
        QTest::mouseDClick(d->grid(customer), Qt::LeftButton, {}, d->cell(customer, "NAME"));
        TolmarGrid *qbe = d->form->tolmarGrid();
        QCOMPARE(qbe->columnCount(), 2);
        QCOMPARE(qbe->cellText(QbeGridController::FieldNameRow, 1), QStringLiteral("NAME"));

        qbe->setFocus();
        qbe->setCurrentCell(QbeGridController::SortRow, 1);
        bool missed = false;
        dialogtesting::whenModal<InputDlgWindow>(
            [](InputDlgWindow *window) {
                for (QRadioButton *b : window->findChildren<QRadioButton *>()) {
                    if (b->text().remove(u'&') == QStringLiteral("Ascending order"))
                        b->click();
                }
                window->okButton()->click();
            },
            &missed);
        QTest::keyClick(qbe, Qt::Key_Return);
        QVERIFY(!missed);
        QCOMPARE(qbe->cellText(QbeGridController::SortRow, 1), QStringLiteral("Ascending"));

        qbe->setCurrentCell(QbeGridController::CriteriaRow, 1);
        QString refused;
        dialogtesting::whenModal<TExpressionForm>(
            [&errors, &refused](TExpressionForm *form) {
                form->memo()->setFocus();
                form->memo()->selectAll();
                QTest::keyClicks(form->memo(), QStringLiteral("CUSTOMER.NAME <> \"Cedar\""));
                form->okButton()->click();
                // A condition that does not pass keeps the window open.
                if (form->isVisible()) {
                    refused = form->memo()->toPlainText() + QStringLiteral(": ") +
                              (errors.shown.isEmpty() ? QString() : errors.shown.back().message);
                    form->cancelButton()->click();
                }
            },
            &missed);
        QTest::keyClick(qbe, Qt::Key_F2);
        QVERIFY(!missed);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(qbe->cellText(QbeGridController::CriteriaRow, 1),
                 QStringLiteral("CUSTOMER.NAME <> \"Cedar\""));
        QCOMPARE(qbe->rowCount(), QbeGridController::kFixedRows + 1);

        QString asked;
        dialogtesting::whenModal<QMessageBox>([&asked](QMessageBox *box) {
            asked = box->text();
            box->button(QMessageBox::No)->click();
        });
        qbe->setCurrentCell(QbeGridController::CaptionRow, 1);
        QTest::keyClick(qbe, Qt::Key_Delete);
        QCOMPARE(asked, QStringLiteral("NAME: You choose to delete field. Are you sure?"));
        QCOMPARE(qbe->columnCount(), 2);

        const QStringList sql = d->form->controller().ResultingSql();
        QVERIFY2(sql.join(u'\n').contains(QStringLiteral("ORDER BY CUSTOMER.NAME ASC")),
                 qPrintable(sql.join(u'\n')));
        QVERIFY2(sql.join(u'\n').contains(QStringLiteral("CUSTOMER.NAME <> 'Cedar'")),
                 qPrintable(sql.join(u'\n')));
        QVERIFY(errors.shown.isEmpty());
    }

    // A table the database lost after the combo was filled: the engine's
    // message names it, and the document stays without tables.
    void missingTableReported()
    {
        dialogtesting::ExceptionWindows errors;
        {
            Session session;
            registerBuiltinDrivers(session.drivers());
            Database database(&session);
            database.setDriverName(m_sqlite->driverName());
            database.setParams(m_sqlite->params().params);
            database.setLoginPrompt(false);
            database.connect();
            test::makeShopTable(database, "GONE", {FieldDef("ID", FieldType::Integer, 0, true)},
                                "ID", {{1}});
        }
        auto d = desk();
        QVERIFY(d->show());
        QVERIFY(d->form->tablesCombo()->findText("GONE") >= 0);
        Query drop;
        drop.setDatabase(&d->database);
        drop.setSqlText(QStringLiteral("DROP TABLE GONE"));
        drop.execSql();

        d->form->tablesCombo()->setCurrentText("GONE");
        QCOMPARE(errors.shown.size(), 1);
        QVERIFY2(errors.shown.front().message.contains(QStringLiteral("GONE")),
                 qPrintable(errors.shown.front().message));
        QCOMPARE(d->doc().TableCount(), 0);
        QVERIFY(d->form->controller().tablesOnArea().empty());
        QCOMPARE(d->form->tablesCombo()->currentIndex(), -1);
    }

    // Closing a document whose statement cannot be built shows the
    // generator's message; the entry says so and the documents stay.
    void closingWithoutStatement()
    {
        dialogtesting::ExceptionWindows errors;
        Workspace w(*m_sqlite, m_dir.filePath(QStringLiteral("closing.conf")));
        TTolmarDocs &docs = *w.docs;
        bool missed = false;
        dialogtesting::whenModal<TTolmarDesignerForm>(
            [](TTolmarDesignerForm *form) {
                form->tablesCombo()->setCurrentText(QStringLiteral("CUSTOMER"));
                form->command("CloseBtn")->trigger();
            },
            &missed);
        QVERIFY(!runDesignerWindow(docs, nullptr, w.options));
        QVERIFY(!missed);
        QCOMPARE(errors.shown.size(), 1);
        QCOMPARE(errors.shown.front().message, QStringLiteral("The query has no visible column"));
        QCOMPARE(docs.ActiveDoc()->TableCount(), 1);
        docs.Clear();
    }

    // The desktop's entry runs the window modally on its workspace; what
    // the user did stays in the documents, and the statement is built when
    // the window closes.
    void entryKeepsTheDocuments()
    {
        Workspace w(*m_sqlite, m_dir.filePath(QStringLiteral("entry.conf")));
        TTolmarDocs &docs = *w.docs;
        bool missed = false;
        dialogtesting::whenModal<TTolmarDesignerForm>(
            [](TTolmarDesignerForm *form) {
                form->tablesCombo()->setCurrentText(QStringLiteral("ORDERS"));
                TTolmarTable *orders = form->controller().activeDoc()->FindTable("ORDERS");
                QTest::keyClick(form->tableGrid(orders), Qt::Key_Return, Qt::ControlModifier);
                QTest::keyClick(form, Qt::Key_Escape);
            },
            &missed);
        QVERIFY(runDesignerWindow(docs, nullptr, w.options));
        QVERIFY(!missed);
        QCOMPARE(docs.Count(), 1);
        QCOMPARE(docs.ActiveDoc()->ColumnCount(), 5);
        QVERIFY(docs.ActiveDoc()->BuildSQL().front().startsWith(QStringLiteral("SELECT ")));
        docs.Clear();
    }
};

QTEST_MAIN(TestDesignerWindow)
#include "tst_designerwindow.moc"
