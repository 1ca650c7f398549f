#pragma once

#include <QList>

class QWidget;

namespace dorvane {

class Report;

// The program's preview of reports the query desktop hands over: the
// pages as they are generated, paged and zoomed, printed or saved as PDF.
// Each returns when its window closed; the reports stay the caller's.
void showReportPreview(Report &report, QWidget *parent);
// The reports of a composite report, one after the other as one document.
void showCompositePreview(const QList<Report *> &reports, QWidget *parent);

} // namespace dorvane
