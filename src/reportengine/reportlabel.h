#pragma once

#include "reportengine/reportexpression.h"
#include "reportengine/reportprintable.h"

#include <functional>

namespace dorvane {

// A text control.  The text of one print is worked out once (printText,
// then the OnPrint hook), measured for auto size and auto stretch, drawn
// with drawText and recorded as a text run for the exports.
class ReportLabel : public ReportPrintable
{
    Q_OBJECT

public:
    explicit ReportLabel(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportLabel"); }

    QString caption;
    // Receives the text before it prints and may replace it.
    std::function<void(ReportLabel &, QString &text)> onPrint;

    // The text printed last (or being printed).
    const QString &printedText() const { return m_text; }

    void beginPrint(PrintContext &context) override;
    int stretchedHeight(PrintContext &context, const QRect &area) override;
    QRect printArea(PrintContext &context, const QRect &area, int bandWidth) override;
    void print(PrintContext &context, const QRect &area) override;
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

    // The width and height the text needs at a resolution.
    QSize textSize(const QString &text, int wrapWidth, double dpi) const;

protected:
    // The text of this print, before the OnPrint hook.
    virtual QString printText(PrintContext &context);
    // What a designer shows.
    virtual QString designText() const { return caption; }
    // Draws text into the area; the program's controls draw their own look.
    virtual void drawText(QPainter &painter, const QRect &area, const QString &text,
                          const PaintOptions &options);

    QString m_text;
};

// The text of a field of the current record, formatted by the mask.
class ReportDBText : public ReportLabel
{
    Q_OBJECT

public:
    explicit ReportDBText(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportDBText"); }

    const ReportData *dataSet = nullptr; // none: the report's data set
    QString dataField;
    QString mask;

    void prepare(PrintContext &context) override;
    void componentRemoved(ReportComponent *) override {}

protected:
    QString printText(PrintContext &context) override;
    QString designText() const override { return dataField.isEmpty() ? caption : dataField; }
    int m_fieldIndex = -1;
};

// A computed text: an expression with aggregates over the records of its
// master data set, optionally reset each time it prints.
class ReportExpr : public ReportLabel
{
    Q_OBJECT

public:
    explicit ReportExpr(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportExpr"); }

    QString expression;
    QString mask;
    bool resetAfterPrint = false;
    const ReportData *master = nullptr; // none: the report's data set

    void prepare(PrintContext &context) override;
    void recordAdvanced(PrintContext &context) override;
    void endPrint(PrintContext &context) override;
    bool usesPageCount() const override;
    bool usesPageNumber() const override;
    // The value as it stands now (for tests and handlers).
    QVariant value(const ExpressionContext &context) const { return m_expr.evaluate(context); }
    void resetAggregates() { m_expr.reset(); }

protected:
    QString printText(PrintContext &context) override;
    QString designText() const override { return expression; }

private:
    ReportExpression m_expr;
    QString m_boundText;
};

enum class SysDataKind {
    Time,
    Date,
    DateTime,
    PageNumber,
    ReportTitle,
    DetailCount,
    DetailNo,
    PageCount
};

// "(Time)", "(Date)", ... : what a designer shows for each kind.
QString sysDataPlaceholder(SysDataKind kind);

// A value of the report run: time, date, page number, title, record counts.
class ReportSysData : public ReportLabel
{
    Q_OBJECT

public:
    explicit ReportSysData(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportSysData"); }

    SysDataKind data = SysDataKind::Time;
    // Printed before the value.
    QString text;

    // The value of the kind in this print, in the system's short formats.
    QString sysDataValue(PrintContext &context) const;
    bool usesPageCount() const override { return data == SysDataKind::PageCount; }
    bool usesPageNumber() const override
    {
        return data == SysDataKind::PageNumber || data == SysDataKind::PageCount;
    }

protected:
    QString printText(PrintContext &context) override;
    QString designText() const override { return text + sysDataPlaceholder(data); }
};

} // namespace dorvane
