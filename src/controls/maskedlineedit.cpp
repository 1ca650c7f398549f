#include "controls/maskedlineedit.h"

#include "engine/dataset.h"
#include "engine/field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace dorvane {

MaskedLineEdit::MaskedLineEdit(QWidget *parent) : QLineEdit(parent) {}

void MaskedLineEdit::setEditMask(const QString &mask, QChar dateSeparator, QChar timeSeparator)
{
    const EditMask translated = translateEditMask(mask, dateSeparator, timeSeparator);
    if (mask == m_maskText && translated.qtMask == m_mask.qtMask)
        return;
    m_maskText = mask;
    m_mask = translated;
    setInputMask(m_mask.qtMask);
}

void MaskedLineEdit::setFieldMask(const Field *field)
{
    if (!field || field->editMask().isEmpty() || !field->dataSet()) {
        setEditMask(QString());
        return;
    }
    const FormatSettings &fs = field->dataSet()->formatSettings();
    setEditMask(field->editMask(), fs.dateSeparator, fs.timeSeparator);
}

QString MaskedLineEdit::value() const
{
    return isMasked() ? m_mask.valueOf(displayText()) : text();
}

void MaskedLineEdit::setValue(const QString &value)
{
    if (!isMasked()) {
        setText(value);
        return;
    }
    // QLineEdit::setText packs the characters into the first places that
    // take them, so a value with an unfilled place in its middle would
    // slide left; each character goes into its own place instead.
    const QString shown = m_mask.shownOf(value);
    const QString places = m_mask.places();
    const QString before = text();
    {
        const QSignalBlocker quiet(this);
        setText(QString());
        for (int i = 0; i < shown.size() && i < places.size(); ++i) {
            if (!places.at(i).isNull() || shown.at(i) == m_mask.blank)
                continue;
            setSelection(i, 1);
            insert(QString(shown.at(i)));
        }
        setModified(false);
        setCursorPosition(int(shown.size()));
    }
    if (text() != before)
        emit textChanged(text());
}

void MaskedLineEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (isMasked() && !isReadOnly() && typed.size() == 1 && typed.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Qt carries a character that does not fit the place at the caret on
        // to the next place that takes it, leaving the places between empty;
        // here it is refused and the caret stays.
        const QChar c = typed.at(0);
        const QString at = m_mask.places();
        int place = hasSelectedText() ? selectionStart() : cursorPosition();
        // Typing a literal character on its own place steps over it.
        const bool ownLiteral = place < at.size() && at.at(place) == c;
        while (!ownLiteral && place < at.size() && !at.at(place).isNull())
            ++place;
        if (!ownLiteral && place < at.size() && !m_mask.fits(place, c)) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace dorvane
