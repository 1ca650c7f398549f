#include "dialogs/dlgedit.h"

#include "widgets/errorguard.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QValidator>

namespace dorvane {

namespace {

class AllowedCharsValidator : public QValidator
{
public:
    AllowedCharsValidator(const QString &chars, QObject *parent)
        : QValidator(parent), m_chars(chars)
    {}

    State validate(QString &input, int &) const override
    {
        for (const QChar c : std::as_const(input))
            if (!m_chars.contains(c))
                return Invalid;
        return Acceptable;
    }

private:
    QString m_chars;
};

} // namespace

DlgEdit::DlgEdit(QWidget *parent) : QLineEdit(parent) {}

void DlgEdit::setAllowedChars(const QString &chars)
{
    m_allowedChars = chars;
    delete validator();
    setValidator(chars.isEmpty() ? nullptr : new AllowedCharsValidator(chars, this));
}

void DlgEdit::setEditButton(bool show, int width)
{
    m_buttonWidth = show ? width : 0;
    if (show && !m_button) {
        m_button = new QToolButton(this);
        m_button->setText(QStringLiteral("..."));
        m_button->setCursor(Qt::ArrowCursor);
        m_button->setFocusPolicy(Qt::NoFocus);
        connect(m_button, &QToolButton::clicked, this, guarded(this, [this] {
                    emit editButtonClicked();
                    if (m_popup)
                        showPopup();
                }));
    }
    if (m_button)
        m_button->setVisible(show);
    setTextMargins(0, 0, m_buttonWidth, 0);
    placeButton();
}

void DlgEdit::placeButton()
{
    if (m_button)
        m_button->setGeometry(width() - m_buttonWidth - 1, 1, m_buttonWidth, height() - 2);
}

void DlgEdit::setPopup(QWidget *popup)
{
    m_popup = popup;
    if (popup) {
        popup->setWindowFlags(Qt::Popup);
        if (!m_button || !m_button->isVisible())
            setEditButton(true, 20);
    }
}

void DlgEdit::showPopup()
{
    if (!m_popup)
        return;
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_popup->setFocus();
}

void DlgEdit::paintEvent(QPaintEvent *event)
{
    if (m_paintHook && !hasFocus()) {
        QPainter painter(this);
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect rect = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .adjusted(2, 0, 0, 0);
        // The frame and background stay the style's; only the text is the owner's.
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
        if (m_paintHook(painter, rect, text()))
            return;
        painter.end();
    }
    if (m_displayText && !hasFocus()) {
        const QString shown = m_displayText(text());
        if (!shown.isEmpty() && shown != text()) {
            QPainter painter(this);
            QStyleOptionFrame option;
            initStyleOption(&option);
            style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
            const QRect rect = style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                                   .adjusted(2, 0, -2, 0);
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(rect, int(alignment() | Qt::AlignVCenter), shown);
            // Kept for tests and accessibility: what the edit shows now.
            setProperty("shownText", shown);
            return;
        }
    }
    QLineEdit::paintEvent(event);
}

void DlgEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_popup && (event->key() == Qt::Key_F4 ||
                    (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier))) {
        showPopup();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DlgEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

} // namespace dorvane
