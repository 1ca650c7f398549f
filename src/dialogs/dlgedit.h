#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

class QToolButton;

namespace dorvane {

// The single-line edit of an input dialog's edit item.  Beyond a line edit it
// accepts only its allowed characters, can carry a button at its right end,
// lets its owner paint it while it does not have the focus, and can hold a
// pop-up (a lookup list, say) that drops down under it on the button, Alt+Down
// or F4.
class DlgEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DlgEdit(QWidget *parent = nullptr);

    // Empty: any character.
    void setAllowedChars(const QString &chars);
    QString allowedChars() const { return m_allowedChars; }

    void setEditButton(bool show, int width);
    QToolButton *editButton() const { return m_button; }

    // Paints the unfocused edit inside rect; returns true when it painted, so
    // the standard painting is left out.
    using PaintHook =
        std::function<bool(QPainter &painter, const QRect &rect, const QString &text)>;
    void setPaintHook(PaintHook hook) { m_paintHook = std::move(hook); }

    // The text shown while the edit has no focus (a display format); an
    // empty result shows the text itself.
    void setDisplayText(std::function<QString(const QString &)> format)
    {
        m_displayText = std::move(format);
    }

    // The edit does not own the pop-up's logic; it only places and shows it.
    void setPopup(QWidget *popup);
    QWidget *popup() const { return m_popup; }
    void showPopup();

signals:
    void editButtonClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButton();

    QString m_allowedChars;
    QToolButton *m_button = nullptr;
    int m_buttonWidth = 0;
    PaintHook m_paintHook;
    std::function<QString(const QString &)> m_displayText;
    QPointer<QWidget> m_popup;
};

} // namespace dorvane
