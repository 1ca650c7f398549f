#include "commander/maintenancecommands.h"

#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/tablemaintenance.h"
#include "common/colors.h"
#include "common/errors.h"
#include "common/fontspec.h"
#include "common/program.h"
#include "dbaccess/databasekind.h"
#include "dialogs/inputdlg.h"
#include "engine/connection.h"
#include "engine/recordwalk.h"
#include "widgets/errorsform.h"
#include "widgets/windowhelpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <memory>
#include <vector>

namespace dorvane {

namespace {

struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

void showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

// The folder of a database of table files, as the file system names it;
// empty for other databases.
QString folderOf(const Database &db)
{
    const QStringList params = db.effectiveParams();
    if (!db.isConnected() || AliasShape(params) != 1)
        return QString();
    const QFileInfo info(AliasPath(params));
    return info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
}

std::unique_ptr<QProgressDialog> progressWindow(QWidget *parent, const QString &text, int maximum)
{
    auto progress = std::make_unique<QProgressDialog>(text, QString(), 0, maximum, parent);
    progress->setWindowTitle(applicationTitle());
    progress->setWindowModality(Qt::WindowModal);
    progress->setCancelButton(nullptr);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    return progress;
}

} // namespace

MaintenanceCommands::MaintenanceCommands(TDorvaneForm &form)
    : QObject(&form), m_form(form), m_idlg(new TInputDLG(&form))
{
    m_idlg->setObjectName(QStringLiteral("IDLG"));
    m_idlg->setCaption3D(true);
    QFont title = m_idlg->titleFont();
    title.setBold(true);
    title.setPixelSize(21);
    m_idlg->setTitleFont(title);
    m_idlg->setTitleColor(Qt::red);
    QFont controls(FontSpec::substituteFamily(QStringLiteral("Harnwick 2")));
    controls.setPixelSize(13);
    controls.setBold(true);
    m_idlg->setCtrlFont(controls);
    m_idlg->setFormWidth(300);
}

MaintenanceCommands::~MaintenanceCommands() = default;

// Index information -------------------------------------------------------

void MaintenanceCommands::LIndexInfoBtnClick(int side)
{
    m_form.SelectSide(side);
    CommanderPane &pane = m_form.paneData(side);
    if (!pane.showsTable() || !pane.isActive())
        return;
    Table &table = pane.table();
    m_side = side;
    m_indexDefs = table.indexDefs();

    TInputDLG &d = *m_idlg;
    d.clear();
    d.clearEvents();
    // The events stay hooked for this run only, however it ends.
    struct Unhook
    {
        TInputDLG &d;
        ~Unhook() { d.clearEvents(); }
    } unhook{d};
    auto click = [this](TInputDLG &dialog, QWidget *control, const QString &value,
                        const QString &name) { IDLGCtrlClick(dialog, control, value, name); };
    d.onCtrlClick = click;
    // A list tells a new selection as a change, whether by mouse or keys.
    d.onCtrlChange = click;
    d.onShow = [this](TInputDLG &dialog) { IDLGShow(dialog); };
    d.setFormCaption(QStringLiteral("Index information"));
    d.setCaption(QStringLiteral("Table:") + table.tableName());

    d.addLabel(QString(), QStringLiteral("Available indexes"), colors::clRed);
    TListBoxItem *indexes = d.addListBox(QStringLiteral("Indexes"), QString(), true, 50, 300, -1);
    indexes->items = indexEntries(m_indexDefs);
    indexes->itemIndex = currentIndexEntry(m_indexDefs, table.indexName());
    if (indexes->itemIndex >= 0)
        indexes->setValueText(indexes->items.at(indexes->itemIndex));
    d.addLabel(QString(), QStringLiteral("Fields in index"), colors::clRed);
    d.addListBox(QStringLiteral("Fields"), QString(), false, 80, 300, -1);
    d.addLabel(QString(), QStringLiteral("Index properties"), colors::clRed);
    d.addListBox(QStringLiteral("Props"), QString(), false, 80, 300, -1);
    Connection *connection = pane.database().connection();
    if (connection && connection->hasTableMaintenance())
        d.addButton(QStringLiteral("RepairBtn"), QStringLiteral("Repair Paradox database"),
                    QPixmap(), true, 25, 300);

    if (!d.execute())
        return;
    table.setIndexName(indexNameOfEntry(d.asString(QStringLiteral("Indexes"))));
    pane.rebuildKeyFields();
    pane.recolourTitles();
    m_form.UpdateButtons();
}

void MaintenanceCommands::fillIndexLists(TInputDLG &dialog, const QString &entry)
{
    const IndexDetails details = indexDetails(m_indexDefs, entry);
    auto fill = [&dialog](const QString &name, const QStringList &lines) {
        static_cast<TListBoxItem &>(dialog.itemByName(name)).items = lines;
        if (auto *list = qobject_cast<QListWidget *>(dialog.controlByName(name))) {
            list->clear();
            list->addItems(lines);
        }
    };
    fill(QStringLiteral("Fields"), details.fields);
    fill(QStringLiteral("Props"), details.properties);
}

void MaintenanceCommands::IDLGShow(TInputDLG &dialog)
{
    const QString indexName = m_form.paneData(m_side).table().indexName();
    fillIndexLists(dialog, indexName.isEmpty() ? primaryIndexEntry() : indexName);
}

void MaintenanceCommands::IDLGCtrlClick(TInputDLG &dialog, QWidget *control, const QString &value,
                                        const QString &name)
{
    if (name == u"INDEXES")
        fillIndexLists(dialog, value);
    else if (name == u"REPAIRBTN")
        RepairDatabase(control ? control->window() : &m_form);
}

// Repair ------------------------------------------------------------------

void MaintenanceCommands::RepairDatabase(QWidget *over)
{
    CommanderPane &pane = m_form.paneData(m_side);
    Connection *connection = pane.database().connection();
    if (!connection || !connection->hasTableMaintenance())
        throw Error(QStringLiteral("Only a folder of tables can be repaired."));
    if (ConfirmBox(QStringLiteral("Before database repair you should make backup! Do you want to "
                                  "proceed?"),
                   QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                   over) != QMessageBox::Yes)
        return;
    showMessage(over, QStringLiteral("All users must be disconnected before database repair!"));

    // What was typed in either pane is stored first; a refused post stops
    // the repair before a file is touched.
    for (int side : {0, 1})
        m_form.paneData(side).postPending();

    QStringList names;
    for (int row = 0; row < pane.widgets().tables->count(); ++row)
        names.append(pane.widgets().tables->item(row)->data(Qt::UserRole).toString());

    // Every table of the folder must be closed while it is rewritten: the
    // data sets of this pane and of the other one when it shows the same
    // folder.  The panes show theirs again afterwards, however it ends.
    struct Reopen
    {
        TDorvaneForm &form;
        std::vector<int> sides;
        QStringList *problems;
        ~Reopen()
        {
            for (int side : sides) {
                CommanderPane &p = form.paneData(side);
                try {
                    if (DataSet *ds = p.dataSet())
                        ds->open();
                    p.rebuildKeyFields();
                    p.recolourTitles();
                } catch (const Error &e) {
                    problems->append(e.message());
                }
            }
            form.UpdateButtons();
        }
    };
    QStringList problems;
    {
        Reopen reopen{m_form, {}, &problems};
        const QString folder = folderOf(pane.database());
        for (int side : {m_side, 1 - m_side}) {
            CommanderPane &p = m_form.paneData(side);
            if (side != m_side && (folder.isEmpty() || folderOf(p.database()) != folder))
                continue;
            if (p.isActive())
                reopen.sides.push_back(side);
            const std::vector<DataSet *> sets = p.database().dataSets();
            for (DataSet *ds : sets)
                ds->close();
        }

        BusyCursor busy;
        auto progress = progressWindow(over, QString(), int(names.size()) * 2);
        int steps = 0;
        problems = repairTables(*connection, names, [&](const QString &text) {
            progress->setLabelText(text);
            progress->setValue(steps++);
            QApplication::processEvents();
        });
    }
    if (!problems.isEmpty()) {
        TErrorsForm errors(over);
        errors.ShowErrors(problems, QStringLiteral("Problems during database repair"), true);
    } else {
        showMessage(over, QStringLiteral("Database repair is successfully finished!"));
    }
}

// Delete All --------------------------------------------------------------

void MaintenanceCommands::LDelAllClick(int side)
{
    m_form.SelectSide(side);
    CommanderPane &pane = m_form.paneData(side);
    DataSet *ds = pane.dataSet();
    if (!ds || !ds->isActive())
        return;
    if (ConfirmBox(deleteAllQuestion(*ds), QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No, &m_form) != QMessageBox::Yes)
        return;
    pane.postPending();
    struct Afterwards
    {
        TDorvaneForm &form;
        CommanderPane &pane;
        ~Afterwards()
        {
            // A failure opens the data set again, which makes its titles
            // anew.
            try {
                pane.rebuildKeyFields();
                pane.recolourTitles();
            } catch (const Error &) {
            }
            form.UpdateButtons();
        }
    } afterwards{m_form, pane};
    BusyCursor busy;
    std::unique_ptr<QProgressDialog> progress;
    // Cancel puts every record back: the records go in one transaction.
    deleteAllRecords(*ds, [&](qint64 done, qint64 total) {
        if (!progress) {
            progress = progressWindow(&m_form, QStringLiteral("deleting..."),
                                      int(std::min<qint64>(total, INT_MAX)));
            progress->setCancelButtonText(QStringLiteral("Cancel"));
        }
        progress->setValue(int(std::min<qint64>(done, progress->maximum())));
        QApplication::processEvents();
        return !progress->wasCanceled();
    });
}

// Table tool --------------------------------------------------------------

void MaintenanceCommands::DBDShowBtnClick(const QString &tool)
{
    if (tool.isEmpty())
        return;
    // Edits are stored before any pane lets its table go.
    for (int side : {0, 1})
        m_form.paneData(side).postPending();
    QStringList args;
    for (int side : {0, 1}) {
        CommanderPane &pane = m_form.paneData(side);
        if (!pane.isActive() || !pane.showsTable())
            continue;
        const QString file =
            tableToolFile(pane.database().effectiveParams(), pane.table().tableName());
        if (file.isEmpty())
            continue;
        // The tool gets the table to itself.
        pane.table().close();
        args.append(file);
    }
    m_form.UpdateButtons();
    // A program with an argument list, never a shell: the paths go to it as
    // they are.
    if (!QProcess::startDetached(tool, args))
        throw Error(QStringLiteral("Cannot start the table tool %1.").arg(tool));
}

QString MaintenanceCommands::indexHint(int side) const
{
    CommanderPane &pane = m_form.paneData(side);
    if (!pane.showsTable() || !pane.isActive())
        return QString();
    try {
        return indexDescription(pane.table().indexDefs(), pane.table().indexName());
    } catch (const Error &) {
        return QString();
    }
}

} // namespace dorvane
