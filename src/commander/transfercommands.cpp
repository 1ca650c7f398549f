/*
 * Runs copies between the two panes through one batch mover. Copy all and Fast copy open the field
 * mapper through a MapperRun, which fixes the direction, drops the kept mapping when the direction
 * changes and, on leaving, resets the record count and shows the mode. RunTransfer checks both
 * panes, asks about trimming and any confirmation, posts pending edits and runs the mover with
 * progress and report callbacks. afterRun then reopens or refreshes the destination. SourceFields,
 * DestFields, CopyDirection and CopyMode are shared state: the event filter lets a row be dragged
 * only while a mapping exists, and a drop replays RunTransfer for the source's current record.
 */
#include "commander/transfercommands.h"

#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "controls/dblookupgrid.h"
#include "controls/recordview.h"
#include "dialogs/inputdlg.h"
#include "engine/connection.h"
#include "transfer/transfermode.h"
#include "transfer/ui/copyform.h"
#include "widgets/errorguard.h"
#include "widgets/errorsform.h"
#include "widgets/windowhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>

namespace dorvane {

namespace {
// Fast copy: from the source's current record to its end.
constexpr qint64 kFastCopyCount = 2147483646;

void setReportFont(TErrorsForm &form)
{
    QFont font(QStringLiteral("Courier New"), 8);
    // The monospace hint lets Qt pick another fixed-pitch font where Courier New is missing.
    font.setStyleHint(QFont::Monospace);
    form.grid()->setFont(font);
}

void showLines(QWidget *parent, const QStringList &lines, const QString &caption)
{
    TErrorsForm form(parent);
    form.ShowErrors(lines, caption, false);
}

QString sideName(int side)
{
    // Any side other than 0 is named right.
    return side == 0 ? QStringLiteral("left") : QStringLiteral("right");
}
} // namespace

TransferCommands::TransferCommands(TDorvaneForm &form) : QObject(&form), m_form(form) {}

TransferCommands::~TransferCommands() = default;

void TransferCommands::ForgetMapping()
{
    // Direction 0 makes RunTransfer do nothing and acceptsDrop refuse every drop until a mapper
    // runs again.
    CopyDirection = 0;
    SourceFields.clear();
    DestFields.clear();
    ShowCopyMode();
}

void TransferCommands::ShowCopyMode()
{
    // For a mode named M, direction 1 shows "M>>", direction 2 shows "<<M", and direction 0 shows
    // M alone.
    QString text = transferModeName(CopyMode);
    if (CopyDirection == 1)
        text += QStringLiteral(">>");
    else if (CopyDirection == 2)
        text = QStringLiteral("<<") + text;
    m_form.batchModeLabel()->setText(text);
    // Fast copy and drops depend on the mode.
    m_form.UpdateButtons();
}

// What Copy all and Fast copy share: the mapper window over both panes,
// the mapping kept when the direction is the same, and afterwards a
// dropped row's record count and the window's mode, however it ended.
struct TransferCommands::MapperRun
{
    TransferCommands &t;
    CommanderPane &source;
    CommanderPane &dest;
    TCopyForm window;

    // Side 0 gives direction 1 and side 1 gives direction 2. A copy started from the other side
    // than the kept mapping starts with empty field lists.
    MapperRun(TransferCommands &commands, int side, qint64 recordCount)
        : t(commands), source(commands.m_form.paneData(side)),
          dest(commands.m_form.paneData(1 - side)), window(&commands.m_form)
    {
        t.m_form.SelectSide(side);
        t.m_mover.RecordCount = recordCount;
        const int direction = side == 0 ? 1 : 2;
        if (t.CopyDirection != direction) {
            t.SourceFields.clear();
            t.DestFields.clear();
        }
        t.CopyDirection = direction;
    }
    // Runs on every way out, including exceptions from the mapper or from RunTransfer. RecordCount
    // goes back to 1 and the window's mode becomes CopyMode whether or not the copy ran.
    ~MapperRun()
    {
        t.m_mover.RecordCount = 1;
        t.CopyMode = window.mode();
        t.ShowCopyMode();
    }
    MapperRun(const MapperRun &) = delete;
    MapperRun &operator=(const MapperRun &) = delete;

    // ShowMapper or AutoMap with the kept mapping; the mapping as the
    // window leaves it is kept.
    template <typename Call> bool run(Call call)
    {
        // Calls the chosen TCopyForm member through its pointer. Destination values come before
        // source values in each pair: the table captions, the field lists and the datasets. The
        // window's field lists are copied back whatever the call returns, so a cancelled mapper
        // still changes the kept mapping.
        const bool result = (window.*call)(
            t.CopyMode, source.dataSet(), dest.widgets().activeTable->text(),
            source.widgets().activeTable->text(), t.DestFields, t.SourceFields, dest.dataSet());
        t.SourceFields = window.sourceFields();
        t.DestFields = window.destFields();
        return result;
    }
};

void TransferCommands::CopyBtnClick(int side)
{
    MapperRun m(*this, side, 0);
    m.window.setShowLines([this](const QStringList &lines, const QString &caption) {
        showLines(&m_form, lines, caption);
    });
    const bool execute = m.run(&TCopyForm::ShowMapper);
    // The result is read even when the mapper was cancelled, so a mode chosen in the window is
    // kept; the new table name is taken only when the copy runs.
    int mode = CopyMode;
    QString name;
    m.window.ReadResult(mode, name);
    CopyMode = mode;
    if (!execute)
        return;
    NewTableName = name;
    ShowCopyMode();
    RunTransfer(false);
}

void TransferCommands::LFastCopyBtnClick(int side)
{
    MapperRun m(*this, side, kFastCopyCount);
    // When AutoMap fails, the fields that found no partner are listed and nothing is copied.
    if (!m.run(&TCopyForm::AutoMap)) {
        showLines(&m_form, m.window.UnassignedFields(), QStringLiteral("Unassigned fields"));
        return;
    }
    CopyMode = m.window.mode();
    ShowCopyMode();
    RunTransfer(false);
}

bool TransferCommands::askTrim(bool &trim)
{
    TInputDLG dialog;
    dialog.clear();
    dialog.clearEvents();
    dialog.addRadio(QStringLiteral("Trim"), QStringLiteral("Trimming fields"), true, 300, 0,
                    QStringLiteral("Trim fields before update;Skip records requiring trim"));
    // A cancelled dialog ends RunTransfer before any confirmation or pending edit is posted.
    if (!dialog.execute())
        return false;
    // Choice 0 is "Trim fields before update"; choice 1, skipping records that need trimming,
    // gives false.
    trim = dialog.asInteger(QStringLiteral("Trim")) == 0;
    return true;
}

TransferCallbacks TransferCommands::callbacks(int sourceSide)
{
    TransferCallbacks c;
    c.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // The progress callbacks share one slot through a shared pointer, so the dialog outlives this
    // function. Each beginProgress replaces the dialog in the slot, and endProgress destroys it.
    auto dialog = std::make_shared<std::unique_ptr<QProgressDialog>>();
    c.beginProgress = [this, dialog](const QString &caption, qint64 maximum) {
        auto d = std::make_unique<QProgressDialog>(caption, QStringLiteral("Cancel"), 0,
                                                   int(qMin<qint64>(maximum, INT_MAX)), &m_form);
        d->setWindowTitle(caption);
        d->setWindowModality(Qt::WindowModal);
        // The dialog appears only when the work lasts longer than 300 ms. With auto reset and
        // close off, it stays open until endProgress resets the slot.
        d->setMinimumDuration(300);
        d->setAutoReset(false);
        d->setAutoClose(false);
        *dialog = std::move(d);
    };
    c.progress = [dialog](qint64 position, const QString &message) {
        QProgressDialog *d = dialog->get();
        // Without a beginProgress first, progress reports are accepted and nothing is shown.
        if (!d)
            return true;
        if (!message.isEmpty())
            d->setLabelText(message.left(128));
        d->setValue(int(qMin<qint64>(position, d->maximum())));
        // Processing events lets the Cancel button be clicked. The call returns false once it has
        // been.
        QApplication::processEvents();
        return !d->wasCanceled();
    };
    c.endProgress = [dialog] { dialog->reset(); };
    c.showReport = [this, sourceSide](const QStringList &lines, const QString &caption) {
        TErrorsForm form(&m_form);
        setReportFont(form);
        // The tables go with the window: they are looked at in a pane only
        // once they are kept somewhere for good.
        if (!m_mover.resultTables().isEmpty()) {
            QPushButton *open = form.addButton(
                QStringLiteral("&Open in the other pane"),
                QStringLiteral("Keep the tables in a folder you choose and open them in the %1 "
                               "pane")
                    .arg(sideName(sourceSide)));
            open->setObjectName(QStringLiteral("OpenResultsBtn"));
            // The form is the connection's context, so the connection ends with the form, and
            // capturing it by reference cannot outlive it. A successful keep closes the report.
            connect(open, &QPushButton::clicked, &form, guarded(&form, [this, &form, sourceSide] {
                        if (keepResultsForPane(&form, sourceSide))
                            form.accept();
                    }));
        }
        form.ShowErrors(lines, caption, true);
    };
    return c;
}

bool TransferCommands::keepResultsForPane(QWidget *over, int side)
{
    QFileDialog dialog(over,
                       QStringLiteral("Keep the result tables in a folder (they open in the %1 "
                                      "pane)")
                           .arg(sideName(side)),
                       QDir::homePath());
    dialog.setObjectName(QStringLiteral("ResultFolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    // A cancelled folder dialog returns false and leaves the report open.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString folder = dialog.selectedFiles().constFirst();
    const QStringList there = m_mover.resultTablesIn(folder);
    // Result tables that already exist in the folder are replaced only after a Yes; the default
    // answer is No.
    if (!there.isEmpty() && ConfirmBox(QStringLiteral("%1 exists in %2. Replace it?")
                                           .arg(there.join(QStringLiteral(" and ")), folder),
                                       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No, over) != QMessageBox::Yes)
        return false;
    m_mover.keepResultTables(folder, true);
    // The key-violation table is chosen when the run had key violations, otherwise the problem
    // table. It opens in the pane only after the run, in RunTransfer.
    m_resultTableToOpen =
        QDir(folder).filePath(m_mover.keyViolCount() > 0 ? TOvBatchMover::keyViolTableName()
                                                         : TOvBatchMover::problemTableName());
    return true;
}

void TransferCommands::RunTransfer(bool fromDrop)
{
    // Without a mapping this returns silently.
    if (CopyDirection == 0)
        return;
    // The previous run's report lines are cleared so they do not appear in this one.
    m_mover.Report.clear();
    // Direction 1 copies from the left pane (0) and direction 2 from the right (1).
    const int sourceSide = CopyDirection == 1 ? 0 : 1;
    CommanderPane &source = m_form.paneData(sourceSide);
    CommanderPane &dest = m_form.paneData(1 - sourceSide);
    if (!source.dataSet())
        throw Error(QStringLiteral("The source pane shows no table"));
    // The destination is the pane's table; Copy gives it the new name.
    if (CopyMode != tmCopy && !dest.showsTable())
        throw Error(QStringLiteral("Records can only be copied into a table, not a query"));
    Table *destination = &dest.table();
    // A drop moves one record, the source's current one. MapperRun's destructor normally resets
    // the count to 1, so this matters when a mapper run left another count.
    if (fromDrop)
        m_mover.RecordCount = 1;

    bool trim = false;
    if (!askTrim(trim))
        return;
    // Delete asks first; its default answer is No, and the text names either the current record or
    // all source records.
    if (CopyMode == tmDelete &&
        ConfirmBox(QStringLiteral("Delete the records of %1 whose keys match %2?")
                       .arg(destination->tableName(),
                            fromDrop ? QStringLiteral("the current record")
                                     : QStringLiteral("the records of the source")),
                   QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                   &m_form) != QMessageBox::Yes)
        return;
    if (CopyMode == tmCopy) {
        // Without a connection the existence check and its question are skipped. The name is
        // trimmed both for the check and in the message.
        Connection *c = dest.database().connection();
        if (c && c->tableExists(NewTableName.trimmed()) &&
            ConfirmBox(QStringLiteral("Table %1 exists. Replace it with the copy?")
                           .arg(NewTableName.trimmed()),
                       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                       &m_form) != QMessageBox::Yes)
            return;
    }
    // What was typed in either pane is stored first, never dropped.
    source.postPending();
    dest.postPending();

    // The callbacks are rebuilt on every run so that the report's button names this run's source
    // pane.
    m_mover.setCallbacks(callbacks(sourceSide));
    // Cleared so that a folder picked in an earlier run's report is not opened again.
    m_resultTableToOpen.clear();
    try {
        m_mover.Run(trim, NewTableName, DestFields, SourceFields, CopyMode, destination,
                    source.dataSet());
    } catch (...) {
        // A failed run still refreshes the destination and the buttons; then the exception goes
        // on.
        afterRun(dest, 1 - sourceSide, false);
        throw;
    }
    afterRun(dest, 1 - sourceSide, true);
    if (!m_resultTableToOpen.isEmpty())
        m_form.openPathInPane(sourceSide, std::exchange(m_resultTableToOpen, QString()));
}

void TransferCommands::afterRun(CommanderPane &dest, int destSide, bool succeeded)
{
    // An Error while reopening or refreshing is swallowed. UpdateButtons still runs, and on the
    // failure path RunTransfer rethrows the run's own exception instead of this one.
    try {
        if (CopyMode == tmCopy) {
            // The pane's table now names the new table, which is opened
            // there; a copy that failed leaves the pane without a table.
            const QString made = dest.table().tableName();
            m_form.SelectSide(destSide);
            dest.listTables(QString(), m_form.systemTablesChk()->isChecked());
            dest.setActiveTableLabel(QString());
            if (succeeded)
                m_form.openTableInPane(destSide, made);
        } else if (DataSet *ds = dest.dataSet(); ds && ds->isActive()) {
            ds->refresh();
        }
    } catch (const Error &) {
    }
    m_form.UpdateButtons();
    // The mover's counts are shown only after a run that succeeded.
    if (succeeded)
        dest.showStatus(m_mover.summary());
}

// Row drag ---------------------------------------------------------------

void TransferCommands::installRowDrag(int side)
{
    // From and onto the grid, and from and onto the record view.
    const QAbstractScrollArea *views[] = {m_form.pane(side).grid, m_form.pane(side).recView};
    // Index 0 is the grid and index 1 the record view. sideOfViewport and the fromGrid test in
    // eventFilter rely on this order. Mouse and drop events of a scroll area arrive at its
    // viewport, which is why the filter sits there.
    for (int i = 0; i < 2; ++i) {
        QWidget *viewport = views[i]->viewport();
        viewport->installEventFilter(this);
        viewport->setAcceptDrops(true);
        m_viewports[size_t(side)][size_t(i)] = viewport;
    }
}

int TransferCommands::sideOfViewport(const QObject *watched) const
{
    for (int side : {0, 1}) {
        if (watched == m_viewports[size_t(side)][0] || watched == m_viewports[size_t(side)][1])
            return side;
    }
    // -1 marks an object that is not one of the viewports, and eventFilter passes its events on
    // untouched.
    return -1;
}

bool TransferCommands::acceptsDrop(int sourceSide, int targetSide) const
{
    // Only from the mapping's source pane onto its destination.
    const int fromSide = CopyDirection == 1 ? 0 : CopyDirection == 2 ? 1 : -1;
    return fromSide >= 0 && sourceSide == fromSide && targetSide == 1 - fromSide &&
           CopyMode != tmCopy && !SourceFields.isEmpty();
}

void TransferCommands::dropRow(int sourceSide, int targetSide)
{
    // Checked again because the drop runs queued, and the mapping may have changed since the drag.
    if (!acceptsDrop(sourceSide, targetSide))
        return;
    RunTransfer(true);
}

bool TransferCommands::eventFilter(QObject *watched, QEvent *event)
{
    const int side = sideOfViewport(watched);
    if (side < 0)
        return false;
    TDBLookupGrid *grid = m_form.pane(side).grid;
    const bool fromGrid = watched == m_viewports[size_t(side)][0];
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // On a grid a data row, not the title row (the header is not the
        // viewport); on a record view anywhere.
        const bool onRow = !fromGrid || grid->indexAt(e->position().toPoint()).isValid();
        // Only a left press on a row arms a drag; any other press disarms it.
        m_pressSide = e->button() == Qt::LeftButton && onRow ? side : -1;
        m_pressPos = e->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Example: with a start distance of 10, a press at (10,10) and a move to (14,13) give a
        // Manhattan length of 7, so no drag starts yet.
        if (m_pressSide != side || !(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - m_pressPos).manhattanLength() <
                QApplication::startDragDistance())
            return false;
        // Disarmed at once, so one press starts at most one drag.
        m_pressSide = -1;
        DataSet *ds = m_form.paneData(side).dataSet();
        // A closed or empty dataset has no row to drag, and the move goes on to the view.
        if (!ds || !ds->isActive() || ds->isEmpty())
            return false;
        auto *drag = new QDrag(static_cast<QWidget *>(watched)->parentWidget());
        auto *data = new QMimeData;
        // The payload is the source side as decimal text; the drag and drop handlers read it back
        // with toInt.
        data->setData(rowMimeType(), QByteArray::number(side));
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        // exec blocks until the drag ends. Returning true keeps this move from also reaching the
        // view.
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressSide = -1;
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDropEvent *>(event);
        const QMimeData *data = e->mimeData();
        const bool ok = data && data->hasFormat(rowMimeType()) &&
                        acceptsDrop(data->data(rowMimeType()).toInt(), side);
        if (ok)
            e->acceptProposedAction();
        else
            e->ignore();
        // Drag events are consumed whether accepted or not, so the view never handles this format
        // itself.
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        const QMimeData *data = e->mimeData();
        // Drops of any other format are left to the view.
        if (!data || !data->hasFormat(rowMimeType()))
            return false;
        const int from = data->data(rowMimeType()).toInt();
        if (!acceptsDrop(from, side)) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        // After the drag has ended: the run asks questions in windows of
        // its own.
        QMetaObject::invokeMethod(
            this, [this, from, side] { runGuarded(&m_form, [&] { dropRow(from, side); }); },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

} // namespace dorvane
