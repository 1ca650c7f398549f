#pragma once

#include "expr/eecustomexpr.h"

namespace dorvane {

// A program of the calculated-column language: assignments and
// IF (condition) THEN ... [ELSE ...] ENDIF; statements, compiled once and
// run once per row.  Assigned values go to the assignment handlers.
//
// Conditions combine relations with AND and OR; AND binds tighter than OR
// and parentheses group, so A OR B AND C is A OR (B AND C).  Both stop
// evaluating as soon as the outcome is known, so a guard such as
// (X <> 0) AND (Y / X > 1) never divides by zero.
class TeeProg : public TeeCustomExpr
{
public:
    using AssignVarHandler = std::function<void(TeeProg &sender, int index, double value)>;
    using AssignIndexVarHandler =
        std::function<void(TeeProg &sender, int index, double value, int element)>;

    using TeeCustomExpr::Compile;
    using TeeCustomExpr::TeeCustomExpr;

    void Compile(const QString &text);
    // Compiles when needed, then executes every statement once.
    void Run();

    AssignVarHandler OnAssignVar;
    AssignIndexVarHandler OnAssignIndexVar;

protected:
    std::unique_ptr<TScanner> NewScanner() const override;
    void Parse(TScanner &scanner) override;
    QString ItemText(const TEEItem &item) const override;

private:
    void statement();
    void ifStatement();
    void branch(bool elseMayEnd);
    bool peekKeyword(const char *word) const;
    int peekLogical() const;
    void condition();
    void andCondition();
    void relation();

    bool evaluateCondition(int &position);
    bool evaluateRelation(int &position);
};

} // namespace dorvane
