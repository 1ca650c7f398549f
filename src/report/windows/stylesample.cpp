#include "report/windows/stylesample.h"

#include "report/cellstyle.h"
#include "report/ovqrlabel.h"
#include "report/reportelements.h"
#include "reportengine/reportunits.h"

#include <QPainter>

namespace dorvane {

TStyleSample::TStyleSample(QWidget *parent)
    : QWidget(parent), m_label(std::make_unique<TOvQRLabel>())
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TStyleSample::~TStyleSample() = default;

void TStyleSample::setCellStyle(const TCellStyle &style)
{
    // Applying a look resets the texts: the caption stays the sample's.
    const QString text = m_label->caption();
    style.ApplyToPrintable(m_label.get());
    m_label->setCaption(text);
    update();
}

void TStyleSample::setBandStyle(const TWGradientBand &band)
{
    TCellStyle style;
    band.ApplyToCellStyle(&style);
    setCellStyle(style);
}

void TStyleSample::setCaption(const QString &caption)
{
    m_label->setCaption(caption);
    update();
}

QString TStyleSample::caption() const
{
    return m_label->caption();
}

void TStyleSample::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintOptions options;
    options.dpi = logicalDpiY();
    m_label->paint(painter, rect(), options);
}

} // namespace dorvane
