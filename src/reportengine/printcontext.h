#pragma once

#include "common/displayformat.h"
#include "reportengine/reportexpression.h"
#include "reportengine/reportunits.h"

#include <QFont>
#include <QRect>

class QPainter;

namespace dorvane {

class Report;
class ReportData;

// What a printable sees while it prints: the painter of the page (in
// logical pixels, with the band's origin at 0,0), the current record and
// the report's running values.  The paginator implements it.
class PrintContext : public ExpressionContext
{
public:
    QPainter *painter = nullptr;
    PaintOptions options{reportunits::kDpi, true};
    FormatSettings formatSettings = FormatSettings::standard();
    // A group header printed again at the top of a page: it shows, but
    // aggregates are not reset by it.
    bool reprint = false;

    virtual const Report *report() const = 0;
    virtual QString fieldDisplayText(const ReportData *data, int index) const = 0;
    virtual int recordCount() const = 0;
    // Records the printed text of a control for the text exports; the area
    // is in the band's coordinates.
    virtual void addTextRun(const QRect &area, const QString &text, Qt::Alignment alignment,
                            const QFont &font) = 0;
};

} // namespace dorvane
