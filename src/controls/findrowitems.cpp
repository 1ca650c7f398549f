#include "controls/findrowitems.h"

#include "controls/customlookuparea.h"
#include "dialogs/dlgcontrols.h"
#include "dialogs/inputdlg.h"
#include "widgets/errorguard.h"

#include <QKeyEvent>

namespace dorvane {

FindValueEdit::FindValueEdit(QWidget *parent) : DlgEdit(parent) {}

FindValueEdit::~FindValueEdit()
{
    m_area.close();
}

void FindValueEdit::acceptLookupChoice(const QString &text)
{
    setText(text);
    selectAll();
}

void FindValueEdit::lookupAreaClosed(TCustomLookupArea *area)
{
    m_area.forget(area);
}

void FindValueEdit::focusInEvent(QFocusEvent *event)
{
    DlgEdit::focusInEvent(event);
    // Coming back from the area's own list keeps it open.
    if (!m_area && m_lookup)
        m_area.open(m_lookup, mapToGlobal(QPoint(0, 0)), height(), text());
}

void FindValueEdit::focusOutEvent(QFocusEvent *event)
{
    DlgEdit::focusOutEvent(event);
    if (m_area && !m_area->hasFocus())
        m_area.close();
}

void FindValueEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_area && m_area->masterKeyPress(event))
        return;
    DlgEdit::keyPressEvent(event);
}

void FindValueEdit::keyReleaseEvent(QKeyEvent *event)
{
    DlgEdit::keyReleaseEvent(event);
    if (m_area)
        m_area->masterKeyRelease(event);
}

QWidget *FindValueItem::createControl(DlgControlContext &context)
{
    TInputDLG *dialog = context.dialog;
    auto *edit = new FindValueEdit(context.parent);
    edit->setAllowedChars(allowedChars);
    edit->setText(defaultValue);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setFont(font());
    edit->setGeometry(context.rect(*this));
    edit->setPaintHook(
        [this, dialog, edit](QPainter &painter, const QRect &rect, const QString &text) {
            bool handled = false;
            if (dialog->onPaintCtrl)
                dialog->onPaintCtrl(*dialog, ctrlName(), *this, handled, text, rect, painter, edit);
            return handled;
        });
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     guarded(edit, [this, dialog, edit](const QString &) {
                         DlgControlContext{dialog}.notify(*this, DlgControlEvent::Change, edit);
                     }));
    m_control = edit;
    return edit;
}

} // namespace dorvane
