#pragma once

#include <QWidget>

class QLabel;

namespace dorvane {

// The splash: a borderless black window over the whole screen with the
// program's name in the middle and a line of information near the bottom.
class TLogoForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLogoForm(QWidget *parent = nullptr);
    void ShowSplash(const QString &title);
    QString title() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeLabels();
    QLabel *m_name;
    QLabel *m_info;
};

} // namespace dorvane
