#pragma once

#include "controls/lookupcells.h"
#include "controls/maskedlineedit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

namespace dorvane {

class Field;
class TDBLookupGrid;
class TLookupGrid;

// A memo field without an edit mask: its cell is edited as text on
// several lines, in the grid and in the record view alike.
bool isMemoCell(const Field *field);

// The data grid's single-line cell editor: under the field's edit mask when
// it has one, else limited to the field's size.
class TMyDBInplaceEdit : public MaskedLineEdit
{
    Q_OBJECT
public:
    explicit TMyDBInplaceEdit(QWidget *parent = nullptr);
};

// The data grid's multi-line cell editor (OldStyleEditor off): word wrap,
// no length limit.  A field with an edit mask gets the single-line editor
// even then, so that its typing follows the mask.
class TMyDBInplaceMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMyDBInplaceMemo(QWidget *parent = nullptr);
};

// The string grid's cell editor.  It can take an edit mask; without one
// it is a plain line edit.
class TMyInplaceEdit : public MaskedLineEdit
{
    Q_OBJECT
public:
    explicit TMyInplaceEdit(QWidget *parent = nullptr);
};

// The data grid's cells: painting goes to the grid, editors are the grid's
// own, and the editor's keys and focus go to the grid first.
class DBGridDelegate : public LookupCellDelegate
{
    Q_OBJECT
public:
    explicit DBGridDelegate(TDBLookupGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    void paintDefault(QPainter *painter, const QStyleOptionViewItem &option,
                      const QModelIndex &index) const;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // The editor is a memo field's multi-line editor: Enter ends the edit
    // as in any cell, Shift+Enter or Ctrl+Enter breaks a line.  It spans
    // several rows unless the text is one short line.
    static bool isMemoEditor(const QWidget *editor);
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

protected:
    // The focus going to another window (an error the editor's text
    // caused, a message, another program) leaves the editor open with what
    // the user typed, to be put right or taken back when the user returns.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // The editor's text, once, from the cell.
    void loadEditor(QWidget *editor, const QModelIndex &index) const;
    // A memo editor spans several rows below its cell (above it near the
    // view's bottom), unless its text is one short line.
    void memoEditorGeometry(QWidget *editor, const QRect &cell) const;

    TDBLookupGrid *m_grid;
};

} // namespace dorvane
