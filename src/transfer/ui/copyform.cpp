/*
 * Lets the user link source fields to destination fields for a table transfer, in one of several
 * modes. Two FieldGrid tables list the fields, and a link is made by dragging a source row onto a
 * free destination row or by pressing Enter or Insert on the current rows. Every link, mode choice
 * and table-name edit goes to m_mapping and is followed by refresh(), which redraws the mode
 * radios, the name error, the Execute button and the pair list from m_mapping. Prepare loads a
 * run; ShowMapper shows the dialog, AutoMap only applies the default links, and ReadResult reads
 * the outcome afterwards.
 */
#include "transfer/ui/copyform.h"

#include "widgets/errorguard.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace dorvane {

// Drag payload under this type is "TOKEN ROW": this dialog's token, a space, and the source row
// number.
const QString TCopyForm::kFieldMimeType = QStringLiteral("application/x-dorvane-field-row");

// A two-column grid of fields.  The source grid starts a drag of the row
// pressed once the mouse has moved a little; the destination grid takes
// drops of source rows on its field rows.  Enter and Insert link the rows
// chosen in the two grids.
class FieldGrid : public QTableWidget
{
public:
    // The source grid: the drag data of a row.
    std::function<QMimeData *(int row)> dragData;
    // The destination grid: whether a drag is one it may take, whether a
    // field row takes it, and the drop itself (false when refused).
    std::function<bool(const QMimeData *)> accepts;
    // Asked on every drag move, row by row, so the cursor shows at once whether a row is free.
    std::function<bool(const QMimeData *, int row)> acceptsOn;
    std::function<bool(const QMimeData *, int row)> dropped;
    // Enter or Insert.
    std::function<void()> linkKey;

    // Qt's own drag and drop is switched off, because drags are started by hand in mouseMoveEvent
    // and drops are handled by the overrides below.
    explicit FieldGrid(QWidget *parent) : QTableWidget(parent)
    {
        setColumnCount(2);
        setHorizontalHeaderLabels({QStringLiteral("Fields"), QStringLiteral("Data type")});
        verticalHeader()->hide();
        horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        horizontalHeader()->setSectionsClickable(false);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setDragDropMode(QAbstractItemView::NoDragDrop);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    }

    void setRows(const QList<MappingField> &rows)
    {
        // clearContents keeps the row count, so setRowCount then sets it to the new list; the
        // table owns the items created here.
        clearContents();
        setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            setItem(i, 0, new QTableWidgetItem(rows[i].name));
            setItem(i, 1, new QTableWidgetItem(rows[i].typeText));
        }
        // The first row becomes current, so Enter or Insert can link the first two fields straight
        // away.
        if (!rows.isEmpty())
            setCurrentCell(0, 0);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QTableWidget::mousePressEvent(event);
        // Only the source grid, which has dragData, records a press; a press below the last row
        // gives row -1, so no drag can start from it.
        m_pressRow = -1;
        if (dragData && event->button() == Qt::LeftButton) {
            m_pressRow = indexAt(event->position().toPoint()).row();
            m_pressPos = event->position().toPoint();
        }
    }

    // The drag starts once the mouse has moved a little, so that a click
    // only chooses the row.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Below the drag distance the move is an ordinary one; for example, a press at (5,5) and a
        // move to (8,9) is 3+4 = 7 by Manhattan length and is compared with
        // QApplication::startDragDistance().
        if (m_pressRow < 0 || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressPos).manhattanLength() <
                QApplication::startDragDistance()) {
            QTableWidget::mouseMoveEvent(event);
            return;
        }
        // Clearing the row means one press starts at most one drag.
        const int row = std::exchange(m_pressRow, -1);
        // The QPointer turns null if the drag object is destroyed during exec, so deleteLater is
        // only called on a live object.
        const QPointer<QDrag> drag = new QDrag(this);
        drag->setMimeData(dragData(row));
        drag->exec(Qt::LinkAction);
        if (drag)
            drag->deleteLater();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release ends the press, so a later move with the button held down but no fresh press
        // starts nothing.
        m_pressRow = -1;
        QTableWidget::mouseReleaseEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Ignoring the enter refuses the whole drag over this grid, so foreign data never reaches
        // the move or drop handlers.
        take(event, accepts && accepts(event->mimeData()));
    }

    // Only a field row that is free takes the drop, not the titles or the
    // space below the last row.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        const int row = indexAt(event->position().toPoint()).row();
        take(event, row >= 0 && acceptsOn && acceptsOn(event->mimeData(), row));
    }

    void dropEvent(QDropEvent *event) override
    {
        const int row = indexAt(event->position().toPoint()).row();
        take(event, row >= 0 && dropped && dropped(event->mimeData(), row));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Insert:
            // Without linkKey these keys get the table's own handling.
            if (linkKey) {
                linkKey();
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
        QTableWidget::keyPressEvent(event);
    }

private:
    // Accepting with LinkAction matches the only action the drag offers.
    static void take(QDropEvent *event, bool accept)
    {
        if (accept) {
            event->setDropAction(Qt::LinkAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    // -1 while no press can start a drag.
    int m_pressRow = -1;
    QPoint m_pressPos;
};

namespace {

// The text beside a mode's radio button; a click on it chooses the mode.
class ModeLabel : public QLabel
{
public:
    std::function<void()> clicked;

    ModeLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // refresh disables a label together with its radio, and a disabled widget gets no mouse
        // events, so a disabled mode cannot be chosen by its text.
        if (event->button() == Qt::LeftButton && clicked)
            clicked();
        QLabel::mousePressEvent(event);
    }
};

// The object names of a mode's radio and label, and the label's text.
struct ModeText
{
    const char *radio;
    const char *label;
    const char *text;
};

// Indexed by mode number, the same number used as the button id in m_modes and passed to
// m_mapping.
const ModeText kModeTexts[kTransferModeCount] = {
    {"AppendRadio", "AppendLabel",
     "APPEND\nRecords are added to the destination table. No pre-existing records are altered. "
     "Destination table must already exist."},
    {"UpdateRadio", "UpdateLabel",
     "UPDATE\nRecords in the destination table with key fields matching the corresponding "
     "fields in the source are changed to match the source records. No new records are added. "
     "Destination table must already exist and must have an index defined."},
    {"AppUpdRadio", "AppUpdLabel",
     "APPEND / UPDATE\nRecords in the destination table with key fields matching the "
     "corresponding fields in the source are changed to match the source. Source records that "
     "do not match key fields are added to the destination table. Destination table must "
     "already exist and must have an index defined."},
    {"DeleteRadio", "DeleteLabel",
     "DELETE\nRecords in the destination table that match the records in the source are "
     "deleted. Destination table must already exist and must have an index defined."},
    {"CopyRadio", "CopyLabel",
     "COPY\nDestination table is created to match the records in the source. If Destination "
     "already exists, it is replaced by the copy of the source."},
};

QPushButton *button(const char *name, const char *text, const char *hint, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    // Not autoDefault, so focusing a button does not make it the dialog's default, and Enter is
    // left to the grids' link key.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// m_dragToken is a fresh UUID for each dialog, so drag data from another mapper window carries a
// different token and is refused.
TCopyForm::TCopyForm(QWidget *parent)
    : QDialog(parent), m_dragToken(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
    setObjectName(QStringLiteral("CopyForm"));
    setWindowTitle(QStringLiteral("Copy field mapper"));
    setModal(true);

    m_sourceLabel = new QLabel(this);
    m_sourceLabel->setObjectName(QStringLiteral("SourceLabel"));
    m_destLabel = new QLabel(this);
    m_destLabel->setObjectName(QStringLiteral("DestLabel"));

    m_sourceGrid = new FieldGrid(this);
    m_sourceGrid->setObjectName(QStringLiteral("LGrid"));
    m_sourceGrid->setToolTip(QStringLiteral("Use drag & drop to create field links"));
    // Only the source grid gets dragData, so only it starts drags.
    m_sourceGrid->dragData = [this](int row) { return fieldMimeData(row); };
    m_sourceGrid->linkKey = guarded(this, &TCopyForm::linkCurrentRows);

    m_destGrid = new FieldGrid(this);
    m_destGrid->setObjectName(QStringLiteral("RGrid"));
    // Both checks go through sourceRowOf, which tests the token, the row range and whether the
    // destination takes links at all.
    m_destGrid->accepts = [this](const QMimeData *data) { return sourceRowOf(data) >= 0; };
    m_destGrid->acceptsOn = [this](const QMimeData *data, int row) {
        return sourceRowOf(data) >= 0 && !m_mapping.isDestPaired(row);
    };
    m_destGrid->dropped = [this](const QMimeData *data, int row) {
        return linkRows(sourceRowOf(data), row);
    };
    m_destGrid->linkKey = guarded(this, &TCopyForm::linkCurrentRows);

    auto *resultsLabel = new QLabel(QStringLiteral("Copy definition:"), this);
    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("results"));
    m_results->setToolTip(QStringLiteral("Double click to delete line"));
    resultsLabel->setBuddy(m_results);
    connect(m_results, &QListWidget::itemDoubleClicked, this,
            guarded(this, [this](QListWidgetItem *item) { removePair(m_results->row(item)); }));
    connect(m_results, &QListWidget::currentRowChanged, this,
            [this](int row) { m_mapping.setCurrentPair(row); });
    auto *deletePair = new QAction(m_results);
    deletePair->setShortcut(QKeySequence::Delete);
    // WidgetShortcut limits Delete to the pair list having focus, so Delete in a grid or the name
    // edit removes nothing.
    deletePair->setShortcutContext(Qt::WidgetShortcut);
    m_results->addAction(deletePair);
    connect(deletePair, &QAction::triggered, this,
            guarded(this, [this] { removePair(m_results->currentRow()); }));

    m_clearAllBtn = button("ClearAllBtn", "C&lear All", "Delete all field links", this);
    m_defaultBtn = button("DefaultBtn", "&Default", "Make default field links", this);
    m_copyBtn = button("CopyBtn", "&Execute", "copy data", this);
    // Stays disabled until refresh finds that the mapping allows execution.
    m_copyBtn->setEnabled(false);
    m_cancelBtn = button("CancelBtn", "&Close", "Close without copying", this);
    connect(m_clearAllBtn, &QPushButton::clicked, this, guarded(this, [this] {
                m_mapping.clearAll();
                refresh();
            }));
    connect(m_defaultBtn, &QPushButton::clicked, this, guarded(this, &TCopyForm::makeDefaultLinks));
    connect(m_copyBtn, &QPushButton::clicked, this, [this] {
        // Execute sets m_executed only when the mapping allows it; accept then ends exec in
        // ShowMapper, which returns that flag.
        if (!m_mapping.executeEnabled())
            return;
        m_executed = true;
        accept();
    });
    // Close leaves m_executed as Prepare set it, false.
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *group = new QGroupBox(QStringLiteral("Copy mode"), this);
    group->setObjectName(QStringLiteral("ModeGroup"));
    buildModeGroup(group);

    auto *grids = new QGridLayout;
    grids->addWidget(m_sourceLabel, 0, 0);
    grids->addWidget(m_destLabel, 0, 1);
    grids->addWidget(m_sourceGrid, 1, 0);
    grids->addWidget(m_destGrid, 1, 1);
    grids->setRowStretch(1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_clearAllBtn);
    buttons->addWidget(m_defaultBtn);
    buttons->addStretch(1);
    buttons->addWidget(m_copyBtn);
    buttons->addWidget(m_cancelBtn);
    auto *left = new QVBoxLayout;
    left->addLayout(grids, 3);
    left->addWidget(resultsLabel);
    left->addWidget(m_results, 2);
    left->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addWidget(group, 2);

    // Fixed at 860 by 580 pixels, so the user cannot resize it.
    setFixedSize(860, 580);
    // Shows the mapping's initial state before any Prepare.
    refresh();
}

TCopyForm::~TCopyForm() = default;

void TCopyForm::buildModeGroup(QWidget *group)
{
    m_modes = new QButtonGroup(this);
    auto *grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (int mode = 0; mode < kTransferModeCount; ++mode) {
        const ModeText &t = kModeTexts[mode];
        auto *radio = new QRadioButton(group);
        radio->setObjectName(QString::fromLatin1(t.radio));
        radio->setAccessibleName(transferModeName(mode));
        auto *label = new ModeLabel(QString::fromLatin1(t.text), group);
        label->setObjectName(QString::fromLatin1(t.label));
        // The mode is captured by value, so each label chooses its own mode.
        label->clicked = guarded(this, [this, mode] { chooseMode(mode); });
        m_modes->addButton(radio, mode);
        m_radios[size_t(mode)] = radio;
        m_modeLabels[size_t(mode)] = label;
        grid->addWidget(radio, line, 0, Qt::AlignTop);
        grid->addWidget(label, line, 1);
        ++line;
    }
    // idClicked passes the button id, which is the mode number given to addButton.
    connect(m_modes, &QButtonGroup::idClicked, this, guarded(this, &TCopyForm::chooseMode));

    m_tableNameEdit = new QLineEdit(QStringLiteral("NewTable"), group);
    m_tableNameEdit->setObjectName(QStringLiteral("CopyTableNameEdit"));
    m_tableNameEdit->setToolTip(
        QStringLiteral("If you use the Copy option you must provide table name"));
    m_tableNameError = new QLabel(group);
    m_tableNameError->setObjectName(QStringLiteral("CopyTableNameError"));
    m_tableNameError->setWordWrap(true);
    QPalette palette = m_tableNameError->palette();
    palette.setColor(QPalette::WindowText, Qt::darkRed);
    m_tableNameError->setPalette(palette);
    // The mapping gets the starting name by hand, since textChanged does not fire for text set in
    // the constructor.
    m_mapping.setTableName(m_tableNameEdit->text());
    connect(m_tableNameEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_mapping.setTableName(text);
        refresh();
    });
    grid->addWidget(m_tableNameEdit, line++, 1);
    grid->addWidget(m_tableNameError, line++, 1);
    // A stretching empty row keeps the radios and the name edit at the top of the group.
    grid->setRowStretch(line, 1);
}

void TCopyForm::Prepare(int mode, DataSet *source, const QString &destCaption,
                        const QString &sourceCaption, const QStringList &destFields,
                        const QStringList &sourceFields, DataSet *dest)
{
    // Reset on every run, so a dialog closed without Execute reports false even after an earlier
    // successful run.
    m_executed = false;
    m_mapping.prepare(mode, source, destCaption, sourceCaption, destFields, sourceFields, dest);
    fillGrids();
    refresh();
}

bool TCopyForm::ShowMapper(int mode, DataSet *source, const QString &destCaption,
                           const QString &sourceCaption, const QStringList &destFields,
                           const QStringList &sourceFields, DataSet *dest)
{
    // Lets the Default button list the fields it could not link.
    m_showUnassigned = true;
    Prepare(mode, source, destCaption, sourceCaption, destFields, sourceFields, dest);
    exec();
    return m_executed;
}

bool TCopyForm::AutoMap(int mode, DataSet *source, const QString &destCaption,
                        const QString &sourceCaption, const QStringList &destFields,
                        const QStringList &sourceFields, DataSet *dest)
{
    // Without the dialog shown, makeDefaultLinks' listing of unassigned fields stays off.
    m_showUnassigned = false;
    Prepare(mode, source, destCaption, sourceCaption, destFields, sourceFields, dest);
    // Pairs kept from an earlier run stay; the fields they leave out are
    // linked the default way, so that what is left over is listed.
    const bool all = m_mapping.defaultMapping();
    refresh();
    return all;
}

// The mode and table name are read from the mapping whether or not the user executed; the return
// value tells which case it is.
bool TCopyForm::ReadResult(int &mode, QString &tableName) const
{
    const CopyResult result = m_mapping.result();
    mode = result.mode;
    tableName = result.tableName;
    return m_executed;
}

bool TCopyForm::linkRows(int sourceRow, int destRow)
{
    // A refused link leaves the display as it is, and the false return makes the drop be ignored.
    if (!m_mapping.link(sourceRow, destRow))
        return false;
    refresh();
    return true;
}

QMimeData *TCopyForm::fieldMimeData(int sourceRow) const
{
    auto *data = new QMimeData;
    // For row 3 the payload is the token, a space and "3".
    data->setData(kFieldMimeType, m_dragToken + ' ' + QByteArray::number(sourceRow));
    return data;
}

int TCopyForm::sourceRowOf(const QMimeData *data) const
{
    // Refused when the destination takes no links or when the data is not a field row.
    if (!data || !m_mapping.destAcceptsLinks() || !data->hasFormat(kFieldMimeType))
        return -1;
    const QList<QByteArray> parts = data->data(kFieldMimeType).split(' ');
    // A token from another dialog differs from this one, so a row number is never read against the
    // wrong field list.
    if (parts.size() != 2 || parts[0] != m_dragToken)
        return -1;
    bool ok = false;
    const int row = parts[1].toInt(&ok);
    // The row must lie within the current source rows; for example, "TOKEN 7" with 5 source rows
    // gives -1.
    return ok && row >= 0 && row < m_mapping.sourceRows().size() ? row : -1;
}

void TCopyForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placed only on the first show; later shows keep wherever the user moved the window.
    if (std::exchange(m_placed, true))
        return;
    // Centred over the owner's window, or on the screen without one.
    QRect area;
    if (QWidget *owner = parentWidget())
        area = owner->window()->frameGeometry();
    else if (QScreen *s = screen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}

void TCopyForm::fillGrids()
{
    m_sourceLabel->setText(m_mapping.sourceCaption());
    m_destLabel->setText(m_mapping.destCaption());
    m_sourceGrid->setRows(m_mapping.sourceRows());
    m_destGrid->setRows(m_mapping.destRows());
    // Set on both the grid and its viewport, since a scroll area takes drops through its viewport.
    m_destGrid->setAcceptDrops(m_mapping.destAcceptsLinks());
    m_destGrid->viewport()->setAcceptDrops(m_mapping.destAcceptsLinks());
}

void TCopyForm::refresh()
{
    {
        // The group's signals are blocked while the radios are set from the mapping, so the update
        // is not taken as a user's choice.
        const QSignalBlocker block(m_modes);
        for (int mode = 0; mode < kTransferModeCount; ++mode) {
            const bool enabled = m_mapping.modeEnabled(mode);
            m_radios[size_t(mode)]->setEnabled(enabled);
            m_modeLabels[size_t(mode)]->setEnabled(enabled);
        }
        // The checked radio always follows the mapping's mode, even if the user clicked another
        // one.
        m_radios[size_t(m_mapping.mode())]->setChecked(true);
    }
    m_tableNameEdit->setEnabled(m_mapping.tableNameEnabled());
    // A name error shows only while the name edit is enabled.
    m_tableNameError->setText(m_mapping.tableNameEnabled() ? m_mapping.tableNameError()
                                                           : QString());
    m_copyBtn->setEnabled(m_mapping.executeEnabled());

    // Blocked so that clearing and refilling the list do not send passing row changes to
    // setCurrentPair.
    const QSignalBlocker block(m_results);
    m_results->clear();
    m_results->addItems(m_mapping.pairLines());
    m_results->setCurrentRow(m_mapping.currentPair());
}

void TCopyForm::chooseMode(int mode)
{
    m_mapping.setMode(mode);
    refresh();
}

void TCopyForm::linkCurrentRows()
{
    // currentRow is -1 when no row is current; linkRows leaves it to the mapping to refuse such a
    // link.
    const int sourceRow = m_sourceGrid->currentRow();
    const int destRow = m_destGrid->currentRow();
    if (!linkRows(sourceRow, destRow))
        return;
    // Walk both lists down, so that fields in the same order link with
    // one key each.
    if (sourceRow + 1 < m_sourceGrid->rowCount())
        m_sourceGrid->setCurrentCell(sourceRow + 1, 0);
    if (destRow + 1 < m_destGrid->rowCount())
        m_destGrid->setCurrentCell(destRow + 1, 0);
}

void TCopyForm::makeDefaultLinks()
{
    const bool all = m_mapping.defaultMapping();
    refresh();
    // Unassigned fields are listed only when some were left out, the dialog was opened by
    // ShowMapper, and a m_showLines callback is set.
    if (!all && m_showUnassigned && m_showLines)
        m_showLines(m_mapping.unassignedFields(), QStringLiteral("Unassigned fields"));
}

void TCopyForm::removePair(int index)
{
    // The index is the pair list's row, -1 when none is current; the mapping decides what such an
    // index does.
    m_mapping.removePair(index);
    refresh();
}

} // namespace dorvane
