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
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY changed)

public:
    explicit ReportLabel(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportLabel"); }

    QString caption() const { return m_caption; }
    void setCaption(const QString &v) { assign(m_caption, v); }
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
    virtual QString designText() const { return m_caption; }
    // Draws text into the area; the program's controls draw their own look.
    virtual void drawText(QPainter &painter, const QRect &area, const QString &text,
                          const PaintOptions &options);

    QString m_text;

private:
    QString m_caption;
};

// The text of a field of the current record, formatted by the mask.
class ReportDBText : public ReportLabel
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField NOTIFY changed)
    Q_PROPERTY(QString mask READ mask WRITE setMask NOTIFY changed)

public:
    explicit ReportDBText(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportDBText"); }

    // None: the report's data set.
    const ReportData *dataSet() const { return m_dataSet; }
    void setDataSet(const ReportData *v) { assign(m_dataSet, v); }
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &v) { assign(m_dataField, v); }
    QString mask() const { return m_mask; }
    void setMask(const QString &v) { assign(m_mask, v); }

    void prepare(PrintContext &context) override;
    void componentRemoved(ReportComponent *) override {}

protected:
    QString printText(PrintContext &context) override;
    QString designText() const override { return m_dataField.isEmpty() ? caption() : m_dataField; }
    int m_fieldIndex = -1;

private:
    const ReportData *m_dataSet = nullptr;
    QString m_dataField;
    QString m_mask;
};

// A computed text: an expression with aggregates over the records of its
// master data set, optionally reset each time it prints.
class ReportExpr : public ReportLabel
{
    Q_OBJECT
    Q_PROPERTY(QString expression READ expression WRITE setExpression NOTIFY changed)
    Q_PROPERTY(QString mask READ mask WRITE setMask NOTIFY changed)
    Q_PROPERTY(bool resetAfterPrint READ resetAfterPrint WRITE setResetAfterPrint NOTIFY changed)

public:
    explicit ReportExpr(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportExpr"); }

    QString expression() const { return m_expression; }
    void setExpression(const QString &v) { assign(m_expression, v); }
    QString mask() const { return m_mask; }
    void setMask(const QString &v) { assign(m_mask, v); }
    bool resetAfterPrint() const { return m_resetAfterPrint; }
    void setResetAfterPrint(bool v) { assign(m_resetAfterPrint, v); }
    // None: the report's data set.
    const ReportData *master() const { return m_master; }
    void setMaster(const ReportData *v) { assign(m_master, v); }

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
    QString designText() const override { return m_expression; }

private:
    QString m_expression;
    QString m_mask;
    bool m_resetAfterPrint = false;
    const ReportData *m_master = nullptr;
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
    Q_PROPERTY(dorvane::SysDataKind data READ data WRITE setData NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)

public:
    explicit ReportSysData(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportSysData"); }

    SysDataKind data() const { return m_data; }
    void setData(SysDataKind v) { assign(m_data, v); }
    // Printed before the value.
    QString text() const { return m_textBefore; }
    void setText(const QString &v) { assign(m_textBefore, v); }

    // The value of the kind in this print, in the system's short formats.
    QString sysDataValue(PrintContext &context) const;
    bool usesPageCount() const override { return m_data == SysDataKind::PageCount; }
    bool usesPageNumber() const override
    {
        return m_data == SysDataKind::PageNumber || m_data == SysDataKind::PageCount;
    }

protected:
    QString printText(PrintContext &context) override;
    QString designText() const override { return m_textBefore + sysDataPlaceholder(m_data); }

private:
    SysDataKind m_data = SysDataKind::Time;
    QString m_textBefore;
};

} // namespace dorvane
