#include "expr/eeprog.h"

#include "common/errors.h"
#include "expr/myscanner.h"

namespace dorvane {

void TeeProg::Compile(const QString &text)
{
    SetExpression(text);
    Compile();
}

std::unique_ptr<TScanner> TeeProg::NewScanner() const
{
    return std::make_unique<TMyScanner>(Regionals());
}

void TeeProg::Parse(TScanner &scanner)
{
    while (scanner.Peek() != TokEndOfSource)
        statement();
}

bool TeeProg::peekKeyword(const char *word) const
{
    return Source().Peek() == TokIdentifier &&
           Source().Token().compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
}

void TeeProg::statement()
{
    TScanner &s = Source();
    s.Match(TokIdentifier);
    const QString name = s.Token().toUpper();
    if (name == u"IF") {
        ifStatement();
        return;
    }
    const int next = s.Peek();
    if (next == TokLeftBracket) {
        const qsizetype var = IndexVars().indexOf(name);
        if (var < 0)
            throw ConvertError(QStringLiteral("Unknown index var "));
        const int element = ParseElement();
        s.Match(TokEqual);
        Emit(EEIndexAssign, qint32(var), element);
    } else if (next == TokEqual) {
        const qsizetype var = Vars().indexOf(name);
        if (var < 0)
            throw ConvertError(QStringLiteral("Unknown var"));
        s.Match(TokEqual);
        Emit(EEAssign, qint32(var));
    } else {
        s.Match(TokEqual);
    }
    ParseExpression();
    s.Match(TokSemicolon);
}

// THEN keeps the place of its ELSE or ENDIF, ELSE that of its ENDIF, so a
// run jumps over a branch instead of searching for its end.
void TeeProg::ifStatement()
{
    TScanner &s = Source();
    Emit(EEIf);
    s.Match(TokLeftParen);
    condition();
    s.Match(TokRightParen);
    if (!peekKeyword("THEN"))
        throw ConvertError(QStringLiteral("THEN expected"));
    s.Match(TokIdentifier);
    const int thenAt = Emit(EEThen);
    branch(true);
    int skipFrom = thenAt;
    if (peekKeyword("ELSE")) {
        s.Match(TokIdentifier);
        const int elseAt = Emit(EEElse);
        m_code.At(thenAt).index = elseAt;
        skipFrom = elseAt;
        branch(false);
    }
    s.Match(TokIdentifier);
    m_code.At(skipFrom).index = Emit(EEEndIf);
    s.Match(TokSemicolon);
}

// One statement or more, up to ENDIF (or ELSE in a THEN branch).
void TeeProg::branch(bool elseMayEnd)
{
    do {
        statement();
        if (Source().Peek() == TokEndOfSource)
            throw ConvertError(QStringLiteral("ENDIF expected"));
    } while (!peekKeyword("ENDIF") && !(elseMayEnd && peekKeyword("ELSE")));
}

// EEAnd, EEOr, or -1 when the condition ends here.
int TeeProg::peekLogical() const
{
    if (Source().Peek() != TokIdentifier)
        return -1;
    if (peekKeyword("AND"))
        return EEAnd;
    if (peekKeyword("OR"))
        return EEOr;
    throw ConvertError(QStringLiteral("Logical operator expected (AND | OR)"));
}

// AND and OR stand between the relations they join, as they are written;
// each keeps the place of the item after its right operand, where a run
// goes on when the left operand already decides the outcome.
void TeeProg::condition()
{
    andCondition();
    while (peekLogical() == EEOr) {
        Source().Match(TokIdentifier);
        const int orAt = Emit(EEOr);
        andCondition();
        m_code.At(orAt).index = m_code.Count() + 1;
    }
}

void TeeProg::andCondition()
{
    relation();
    while (peekLogical() == EEAnd) {
        Source().Match(TokIdentifier);
        const int andAt = Emit(EEAnd);
        relation();
        m_code.At(andAt).index = m_code.Count() + 1;
    }
}

// A "(" here always opens a nested condition, so (A + B) > 3 must be
// written A + B > 3.
void TeeProg::relation()
{
    TScanner &s = Source();
    if (s.Peek() == TokLeftParen) {
        const NestingGuard guard(*this);
        s.Match(TokLeftParen);
        condition();
        s.Match(TokRightParen);
        return;
    }
    ParseExpression();
    int op = s.Peek();
    switch (op) {
    case TokEqual:
    case TokNotEqual:
    case TokLess:
    case TokLessEqual:
    case TokGreater:
    case TokGreaterEqual:
        s.Match(op);
        break;
    case TokExclamation:
        s.Match(TokExclamation);
        s.Match(TokEqual);
        op = TokNotEqual;
        break;
    default:
        throw ConvertError(QStringLiteral("Relational operator expected"));
    }
    Emit(EECompare, op);
    ParseExpression();
}

// The read position lives in a local while running; the code list's own
// cursor stays at item 1 between rows.
void TeeProg::Run()
{
    if (!Compiled())
        Compile();
    const int count = m_code.Count();
    int position = 1;
    while (position <= count) {
        const TEEItem &item = m_code.At(position);
        switch (item.code) {
        case EEAssign: {
            const double value = EvaluateExpression(++position);
            if (OnAssignVar)
                OnAssignVar(*this, item.index, value);
            break;
        }
        case EEIndexAssign: {
            const double value = EvaluateExpression(++position);
            if (OnAssignIndexVar)
                OnAssignIndexVar(*this, item.index, value, item.extra);
            break;
        }
        case EEIf: {
            const bool holds = evaluateCondition(++position);
            position = holds ? position + 1 : m_code.At(position).index + 1;
            break;
        }
        case EEElse:
            position = item.index + 1;
            break;
        case EEEndIf:
            ++position;
            break;
        default:
            CalculatorError();
        }
    }
}

// Leaves position at the THEN item.
bool TeeProg::evaluateCondition(int &position)
{
    for (;;) {
        const bool holds = evaluateRelation(position);
        for (;;) {
            const TEEItem &item = m_code.At(position);
            if (item.code == EEThen)
                return holds;
            if (item.code != EEAnd && item.code != EEOr) [[unlikely]]
                CalculatorError();
            if (holds == (item.code == EEOr)) {
                position = item.index;
                continue;
            }
            ++position;
            break;
        }
    }
}

bool TeeProg::evaluateRelation(int &position)
{
    const double left = EvaluateExpression(position);
    const TEEItem &op = m_code.At(position);
    if (op.code != EECompare) [[unlikely]]
        CalculatorError();
    const double right = EvaluateExpression(++position);
    switch (op.index) {
    case TokEqual:
        return left == right;
    case TokNotEqual:
        return left != right;
    case TokLess:
        return left < right;
    case TokLessEqual:
        return left <= right;
    case TokGreater:
        return left > right;
    case TokGreaterEqual:
        return left >= right;
    default:
        CalculatorError();
    }
}

QString TeeProg::ItemText(const TEEItem &item) const
{
    switch (item.code) {
    case EEIf:
    case EEThen:
    case EEElse:
    case EEEndIf:
    case EEAnd:
    case EEOr:
        return TEEStack::CodeName(item.code);
    case EEAssign:
        return Vars().value(item.index) + u'=';
    case EEIndexAssign:
        return IndexVars().value(item.index) + u'[' + QString::number(item.extra) +
               QStringLiteral("]=");
    case EECompare:
        return QStringLiteral("REL: ") + TScanner::TokenName(item.index);
    default:
        return TeeCustomExpr::ItemText(item);
    }
}

} // namespace dorvane
