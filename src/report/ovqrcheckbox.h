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

public:
    explicit TOvQRCustomCheckBox(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRCustomCheckBox"); }

    bool drawFrame = true;
    TColor checkColor = colors::clBlack;
    TColor backColor = colors::clWhite;
    bool checked = false;

    // The square the box takes inside an area.
    static QRect boxIn(const QRect &area);

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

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

public:
    explicit TOvQRDBCheckBox(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRDBCheckBox"); }

    QString trueValue = QStringLiteral("True");
    QString falseValue = QStringLiteral("False");
    const ReportData *dataSet = nullptr;
    QString dataField;

    static bool isChecked(const QString &fieldText, const QString &trueValue)
    {
        return fieldText.compare(trueValue, Qt::CaseInsensitive) == 0;
    }

    void prepare(PrintContext &context) override;
    void beginPrint(PrintContext &context) override;
    void print(PrintContext &context, const QRect &area) override;
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

private:
    int m_fieldIndex = -1;
    bool m_printing = false;
};

} // namespace dorvane
