#include "querydoc/tolmarcalculator.h"

#include "common/errors.h"
#include "expr/myscanner.h"
#include "querydoc/querynames.h"
#include "querydoc/settingcheck.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

#include <algorithm>

namespace dorvane {

namespace {

// The aggregate functions by their code in TAggrDef.
int aggregateCode(const QString &name)
{
    static const QStringList names = {QStringLiteral("SUM"), QStringLiteral("COUNT"),
                                      QStringLiteral("AVG"), QStringLiteral("MIN"),
                                      QStringLiteral("MAX")};
    const qsizetype code = names.indexOf(querynames::asciiUpper(name));
    if (code < 0)
        throw ConvertError(QStringLiteral("Unknown aggregate function ") + name);
    return int(code);
}

// Programs and statements are stored with "." as the decimal separator,
// whatever the regional settings of the machine that runs them.
RegionalSettings withPointDecimals(RegionalSettings settings)
{
    settings.decimalSeparator = u'.';
    return settings;
}

} // namespace

TTolmarCalculator::TTolmarCalculator(TTolmarColumn *column, Query *query)
    : Column(column), AuxQuery(query)
{}

TTolmarCalculator::~TTolmarCalculator() = default;

std::unique_ptr<TScanner> TTolmarCalculator::NewScanner() const
{
    return std::make_unique<TMyScanner>(withPointDecimals(Regionals()));
}

void TTolmarCalculator::SetMode(int mode)
{
    querydoc::checkRange("Mode", mode, IsProgram, Neither);
    m_mode = mode;
    Prepare();
}

void TTolmarCalculator::SetExpression(const QString &text)
{
    TeeProg::SetExpression(text);
    if (m_mode == IsProgram)
        Prepare();
}

void TTolmarCalculator::clearPrepared()
{
    m_references.clear();
    m_aggrDefs.clear();
    m_sqlTokens.clear();
    m_itemColumns.clear();
}

void TTolmarCalculator::Prepare()
{
    clearPrepared();
    try {
        if (m_mode == IsProgram)
            prepareProgram();
        else if (m_mode == IsSQLexpr)
            prepareStatement();
    } catch (...) {
        // Half-resolved names would let a delete through that the program
        // still needs; a program without its columns must not run either.
        clearPrepared();
        SetCompiled(false);
        throw;
    }
}

void TTolmarCalculator::prepareProgram()
{
    Compile();
    const TEEStack &code = Code();
    m_itemColumns.assign(size_t(code.Count()) + 1, nullptr);
    for (int position = 1; position <= code.Count(); ++position) {
        const TEEItem &item = code.At(position);
        if (item.code == EEVariable) {
            TTolmarColumn *column = Column->Doc->FindColumn(Vars().value(item.index));
            m_itemColumns[size_t(position)] = column;
            m_references.push_back(column);
        } else if (item.code == EEAggregate) {
            TTolmarColumn *column = Column->Doc->FindColumn(Fields().value(item.extra));
            m_itemColumns[size_t(position)] = column;
            m_aggrDefs.push_back({aggregateCode(AggFunctions().value(item.index)), column});
            m_references.push_back(column);
        }
    }
}

// The statement is cut at each [ColumnId]; the text between references is
// kept as written.  Strings in single or double quotes are read whole, so a
// bracket inside a literal is text.
void TTolmarCalculator::prepareStatement()
{
    TScanner scanner(withPointDecimals(Regionals()));
    scanner.SetStringDelimiters({QStringLiteral("'"), QStringLiteral("\"")});
    scanner.SetUseWindowsRegionals(false);
    // Characters the small languages have no token for (letters with
    // diacritics, "|") are plain text of the statement.
    scanner.OnUnknownChar = [](TScanner &, QChar, int &code) { code = TokControl; };
    scanner.SetSource(m_sqlExpr);

    qsizetype textStart = 0;
    auto addText = [&](qsizetype end) {
        const QString text = m_sqlExpr.mid(textStart, end - textStart);
        if (!text.trimmed().isEmpty())
            m_sqlTokens.push_back({text, nullptr});
    };
    for (int code = scanner.Peek(); code != TokEndOfSource; code = scanner.Peek()) {
        if (code != TokLeftBracket) {
            scanner.Match(code);
            continue;
        }
        addText(scanner.TokenStart());
        scanner.Match(TokLeftBracket);
        scanner.Peek();
        const QString name = scanner.Token();
        scanner.Match(TokIdentifier);
        scanner.Match(TokRightBracket);
        TTolmarColumn *column = Column->Doc->FindColumn(name);
        m_references.push_back(column);
        m_sqlTokens.push_back({QString(), column});
        textStart = scanner.Position();
    }
    addText(m_sqlExpr.size());
}

TTolmarColumn *TTolmarCalculator::ItemColumn(int position) const
{
    if (position < 1 || size_t(position) >= m_itemColumns.size())
        return nullptr;
    return m_itemColumns[size_t(position)];
}

bool TTolmarCalculator::Reads(const TTolmarColumn *column) const
{
    switch (m_mode) {
    case IsProgram:
        return std::find(m_references.begin(), m_references.end(), column) != m_references.end();
    case IsSQLexpr:
        return std::any_of(m_sqlTokens.begin(), m_sqlTokens.end(),
                           [column](const TSQLToken &t) { return t.Column == column; });
    default:
        return false;
    }
}

void TTolmarCalculator::ResetCache()
{
    ConstantValue = QVariant();
}

} // namespace dorvane
