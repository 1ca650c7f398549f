#pragma once

#include "reportengine/page.h"

#include <QPaintDevice>
#include <memory>

namespace dorvane {

class RecordingPaintEngine;

// A paint device that records what a QPainter draws on it into a Page, at
// the report's logical resolution.  The page must outlive the painting.
class PageRecorder : public QPaintDevice
{
public:
    explicit PageRecorder(Page *page);
    ~PageRecorder() override;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    Page *m_page;
    std::unique_ptr<RecordingPaintEngine> m_engine;
};

} // namespace dorvane
