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
    Q_PROPERTY(double left READ left WRITE setLeft NOTIFY changed)
    Q_PROPERTY(double top READ top WRITE setTop NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY changed)
    Q_PROPERTY(bool alignToBand READ alignToBand WRITE setAlignToBand NOTIFY changed)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize NOTIFY changed)
    Q_PROPERTY(bool autoStretch READ autoStretch WRITE setAutoStretch NOTIFY changed)
    Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent NOTIFY changed)
    Q_PROPERTY(dorvane::TColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(dorvane::FontSpec font READ font WRITE setFont NOTIFY changed)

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
    void setLeft(double mm) { assign(m_left, mm); }
    void setTop(double mm) { assign(m_top, mm); }
    void setWidth(double mm) { assign(m_width, mm); }
    void setHeight(double mm) { assign(m_height, mm); }
    virtual void setBounds(double left, double top, double width, double height);

    // Horizontal alignment of the text (and of the control within its band
    // when alignToBand is on).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment v) { assign(m_alignment, v); }
    bool alignToBand() const { return m_alignToBand; }
    void setAlignToBand(bool v) { assign(m_alignToBand, v); }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool v) { assign(m_autoSize, v); }
    bool autoStretch() const { return m_autoStretch; }
    void setAutoStretch(bool v) { assign(m_autoStretch, v); }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool v) { assign(m_wordWrap, v); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v) { assign(m_enabled, v); }
    bool transparent() const { return m_transparent; }
    void setTransparent(bool v) { assign(m_transparent, v); }
    TColor color() const { return m_color; }
    void setColor(TColor v) { assign(m_color, v); }
    const FontSpec &font() const { return m_font; }
    void setFont(const FontSpec &v) { assign(m_font, v); }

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
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_alignToBand = false;
    bool m_autoSize = false;
    bool m_autoStretch = false;
    bool m_wordWrap = true;
    bool m_enabled = true;
    bool m_transparent = false;
    TColor m_color = colors::clWhite;
    FontSpec m_font;
};

} // namespace dorvane
