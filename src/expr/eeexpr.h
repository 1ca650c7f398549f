#pragma once

#include "expr/eecustomexpr.h"

namespace dorvane {

// One arithmetic expression of the calculated-column language.
class TeeExpr : public TeeCustomExpr
{
public:
    using TeeCustomExpr::TeeCustomExpr;

    // Compiles when needed, then computes the expression.
    double Evaluate();

protected:
    void Parse(TScanner &scanner) override;
};

} // namespace dorvane
