#pragma once

#include "reportengine/reportrunner.h"

#include <QList>
#include <functional>

namespace dorvane {

class Report;

// Several reports previewed and printed as one: their pages follow each
// other in the order of the report list, each report numbering its own
// pages.
class CompositeReport : public ReportRunner
{
    Q_OBJECT

public:
    explicit CompositeReport(QObject *parent = nullptr);
    ~CompositeReport() override;

    QList<Report *> reports;
    // Fills the report list before each run.
    std::function<void(CompositeReport &)> onAddReports;

protected:
    void run(PageStore &store) override;
};

} // namespace dorvane
