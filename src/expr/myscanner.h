#pragma once

#include "expr/scanner.h"

namespace dorvane {

// The scanner of calculated-column programs: it also skips comments, which
// run from "{" to the next "}".
class TMyScanner : public TScanner
{
public:
    using TScanner::TScanner;

protected:
    int ScanToken() override;
};

} // namespace dorvane
