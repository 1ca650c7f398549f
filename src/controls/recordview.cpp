#include "controls/recordview.h"

#include "common/errors.h"
#include "common/registrystore.h"
#include "controls/customlookuparea.h"
#include "controls/gridrowmetrics.h"
#include "controls/gridspinbutton.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "widgets/errorguard.h"
#include "widgets/windowkeys.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QToolButton>
#include <type_traits>

namespace dorvane {

namespace {

constexpr int kDefaultRowHeight = 18;
constexpr int kDefaultCaptionWidth = 64;
constexpr int kLineWidth = 1;

// The text the editor starts with for a field: its edit text, or its text
// as a string when that is empty.  Large objects other than memos are not
// edited as text and show what their cell would name them.
QString fieldEditorText(const Field *field)
{
    if (!field)
        return QString();
    try {
        if (isBlobType(field->dataType()) && !isMemoCell(field))
            return field->text();
        const QString text = field->editText();
        return text.isEmpty() ? field->asString() : text;
    } catch (const Error &) {
        return QString();
    }
}

// Writing a text into a field: a memo takes it as it is.
bool editsAsText(const Field *field)
{
    return !isBlobType(field->dataType()) || isMemoCell(field);
}

} // namespace

// The link --------------------------------------------------------------------

void TRecordLink::activeChanged()
{
    m_view->linkActiveChanged();
}

void TRecordLink::layoutChanged()
{
    m_view->linkLayoutChanged();
}

void TRecordLink::stateChanged()
{
    m_view->linkStateChanged();
}

void TRecordLink::scrolled(long long)
{
    m_view->linkDataSetChanged();
}

void TRecordLink::dataSetChanged()
{
    m_view->linkDataSetChanged();
}

void TRecordLink::recordChanged(Field *field)
{
    m_view->linkRecordChanged(field);
}

void TRecordLink::updateData()
{
    m_view->updateData();
}

// The editor ------------------------------------------------------------------

template <class Editor>
RecEditorWithButton<Editor>::RecEditorWithButton(QWidget *parent)
    : Editor(parent), m_button(new QToolButton(this))
{
    m_button->setObjectName(QStringLiteral("EditButton"));
    m_button->setText(QStringLiteral("..."));
    QFont bold = m_button->font();
    bold.setBold(true);
    m_button->setFont(bold);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->hide();
}

template <class Editor> void RecEditorWithButton<Editor>::setEditButtonShown(bool shown)
{
    m_buttonShown = shown;
    const int right = shown ? kButtonWidth : 0;
    if constexpr (std::is_base_of_v<QLineEdit, Editor>)
        this->setTextMargins(0, 0, right, 0);
    else
        this->setViewportMargins(0, 0, right, 0);
    m_button->setVisible(shown);
    placeButton();
}

template <class Editor> void RecEditorWithButton<Editor>::resizeEvent(QResizeEvent *event)
{
    Editor::resizeEvent(event);
    placeButton();
}

template <class Editor> void RecEditorWithButton<Editor>::placeButton()
{
    m_button->setGeometry(this->width() - kButtonWidth, 0, kButtonWidth, this->height());
}

template class RecEditorWithButton<TMyInplaceEdit>;
template class RecEditorWithButton<TMyDBInplaceMemo>;

TRecInplaceEdit::TRecInplaceEdit(QWidget *parent) : RecEditorWithButton(parent)
{
    connect(editButton(), &QToolButton::clicked, this, &TRecInplaceEdit::editButtonClicked);
}

TRecInplaceMemo::TRecInplaceMemo(QWidget *parent) : RecEditorWithButton(parent)
{
    connect(editButton(), &QToolButton::clicked, this, &TRecInplaceMemo::editButtonClicked);
}

// The view ----------------------------------------------------------------------

TRecordView::TRecordView(QWidget *parent)
    : TLookupGrid(2, 2, parent), m_link(std::make_unique<TRecordLink>(this))
{
    setVerticalHeader(createHeader(Qt::Vertical));
    setHorizontalHeader(createHeader(Qt::Horizontal));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setCornerButtonEnabled(false);
    setShowGrid(true);
    setWordWrap(true);

    QHeaderView *rowsHeader = verticalHeader();
    rowsHeader->setSectionResizeMode(QHeaderView::Interactive);
    rowsHeader->setSectionsMovable(true);
    QHeaderView *title = horizontalHeader();
    title->setSectionResizeMode(kCaptionColumn, QHeaderView::Interactive);
    title->setSectionResizeMode(kValueColumn, QHeaderView::Fixed);
    title->setSectionsMovable(false);
    title->setStretchLastSection(false);
    title->setMinimumSectionSize(1);
    title->resizeSection(kCaptionColumn, kDefaultCaptionWidth);
    rowsHeader->setDefaultSectionSize(kDefaultRowHeight);

    connect(title, &QHeaderView::sectionResized, this, guarded(this, &TRecordView::captionResized));
    connect(rowsHeader, &QHeaderView::sectionResized, this,
            guarded(this, &TRecordView::rowResized));
    connect(rowsHeader, &QHeaderView::sectionMoved, this, guarded(this, &TRecordView::rowMoved));

    m_spin = new TGridSpinButton(this);
    m_spin->setObjectName(QStringLiteral("SpinButton"));
    connect(m_spin, &TGridSpinButton::upClicked, this,
            guarded(this, [this] { spinClicked(true); }));
    connect(m_spin, &TGridSpinButton::downClicked, this,
            guarded(this, [this] { spinClicked(false); }));

    updateEditTriggers();
    build(Build::Structure);
}

TRecordView::~TRecordView()
{
    // The link goes quietly: no rebuild while the view is going.
    m_destroying = true;
    m_link->setDataSource(nullptr);
}

DataSource *TRecordView::dataSource() const
{
    return m_link->dataSource();
}

void TRecordView::setDataSource(DataSource *source)
{
    if (source == dataSource())
        return;
    hideEditor();
    m_link->setDataSource(source);
}

DataSet *TRecordView::dataSet() const
{
    return m_link->dataSet();
}

bool TRecordView::editing() const
{
    DataSet *ds = dataSet();
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

bool TRecordView::fieldsStale() const
{
    DataSet *ds = dataSet();
    return !ds || !ds->isActive() || ds->fieldsGeneration() != m_fieldsGeneration;
}

// Properties ------------------------------------------------------------------

void TRecordView::setShowFieldType(bool on)
{
    m_showFieldType = on;
    viewport()->update();
}

void TRecordView::setReqFieldColor(TColor color)
{
    m_reqFieldColor = color;
    viewport()->update();
}

void TRecordView::setReqFontStyle(FontStyles styles)
{
    m_reqFontStyle = styles;
    viewport()->update();
}

void TRecordView::setBlobFieldHeight(int height)
{
    if (height <= 0)
        throw Error(QStringLiteral("BlobFieldHeight must be greater than 0"));
    if (height == m_blobFieldHeight)
        return;
    m_blobFieldHeight = height;
    build(Build::Display);
}

void TRecordView::setShowHeader(bool show)
{
    if (show == m_showHeader)
        return;
    m_showHeader = show;
    build(Build::Display);
}

void TRecordView::setCol2Caption(const QString &caption)
{
    m_col2Caption = caption;
    horizontalHeader()->viewport()->update();
}

void TRecordView::setCol3Caption(const QString &caption)
{
    m_col3Caption = caption;
    horizontalHeader()->viewport()->update();
}

int TRecordView::fixedColWidth() const
{
    return columnWidth(kCaptionColumn);
}

void TRecordView::setFixedColWidth(int width)
{
    // The header reports the change, which moves the value column and
    // saves the layout.
    setColumnWidth(kCaptionColumn, qMax(0, width));
}

void TRecordView::setCol1Color(TColor color)
{
    m_col1Color = color;
    verticalHeader()->viewport()->update();
}

void TRecordView::setCol2Color(TColor color)
{
    m_col2Color = color;
    viewport()->update();
}

void TRecordView::setCol3Color(TColor color)
{
    m_col3Color = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colour(color));
    setPalette(pal);
    viewport()->update();
}

void TRecordView::setShowShortcuts(bool on)
{
    if (on == m_showShortcuts)
        return;
    m_showShortcuts = on;
    build(Build::Display);
}

void TRecordView::setLinesPerRow(int lines)
{
    checkLinesPerRow(lines);
    if (lines == m_linesPerRow)
        return;
    m_linesPerRow = lines;
    build(Build::Display);
    saveLayout();
}

void TRecordView::spinClicked(bool up)
{
    setLinesPerRow(spinLinesPerRow(m_linesPerRow, up));
    if (onSpinBtnClick)
        onSpinBtnClick(*this);
    saveLayout();
}

void TRecordView::setShowSpinBtn(bool show)
{
    if (show == m_showSpinBtn)
        return;
    m_showSpinBtn = show;
    placeSpinButton();
    verticalHeader()->viewport()->update();
}

void TRecordView::setSaveLayoutToRegistry(bool on)
{
    if (on == m_layout.enabled())
        return;
    m_layout.setEnabled(on);
    restoreLayout();
}

void TRecordView::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly)
        hideEditor();
    updateEditTriggers();
}

void TRecordView::updateEditTriggers()
{
    setEditTriggers(m_readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

QColor TRecordView::colour(TColor color) const
{
    return toQColor(color, palette());
}

int TRecordView::textHeight() const
{
    return fontMetrics().height();
}

// Rows ------------------------------------------------------------------------

void TRecordView::buildRows()
{
    build(Build::Structure);
}

void TRecordView::build(Build kind)
{
    if (m_destroying)
        return;
    DataSet *ds = dataSet();
    const bool active = ds && ds->isActive();
    const bool structure = kind == Build::Structure;
    const QString currentName = m_currentFieldName;
    if (structure) {
        // The fields the editor and the rows name may be gone.
        hideEditor();
        m_currentField = nullptr;
    }
    {
        const QScopedValueRollback applying(m_applying, true);
        if (!active) {
            m_rows.clear(textHeight(), m_linesPerRow);
            m_fieldsGeneration = 0;
        } else {
            const auto include = [this](Field *field, bool &shown) {
                onIncludeField(*this, field, shown);
            };
            const RecordViewRows::Options options{m_showShortcuts, m_linesPerRow, m_blobFieldHeight,
                                                  textHeight()};
            m_rows.build(
                recordViewFields(*ds,
                                 onIncludeField ? include : std::function<void(Field *, bool &)>()),
                options, structure ? RecordViewRows::Order::DataSet : RecordViewRows::Order::Kept);
            m_fieldsGeneration = ds->fieldsGeneration();
        }
        applyRows();
    }
    if (structure && active && !m_layout.isRestoring())
        restoreLayout();

    // The current field stays current where it is still shown.
    int row = currentName.isEmpty() ? -1 : m_rows.rowOfName(currentName);
    const bool sameField = !structure && row >= 0 && m_rows.fieldAt(row) == m_currentField;
    if (row < 0)
        row = 0;
    if (!sameField)
        hideEditor();
    {
        const QScopedValueRollback applying(m_applying, true);
        setCurrentIndex(model()->index(row, kValueColumn));
    }
    if (!sameField)
        enterRow(row);
    updateValueWidth();
    placeSpinButton();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TRecordView::applyRows()
{
    const QScopedValueRollback applying(m_applying, true);
    const int shown = m_rows.count();
    // Without a data set the view keeps two rows, the title row included;
    // with one but no field shown, one row that says so.
    const int rowsWanted = shown > 0 ? shown : (dataSet() || m_showHeader ? 1 : 2);
    setRowCount(rowsWanted);
    verticalHeader()->setDefaultSectionSize(m_rows.defaultHeight());
    for (int i = 0; i < rowsWanted; ++i) {
        QTableWidgetItem *caption = item(i, kCaptionColumn);
        if (!caption) {
            caption = new QTableWidgetItem;
            caption->setFlags(Qt::ItemIsEnabled);
            setItem(i, kCaptionColumn, caption);
        }
        caption->setText(i < shown ? m_rows.rows()[i].def.caption : QStringLiteral("[]"));
        setRowHeight(i, i < shown ? m_rows.rows()[i].height : m_rows.defaultHeight());
    }
    horizontalHeader()->setFixedHeight(recordViewHeaderHeight(textHeight()));
    horizontalHeader()->setVisible(m_showHeader);
}

int TRecordView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && current.row() < m_rows.count() ? current.row() : -1;
}

void TRecordView::selectRow(int row)
{
    if (row < 0 || row >= m_rows.count())
        throw Error(QStringLiteral("Index out of range"));
    if (row == currentRow())
        return;
    // The pending value is written before the selection moves.
    updateData();
    setCurrentIndex(model()->index(row, kValueColumn));
}

void TRecordView::enterRow(int row)
{
    m_currentField = m_rows.fieldAt(row);
    m_currentFieldName = m_currentField ? m_rows.rows()[row].fieldName : QString();
    m_entryText = fieldEditorText(m_currentField);
    setEditTextQuietly(m_entryText);
    m_valueModified = false;
    m_written = false;
}

void TRecordView::setEditTextQuietly(const QString &text)
{
    m_editText = text;
    QWidget *editor = cellEditor();
    if (!editor)
        return;
    ++m_holdNotify;
    setEditorText(editor, text);
    selectEditorText(editor);
    --m_holdNotify;
}

void TRecordView::selectEditorText(QWidget *editor)
{
    if (auto *memo = qobject_cast<TRecInplaceMemo *>(editor))
        memo->moveCursor(QTextCursor::End);
    else
        selectAllEditor(editor);
}

bool TRecordView::editorButtonShown() const
{
    if (const TRecInplaceEdit *line = recEditor())
        return line->isEditButtonShown();
    if (const TRecInplaceMemo *memo = recMemoEditor())
        return memo->isEditButtonShown();
    return false;
}

void TRecordView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    TLookupGrid::currentChanged(current, previous);
    if (m_applying || !current.isValid())
        return;
    if (current.column() != kValueColumn) {
        // Only values are current: a caption's row is its value's.
        setCurrentIndex(model()->index(current.row(), kValueColumn));
        return;
    }
    if (current.row() >= m_rows.count() || m_rows.fieldAt(current.row()) == m_currentField)
        return;
    // A move made past selectRow (by code that set the current cell) still
    // writes the pending value first; a refusal puts the selection back.
    updateData();
    enterRow(current.row());
}

QModelIndex TRecordView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = TLookupGrid::moveCursor(action, modifiers);
    if (!target.isValid())
        return target;
    const QModelIndex value = model()->index(target.row(), kValueColumn);
    if (value.row() != currentIndex().row())
        updateData();
    return value;
}

// The link's notifications -------------------------------------------------------

void TRecordView::linkActiveChanged()
{
    build(Build::Structure);
}

void TRecordView::linkLayoutChanged()
{
    build(Build::Structure);
}

void TRecordView::linkStateChanged()
{
    if (m_destroying)
        return;
    verticalHeader()->viewport()->update();
    viewport()->update();
    DataSet *ds = dataSet();
    if (m_startingEdit || !ds || fieldsStale())
        return;
    // An insert empties the record and a post or a cancel settles it: the
    // editor shows the field as it is now.  Going into edit changes nothing
    // the user sees.
    if (ds->state() == DataSetState::Insert || ds->state() == DataSetState::Browse)
        refreshEditor();
    placeSpinButton();
}

void TRecordView::linkDataSetChanged()
{
    if (m_destroying)
        return;
    if (fieldsStale() && dataSet() && dataSet()->isActive()) {
        build(Build::Structure);
        return;
    }
    if (!m_startingEdit)
        refreshEditor();
    viewport()->update();
}

void TRecordView::linkRecordChanged(Field *field)
{
    if (m_destroying)
        return;
    viewport()->update();
    // A value changed by the program shows in the editor, unless the user
    // is typing one of their own.
    if (m_startingEdit || m_valueModified || fieldsStale())
        return;
    if (!field || field == m_currentField) {
        m_entryText = fieldEditorText(m_currentField);
        setEditTextQuietly(m_entryText);
        m_written = false;
    }
}

void TRecordView::refreshEditor()
{
    m_entryText = fieldsStale() ? QString() : fieldEditorText(m_currentField);
    setEditTextQuietly(m_entryText);
    if (auto *editor = recEditor())
        editor->setReadOnly(!canEditModify());
    if (auto *memo = recMemoEditor())
        memo->setReadOnly(!canEditModify());
    m_valueModified = false;
    m_written = false;
    viewport()->update();
}

// Editing ---------------------------------------------------------------------

TRecInplaceEdit *TRecordView::recEditor() const
{
    return qobject_cast<TRecInplaceEdit *>(cellEditor());
}

TRecInplaceMemo *TRecordView::recMemoEditor() const
{
    return qobject_cast<TRecInplaceMemo *>(cellEditor());
}

bool TRecordView::canEditModify() const
{
    DataSet *ds = dataSet();
    Field *field = m_currentField;
    return !m_readOnly && ds && ds->isActive() && ds->canModify() && field && !fieldsStale() &&
           !field->isReadOnly() && !field->isCalculated() && editsAsText(field);
}

bool TRecordView::lookupEditable() const
{
    return TLookupGrid::lookupEditable() && canEditModify();
}

QString TRecordView::lookupCellText(int, int) const
{
    return fieldsStale() ? QString() : fieldEditorText(m_currentField);
}

bool TRecordView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (cellEditor() || !index.isValid())
        return TLookupGrid::edit(index, trigger, event);
    // Only values are edited, and only with a field.
    if (m_readOnly || index.column() != kValueColumn || index.row() >= m_rows.count() ||
        !m_currentField || fieldsStale())
        return false;
    return TLookupGrid::edit(index, trigger, event);
}

QWidget *TRecordView::createCellEditor(QWidget *parent, const QModelIndex &index)
{
    if (!fieldsStale() && isMemoCell(m_rows.fieldAt(index.row()))) {
        auto *memo = new TRecInplaceMemo(parent);
        memo->setFont(font());
        connect(memo, &QPlainTextEdit::textChanged, this, guarded(this, [this, memo] {
                    if (m_holdNotify == 0)
                        m_valueModified = true;
                    editorTextChanged(editorText(memo));
                }));
        connect(memo, &TRecInplaceMemo::editButtonClicked, this,
                guarded(this, &TRecordView::clickEditButton));
        memo->installEventFilter(this);
        return memo;
    }
    auto *editor = new TRecInplaceEdit(parent);
    editor->setFont(font());
    connect(editor, &QLineEdit::textChanged, this,
            guarded(this, [this, editor] { editorTextChanged(editorText(editor)); }));
    connect(editor, &QLineEdit::textEdited, this, [this] {
        if (m_holdNotify == 0)
            m_valueModified = true;
    });
    connect(editor, &TRecInplaceEdit::editButtonClicked, this,
            guarded(this, &TRecordView::clickEditButton));
    editor->installEventFilter(this);
    return editor;
}

bool TRecordView::loadCellEditor(QWidget *editor, const QModelIndex &)
{
    if (auto *memo = qobject_cast<TRecInplaceMemo *>(editor)) {
        ++m_holdNotify;
        Field *field = fieldsStale() ? nullptr : m_currentField;
        memo->setReadOnly(!canEditModify());
        bool button = false;
        if (field && onShowEditButton)
            onShowEditButton(*this, field, button);
        memo->setEditButtonShown(button);
        setEditorText(memo, field ? m_editText : QString());
        selectEditorText(memo);
        --m_holdNotify;
        return true;
    }
    auto *edit = qobject_cast<TRecInplaceEdit *>(editor);
    if (!edit)
        return true;
    ++m_holdNotify;
    Field *field = fieldsStale() ? nullptr : m_currentField;
    edit->setFieldMask(field);
    // A mask sets its own length.
    if (!edit->isMasked())
        edit->setMaxLength(field && field->dataType() == FieldType::String && field->size() > 0
                               ? field->size()
                               : 32767);
    edit->setReadOnly(!canEditModify());
    bool button = false;
    if (field && onShowEditButton)
        onShowEditButton(*this, field, button);
    edit->setEditButtonShown(button);
    if (field) {
        edit->setValue(m_editText);
        edit->selectAll();
    } else {
        edit->clear();
    }
    --m_holdNotify;
    return true;
}

bool TRecordView::storeCellEditor(QWidget *, const QModelIndex &)
{
    // The editor's text is the view's own; UpdateData writes it.
    return true;
}

void TRecordView::editorTextChanged(const QString &text)
{
    m_editText = text;
    if (m_holdNotify > 0)
        return;
    m_written = false;
    startEdit();
}

void TRecordView::startEdit()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive() || ds->state() != DataSetState::Browse)
        return;
    const QScopedValueRollback starting(m_startingEdit, true);
    ds->edit();
}

void TRecordView::acceptLookupChoice(const QString &text)
{
    if (!cellEditor())
        return;
    TLookupGrid::acceptLookupChoice(text);
    m_valueModified = true;
    m_written = false;
}

void TRecordView::updateData()
{
    Field *field = m_currentField;
    if (!field || !editing() || fieldsStale())
        return;
    // Only what the user changed is written: a program that edits and
    // posts the record (a copy into this table, another window) must not
    // get the text the editor held when the row was entered.
    const bool userChanged = m_valueModified || m_editText != m_entryText;
    if (!m_written && userChanged && editsAsText(field) && fieldEditorText(field) != m_editText) {
        try {
            field->setText(m_editText);
        } catch (...) {
            // The user's text stays, selected in a focused editor, for the
            // user to put right.
            showEditorAgain();
            throw;
        }
    }
    m_written = true;
    m_valueModified = false;
    m_entryText = m_editText;
}

void TRecordView::showEditorAgain()
{
    const int row = m_rows.rowOfField(m_currentField);
    if (row >= 0 && currentIndex().row() != row) {
        const QScopedValueRollback applying(m_applying, true);
        setCurrentIndex(model()->index(row, kValueColumn));
    }
    if (!cellEditor())
        QAbstractItemView::edit(currentIndex());
    QWidget *editor = cellEditor();
    if (!editor)
        return;
    setEditTextQuietly(m_editText);
    editor->setFocus(Qt::OtherFocusReason);
    selectAllEditor(editor);
}

void TRecordView::hideEditor()
{
    if (QWidget *editor = cellEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TRecordView::clickEditButton()
{
    Field *field = fieldsStale() ? nullptr : m_currentField;
    if (!field)
        return;
    const QString before = fieldEditorText(field);
    bool modified = false;
    if (onClickEditButton)
        onClickEditButton(*this, field, modified);
    if (field != m_currentField || fieldsStale())
        return;
    // A field the handler changed shows its new value; what the user typed
    // stays when the handler left the field alone.
    const QString after = fieldEditorText(field);
    if (after != before) {
        m_entryText = after;
        setEditTextQuietly(after);
        m_written = false;
    }
    if (modified)
        m_valueModified = true;
    viewport()->update();
}

// Geometry ----------------------------------------------------------------------

void TRecordView::captionResized(int logical, int, int)
{
    if (logical != kCaptionColumn || m_applying)
        return;
    updateValueWidth();
    saveLayout();
}

void TRecordView::rowResized(int logical, int, int newSize)
{
    if (m_applying || logical >= m_rows.count())
        return;
    m_rows.setHeight(logical, newSize);
    placeSpinButton();
    saveLayout();
}

void TRecordView::rowMoved(int, int from, int to)
{
    if (m_applying)
        return;
    // The header keeps its own order; the row list is the order.
    {
        const QScopedValueRollback applying(m_applying, true);
        verticalHeader()->moveSection(to, from);
    }
    if (from >= m_rows.count() || to >= m_rows.count())
        return;
    m_rows.move(from, to);
    applyRows();
    const int row = m_rows.rowOfField(m_currentField);
    if (row >= 0) {
        const QScopedValueRollback applying(m_applying, true);
        setCurrentIndex(model()->index(row, kValueColumn));
    }
    viewport()->update();
    saveLayout();
}

void TRecordView::updateValueWidth()
{
    const QScopedValueRollback applying(m_applying, true);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setColumnWidth(kValueColumn,
                   qMax(10, recordViewValueWidth(width(), fixedColWidth(), kLineWidth, scrollBar)));
}

int TRecordView::stateRow() const
{
    int top = rowAt(0);
    if (top < 0)
        top = 0;
    return !m_showHeader && m_showSpinBtn ? top + 1 : top;
}

void TRecordView::placeSpinButton()
{
    if (!m_spin)
        return;
    const int f = frameWidth();
    QRect cell;
    if (m_showHeader) {
        cell = QRect(f, f, verticalHeader()->width(), horizontalHeader()->height());
    } else {
        const int top = qMax(0, rowAt(0));
        cell = QRect(f, f + qMax(0, rowViewportPosition(top)), verticalHeader()->width(),
                     rowHeight(top));
    }
    m_spin->setGeometry(cell.adjusted(0, 0, 1, 1));
    m_spin->setVisible(m_showSpinBtn);
    m_spin->raise();
}

void TRecordView::resizeEvent(QResizeEvent *event)
{
    TLookupGrid::resizeEvent(event);
    updateValueWidth();
    placeSpinButton();
}

void TRecordView::updateGeometries()
{
    TLookupGrid::updateGeometries();
    placeSpinButton();
}

void TRecordView::scrollContentsBy(int dx, int dy)
{
    TLookupGrid::scrollContentsBy(dx, dy);
    if (dy != 0) {
        verticalHeader()->viewport()->update();
        placeSpinButton();
    }
}

void TRecordView::changeEvent(QEvent *event)
{
    TLookupGrid::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        build(Build::Display);
}

// Layout in the registry ----------------------------------------------------------

QString TRecordView::layoutKey() const
{
    return m_layout.key();
}

RecordViewLayout TRecordView::currentLayout() const
{
    return m_rows.layout(fixedColWidth(), m_linesPerRow);
}

void TRecordView::saveLayout()
{
    if (!m_layout.savable(dataSet()))
        return;
    saveRecordViewLayout(m_layout.registry(), m_layout.key(), currentLayout());
}

void TRecordView::restoreLayout()
{
    if (!m_layout.savable(dataSet()))
        return;
    const std::optional<RecordViewLayout> layout =
        loadRecordViewLayout(m_layout.registry(), m_layout.key());
    if (!layout)
        return;
    const QScopedValueRollback restoring(m_layout.restoring(), true);
    setFixedColWidth(layout->captionWidth);
    if (layout->linesPerRow != m_linesPerRow) {
        m_linesPerRow = layout->linesPerRow;
        build(Build::Display);
    }
    m_rows.applyLayout(*layout);
    applyRows();
    const int row = m_rows.rowOfField(m_currentField);
    if (row >= 0) {
        const QScopedValueRollback applying(m_applying, true);
        setCurrentIndex(model()->index(row, kValueColumn));
    }
    viewport()->update();
}

} // namespace dorvane
