#pragma once

#include <QColor>
#include <QMessageBox>
#include <QPalette>
#include <QString>

class QWidget;

namespace dorvane {

// How long a hint stays on screen: 3 seconds for every 40 characters
// (counted whole), never less than 3 seconds.
int hintDisplayTime(const QString &hint);

// Scales the left edge and width of a control and its children by factor,
// halves to even; tops and heights stay.  Tool bars are skipped; a
// navigator or a control without children is scaled as a whole.  Controls
// placed by a layout keep their layout and have their fixed widths scaled.
void ScaleWidths(QWidget *control, double factor);

// The standard question window with the given default button; returns the
// button pressed (QMessageBox::Yes, ...).  Destructive questions default to
// No.
int ConfirmBox(const QString &message, QMessageBox::Icon kind, QMessageBox::StandardButtons buttons,
               QMessageBox::StandardButton defaultButton, QWidget *parent = nullptr);

// Fills a widget's background (a colour panel, a label) with a colour.
void setBackgroundColor(QWidget *widget, const QColor &color,
                        QPalette::ColorRole role = QPalette::Window);

// Sizes a window to the work area of its screen (the screen less panels
// and docks).
class TFormSizer
{
public:
    explicit TFormSizer(QWidget *owner) : m_owner(owner) {}
    void FitToWorkArea();

private:
    QWidget *m_owner;
};

} // namespace dorvane
