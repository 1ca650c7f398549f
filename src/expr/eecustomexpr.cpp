#include "expr/eecustomexpr.h"

#include "common/errors.h"
#include "expr/namelist.h"
#include "expr/scanner.h"

#include <cmath>

namespace dorvane {

namespace {

constexpr int kMaxNesting = 256;

} // namespace

TeeCustomExpr::TeeCustomExpr() : TeeCustomExpr(RegionalSettings::system()) {}

TeeCustomExpr::TeeCustomExpr(const RegionalSettings &settings) : m_regionals(settings) {}

TeeCustomExpr::~TeeCustomExpr() = default;

void TeeCustomExpr::SetExpression(const QString &text)
{
    m_expression = text;
    m_compiled = false;
}

void TeeCustomExpr::SetCompiled(bool compiled)
{
    if (!compiled)
        m_compiled = false;
    else if (!m_compiled)
        Compile();
}

void TeeCustomExpr::SetVars(const QStringList &names)
{
    m_vars = upperCased(names);
    m_compiled = false;
}

void TeeCustomExpr::SetIndexVars(const QStringList &names)
{
    m_indexVars = upperCased(names);
    m_compiled = false;
}

void TeeCustomExpr::SetAggFunctions(const QStringList &names)
{
    m_aggFunctions = upperCased(names);
    m_compiled = false;
}

void TeeCustomExpr::SetFields(const QStringList &names)
{
    m_fields = upperCased(names);
    m_compiled = false;
}

void TeeCustomExpr::SetFunctions(const QStringList &names)
{
    m_functions = upperCased(names);
    m_compiled = false;
}

void TeeCustomExpr::SetRegionals(const RegionalSettings &settings)
{
    m_regionals = settings;
    m_compiled = false;
}

std::unique_ptr<TScanner> TeeCustomExpr::NewScanner() const
{
    return std::make_unique<TScanner>(m_regionals);
}

void TeeCustomExpr::Compile()
{
    m_compiled = false;
    m_errorPosition = -1;
    m_code.Clear();
    m_nesting = 0;
    const std::unique_ptr<TScanner> scanner = NewScanner();
    scanner->SetAdvancedScan(true);
    scanner->SetUseWindowsRegionals(false);
    scanner->SetSource(m_expression);
    m_scanner = scanner.get();
    try {
        Parse(*scanner);
    } catch (const Error &) {
        m_errorPosition = scanner->Position();
        m_scanner = nullptr;
        throw;
    }
    m_scanner = nullptr;
    m_compiled = true;
}

int TeeCustomExpr::Emit(quint8 code, qint32 index, qint32 extra, double value)
{
    TEEItem item;
    item.code = code;
    item.index = index;
    item.extra = extra;
    item.value = value;
    m_code.Push(item);
    return m_code.Count();
}

TeeCustomExpr::NestingGuard::NestingGuard(TeeCustomExpr &owner) : m_owner(owner)
{
    if (++m_owner.m_nesting > kMaxNesting) {
        --m_owner.m_nesting;
        throw ConvertError(QStringLiteral("Stack Full"));
    }
}

void TeeCustomExpr::ParseExpression()
{
    term();
    for (int code = Source().Peek(); code == TokPlus || code == TokMinus; code = Source().Peek()) {
        Source().Match(code);
        term();
        Emit(code == TokPlus ? EEAdd : EESubtract);
    }
}

void TeeCustomExpr::term()
{
    power();
    for (int code = Source().Peek(); code == TokStar || code == TokSlash; code = Source().Peek()) {
        Source().Match(code);
        power();
        Emit(code == TokStar ? EEMultiply : EEDivide);
    }
}

// Powers group from the right: 2 ^ 3 ^ 2 is 2 ^ 9.
void TeeCustomExpr::power()
{
    factor();
    if (Source().Peek() == TokCaret) {
        Source().Match(TokCaret);
        power();
        Emit(EEPower);
    }
}

void TeeCustomExpr::floatExpected()
{
    Source().Match(TokFloat);
    throw ConvertError(QStringLiteral("Float expected!"));
}

// A sign belongs to a number only: -X is an error and is written 0 - X.
void TeeCustomExpr::factor()
{
    TScanner &s = Source();
    const int code = s.Peek();
    switch (code) {
    case TokInteger:
    case TokFloat:
        s.Match(code);
        Emit(EEValue, 0, 0, number(s.Token()));
        return;
    case TokString:
        if (!m_allowDates)
            floatExpected();
        s.Match(TokString);
        Emit(EEValue, 0, 0, date(s.Token()));
        return;
    case TokPlus:
    case TokMinus: {
        s.Match(code);
        const int numberCode = s.Peek();
        if (numberCode != TokInteger && numberCode != TokFloat)
            floatExpected();
        s.Match(numberCode);
        const double value = number(s.Token());
        Emit(EEValue, 0, 0, code == TokMinus ? -value : value);
        return;
    }
    case TokLeftParen: {
        const NestingGuard guard(*this);
        s.Match(TokLeftParen);
        ParseExpression();
        s.Match(TokRightParen);
        return;
    }
    case TokIdentifier:
        name();
        return;
    default:
        floatExpected();
    }
}

void TeeCustomExpr::name()
{
    TScanner &s = Source();
    s.Match(TokIdentifier);
    const QString upper = s.Token().toUpper();
    if (const qsizetype var = m_vars.indexOf(upper); var >= 0) {
        Emit(EEVariable, qint32(var));
        return;
    }
    if (const qsizetype var = m_indexVars.indexOf(upper); var >= 0) {
        const int element = ParseElement();
        Emit(EEIndexVariable, qint32(var), element);
        return;
    }
    if (const qsizetype function = m_aggFunctions.indexOf(upper); function >= 0) {
        s.Match(TokLeftParen);
        s.Match(TokIdentifier);
        const qsizetype field = m_fields.indexOf(s.Token().toUpper());
        if (field < 0)
            throw ConvertError(QStringLiteral("Unknown field name"));
        s.Match(TokRightParen);
        Emit(EEAggregate, qint32(function), qint32(field));
        return;
    }
    if (const qsizetype function = m_functions.indexOf(upper); function >= 0) {
        const NestingGuard guard(*this);
        s.Match(TokLeftParen);
        ParseExpression();
        s.Match(TokRightParen);
        Emit(EEFunction, qint32(function));
        return;
    }
    throw ConvertError(QStringLiteral("Unknown identifier"));
}

// "[" Integer "]" after an indexed variable.
int TeeCustomExpr::ParseElement()
{
    TScanner &s = Source();
    s.Match(TokLeftBracket);
    s.Match(TokInteger);
    bool ok = false;
    const int element = s.Token().toInt(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s.Token()));
    s.Match(TokRightBracket);
    return element;
}

double TeeCustomExpr::number(const QString &text) const
{
    QString plain = text;
    plain.replace(Source().DecimalsDelimiter(), u'.');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

double TeeCustomExpr::date(const QString &literal) const
{
    const QString text = literal.mid(1, literal.size() - 2);
    const std::optional<QDate> value = m_regionals.toDate(text);
    if (!value)
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return double(dayNumber(*value));
}

void TeeCustomExpr::CalculatorError()
{
    throw ConvertError(QStringLiteral("Calculator error"));
}

void TeeCustomExpr::stackEmpty()
{
    throw ConvertError(QStringLiteral("Stack Empty"));
}

void TeeCustomExpr::floatError(int code, double left, double right, double result)
{
    if (std::isnan(result))
        throw ConvertError(QStringLiteral("Invalid floating point operation"));
    if ((code == EEDivide && right == 0) || (code == EEPower && left == 0))
        throw ConvertError(QStringLiteral("Floating point division by zero"));
    throw ConvertError(QStringLiteral("Floating point overflow"));
}

double TeeCustomExpr::indexVariableValue(const TEEItem &item)
{
    if (item.ref)
        return *item.ref;
    double value = 0;
    if (OnGetIndexVarValue)
        OnGetIndexVarValue(*this, item.index, value, item.extra);
    return value;
}

double TeeCustomExpr::aggregateValue(const TEEItem &item)
{
    if (item.ref)
        return *item.ref;
    double value = 0;
    if (OnGetAggregateValue)
        OnGetAggregateValue(*this, item.index, value, item.extra);
    return value;
}

double TeeCustomExpr::functionValue(const TEEItem &item, double argument)
{
    double value = 0;
    if (OnGetFunctionValue)
        OnGetFunctionValue(*this, item.index, value, argument);
    return value;
}

QStringList TeeCustomExpr::Listing() const
{
    QStringList lines;
    lines.reserve(m_code.Count());
    for (int i = 1; i <= m_code.Count(); ++i)
        lines.append(ItemText(m_code.At(i)));
    return lines;
}

QString TeeCustomExpr::ItemText(const TEEItem &item) const
{
    switch (item.code) {
    case EEAdd:
    case EESubtract:
    case EEMultiply:
    case EEDivide:
    case EEPower:
        return TEEStack::CodeName(item.code);
    case EEValue:
        return QString::number(item.value, 'f', 5).replace(u'.', m_regionals.decimalSeparator);
    case EEIndexVariable:
        return TEEStack::CodeName(item.code) + u' ' + m_indexVars.value(item.index);
    case EEVariable:
        return TEEStack::CodeName(item.code) + u' ' + m_vars.value(item.index);
    case EEFunction:
        return TEEStack::CodeName(item.code) + u' ' + m_functions.value(item.index);
    case EEAggregate:
        return TEEStack::CodeName(item.code) + u' ' + m_aggFunctions.value(item.index) + u'(' +
               m_fields.value(item.extra) + u')';
    default:
        throw ConvertError(QStringLiteral("Unknown stack code"));
    }
}

void TeeCustomExpr::BindVariable(int index, const double *source)
{
    for (int i = 1; i <= m_code.Count(); ++i) {
        TEEItem &item = m_code.At(i);
        if (item.code == EEVariable && item.index == index)
            item.ref = source;
    }
}

void TeeCustomExpr::BindAggregate(int function, int field, const double *source)
{
    for (int i = 1; i <= m_code.Count(); ++i) {
        TEEItem &item = m_code.At(i);
        if (item.code == EEAggregate && item.index == function && item.extra == field)
            item.ref = source;
    }
}

} // namespace dorvane
