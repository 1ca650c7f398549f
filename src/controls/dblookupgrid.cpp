#include "controls/dblookupgrid.h"

#include "common/errors.h"
#include "common/registrystore.h"
#include "controls/customlookuparea.h"
#include "controls/gridrowmetrics.h"
#include "controls/gridrowwindow.h"
#include "controls/gridspinbutton.h"
#include "controls/inplaceedit.h"
#include "controls/lookupgrid.h"
#include "engine/datalink.h"
#include "engine/dataset.h"
#include "engine/datasetmodel.h"
#include "engine/field.h"
#include "engine/query.h"
#include "widgets/errorguard.h"
#include "widgets/windowkeys.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionButton>

namespace dorvane {

namespace {

constexpr int kIndicatorWidth = 14;

// The narrow column left of the data that marks the current record: an
// arrow while browsing, an I-beam while editing, a star while inserting.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(TDBLookupGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setFixedWidth(kIndicatorWidth);
        setSectionsClickable(false);
    }

    QSize sizeHint() const override { return QSize(kIndicatorWidth, 0); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->fillRect(rect, palette().color(QPalette::Button));
        painter->setPen(palette().color(QPalette::Light));
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->setPen(palette().color(QPalette::Dark));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        DataSetModel *model = m_grid->dataModel();
        if (m_grid->rowWindow()->toSource(logicalIndex) != model->currentRow())
            return;
        DataSet *ds = model->dataSet();
        const DataSetState state = ds ? ds->state() : DataSetState::Inactive;
        const QPoint c = rect.center();
        painter->setPen(Qt::black);
        painter->setBrush(Qt::black);
        if (state == DataSetState::Insert) {
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else if (state == DataSetState::Edit) {
            painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
            painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
            painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
        } else {
            const QPoint arrow[3] = {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()),
                                     QPoint(c.x() - 2, c.y() + 4)};
            painter->drawPolygon(arrow, 3);
        }
    }

private:
    TDBLookupGrid *m_grid;
};

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

class TDBLookupGrid::GridLink : public DataLink
{
public:
    explicit GridLink(TDBLookupGrid *grid) : m_grid(grid) {}

protected:
    void activeChanged() override
    {
        m_grid->restoreLayout();
        m_grid->updateGeometries();
    }
    void stateChanged() override
    {
        DataSet *ds = dataSet();
        if (m_grid->m_cell.editor && ds && ds->state() == DataSetState::Browse) {
            // Posted or cancelled elsewhere: the editor's text is history.
            m_grid->m_editorModified = false;
            m_grid->closeEditor(m_grid->m_cell.editor, QAbstractItemDelegate::RevertModelCache);
        }
        m_grid->verticalHeader()->viewport()->update();
    }
    void scrolled(long long) override { m_grid->verticalHeader()->viewport()->update(); }
    void updateData() override { m_grid->commitEditor(); }

private:
    TDBLookupGrid *m_grid;
};

TDBLookupGrid::TDBLookupGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataSetModel(this)),
      m_window(new GridRowWindow(m_model, this)), m_link(std::make_unique<GridLink>(this)),
      m_delegate(new DBGridDelegate(this))
{
    setVerticalHeader(new IndicatorHeader(this));
    setModel(m_window);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);

    m_spin = new TGridSpinButton(this);
    m_spin->setObjectName(QStringLiteral("SpinButton"));
    connect(m_spin, &TGridSpinButton::upClicked, this,
            guarded(this, [this] { spinClicked(true); }));
    connect(m_spin, &TGridSpinButton::downClicked, this,
            guarded(this, [this] { spinClicked(false); }));

    connect(m_model, &DataSetModel::currentRowChanged, this,
            guarded(this, &TDBLookupGrid::followDataSet));
    connect(m_window, &QAbstractItemModel::modelAboutToBeReset, this,
            guarded(this, &TDBLookupGrid::modelAboutToReset));
    connect(m_window, &QAbstractItemModel::modelReset, this,
            guarded(this, &TDBLookupGrid::modelWasReset));

    // The view's own scroll bar covers the rows it holds; this one, laid
    // over it, covers the records.
    m_recordBar = new QScrollBar(Qt::Vertical, this);
    m_recordBar->setObjectName(QStringLiteral("RecordScrollBar"));
    m_recordBar->hide();
    connect(m_recordBar, &QScrollBar::valueChanged, this, guarded(this, [this](int value) {
                if (!m_scrolling)
                    scrollToRecord(value);
            }));
    verticalScrollBar()->parentWidget()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            guarded(this, &TDBLookupGrid::columnResized));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            guarded(this, &TDBLookupGrid::columnMoved));
    connect(verticalHeader(), &QHeaderView::sectionResized, this, guarded(this, [this] {
                if (m_rowResize && onRowResized)
                    onRowResized(*this);
            }));
    applyRowHeights();
}

TDBLookupGrid::~TDBLookupGrid()
{
    closeLookupArea();
    m_link->setDataSource(nullptr);
    m_model->setDataSource(nullptr);
}

DataSource *TDBLookupGrid::dataSource() const
{
    return m_model->dataSource();
}

void TDBLookupGrid::setDataSource(DataSource *source)
{
    if (source == dataSource())
        return;
    closeLookupArea();
    m_model->setDataSource(source);
    m_link->setDataSource(source);
}

TLookupGrid *TDBLookupGrid::syncLookupGrid() const
{
    return m_syncGrid;
}

void TDBLookupGrid::setSyncLookupGrid(TLookupGrid *grid)
{
    m_syncGrid = grid;
}

DataSet *TDBLookupGrid::dataSet() const
{
    return m_model->dataSet();
}

Field *TDBLookupGrid::fieldAt(int column) const
{
    return m_model->fieldAt(column);
}

Field *TDBLookupGrid::selectedField() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? fieldAt(current.column()) : nullptr;
}

bool TDBLookupGrid::editing() const
{
    DataSet *ds = dataSet();
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

// Rows and lines ------------------------------------------------------------

int TDBLookupGrid::dataRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

int TDBLookupGrid::titleRowHeight() const
{
    return horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
}

int TDBLookupGrid::visibleRowCount() const
{
    return viewport()->height() / qMax(1, dataRowHeight());
}

int TDBLookupGrid::gridRowCount() const
{
    DataSet *ds = dataSet();
    const bool active = ds && ds->isActive();
    const int title = titleRowHeight();
    return gridShownRows(active, viewport()->height() + title, title, dataRowHeight(),
                         m_model->rowCount());
}

void TDBLookupGrid::applyRowHeights()
{
    const GridRowMetrics m =
        gridRowMetrics(fontMetrics().height(), horizontalHeader()->fontMetrics().height(),
                       m_linesPerRow, showGrid(), 1);
    verticalHeader()->setDefaultSectionSize(m.dataRowHeight);
    horizontalHeader()->setFixedHeight(m.titleRowHeight);
    setWordWrap(m_linesPerRow > 1);
}

void TDBLookupGrid::setLinesPerRow(int lines)
{
    checkLinesPerRow(lines);
    if (lines == m_linesPerRow)
        return;
    m_linesPerRow = lines;
    applyRowHeights();
    saveLayout();
}

void TDBLookupGrid::spinClicked(bool up)
{
    setLinesPerRow(spinLinesPerRow(m_linesPerRow, up));
    if (onSpinBtnClick)
        onSpinBtnClick(*this);
}

void TDBLookupGrid::setShowSpinBtn(bool show)
{
    m_showSpinBtn = show;
    updateGeometries();
}

void TDBLookupGrid::setRowResize(bool on)
{
    m_rowResize = on;
    verticalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TDBLookupGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly && m_cell.editor)
        closeEditor(m_cell.editor, QAbstractItemDelegate::RevertModelCache);
}

void TDBLookupGrid::alignWholeRows()
{
    // Scrolled to the end, the view lines the last row up with the bottom
    // and cuts the top row instead.  The scroll range already counts only
    // whole rows from the end, so the rows from the top one on fit whole
    // when the top row starts at the top; the room left below stays blank.
    QScrollBar *bar = verticalScrollBar();
    if (verticalScrollMode() != ScrollPerItem || bar->maximum() <= 0 ||
        bar->value() != bar->maximum())
        return;
    const int offset =
        verticalHeader()->sectionPosition(verticalHeader()->logicalIndex(bar->value()));
    if (offset < 0 || offset == verticalHeader()->offset())
        return;
    verticalHeader()->setOffset(offset);
    viewport()->update();
}

void TDBLookupGrid::updateGeometries()
{
    QTableView::updateGeometries();
    alignWholeRows();
    if (!m_spin)
        return;
    const int f = frameWidth();
    m_spin->setGeometry(f, f, verticalHeader()->width(), horizontalHeader()->height());
    m_spin->setVisible(m_showSpinBtn && verticalHeader()->isVisible() &&
                       horizontalHeader()->isVisible());
    m_spin->raise();
    if (m_recordBar)
        syncRecordBar();
}

void TDBLookupGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateGeometries();
}

// Following the data set ----------------------------------------------------

void TDBLookupGrid::followDataSet(int row)
{
    if (row < 0 || m_following)
        return;
    // The current cell may have left the window; the column stays.
    const int column = currentIndex().isValid() ? currentIndex().column() : m_currentColumn;
    const int moved = m_window->ensureRows(row, 1);
    const QModelIndex current = currentIndex();
    const int windowRow = m_window->fromSource(row);
    if (current.isValid() && current.row() == windowRow && moved == 0)
        return;
    const QModelIndex target = m_window->index(windowRow, column);
    if (!target.isValid())
        return;
    m_following = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
    m_following = false;
    verticalHeader()->viewport()->update();
    syncRecordBar();
}

void TDBLookupGrid::scrollToRecord(int top)
{
    const int visible = qMax(1, visibleRowCount());
    top = qBound(0, top, qMax(0, m_model->rowCount() - visible));
    m_scrolling = true;
    m_window->ensureRows(top, visible);
    verticalScrollBar()->setValue(top - m_window->offset());
    m_scrolling = false;
    syncRecordBar();
}

void TDBLookupGrid::recenterWindow()
{
    if (m_scrolling || !m_window->isPartial())
        return;
    // Scrolled close to an end of the window: move the window, not the
    // rows in sight.
    const int value = verticalScrollBar()->value();
    const int margin = GridRowWindow::kRows / 4;
    const int top = m_window->offset() + value;
    const bool nearTop = value < margin && m_window->offset() > 0;
    const bool nearEnd = value > GridRowWindow::kRows - margin &&
                         m_window->offset() + GridRowWindow::kRows < m_model->rowCount();
    if (!nearTop && !nearEnd)
        return;
    m_scrolling = true;
    m_window->centreOn(top);
    verticalScrollBar()->setValue(top - m_window->offset());
    m_scrolling = false;
}

void TDBLookupGrid::syncRecordBar()
{
    const bool partial = m_window->isPartial();
    if (partial) {
        const int visible = qMax(1, visibleRowCount());
        m_scrolling = true;
        m_recordBar->setRange(0, qMax(0, m_model->rowCount() - visible));
        m_recordBar->setPageStep(visible);
        m_recordBar->setValue(m_window->offset() + verticalScrollBar()->value());
        m_scrolling = false;
    }
    placeRecordBar();
}

void TDBLookupGrid::placeRecordBar()
{
    QWidget *container = verticalScrollBar()->parentWidget();
    const bool show = m_window->isPartial() && container->isVisible();
    if (show) {
        m_recordBar->setGeometry(container->geometry());
        m_recordBar->raise();
    }
    m_recordBar->setVisible(show);
}

bool TDBLookupGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == verticalScrollBar()->parentWidget()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            placeRecordBar();
            break;
        default:
            break;
        }
        return false;
    }
    return QTableView::eventFilter(watched, event);
}

void TDBLookupGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_currentColumn = current.column();
    const int row = m_window->toSource(current.row());
    if (m_following || !current.isValid() || row == m_model->currentRow())
        return;
    try {
        m_model->setCurrentRow(row);
    } catch (...) {
        // The data set would not move (a post failed): stay with it.
        m_following = false;
        followDataSet(m_model->currentRow());
        throw;
    }
}

void TDBLookupGrid::modelAboutToReset()
{
    m_layout.beginUpdate();
    // The columns as the user left them, kept for the table they belong
    // to; fields already gone (closed while controls were disabled) leave
    // the last memory as it was.
    if (!m_shownKey.isEmpty() && m_model->columnCount() > 0 && m_model->fieldAt(0))
        m_columnMemory.insert(m_shownKey, currentLayout());
    closeLookupArea();
}

void TDBLookupGrid::modelWasReset()
{
    defaultColumnWidths();
    // A post or refresh resets the model and the columns keep their places;
    // another table gets its own columns, never the last table's.
    DataSet *ds = dataSet();
    m_shownKey = ds && ds->isActive() && m_model->columnCount() > 0 ? ds->contentKey() : QString();
    const auto memory =
        m_shownKey.isEmpty() ? m_columnMemory.cend() : m_columnMemory.constFind(m_shownKey);
    if (memory != m_columnMemory.cend()) {
        GridLayoutState state = *memory;
        state.linesPerRow = m_linesPerRow;
        applyLayout(state);
    }
    if (!m_shownKey.isEmpty()) {
        QStringList fields;
        for (int c = 0; c < m_model->columnCount(); ++c)
            fields << (fieldAt(c) ? fieldAt(c)->fieldName() : QString());
        // A query searched anew (its statement changed) keeps its columns.
        const bool sameQuery = qobject_cast<Query *>(ds) && fields == m_columnFields;
        if (m_shownKey != m_columnKey && !sameQuery) {
            // Another table opens at its first column, not scrolled
            // sideways to where the user worked in the last one.
            m_currentColumn = 0;
            horizontalHeader()->setOffset(0);
            horizontalScrollBar()->setValue(0);
        }
        m_columnKey = m_shownKey;
        m_columnFields = fields;
    }
    refreshEditButtons();
    applyRowHeights();
    m_layout.endUpdate();
}

int TDBLookupGrid::defaultColumnWidth(const Field &field, const QFontMetrics &cells,
                                      const QFontMetrics &titles)
{
    // Room for the cell's margins on both sides of the text.
    constexpr int kMargins = 10;
    int text = 0;
    const QStringList widest = field.hasOwnDisplayWidth() ? QStringList() : field.widestTexts();
    if (!widest.isEmpty()) {
        for (const QString &t : widest)
            text = qMax(text, cells.horizontalAdvance(t));
    } else {
        // Strings by their length, up to a readable share of the screen;
        // memos show their first line.
        const int chars = isMemoType(field.dataType()) && !field.hasOwnDisplayWidth()
                              ? 30
                              : qBound(1, field.displayWidth(), 40);
        // Digits are wider than the average letter in many fonts.
        text = chars * qMax(cells.averageCharWidth(), cells.horizontalAdvance(u'0'));
    }
    return qMax(text + kMargins, titles.horizontalAdvance(field.displayLabel()) + kMargins + 2);
}

void TDBLookupGrid::defaultColumnWidths()
{
    const QFontMetrics fm = fontMetrics();
    const QFontMetrics title = horizontalHeader()->fontMetrics();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        Field *field = fieldAt(c);
        if (!field)
            continue;
        setColumnWidth(c, defaultColumnWidth(*field, fm, title));
    }
}

// Scrolling and maximising -------------------------------------------------

void TDBLookupGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        alignWholeRows();
    if (dy != 0) {
        recenterWindow();
        if (!m_scrolling)
            syncRecordBar();
    }
    if (dx != 0 && m_syncGrid && !m_syncing && !m_syncGrid->isSyncing()) {
        m_syncing = true;
        m_syncGrid->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
        m_syncing = false;
    }
}

void TDBLookupGrid::toggleMaximize()
{
    if (m_cell.editor)
        closeEditor(m_cell.editor, QAbstractItemDelegate::NoHint);
    m_maximizer.toggle(this);
    if (onMaximize)
        onMaximize(*this);
}

// Painting ------------------------------------------------------------------

void TDBLookupGrid::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    m_delegate->paintDefault(painter, option, index);
}

// The "..." button ----------------------------------------------------------

void TDBLookupGrid::refreshEditButtons()
{
    m_buttonFields.clear();
    DataSet *ds = dataSet();
    if (onShowEditButton && ds && ds->isActive()) {
        for (int c = 0; c < m_model->columnCount(); ++c) {
            Field *field = fieldAt(c);
            if (!field)
                continue;
            bool show = false;
            try {
                onShowEditButton(*this, field, show);
            } catch (const Error &) {
                // A field whose content cannot be looked at gets no button.
                show = false;
            }
            if (show)
                m_buttonFields.insert(field->fieldName().toUpper());
        }
    }
    viewport()->update();
}

bool TDBLookupGrid::hasEditButton(int column) const
{
    const Field *field = fieldAt(column);
    return field && m_buttonFields.contains(field->fieldName().toUpper());
}

QRect TDBLookupGrid::editButtonRect(const QModelIndex &index) const
{
    if (!index.isValid() || index != currentIndex() || !hasEditButton(index.column()))
        return QRect();
    const QRect cell = visualRect(index);
    const int width = qMin(kEditButtonWidth, cell.width());
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

void TDBLookupGrid::paintEditButton(QPainter *painter, const QModelIndex &index) const
{
    const QRect rect = editButtonRect(index);
    if (rect.isEmpty())
        return;
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = rect;
    button.text = QStringLiteral("...");
    button.state |= QStyle::State_Raised;
    painter->save();
    QFont bold = font();
    bold.setBold(true);
    painter->setFont(bold);
    button.fontMetrics = QFontMetrics(bold);
    style()->drawControl(QStyle::CE_PushButton, &button, painter, this);
    painter->restore();
}

void TDBLookupGrid::pressEditButton()
{
    Field *field = selectedField();
    if (!field || !hasEditButton(currentIndex().column()) || !onEditButtonClick)
        return;
    onEditButtonClick(*this, field);
    viewport()->update();
}

// Editing -------------------------------------------------------------------

bool TDBLookupGrid::lookupEditable() const
{
    if (!isEnabled() || m_readOnly)
        return false;
    DataSet *ds = dataSet();
    if (ds && !ds->canModify())
        return false;
    Field *field = selectedField();
    return !field || !field->isReadOnly();
}

bool TDBLookupGrid::canShowEditor()
{
    Field *field = selectedField();
    if (!field || !lookupEditable() || field->isCalculated())
        return false;
    bool show = true;
    if (onShowEditor)
        onShowEditor(*this, field, show);
    return show;
}

bool TDBLookupGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (m_cell.editor || !index.isValid() || index != currentIndex())
        return QTableView::edit(index, trigger, event);
    if (trigger != QAbstractItemView::NoEditTriggers && !canShowEditor())
        return false;
    // Where the table keeps record locks, the edit starts as the editor
    // opens: the record is locked and read afresh, so that the editor shows
    // what is stored now and a record another user edits is refused before
    // anything is typed.
    DataSet *ds = dataSet();
    const bool willOpen = trigger == QAbstractItemView::AllEditTriggers ||
                          trigger == QAbstractItemView::EditKeyPressed ||
                          (editTriggers() & trigger);
    if (willOpen && ds && ds->isActive() && ds->state() == DataSetState::Browse && !m_readOnly &&
        ds->hasRecordLocks() && !ds->isEmpty() && ds->canModify()) {
        ds->edit();
        m_editOpenedByEditor = true;
    }
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && m_cell.editor)
        openLookupArea();
    return opened;
}

void TDBLookupGrid::showEditorNow()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && !m_cell.editor)
        edit(current, QAbstractItemView::EditKeyPressed, nullptr);
}

void TDBLookupGrid::editorCreated(QWidget *editor)
{
    m_cell.editor = editor;
    m_editorModified = false;
}

void TDBLookupGrid::editorDestroyed(QWidget *editor)
{
    if (editor != m_cell.editor)
        return;
    closeLookupArea();
    m_cell.editor = nullptr;
    m_editorModified = false;
}

void TDBLookupGrid::editorEdited()
{
    m_editorModified = true;
    DataSet *ds = dataSet();
    if (ds && ds->state() == DataSetState::Browse && !m_readOnly)
        ds->edit();
}

void TDBLookupGrid::commitEditor()
{
    if (!m_cell.editor || !m_editorModified)
        return;
    DataSet *ds = dataSet();
    Field *field = selectedField();
    if (!ds || !field)
        return;
    const QString text = editorText(m_cell.editor);
    if (onSetText)
        onSetText(*this, field, text);
    if (ds->state() == DataSetState::Browse)
        ds->edit();
    field->setText(text);
    m_editorModified = false;
}

void TDBLookupGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor && editor == m_cell.editor)
        closeLookupArea();
    QTableView::closeEditor(editor, hint);
    // An editor that opened an edit and closed with nothing typed lets the
    // record go again, so that a look at a cell holds no lock.
    DataSet *ds = dataSet();
    if (std::exchange(m_editOpenedByEditor, false) && ds && ds->isActive() &&
        ds->state() == DataSetState::Edit && !ds->isModified())
        ds->cancel();
}

void TDBLookupGrid::editorFocusIn()
{
    if (onEditEnter)
        onEditEnter(*this);
}

void TDBLookupGrid::editorFocusOut(bool leaving)
{
    if (onEditExit)
        onEditExit(*this);
    if (leaving)
        closeLookupArea();
}

void TDBLookupGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (m_cell.area && !m_cell.area->hasFocus() && !(m_cell.editor && m_cell.editor->hasFocus()))
        closeLookupArea();
}

void TDBLookupGrid::validateLeaving()
{
    m_cell.validateLeaving();
}

bool TDBLookupGrid::leavingCell(const QModelIndex &target)
{
    if (!m_cell.editor || target == currentIndex())
        return false;
    validateLeaving();
    commitEditor();
    return true;
}

void TDBLookupGrid::enterPressed()
{
    validateLeaving();
    commitEditor();
    DataSet *ds = dataSet();
    if (ds && editing())
        ds->post();
    if (m_cell.editor)
        closeEditor(m_cell.editor, QAbstractItemDelegate::NoHint);
    if (ds && ds->isActive())
        ds->next();
}

void TDBLookupGrid::escapePressed()
{
    DataSet *ds = dataSet();
    Field *field = selectedField();
    if (m_cell.editor && m_cell.area && editing() && field) {
        // Back to what the field held when the list opened.
        const QString text = m_textAtAreaOpen;
        setEditorText(m_cell.editor, text);
        field->setText(text);
        m_editorModified = false;
        closeEditor(m_cell.editor, QAbstractItemDelegate::RevertModelCache);
        return;
    }
    m_editorModified = false;
    if (m_cell.editor)
        closeEditor(m_cell.editor, QAbstractItemDelegate::RevertModelCache);
    if (ds && editing())
        ds->cancel();
}

bool TDBLookupGrid::editorKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (m_cell.listKeyPress(event))
        return true;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (mods & (Qt::ControlModifier | Qt::AltModifier))
            return true;
        validateLeaving();
        commitEditor();
        return false;
    }
    if (isEnterKey(key) && !(mods & Qt::AltModifier)) {
        if (DBGridDelegate::isMemoEditor(m_cell.editor) &&
            (mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
            // Shift+Enter or Ctrl+Enter breaks a line in a note; the editor
            // grows to several rows when it does.
            static_cast<QPlainTextEdit *>(m_cell.editor.data())
                ->insertPlainText(QStringLiteral("\n"));
            updateEditorGeometries();
            return true;
        }
        enterPressed();
        return true;
    }
    if (key == Qt::Key_Escape) {
        escapePressed();
        return true;
    }
    return m_cell.navigate(key, mods);
}

void TDBLookupGrid::editorKeyRelease(QKeyEvent *event)
{
    m_cell.keyRelease(event);
}

void TDBLookupGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    DataSet *ds = dataSet();
    if (m_cell.navigate(key, mods))
        return;
    const bool plain = !(mods & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier));
    if (isEnterKey(key) && plain) {
        if (!m_cell.editor)
            showEditorNow();
        return;
    }
    if (key == Qt::Key_Escape && plain) {
        if (ds && editing())
            ds->cancel();
        return;
    }
    if (key == Qt::Key_F2 && plain) {
        showEditorNow();
        return;
    }
    if (isEnterKey(key) && mods.testFlag(Qt::ControlModifier) &&
        !(mods & (Qt::ShiftModifier | Qt::AltModifier)) && hasEditButton(currentIndex().column())) {
        pressEditButton();
        return;
    }
    if (key == Qt::Key_F3) {
        if (m_cell.area)
            m_cell.area->togglePanel();
        return;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        (mods & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && tabKeyNavigation()) {
        // At an end of the data set Tab is taken and does nothing: the view
        // would otherwise open the editor on it or pass the focus on.
        const CursorAction action = key == Qt::Key_Tab ? MoveNext : MovePrevious;
        if (tabWraps(action, QTableView::moveCursor(action, mods)) && tabNextRecord(action) < 0) {
            event->accept();
            return;
        }
    }
    if (ds && ds->isActive()) {
        if ((key == Qt::Key_Home || key == Qt::Key_End) && (mods & Qt::ControlModifier)) {
            leavingCell(QModelIndex());
            if (key == Qt::Key_Home)
                ds->first();
            else
                ds->last();
            return;
        }
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && plain && m_window->isPartial()) {
            // The next record may lie beyond the rows the view holds.
            leavingCell(QModelIndex());
            if (key == Qt::Key_Up)
                ds->prior();
            else
                ds->next();
            return;
        }
        if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && plain) {
            leavingCell(QModelIndex());
            const qint64 page = qMax(1, visibleRowCount());
            ds->moveBy(key == Qt::Key_PageUp ? -page : page);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// Tab past the last cell wraps to the first row in the view's own rules
// (and Shift+Tab before the first cell to the last): in a data grid that
// would jump across the table.  The grid has no setting that lets it append
// a record (a new record comes from the navigator or the window's insert
// key), so at the ends of the data set the cell stays where it is; at the
// edge of the rows the view holds, Tab goes on to the next record.
bool TDBLookupGrid::tabWraps(CursorAction action, const QModelIndex &target) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !target.isValid())
        return false;
    const auto place = [this](const QModelIndex &index) {
        return std::pair(index.row(), horizontalHeader()->visualIndex(index.column()));
    };
    return action == MoveNext ? place(target) <= place(current) : place(current) <= place(target);
}

int TDBLookupGrid::tabNextRecord(CursorAction action) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !dataSet() || !dataSet()->isActive())
        return -1;
    const int next = m_window->toSource(current.row()) + (action == MoveNext ? 1 : -1);
    return next >= 0 && next < m_model->rowCount() ? next : -1;
}

QModelIndex TDBLookupGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex target = QTableView::moveCursor(action, modifiers);
    if (!target.isValid() || target == currentIndex())
        return target;
    if ((action == MoveNext || action == MovePrevious) && tabWraps(action, target)) {
        const QModelIndex current = currentIndex();
        const int next = tabNextRecord(action);
        if (next < 0)
            return current;
        if (onSelectCell) {
            bool canSelect = true;
            onSelectCell(*this, target.column(), next, canSelect);
            if (!canSelect)
                return current;
        }
        leavingCell(QModelIndex());
        if (action == MoveNext)
            dataSet()->next();
        else
            dataSet()->prior();
        target = m_window->index(m_window->fromSource(next), target.column());
        return target.isValid() ? target : currentIndex();
    }
    if (onSelectCell) {
        bool canSelect = true;
        onSelectCell(*this, target.column(), m_window->toSource(target.row()), canSelect);
        if (!canSelect)
            return currentIndex();
    }
    leavingCell(target);
    return target;
}

// Lookup areas --------------------------------------------------------------

TCustomLookupArea *TDBLookupGrid::findArea(Field *field) const
{
    if (!field)
        return nullptr;
    for (TCustomLookupArea *area : lookupAreasOf(this)) {
        if (area->lookupMasterField().compare(field->fieldName(), Qt::CaseInsensitive) == 0)
            return area;
    }
    return nullptr;
}

void TDBLookupGrid::openLookupArea()
{
    closeLookupArea();
    Field *field = selectedField();
    TCustomLookupArea *area = findArea(field);
    if (!area || !area->canShow() || !m_cell.editor)
        return;
    m_textAtAreaOpen = field->editText();
    m_cell.openUnder(area, *this, currentIndex(), field->editText());
}

void TDBLookupGrid::closeLookupArea()
{
    m_cell.close();
}

void TDBLookupGrid::lookupAreaClosed(TCustomLookupArea *area)
{
    m_cell.area.forget(area);
}

void TDBLookupGrid::reopenLookupEditor()
{
    if (!m_cell.editor)
        showEditorNow();
    else
        m_cell.editor->setFocus();
}

void TDBLookupGrid::acceptLookupChoice(const QString &text)
{
    DataSet *ds = dataSet();
    Field *field = selectedField();
    if (!ds || !field || !m_cell.editor)
        return;
    if (!editing() && !m_readOnly)
        ds->edit();
    setEditorText(m_cell.editor, text);
    DataSource *source = dataSource();
    auto silenced = std::exchange(source->onDataChange, nullptr);
    try {
        field->setText(editorText(m_cell.editor));
    } catch (...) {
        source->onDataChange = std::move(silenced);
        throw;
    }
    source->onDataChange = std::move(silenced);
    m_editorModified = false;
    selectAllEditor(m_cell.editor);
}

// Mouse ---------------------------------------------------------------------

void TDBLookupGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex target = indexAt(pos);
    if (event->button() == Qt::LeftButton && editButtonRect(target).contains(pos)) {
        event->accept();
        pressEditButton();
        return;
    }
    if (target.isValid() && target != currentIndex() && onSelectCell) {
        bool canSelect = true;
        onSelectCell(*this, target.column(), m_window->toSource(target.row()), canSelect);
        if (!canSelect)
            return;
    }
    if (m_cell.editor) {
        // The click took the focus from the editor; leaving its cell goes
        // through the same checks as the keys.
        if (!target.isValid() || target != currentIndex()) {
            validateLeaving();
            commitEditor();
            if (!target.isValid())
                closeEditor(m_cell.editor, QAbstractItemDelegate::NoHint);
        } else {
            m_cell.editor->setFocus();
        }
    }
    QTableView::mousePressEvent(event);
    if (onMouseDown && (event->button() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        onMouseDown(*this, event->button(), event->modifiers(), pos);
}

void TDBLookupGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    if (onMouseUp && (event->button() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        onMouseUp(*this, event->button(), event->modifiers(), pos);
    if (event->button() == Qt::LeftButton && onClick && indexAt(pos).isValid())
        onClick(*this);
}

void TDBLookupGrid::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    if (onMouseMove)
        onMouseMove(*this, event->modifiers(), event->position().toPoint());
}

void TDBLookupGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && m_rightButtonMaximize)
        toggleMaximize();
    QTableView::mouseDoubleClickEvent(event);
    if (onDblClick)
        onDblClick(*this);
}

} // namespace dorvane
