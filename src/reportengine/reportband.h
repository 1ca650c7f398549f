#pragma once

#include "common/colors.h"
#include "reportengine/reportcomponent.h"
#include "reportengine/reportframe.h"

#include <QList>
#include <QPointer>
#include <functional>

class QPainter;

namespace dorvane {

class ReportPrintable;

enum class BandType {
    Title,
    PageHeader,
    ColumnHeader, // at the top of every column, below the title
    Detail,
    GroupHeader,
    GroupFooter,
    Child,
    PageFooter,
    Summary,
};

// A horizontal strip of the report printed as a unit.  Group headers break
// when their expression's value changes; a band's link band is kept on the
// same page as the band; a child band prints right after its parent band.
class ReportBand : public ReportComponent
{
    Q_OBJECT
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(double width READ width)
    Q_PROPERTY(dorvane::TColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(dorvane::ReportFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool forceNewPage READ forceNewPage WRITE setForceNewPage NOTIFY changed)
    Q_PROPERTY(bool forceNewColumn READ forceNewColumn WRITE setForceNewColumn NOTIFY changed)
    Q_PROPERTY(QString expression READ expression WRITE setExpression NOTIFY changed)
    Q_PROPERTY(bool reprintOnNewPage READ reprintOnNewPage WRITE setReprintOnNewPage NOTIFY changed)

public:
    explicit ReportBand(Report *owner, BandType type = BandType::Detail);
    ~ReportBand() override;

    QString className() const override;

    BandType bandType() const { return m_type; }
    // The type can change after creation (a footer becomes the summary).
    void setBandType(BandType type) { m_type = type; }

    double height() const { return m_height; } // millimetres
    void setHeight(double mm) { assign(m_height, mm); }
    // The band's width: the report's column width, or the usable page width
    // for bands that span the page (title, page header, page footer).
    double width() const;

    TColor color() const { return m_color; }
    void setColor(TColor v) { assign(m_color, v); }
    const ReportFrame &frame() const { return m_frame; }
    void setFrame(const ReportFrame &v) { assign(m_frame, v); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v) { assign(m_enabled, v); }
    bool forceNewPage() const { return m_forceNewPage; }
    void setForceNewPage(bool v) { assign(m_forceNewPage, v); }
    bool forceNewColumn() const { return m_forceNewColumn; }
    void setForceNewColumn(bool v) { assign(m_forceNewColumn, v); }

    // Group headers.
    QString expression() const { return m_expression; }
    void setExpression(const QString &v) { assign(m_expression, v); }
    bool reprintOnNewPage() const { return m_reprintOnNewPage; }
    void setReprintOnNewPage(bool v) { assign(m_reprintOnNewPage, v); }
    ReportBand *footerBand() const { return m_footer; }
    void setFooterBand(ReportBand *band) { m_footer = band; }

    ReportBand *linkBand() const { return m_link; }
    void setLinkBand(ReportBand *band) { m_link = band; }

    // The child printed after this band; setting it makes the child's parent
    // band this one (and drops an earlier child's link back).
    ReportBand *childBand() const { return m_child; }
    void setChildBand(ReportBand *child);
    ReportBand *parentBand() const { return m_parentBand; }

    // Printables in drawing order (the last is on top).
    const QList<ReportPrintable *> &printables() const { return m_printables; }
    void insertPrintable(ReportPrintable *printable, int index = -1);
    void removePrintable(ReportPrintable *printable);
    void bringToFront(ReportPrintable *printable);
    void sendToBack(ReportPrintable *printable);

    // Before printing: may switch printing off for this time.  After
    // printing: told whether the band printed.
    std::function<void(ReportBand &, bool &print)> beforePrint;
    std::function<void(ReportBand &, bool printed)> afterPrint;
    // Paints the band's background instead of the plain colour (gradient
    // bands of the program).
    std::function<void(QPainter &, const QRect &)> paintBackground;

    void paint(QPainter &painter, const QRect &area) const;

    void componentRemoved(ReportComponent *component) override;

private:
    friend class ReportPrintable;
    BandType m_type;
    double m_height = 10.0;
    TColor m_color = colors::clWhite;
    ReportFrame m_frame;
    bool m_enabled = true;
    bool m_forceNewPage = false;
    bool m_forceNewColumn = false;
    QString m_expression;
    bool m_reprintOnNewPage = false;
    ReportBand *m_footer = nullptr;
    ReportBand *m_link = nullptr;
    ReportBand *m_child = nullptr;
    ReportBand *m_parentBand = nullptr;
    QList<ReportPrintable *> m_printables;
};

} // namespace dorvane
