/*
 * Validates and stores the bounded settings of one query column and derives its document-unique
 * identifier. Each setter checks the new value with checkRange or checkShortText before assigning
 * it, so a refused value leaves the old one in place. SetKind keeps the calculator in step with
 * the kind by asking the owning document to create or free it. SetUnionLevel stores the level and
 * then has the document resize its union flags.
 */
#include "querydoc/tolmarcolumn.h"

#include "querydoc/querynames.h"
#include "querydoc/settingcheck.h"
#include "querydoc/tolmardoc.h"
#include "sqltext/asciiupper.h"

namespace dorvane {

using querydoc::checkRange;
using querydoc::checkShortText;

namespace {

// Far beyond any document; keeps a damaged value from sizing the union
// flags to gigabytes.
constexpr int kMaxUnionLevel = 32767;

bool isIdentifierChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

} // namespace

TTolmarColumn::TTolmarColumn(TTolmarDoc *doc, int kind) : Doc(doc)
{
    SetKind(kind);
}

TTolmarColumn::~TTolmarColumn() = default;

void TTolmarColumn::SetKind(int kind)
{
    checkRange("Kind", kind, DataColumn, SqlCalculated);
    // Switching to kind 2 turns the text already held into the SQL expression, so that text is
    // checked before the kind changes.
    if (kind == SqlCalculated)
        checkShortText("SQL expression", m_tableName);
    m_kind = kind;
    // A column that is already kind 1 keeps its calculator, so setting kind 1 twice makes only
    // one.
    if (kind == LocalCalculated && !m_calculator)
        m_calculator = Doc->CreateCalculator(this);
    else if (kind != LocalCalculated && m_calculator)
        Doc->FreeCalculator(m_calculator);
}

void TTolmarColumn::SetTableName(const QString &text)
{
    if (m_kind == SqlCalculated)
        checkShortText("SQL expression", text);
    m_tableName = text;
}

void TTolmarColumn::SetSourceField(const QString &tableName, const QString &fieldName)
{
    SetTableName(tableName);
    FieldName = fieldName;
    MakeColumnId();
}

void TTolmarColumn::SetGrouping(int value)
{
    checkRange("Grouping", value, 0, int(querynames::groupingNames().size()) - 1);
    m_grouping = value;
}

void TTolmarColumn::SetSortMode(int value)
{
    checkRange("SortMode", value, 0, int(querynames::sortNames().size()) - 1);
    m_sortMode = value;
}

void TTolmarColumn::SetReset(int value)
{
    checkRange("Reset", value, 0, 2);
    m_reset = value;
}

void TTolmarColumn::SetUnionLevel(int level)
{
    checkRange("UnionLevel", level, 0, kMaxUnionLevel);
    m_unionLevel = level;
    // HighestLevel already counts the new level, so lowering a level can shrink the flags. For
    // example, levels 0, 0 and 3 give 4 flags; setting the 3 to 1 gives 2.
    Doc->SetUnionCount(Doc->HighestLevel() + 1);
}

void TTolmarColumn::SetCriteriaText(const QStringList &rows)
{
    for (const QString &row : rows)
        checkShortText("CriteriaText", row);
    m_criteriaText = rows;
}

void TTolmarColumn::SetCriteriaSQL(const QStringList &rows)
{
    for (const QString &row : rows)
        checkShortText("CriteriaSQL", row);
    m_criteriaSql = rows;
}

void TTolmarColumn::MakeColumnId()
{
    QString base;
    for (qsizetype i = 0; i < FieldName.size(); ++i) {
        const QChar c = FieldName.at(i);
        // "Order Date" becomes "Order_Date".
        base += isIdentifierChar(c) ? c : QChar(u'_');
        // A character outside the basic plane is one character, not two.
        if (c.isHighSurrogate() && i + 1 < FieldName.size() && FieldName.at(i + 1).isLowSurrogate())
            ++i;
    }
    qsizetype underscores = 0;
    while (underscores < base.size() && base.at(underscores) == u'_')
        ++underscores;
    // "__9x" loses its leading underscores to give "9x", and the next step makes it "F9x".
    base.remove(0, underscores);
    if (base.isEmpty())
        base = QStringLiteral("FIELD");
    else if (base.front() >= u'0' && base.front() <= u'9')
        base.prepend(u'F');

    auto taken = [this](const QString &id) {
        for (int i = 0; i < Doc->ColumnCount(); ++i) {
            const TTolmarColumn *other = Doc->Columns(i);
            // The comparison ignores only ASCII case and skips this column itself, so re-making an
            // unchanged id keeps it.
            if (other != this && asciiEqualsIgnoringCase(other->ColumnId, id))
                return true;
        }
        return false;
    };
    const bool reserved = querynames::isReservedWord(base);
    QString id = reserved ? base + u'1' : base;
    for (int n = reserved ? 2 : 1; taken(id); ++n)
        id = base + QString::number(n);
    ColumnId = id;
}

} // namespace dorvane
