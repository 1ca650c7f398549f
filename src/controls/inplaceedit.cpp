#include "controls/inplaceedit.h"

#include "common/errors.h"
#include "controls/dblookupgrid.h"
#include "engine/datasetmodel.h"
#include "engine/field.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

namespace dorvane {

namespace {

// The editor's text was loaded once; later model updates leave it alone.
constexpr const char *kLoadedProperty = "dorvaneLoaded";
// The editor edits a memo field.
constexpr const char *kMemoProperty = "dorvaneMemo";
// Rows a memo editor spans, where the view has room for them.
constexpr int kMemoEditorRows = 6;
// Characters of a one-line memo that is edited within its cell.
constexpr int kOneLineMemo = 255;

} // namespace

bool isMemoCell(const Field *field)
{
    return field && isMemoType(field->dataType()) && field->editMask().isEmpty();
}

TMyDBInplaceEdit::TMyDBInplaceEdit(QWidget *parent) : MaskedLineEdit(parent)
{
    setFrame(false);
}

TMyDBInplaceMemo::TMyDBInplaceMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
}

TMyInplaceEdit::TMyInplaceEdit(QWidget *parent) : MaskedLineEdit(parent)
{
    setFrame(false);
}

DBGridDelegate::DBGridDelegate(TDBLookupGrid *grid)
    : LookupCellDelegate(grid->cellHost(), grid), m_grid(grid)
{}

void DBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    m_grid->paintCell(painter, option, index);
    if (m_grid->onDrawDataCell) {
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
        m_grid->onDrawDataCell(*m_grid, *painter, option.rect, m_grid->fieldAt(index.column()),
                               index.data(DataSetModel::ValueRole), option.state);
        painter->restore();
    }
    m_grid->paintEditButton(painter, index);
}

void DBGridDelegate::paintDefault(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget *DBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    Field *field = m_grid->fieldAt(index.column());
    QWidget *editor = nullptr;
    const bool masked = field && !field->editMask().isEmpty();
    if (isMemoCell(field)) {
        // A note of several lines is edited on several lines, whatever the
        // grid's editor style.
        editor = new TMyDBInplaceMemo(parent);
        editor->setProperty(kMemoProperty, true);
    } else if (m_grid->oldStyleEditor() || masked) {
        auto *line = new TMyDBInplaceEdit(parent);
        if (masked)
            line->setFieldMask(field);
        else if (field && field->dataType() == FieldType::String && field->size() > 0)
            line->setMaxLength(field->size());
        editor = line;
    } else {
        editor = new TMyDBInplaceMemo(parent);
    }
    editor->setObjectName(QStringLiteral("InplaceEditor"));
    editor->setFont(m_grid->font());
    m_grid->editorCreated(editor);
    return editor;
}

void DBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (editor->property(kLoadedProperty).toBool())
        return;
    editor->setProperty(kLoadedProperty, true);
    runGuarded(m_grid, [&] { loadEditor(editor, index); });
}

void DBGridDelegate::loadEditor(QWidget *editor, const QModelIndex &index) const
{
    Field *field = m_grid->fieldAt(index.column());
    QString text = index.data(Qt::EditRole).toString();
    if (text.isEmpty() && field && m_grid->dataModel()->currentRow() == index.row()) {
        try {
            text = field->asString();
        } catch (const Error &) {
        }
    }
    setEditorText(editor, text);
    // A memo opens with the caret after its text and nothing selected, so
    // no key typed by habit replaces a whole note.
    if (!editor->property(kMemoProperty).toBool())
        selectAllEditor(editor);
    else
        memoEditorGeometry(editor, m_grid->visualRect(index)); // its height follows the text
    // Only what happens from now on is the user's edit.
    // The first key starts the data set's edit, which a record locked
    // elsewhere refuses.
    const auto edited = guarded(m_grid, [this] { m_grid->editorEdited(); });
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        connect(line, &QLineEdit::textChanged, m_grid, edited);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        connect(plain, &QPlainTextEdit::textChanged, m_grid, edited);
}

bool DBGridDelegate::isMemoEditor(const QWidget *editor)
{
    return editor && editor->property(kMemoProperty).toBool();
}

void DBGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    LookupCellDelegate::updateEditorGeometry(editor, option, index);
    if (isMemoEditor(editor))
        memoEditorGeometry(editor, option.rect);
}

void DBGridDelegate::memoEditorGeometry(QWidget *editor, const QRect &cell) const
{
    // A short one-line text is edited in its cell, as a string would be.
    const QString text = editorText(editor);
    if (text.size() <= kOneLineMemo && !text.contains(u'\n') && !text.contains(u'\r'))
        return;
    // Several rows high, kept inside the view: moved up near its bottom.
    const QRect view = m_grid->viewport()->rect();
    QRect r = cell;
    r.setHeight(std::max(r.height(), std::min(view.height(), cell.height() * kMemoEditorRows)));
    if (r.bottom() > view.bottom())
        r.moveBottom(view.bottom());
    if (r.top() < view.top())
        r.moveTop(view.top());
    editor->setGeometry(r);
}

void DBGridDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // The editor is closing without the user's word (the focus went
    // elsewhere): a text the field refuses is not stored, the field keeps
    // its value and the user is told why.
    runGuarded(m_grid, [this] { m_grid->commitEditor(); });
}

bool DBGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_grid->cellEditor() && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const QWidget *now = QApplication::focusWidget();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            (now && now->window() != m_grid->window())) {
            m_grid->editorFocusOut(false);
            return false;
        }
    }
    return LookupCellDelegate::eventFilter(object, event);
}

void DBGridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    m_grid->editorDestroyed(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

} // namespace dorvane
