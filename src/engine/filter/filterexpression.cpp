#include "engine/filter/filterexpression.h"

#include "common/errors.h"
#include "engine/filter/filterbinder.h"
#include "engine/filter/filtermatch.h"
#include "engine/filter/filterparser.h"

namespace dorvane {

void throwFilterError(int position, const QString &what)
{
    throw DatabaseError(QStringLiteral("Filter error at position %1: %2").arg(position).arg(what));
}

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

FilterExpression FilterExpression::parse(const QString &text)
{
    FilterExpression e;
    e.m_parsed = parseFilterText(text);
    e.m_text = text;
    return e;
}

void FilterExpression::bind(const QList<FilterField> &fields, const FormatSettings &fs)
{
    if (!m_parsed) {
        m_bound.reset();
        return;
    }
    // Bind a copy of the parsed tree: binding converts values in place, a
    // later bind (new fields after a reopen) starts again from the text's
    // values, and a failure leaves this expression as it was.
    auto copy = cloneTree(m_parsed.get());
    bindFilterTree(*copy, fields, fs);
    m_bound = std::move(copy);
}

bool FilterExpression::matches(const Record &record, const FilterOptions &options) const
{
    return !m_bound || matchFilterNode(*m_bound, record, options);
}

bool FilterExpression::matches(const SourceRow &row, const FilterOptions &options) const
{
    return !m_bound || matchFilterNode(*m_bound, row, options);
}

} // namespace dorvane
