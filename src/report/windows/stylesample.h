#pragma once

#include <QWidget>
#include <memory>

namespace dorvane {

struct LookRefs;
class TCellStyle;
class TOvQRLabel;
class TWGradientBand;

// A sample of a look: a report label painted as the report paints it, at
// the screen's resolution, filling the widget.  It paints its own label,
// or one a look window edits.
class TStyleSample : public QWidget
{
    Q_OBJECT

public:
    explicit TStyleSample(QWidget *parent = nullptr);
    ~TStyleSample() override;

    // The look of a cell style, or of a band (its gradient included).
    void setCellStyle(const TCellStyle &style);
    void setBandStyle(const TWGradientBand &band);
    // The look the references point at.
    void setLook(const LookRefs &refs);
    void setCaption(const QString &caption);
    QString caption() const;
    // Paints label, which must outlive the sample, in place of its own;
    // null: its own again.
    void setShownLabel(TOvQRLabel *label);
    const TOvQRLabel &label() const { return m_shown ? *m_shown : *m_label; }

    // Puts a sample into a panel, 4 pixels inside its edges, and keeps it
    // there when the panel is resized.
    static TStyleSample *insetInto(QWidget *panel);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<TOvQRLabel> m_label;
    TOvQRLabel *m_shown = nullptr;
};

} // namespace dorvane
