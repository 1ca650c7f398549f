#pragma once

#include "controls/lookupcells.h"
#include "controls/lookupmaster.h"
#include "dialogs/dlgedit.h"
#include "dialogs/dlgitems.h"

#include <QPointer>

namespace dorvane {

class TCustomLookupArea;

// A row of the find dialog is one line of the input dialog: the label
// leads it, and the operator choice, the value edit and the "..." button
// sit on the same line.  Such an item takes the top of the row it joins and
// leaves the column's next free row where the leader put it, so the row
// stays one line when the page is laid out again.
template <class Base> class SameRowItem : public Base
{
public:
    // The height of the row, which the leader and every item on it share.
    int rowHeight = 0;
    int topGap() const override { return -(rowHeight + Base::bottomGap()); }
};

// The value edit of a row: an input dialog edit that a lookup list can
// serve (a copy of one of the owner's lookup areas).  The list opens when
// the edit gets the focus and closes when the focus leaves for anything
// but the list.
class FindValueEdit : public DlgEdit, public LookupMaster
{
    Q_OBJECT
public:
    explicit FindValueEdit(QWidget *parent = nullptr);
    ~FindValueEdit() override;

    TCustomLookupArea *lookupArea() const { return m_lookup; }
    void setLookupArea(TCustomLookupArea *area) { m_lookup = area; }
    TCustomLookupArea *openArea() const { return m_area.get(); }

    Kind lookupKind() const override { return Kind::Edit; }
    QWidget *lookupWidget() override { return this; }
    bool lookupEditable() const override { return isEnabled() && !isReadOnly(); }
    QWidget *lookupEditor() const override { return const_cast<FindValueEdit *>(this); }
    void acceptLookupChoice(const QString &text) override;
    void lookupAreaClosed(TCustomLookupArea *area) override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QPointer<TCustomLookupArea> m_lookup;
    LookupAreaSlot m_area;
};

// The edit item that makes a FindValueEdit: the value text, the accepted
// characters, the length limit and the owner's painting as an edit item of
// the input dialog has them.
class FindValueItem : public TEditItem
{
public:
    QWidget *createControl(DlgControlContext &context) override;
    FindValueEdit *valueEdit() const { return qobject_cast<FindValueEdit *>(control()); }
};

} // namespace dorvane
