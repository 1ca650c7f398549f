#include "reportengine/expressionbuilder.h"

#include "reportengine/reportexpression.h"

namespace dorvane {

namespace {

// Words the parser reads before it looks for a field.
bool isWord(const QString &upper)
{
    static const QStringList words{"AND", "OR", "NOT", "TRUE", "FALSE"};
    if (words.contains(upper))
        return true;
    for (const ReportFunction &f : ReportExpression::functions()) {
        if (f.name == upper)
            return true;
    }
    return upper == u"AVG";
}

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || !(name.front().isLetter() || name.front() == u'_'))
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u'.')
            return false;
    }
    return !name.endsWith(u'.') && !name.contains(QStringLiteral(".."));
}

} // namespace

QString ExpressionBuilder::fieldText(const QString &name)
{
    if (isPlainName(name) && !isWord(name.toUpper()))
        return name;
    return u'[' + name + u']';
}

ExpressionBuilder::ExpressionBuilder(const QStringList &fields) : m_data(QStringLiteral("Query"))
{
    for (const QString &name : fields) {
        m_data.addColumn(name, FieldType::String);
        m_fields.append({fieldText(name)});
    }
    for (const ReportFunction &f : ReportExpression::functions()) {
        BuilderItem item{f.name + f.arguments};
        if (f.arguments.size() > 2) {
            item.placeholderStart = int(f.name.size()) + 1;
            item.placeholderLength = int(f.arguments.size()) - 2;
        }
        m_functions.append(item);
    }
    for (const QString &op : ReportExpression::operators())
        m_operators.append({op});
}

BuilderEdit ExpressionBuilder::insert(const QString &text, int position, const BuilderItem &item)
{
    position = std::clamp(position, 0, int(text.size()));
    const bool blank =
        position > 0 && !text.at(position - 1).isSpace() && text.at(position - 1) != u'(';
    const QString added = blank ? u' ' + item.text : item.text;
    BuilderEdit edit;
    edit.text = text.left(position) + added + text.mid(position);
    const int at = position + (blank ? 1 : 0);
    if (item.placeholderStart >= 0) {
        edit.selectionStart = at + item.placeholderStart;
        edit.selectionLength = item.placeholderLength;
    } else {
        edit.selectionStart = position + int(added.size());
    }
    return edit;
}

// A field qualified with another data set's name passes, as it does in a
// report of one data set.
ExpressionCheck ExpressionBuilder::check(const QString &text) const
{
    ExpressionCheck outcome;
    try {
        ReportExpression expression;
        expression.setText(text);
        expression.bind(&m_data, ReportExpression::FieldQualifiers::Any);
    } catch (const ReportExpressionError &e) {
        outcome.error = e.message();
        outcome.selectionStart = e.start();
        outcome.selectionLength = e.end() - e.start();
        return outcome;
    }
    outcome.accepted = true;
    return outcome;
}

} // namespace dorvane
