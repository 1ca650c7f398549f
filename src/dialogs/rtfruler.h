#pragma once

#include "dialogs/rtfeditorcore.h"

#include <QWidget>

namespace dorvane {

// The rich text editor's ruler: ticks every eighth of an inch, numbered
// inches, and the three indent markers of the caret's paragraph (first
// line and left below the scale's left, right at its right), which the
// mouse drags.  Positions are pixels from the left edge of the text, which
// sits at origin in the ruler.
class RtfRuler : public QWidget
{
    Q_OBJECT

public:
    using Marker = RtfEditorCore::Marker;
    explicit RtfRuler(QWidget *parent = nullptr);

    void setGeometryOfText(int origin, int width, double dpi);
    void setMarks(const RtfEditorCore::RulerMarks &marks);
    const RtfEditorCore::RulerMarks &marks() const { return m_marks; }
    // A marker's centre in the ruler's own coordinates, for tests and
    // painting.
    QPoint markerCentre(Marker marker) const;
    bool isDragging() const { return m_dragging; }

    QSize sizeHint() const override { return QSize(640, kHeight); }

    static constexpr int kHeight = 26;
    static constexpr int kMarkerWidth = 9;

signals:
    // A marker let go at x, from the left edge of the text.
    void markerDropped(RtfEditorCore::Marker marker, int x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int markerX(Marker marker) const;
    QRect markerRect(Marker marker) const;

    int m_origin = 6;
    int m_width = 600;
    double m_dpi = 96;
    RtfEditorCore::RulerMarks m_marks;
    bool m_dragging = false;
    Marker m_dragged = Marker::First;
    int m_dragX = 0; // the dragged marker's centre while it moves
};

} // namespace dorvane
