#pragma once

#include "expr/eestack.h"
#include "expr/regionalsettings.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace dorvane {

class TScanner;

// Compiler and interpreter of the calculated-column language: arithmetic
// over named values compiled once into postfix code (TEEStack) and run per
// row on doubles without allocating.  Names are looked up when compiling;
// values come from the events, or straight from memory for items the
// embedding code binds after compiling.
//
// Dates are day numbers counted from 1899-12-30 (day 0): stored programs
// compare and subtract dates written against that count.
class TeeCustomExpr
{
public:
    using GetVarValueHandler = std::function<void(TeeCustomExpr &sender, int index, double &value)>;
    using GetIndexVarValueHandler =
        std::function<void(TeeCustomExpr &sender, int index, double &value, int element)>;
    using GetAggregateValueHandler =
        std::function<void(TeeCustomExpr &sender, int function, double &value, int field)>;
    using GetFunctionValueHandler =
        std::function<void(TeeCustomExpr &sender, int function, double &value, double argument)>;

    // Takes the decimal separator and date format of the system settings.
    TeeCustomExpr();
    explicit TeeCustomExpr(const RegionalSettings &settings);
    virtual ~TeeCustomExpr();
    TeeCustomExpr(const TeeCustomExpr &) = delete;
    TeeCustomExpr &operator=(const TeeCustomExpr &) = delete;

    const QString &Expression() const { return m_expression; }
    void SetExpression(const QString &text);
    bool Compiled() const { return m_compiled; }
    // True compiles when needed; false asks for a compilation before the
    // next run.
    void SetCompiled(bool compiled);
    // String literals are dates in the system's date format.
    bool AllowDates() const { return m_allowDates; }
    void SetAllowDates(bool on) { m_allowDates = on; }

    // The name lists; names are kept upper-cased and compared so.  Changing
    // a list asks for a new compilation, since code refers to list places.
    const QStringList &Vars() const { return m_vars; }
    void SetVars(const QStringList &names);
    const QStringList &IndexVars() const { return m_indexVars; }
    void SetIndexVars(const QStringList &names);
    const QStringList &AggFunctions() const { return m_aggFunctions; }
    void SetAggFunctions(const QStringList &names);
    const QStringList &Fields() const { return m_fields; }
    void SetFields(const QStringList &names);
    const QStringList &Functions() const { return m_functions; }
    void SetFunctions(const QStringList &names);

    // Separators and date format for numbers and date literals.
    const RegionalSettings &Regionals() const { return m_regionals; }
    void SetRegionals(const RegionalSettings &settings);

    // Compiles the expression now.  On an error the object stays
    // uncompiled and ErrorPosition() tells where scanning stopped.
    void Compile();
    int ErrorPosition() const { return m_errorPosition; }

    const TEEStack &Code() const { return m_code; }
    // One line per code item, for the designer's debugging view.
    QStringList Listing() const;

    // Direct references for the run: every VARIABLE item of the variable,
    // or every AGGREGATE FUNCTION item of the function and field, reads the
    // double at source instead of asking its event.  Compiling again drops
    // the references.
    void BindVariable(int index, const double *source);
    void BindAggregate(int function, int field, const double *source);

    GetVarValueHandler OnGetVarValue;
    GetIndexVarValueHandler OnGetIndexVarValue;
    GetAggregateValueHandler OnGetAggregateValue;
    GetFunctionValueHandler OnGetFunctionValue;

protected:
    virtual std::unique_ptr<TScanner> NewScanner() const;
    // Reads the whole source and emits its code.
    virtual void Parse(TScanner &scanner) = 0;
    virtual QString ItemText(const TEEItem &item) const;

    // Compiling: the scanner in use and the grammar of expressions.
    TScanner &Source() const { return *m_scanner; }
    int Emit(quint8 code, qint32 index = 0, qint32 extra = 0, double value = 0);
    void ParseExpression();
    int ParseElement();
    // Counts a level of parentheses; deeper nesting than any program needs
    // would only exhaust the machine stack.
    class NestingGuard
    {
    public:
        explicit NestingGuard(TeeCustomExpr &owner);
        ~NestingGuard() { --m_owner.m_nesting; }

    private:
        TeeCustomExpr &m_owner;
    };

    // Running: evaluates the postfix expression at position up to the next
    // control item and leaves position there.  Inline, as the per-row loop
    // of a program spends most of its time here.
    double EvaluateExpression(int &position);
    [[noreturn]] static void CalculatorError();

    TEEStack m_code;

private:
    void term();
    void power();
    void factor();
    void name();
    [[noreturn]] void floatExpected();
    double number(const QString &text) const;
    double date(const QString &literal) const;

    // The values of named items from their events.
    double variableValue(const TEEItem &item);
    double indexVariableValue(const TEEItem &item);
    double aggregateValue(const TEEItem &item);
    double functionValue(const TEEItem &item, double argument);
    [[noreturn]] static void stackEmpty();
    [[noreturn]] static void floatError(int code, double left, double right, double result);
    static double checked(int code, double left, double right, double result);

    QString m_expression;
    bool m_compiled = false;
    bool m_allowDates = false;
    QStringList m_vars;
    QStringList m_indexVars;
    QStringList m_aggFunctions;
    QStringList m_fields;
    QStringList m_functions;
    RegionalSettings m_regionals;
    int m_errorPosition = -1;
    TScanner *m_scanner = nullptr;
    int m_nesting = 0;
    std::array<double, TEEStack::kCapacity> m_values{};
};

// Arithmetic never yields an infinity or a NaN silently: the language
// reports the floating-point fault as the run-time error of the row.
inline double TeeCustomExpr::checked(int code, double left, double right, double result)
{
    if (!std::isfinite(result)) [[unlikely]]
        floatError(code, left, right, result);
    return result;
}

inline double TeeCustomExpr::variableValue(const TEEItem &item)
{
    double value = 0;
    if (OnGetVarValue)
        OnGetVarValue(*this, item.index, value);
    return value;
}

// Reads items in place and computes on a fixed array of doubles; nothing
// here allocates.
inline double TeeCustomExpr::EvaluateExpression(int &position)
{
    const int count = m_code.Count();
    // A lone number or bound variable, the usual side of a relation.
    if (position < count && m_code.At(position + 1).code >= EEIf) {
        const TEEItem &item = m_code.At(position);
        if (item.code == EEValue) {
            ++position;
            return item.value;
        }
        if (item.code == EEVariable && item.ref) {
            ++position;
            return *item.ref;
        }
    }
    double *const base = m_values.data();
    double *top = base; // one past the latest value
    for (; position <= count; ++position) {
        const TEEItem &item = m_code.At(position);
        switch (item.code) {
        case EEValue:
            *top++ = item.value;
            continue;
        case EEVariable:
            *top++ = item.ref ? *item.ref : variableValue(item);
            continue;
        case EEIndexVariable:
            *top++ = indexVariableValue(item);
            continue;
        case EEAggregate:
            *top++ = aggregateValue(item);
            continue;
        case EEFunction:
            if (top == base) [[unlikely]]
                stackEmpty();
            top[-1] = functionValue(item, top[-1]);
            continue;
        case EEAdd:
        case EESubtract:
        case EEMultiply:
        case EEDivide:
        case EEPower:
            break;
        default:
            if (item.code > EECompare) [[unlikely]]
                CalculatorError();
            goto done;
        }
        if (top - base < 2) [[unlikely]]
            stackEmpty();
        --top;
        const double left = top[-1];
        const double right = top[0];
        double result;
        switch (item.code) {
        case EEAdd:
            result = left + right;
            break;
        case EESubtract:
            result = left - right;
            break;
        case EEMultiply:
            result = left * right;
            break;
        case EEDivide:
            result = left / right;
            break;
        default:
            result = std::pow(left, right);
            break;
        }
        top[-1] = checked(item.code, left, right, result);
    }
done:
    if (top != base + 1) [[unlikely]] {
        if (top == base)
            stackEmpty();
        CalculatorError();
    }
    return *base;
}

} // namespace dorvane
