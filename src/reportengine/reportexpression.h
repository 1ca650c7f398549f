#pragma once

#include "common/displayformat.h"
#include "common/errors.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace dorvane {

class ReportData;

// What an expression reads while the report runs: the current record (live,
// or the previous record while group footers print) and the report's
// system values.
class ExpressionContext
{
public:
    virtual ~ExpressionContext() = default;
    virtual QVariant fieldValue(const ReportData *data, int index) const = 0;
    virtual int pageNumber() const { return 0; }
    virtual int pageCount() const { return 0; }
    virtual int detailNumber() const { return 0; }
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

// An expression that does not parse or names no field, with the stretch of
// its text to show: characters start .. end.
class ReportExpressionError : public Error
{
public:
    ReportExpressionError(QString message, int start, int end)
        : Error(std::move(message)), m_start(start), m_end(end)
    {}
    int start() const noexcept { return m_start; }
    int end() const noexcept { return m_end; }

private:
    int m_start;
    int m_end;
};

// A function of report expressions as the expression builder offers it.
struct ReportFunction
{
    QString name;
    // What follows the name when it is inserted: "(expression)", or
    // nothing for a function without arguments.
    QString arguments;
};

// A report expression: literals ('text', 12, 1.5, TRUE), fields (NAME,
// DATASET.NAME, [Name with blanks]; a name with a part in brackets is always a
// field, [DATE] the field DATE), + - * /, comparisons, AND OR NOT, parentheses and the
// functions SUM, AVERAGE, COUNT, MIN, MAX (aggregates over the records
// accumulated so far), IF(c, a, b), STR, UPPER, LOWER, INT, DATE, TIME,
// PAGENUMBER and PAGECOUNT.  Names and keywords ignore case.  Results are
// qint64, double, QString, bool or a date-time; a null QVariant stands for
// "no value" (the MIN of nothing, an empty field).
class ReportExpression
{
public:
    ReportExpression();
    ~ReportExpression();
    ReportExpression(const ReportExpression &) = delete;
    ReportExpression &operator=(const ReportExpression &) = delete;

    // Parses the text; a syntax error raises ReportExpressionError with its
    // position.
    void setText(const QString &text);
    const QString &text() const { return m_text; }

    // How a field name qualified with a data set's name ("Orders.AMOUNT")
    // resolves: only with the data set's own name, or - in a report of one
    // data set, whose expressions were perhaps written when the data set
    // had another name - whatever the qualifier.
    enum class FieldQualifiers { Own, Any };
    // Resolves field names against the data set; an unknown name raises
    // ReportExpressionError.  Must be called before evaluate and accumulate.
    void bind(const ReportData *data, FieldQualifiers qualifiers = FieldQualifiers::Own);

    bool hasAggregate() const;
    bool usesPageCount() const;

    QVariant evaluate(const ExpressionContext &context) const;
    // Adds the current record to every aggregate of the expression.
    void accumulate(const ExpressionContext &context);
    void reset();

    // What the builder offers: the functions (aliases left out) and the
    // operators and key words.
    static const QList<ReportFunction> &functions();
    static const QStringList &operators();

    struct Node;

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
};

// The printed form of an expression result: integers in decimal, floats by
// the number mask, text as it is, booleans as "Yes" or "No", dates by the
// date mask.
QString expressionResultText(const QVariant &value, const QString &mask,
                             const FormatSettings &fs = FormatSettings::standard());

} // namespace dorvane
