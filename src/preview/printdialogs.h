#pragma once

class QWidget;

namespace dorvane {

class ReportRunner;

// The print dialog over a runner's printer (a report's, or a composite
// report's); false, and the runner remembers it, when cancelled.
bool runPrinterSetup(ReportRunner &runner, QWidget *parent);

} // namespace dorvane
