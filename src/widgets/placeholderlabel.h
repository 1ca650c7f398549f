#pragma once

#include <QColor>
#include <QLabel>

namespace dorvane {

// A label that shows a quiet hint ("No table") while its text is empty, so
// that an empty framed box does not look like something failed to draw.
// The hint is only painted: text() stays empty, and whoever reads the
// label reads what was set.
class PlaceholderLabel : public QLabel
{
public:
    explicit PlaceholderLabel(QWidget *parent = nullptr) : QLabel(parent) {}

    const QString &placeholderText() const { return m_placeholder; }
    void setPlaceholderText(const QString &text);
    // The hint's colour: grey unless set.
    QColor placeholderColor() const { return m_color; }
    void setPlaceholderColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_placeholder;
    QColor m_color = QColor(0x80, 0x80, 0x80);
};

} // namespace dorvane
