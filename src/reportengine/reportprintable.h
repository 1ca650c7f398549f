#pragma once

#include "common/colors.h"
#include "common/fontspec.h"
#include "reportengine/reportcomponent.h"
#include "reportengine/reportunits.h"

#include <QRect>
#include <functional>

class QPainter;

namespace dorvane {

class PrintContext;
class ReportBand;
class ReportData;

// A control printed in a band: position and size in millimetres relative
// to the band, alignment, auto size and auto stretch, font, background.
class ReportPrintable : public ReportComponent
{
    Q_OBJECT

public:
    explicit ReportPrintable(Report *owner = nullptr);
    ~ReportPrintable() override;

    ReportBand *band() const { return m_band; }
    // Moves the control into a band (on top of its controls) or out of any.
    void setBand(ReportBand *band);

    double left() const { return m_left; }
    double top() const { return m_top; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    void setLeft(double mm) { m_left = mm; }
    void setTop(double mm) { m_top = mm; }
    void setWidth(double mm) { m_width = mm; }
    void setHeight(double mm) { m_height = mm; }
    virtual void setBounds(double left, double top, double width, double height);

    // Horizontal alignment of the text (and of the control within its band
    // when alignToBand is on).
    Qt::Alignment alignment = Qt::AlignLeft;
    bool alignToBand = false;
    bool autoSize = false;
    bool autoStretch = false;
    bool wordWrap = true;
    bool enabled = true;
    bool transparent = false;
    TColor color = colors::clWhite;
    FontSpec font;

    // The control's rectangle in pixels at a resolution, relative to the
    // band.
    QRect area(double dpi = reportunits::kDpi) const;

    // Printing, called once per report run before the first band.
    virtual void prepare(PrintContext &context);
    // Called for each record the report moves to, before its bands print.
    virtual void recordAdvanced(PrintContext &context) { Q_UNUSED(context) }
    // Works out the content of one print (texts, values) before it is
    // measured and drawn; runs the control's print hooks.
    virtual void beginPrint(PrintContext &context) { Q_UNUSED(context) }
    // After the control printed (aggregates reset here).
    virtual void endPrint(PrintContext &context) { Q_UNUSED(context) }
    // The height the content needs (auto stretch), in the context's pixels.
    virtual int stretchedHeight(PrintContext &context, const QRect &area);
    // The area to print into: the designed area, adjusted for auto size and
    // alignment to the band.
    virtual QRect printArea(PrintContext &context, const QRect &area, int bandWidth);
    virtual void print(PrintContext &context, const QRect &area);
    virtual bool usesPageCount() const { return false; }
    // Content that changes with the page (worked out again when the band
    // moves to a new page before it prints).
    virtual bool usesPageNumber() const { return usesPageCount(); }

    // Drawing in a designer or sample at the given resolution.
    virtual void paint(QPainter &painter, const QRect &area, const PaintOptions &options) = 0;

protected:
    friend class ReportBand;
    // The data set a data-aware control reads: its own, else the report's.
    const ReportData *effectiveData(const ReportData *own) const;

private:
    ReportBand *m_band = nullptr;
    double m_left = 0;
    double m_top = 0;
    double m_width = 20;
    double m_height = 5;
};

} // namespace dorvane
