#pragma once

#include <QFrame>
#include <QScrollArea>
#include <functional>

namespace dorvane {

// A panel that lets its owner paint on it after its own painting.
class TCanvasPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TCanvasPanel(QWidget *parent = nullptr);

    std::function<void(TCanvasPanel &, QPainter &)> onPaint;
    std::function<void(TCanvasPanel &)> onMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// A scroll box whose owner paints on the scrolled area after each paint;
// the painter lives only for that paint.
class TCanvasScrollBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit TCanvasScrollBox(QWidget *parent = nullptr);

    std::function<void(TCanvasScrollBox &, QPainter &)> onPaint;

protected:
    bool viewportEvent(QEvent *event) override;
};

} // namespace dorvane
