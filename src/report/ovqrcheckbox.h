/*
 * Declares the check box controls: a base that holds the box's look and state and paints it, a
 * plain subclass that only names its class, and a data-bound subclass that takes its state from a
 * field's text. Each control is its own OvLook host, so frame and gradient setters report to it.
 */
#pragma once

#include "report/ovlook.h"
#include "reportengine/reportprintable.h"

namespace dorvane {

class ReportData;

// A square check box centred in the control, with an optional outline and
// a tick when checked.
class TOvQRCustomCheckBox : public ReportPrintable, public OvLook
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(bool drawFrame READ drawFrame WRITE setDrawFrame NOTIFY changed)
    Q_PROPERTY(dorvane::TColor checkColor READ checkColor WRITE setCheckColor NOTIFY changed)
    Q_PROPERTY(dorvane::TColor backColor READ backColor WRITE setBackColor NOTIFY changed)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY changed)

public:
    explicit TOvQRCustomCheckBox(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRCustomCheckBox"); }

    bool drawFrame() const { return m_drawFrame; }
    // Qualified because OvLook also has a protected assign, which makes the bare name ambiguous in
    // a class with both bases.
    void setDrawFrame(bool v) { ReportPrintable::assign(m_drawFrame, v); }
    TColor checkColor() const { return m_checkColor; }
    void setCheckColor(TColor v) { ReportPrintable::assign(m_checkColor, v); }
    TColor backColor() const { return m_backColor; }
    void setBackColor(TColor v) { ReportPrintable::assign(m_backColor, v); }
    bool checked() const { return m_checked; }
    void setChecked(bool v) { ReportPrintable::assign(m_checked, v); }

    // The square the box takes inside an area.
    static QRect boxIn(const QRect &area);

    // Reads checked() when it draws, so subclasses set the state before calling it.
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

protected:
    // The state of one print, set without signalling a design change.
    void setPrintedState(bool checked) { m_checked = checked; }

private:
    bool m_drawFrame = true;
    // Colours both the outline and the tick.
    TColor m_checkColor = colors::clBlack;
    TColor m_backColor = colors::clWhite;
    // The data-bound box overwrites this on every print and every screen paint, so its designed
    // value has no effect there.
    bool m_checked = false;
};

// Differs from the base only in its class name.
class TOvQRCheckBox : public TOvQRCustomCheckBox
{
    Q_OBJECT

public:
    explicit TOvQRCheckBox(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRCheckBox"); }
};

// Checked when the field's text equals TrueValue (ignoring case); without a
// field, checked.  FalseValue is kept for the designer only.
class TOvQRDBCheckBox : public TOvQRCustomCheckBox
{
    Q_OBJECT
    Q_PROPERTY(QString trueValue READ trueValue WRITE setTrueValue NOTIFY changed)
    Q_PROPERTY(QString falseValue READ falseValue WRITE setFalseValue NOTIFY changed)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField NOTIFY changed)

public:
    explicit TOvQRDBCheckBox(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRDBCheckBox"); }

    QString trueValue() const { return m_trueValue; }
    void setTrueValue(const QString &v) { ReportPrintable::assign(m_trueValue, v); }
    QString falseValue() const { return m_falseValue; }
    void setFalseValue(const QString &v) { ReportPrintable::assign(m_falseValue, v); }
    const ReportData *dataSet() const { return m_dataSet; }
    // Null by default; each use goes through effectiveData to find the data set.
    void setDataSet(const ReportData *v) { ReportPrintable::assign(m_dataSet, v); }
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &v) { ReportPrintable::assign(m_dataField, v); }

    // E.g. "TRUE" or "true" match the default "True"; an empty field text matches only an empty
    // trueValue.
    static bool isChecked(const QString &fieldText, const QString &trueValue)
    {
        return fieldText.compare(trueValue, Qt::CaseInsensitive) == 0;
    }

    // Called in this order: prepare caches the field index, beginPrint uses it to set the state,
    // and print then paints.
    void prepare(PrintContext &context) override;
    void beginPrint(PrintContext &context) override;
    void print(PrintContext &context, const QRect &area) override;
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

private:
    QString m_trueValue = QStringLiteral("True");
    QString m_falseValue = QStringLiteral("False");
    const ReportData *m_dataSet = nullptr;
    QString m_dataField;
    // Stays -1 when no field is resolved; paint on screen does not use it but looks the field up
    // again.
    int m_fieldIndex = -1;
    // Set only for the length of print's paint call.
    bool m_printing = false;
};

} // namespace dorvane
