/*
 * Paints a report label as a look sample. The widget owns a TOvQRLabel; the setters apply a cell
 * style, a band or look references to it and repaint, and paintEvent() paints either that label or
 * one set with setShownLabel(), at the widget's logical vertical DPI. InsetKeeper, a child of the
 * sample, watches the panel's resize events to keep the sample inset.
 */
#include "report/windows/stylesample.h"

#include "report/cellstyle.h"
#include "report/lookeditor.h"
#include "report/ovqrlabel.h"
#include "report/reportelements.h"
#include "reportengine/reportunits.h"

#include <QEvent>
#include <QPainter>

namespace dorvane {

namespace {

// Keeps a sample 4 pixels inside its panel.
class InsetKeeper : public QObject
{
public:
    // The keeper is a child of the sample, so it is deleted with the sample.
    InsetKeeper(QWidget *panel, QWidget *sample) : QObject(sample), m_sample(sample)
    {
        panel->installEventFilter(this);
        place(panel);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place(static_cast<QWidget *>(watched));
        // Returning false lets the panel handle its resize as usual.
        return false;
    }

private:
    // A panel of 100 by 40 pixels puts the sample at (4, 4), 92 by 32 pixels.
    void place(QWidget *panel) { m_sample->setGeometry(panel->rect().adjusted(4, 4, -4, -4)); }

    QWidget *m_sample;
};

} // namespace

TStyleSample::TStyleSample(QWidget *parent)
    : QWidget(parent), m_label(std::make_unique<TOvQRLabel>())
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TStyleSample::~TStyleSample() = default;

TStyleSample *TStyleSample::insetInto(QWidget *panel)
{
    auto *sample = new TStyleSample(panel);
    new InsetKeeper(panel, sample);
    return sample;
}

void TStyleSample::setCellStyle(const TCellStyle &style)
{
    // Applying a look resets the texts: the caption stays the sample's.
    const QString text = m_label->caption();
    // The caption is saved before applying the look and set again after.
    style.ApplyToPrintable(m_label.get());
    m_label->setCaption(text);
    update();
}

void TStyleSample::setBandStyle(const TWGradientBand &band)
{
    TCellStyle style;
    // The band's look, gradient included, goes through a cell style so both paths share
    // setCellStyle().
    band.ApplyToCellStyle(&style);
    setCellStyle(style);
}

void TStyleSample::setLook(const LookRefs &refs)
{
    LookEditor::showOn(*m_label, refs);
    update();
}

void TStyleSample::setCaption(const QString &caption)
{
    m_label->setCaption(caption);
    update();
}

QString TStyleSample::caption() const
{
    return label().caption();
}

void TStyleSample::setShownLabel(TOvQRLabel *label)
{
    m_shown = label;
    update();
}

void TStyleSample::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintOptions options;
    options.dpi = logicalDpiY();
    // A shown label set by a look window wins over the sample's own.
    TOvQRLabel &shown = m_shown ? *m_shown : *m_label;
    shown.paint(painter, rect(), options);
}

} // namespace dorvane
