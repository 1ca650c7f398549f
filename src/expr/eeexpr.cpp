#include "expr/eeexpr.h"

#include "expr/scanner.h"

namespace dorvane {

void TeeExpr::Parse(TScanner &scanner)
{
    ParseExpression();
    // Whatever follows a complete expression is reported as a missing "+".
    if (scanner.Peek() != TokEndOfSource)
        scanner.Match(TokPlus);
}

double TeeExpr::Evaluate()
{
    if (!Compiled())
        Compile();
    int position = 1;
    return EvaluateExpression(position);
}

} // namespace dorvane
