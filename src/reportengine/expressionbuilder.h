#pragma once

#include "reportengine/reportdata.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {

// One entry of the builder's lists: the text it inserts, and the stretch of
// that text to select afterwards (an argument to type over).
struct BuilderItem
{
    QString text;
    int placeholderStart = -1; // -1: nothing to select
    int placeholderLength = 0;
};

// The text after an insertion, and what to select in it.
struct BuilderEdit
{
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
};

// What the check of an expression found: nothing, or the message and the
// stretch of the text to select.
struct ExpressionCheck
{
    bool accepted = false;
    QString error;
    int selectionStart = 0;
    int selectionLength = 0;
};

// The report expression builder without its window: the fields of the
// report's query, the functions and operators report expressions know, and
// the check of an expression as the report will read it.
class ExpressionBuilder
{
public:
    // fields: the query's field names (or its last result's, when it is
    // closed).
    explicit ExpressionBuilder(const QStringList &fields);

    // Each field as an expression names it: bare, or in brackets where the
    // name holds other characters or reads as a function or key word.
    const QList<BuilderItem> &fields() const { return m_fields; }
    // "SUM(expression)" and so on, the argument selected.
    const QList<BuilderItem> &functions() const { return m_functions; }
    const QList<BuilderItem> &operators() const { return m_operators; }

    // The text with item inserted at position (a blank before it unless it
    // starts the text or follows a blank or "("): its placeholder
    // selected, or the caret after it.
    static BuilderEdit insert(const QString &text, int position, const BuilderItem &item);

    // An empty text passes: no expression.
    ExpressionCheck check(const QString &text) const;

    // A field name as an expression writes it.
    static QString fieldText(const QString &name);

private:
    MemoryReportData m_data;
    QList<BuilderItem> m_fields;
    QList<BuilderItem> m_functions;
    QList<BuilderItem> m_operators;
};

} // namespace dorvane
