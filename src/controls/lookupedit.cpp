/*
 * Line edits that open a lookup area while they have the focus: one plain and one bound to a
 * dataset field. LookupEditBase holds the area slot and opens the area at the edit's own screen
 * position on focus in. It closes the area on focus out unless the area took the focus, and lets
 * the open area see keys first. TLookupEdit uses the first area whose master it is, while
 * TDBLookupEdit uses the first showable area on its field. TDBLookupEdit also loads the field's
 * text through its data link and writes the value back on leaving, with m_loading and m_modified
 * keeping loads and typing from overwriting each other.
 */
#include "controls/lookupedit.h"

#include "common/errors.h"
#include "controls/customlookuparea.h"
#include "engine/dataset.h"
#include "widgets/errorguard.h"

#include <QKeyEvent>
#include <QPainter>

namespace dorvane {

LookupEditBase::LookupEditBase(QWidget *parent) : MaskedLineEdit(parent) {}

LookupEditBase::~LookupEditBase()
{
    // The area is hidden here, while the edit still exists.
    closeLookupArea();
}

void LookupEditBase::lookupAreaClosed(TCustomLookupArea *area)
{
    m_area.forget(area);
}

void LookupEditBase::openLookupArea()
{
    // findArea may return null, and the slot then stays empty; the area gets the edit's height to
    // place itself.
    m_area.open(findArea(), mapToGlobal(QPoint(0, 0)), height(), openingText());
}

void LookupEditBase::closeLookupArea()
{
    m_area.close();
}

void LookupEditBase::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from the area's own list keeps it open.
    if (!m_area)
        openLookupArea();
}

void LookupEditBase::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The area stays open while it holds the focus itself, as after a click into its list.
    if (m_area && !m_area->hasFocus())
        closeLookupArea();
}

void LookupEditBase::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool shiftOrCtrl = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Shift or Ctrl with Tab, Backtab or Escape is dropped before the area or the edit sees it.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) && shiftOrCtrl)
        return;
    // A key the area consumes never reaches the edit.
    if (m_area && m_area->masterKeyPress(event))
        return;
    // F3 is swallowed even when no area took it.
    if (key == Qt::Key_F3)
        return;
    MaskedLineEdit::keyPressEvent(event);
}

void LookupEditBase::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (m_area)
        m_area->masterKeyRelease(event);
}

// TLookupEdit --------------------------------------------------------------

TLookupEdit::TLookupEdit(QWidget *parent) : LookupEditBase(parent) {}

TCustomLookupArea *TLookupEdit::findArea() const
{
    const QList<TCustomLookupArea *> areas = lookupAreasOf(this);
    // Only the first area on the form whose master is this edit serves it.
    return areas.isEmpty() ? nullptr : areas.first();
}

void TLookupEdit::acceptLookupChoice(const QString &text)
{
    setValue(text);
    selectAll();
}

// TDBLookupEdit ------------------------------------------------------------

TDBLookupEdit::TDBLookupEdit(QWidget *parent) : LookupEditBase(parent)
{
    connect(this, &QLineEdit::textEdited, this, guarded(this, &TDBLookupEdit::edited));
}

TDBLookupEdit::~TDBLookupEdit()
{
    closeLookupArea();
    m_link.setDataSource(nullptr);
}

void TDBLookupEdit::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
    loadField();
}

void TDBLookupEdit::setDataField(const QString &name)
{
    m_dataField = name;
    loadField();
}

Field *TDBLookupEdit::field() const
{
    DataSet *ds = m_link.dataSet();
    // Null while the dataset is missing or inactive, or no field name is set; findField may still
    // return null for an unknown name.
    return ds && ds->isActive() && !m_dataField.isEmpty() ? ds->findField(m_dataField) : nullptr;
}

bool TDBLookupEdit::lookupEditable() const
{
    if (!isEnabled() || isReadOnly())
        return false;
    DataSet *ds = m_link.dataSet();
    // With no dataset, only the edit's own state and the field's read-only flag count.
    if (ds && !ds->canModify())
        return false;
    Field *f = field();
    return !f || !f->isReadOnly();
}

TCustomLookupArea *TDBLookupEdit::findArea() const
{
    Field *f = field();
    if (!f)
        return nullptr;
    for (TCustomLookupArea *area : lookupAreasOf(this)) {
        // Field names match without regard to case; an area that cannot show is skipped, so a
        // later area on the same field may serve instead.
        if (area->lookupMasterField().compare(f->fieldName(), Qt::CaseInsensitive) == 0 &&
            area->canShow())
            return area;
    }
    return nullptr;
}

QString TDBLookupEdit::openingText() const
{
    Field *f = field();
    // With a field, the list opens on the field's edit text rather than on what the edit shows.
    return f ? f->editText() : value();
}

void TDBLookupEdit::loadField()
{
    DataSet *ds = m_link.dataSet();
    const bool editing =
        ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
    // While the dataset is in Edit or Insert and the user has typed, a reload would discard the
    // typing, so it is skipped.
    if (m_modified && editing)
        return;
    m_modified = false;
    Field *f = field();
    const bool focused = hasFocus();
    QString shown;
    if (f) {
        try {
            // An Error from the field leaves the shown text empty instead of propagating.
            shown = focused ? f->editText() : f->text();
        } catch (const Error &) {
        }
    }
    // The mask is for typing; the display text follows the display format
    // and need not fit it.
    const QString maskBefore = editMask();
    // m_loading makes edited() ignore the text changes caused by this load.
    m_loading = true;
    // Only while focused does the field's mask apply; a null field clears it.
    setFieldMask(focused ? f : nullptr);
    // The value is rewritten when the mask changed or the shown text differs from the current
    // value.
    if (editMask() != maskBefore || shown != value())
        setValue(shown);
    m_loading = false;
}

void TDBLookupEdit::edited()
{
    if (m_loading)
        return;
    m_modified = true;
    DataSet *ds = m_link.dataSet();
    // The first keystroke on an active, browsing dataset puts it into Edit.
    if (ds && ds->isActive() && ds->state() == DataSetState::Browse && field())
        ds->edit();
}

void TDBLookupEdit::updateRecord()
{
    Field *f = field();
    // Nothing is written when the user has not typed since the last load, or when there is no
    // field.
    if (!m_modified || !f)
        return;
    // If setText throws, m_modified stays true, so a later call tries again.
    f->setText(value());
    m_modified = false;
}

void TDBLookupEdit::acceptLookupChoice(const QString &value)
{
    DataSet *ds = m_link.dataSet();
    Field *f = field();
    if (!ds || !f)
        return;
    // A dataset not already editing is put into Edit, unless the edit is read-only.
    if (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert && !isReadOnly())
        ds->edit();
    setValue(value);
    DataSource *source = dataSource();
    // The source's change handler is detached while the field is written, so the write does not
    // reload the edit; it is restored on the normal path and on the throwing path alike.
    auto silenced = std::exchange(source->onDataChange, nullptr);
    try {
        f->setText(this->value());
    } catch (...) {
        source->onDataChange = std::move(silenced);
        throw;
    }
    source->onDataChange = std::move(silenced);
    m_modified = false;
    selectAll();
}

void TDBLookupEdit::focusInEvent(QFocusEvent *event)
{
    // The field is reloaded before the base opens the area, so the area is positioned on the
    // current edit text and the mask is in place.
    loadField();
    LookupEditBase::focusInEvent(event);
}

void TDBLookupEdit::focusOutEvent(QFocusEvent *event)
{
    LookupEditBase::focusOutEvent(event);
    // While the area is still open because it took the focus, nothing is written; the value is
    // stored and reloaded once the focus leaves both.
    if (!m_area) {
        updateRecord();
        loadField();
    }
}

void TDBLookupEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    // onPaint draws on top of the edit's own painting.
    if (onPaint) {
        QPainter p(this);
        onPaint(*this, p);
    }
}

} // namespace dorvane
