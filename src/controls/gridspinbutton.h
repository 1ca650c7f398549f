#pragma once

#include <QWidget>

namespace dorvane {

// The up/down button in a grid's corner cell that changes the lines per
// row: the upper half is "up", the lower half "down".
class TGridSpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit TGridSpinButton(QWidget *parent = nullptr);

signals:
    void upClicked();
    void downClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_pressed = 0; // 1 up, -1 down
};

} // namespace dorvane
