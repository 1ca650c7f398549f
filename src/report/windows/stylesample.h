#pragma once

#include <QWidget>
#include <memory>

namespace dorvane {

class TCellStyle;
class TOvQRLabel;
class TWGradientBand;

// A sample of a look: a report label painted as the report paints it, at
// the screen's resolution, filling the widget.
class TStyleSample : public QWidget
{
    Q_OBJECT

public:
    explicit TStyleSample(QWidget *parent = nullptr);
    ~TStyleSample() override;

    // The look of a cell style, or of a band (its gradient included).
    void setCellStyle(const TCellStyle &style);
    void setBandStyle(const TWGradientBand &band);
    void setCaption(const QString &caption);
    QString caption() const;
    const TOvQRLabel &label() const { return *m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<TOvQRLabel> m_label;
};

} // namespace dorvane
