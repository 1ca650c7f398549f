#pragma once

#include "report/ovgradient.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QListWidget;
class QSpinBox;

namespace dorvane {

// "Gradient Editor": the colours of a gradient (a double click changes one;
// the list's menu copies and pastes a colour), their number (2 to 10), the
// style, the angle of angled lines (1 to 89) and the width of the bands (2
// to 10), over a preview.  It edits a copy: the gradient it was given
// stays as it was, and OK hands the copy back.
class TGradientEditor : public QDialog
{
    Q_OBJECT

public:
    explicit TGradientEditor(const TOvGradient &gradient, QWidget *parent = nullptr);

    const TOvGradient &gradient() const { return m_gradient; }

    // The gradient edited; nothing when cancelled.
    static std::optional<TOvGradient> edit(const TOvGradient &gradient, QWidget *parent = nullptr);

    // The styles as the style list names them, in the order of
    // TOvGradient::Style.
    static QStringList styleNames();

    // What the list's menu and a double click do, also for tests.
    void copyColor(int index);
    void pasteColor(int index);
    void chooseColor(int index);

private:
    void fill();
    void changed();

    TOvGradient m_gradient;
    QListWidget *m_colors;
    QSpinBox *m_count;
    QComboBox *m_style;
    QSpinBox *m_angle;
    QSpinBox *m_width;
    QWidget *m_preview;
};

} // namespace dorvane
