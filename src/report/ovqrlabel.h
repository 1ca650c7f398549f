#pragma once

#include "report/ovlook.h"
#include "reportengine/reportlabel.h"

namespace dorvane {

class ReportData;

// The program's text controls: the engine's label, data text, system data
// and expression drawn with the program's looks (OvTextLook).
template <class Base> class OvText : public Base, public OvTextLook
{
public:
    using Base::Base;

protected:
    void drawText(QPainter &painter, const QRect &area, const QString &text,
                  const PaintOptions &options) override
    {
        OvTextLook::drawText(painter, area, text, *this, options);
    }
};

class TOvQRLabel : public OvText<ReportLabel>
{
    Q_OBJECT

public:
    explicit TOvQRLabel(Report *owner = nullptr) : OvText(owner) {}
    QString className() const override { return QStringLiteral("TOvQRLabel"); }
};

class TOvQRDBText : public OvText<ReportDBText>
{
    Q_OBJECT

public:
    explicit TOvQRDBText(Report *owner = nullptr) : OvText(owner) {}
    QString className() const override { return QStringLiteral("TOvQRDBText"); }
};

// System data whose Text is a template: the first "[SysData]" (any case)
// becomes the value; a Text without it gets it appended when it first
// prints.
class TOvQRSysData : public OvText<ReportSysData>
{
    Q_OBJECT

public:
    explicit TOvQRSysData(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRSysData"); }

protected:
    QString printText(PrintContext &context) override;
    QString designText() const override;
};

class TOvQRExpr : public OvText<ReportExpr>
{
    Q_OBJECT

public:
    explicit TOvQRExpr(Report *owner = nullptr) : OvText(owner) {}
    QString className() const override { return QStringLiteral("TOvQRExpr"); }
};

// The text of the value list line whose key matches the field's text.
// Lines read key;text (a line without ";" has an empty key); without case
// sensitivity both sides compare in upper case; the first match wins and
// its text is cut to 1000 characters; no match gives an empty text.
QString decodeValue(const QStringList &valueList, const QString &fieldText, bool caseSensitive);

// A label that prints the decoded text of a field's value.
class TOvQRDBValueDecoder : public TOvQRLabel
{
    Q_OBJECT

public:
    explicit TOvQRDBValueDecoder(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRDBValueDecoder"); }

    QStringList valueList;
    bool caseSensitive = false;
    const ReportData *dataSet = nullptr;

    QString dataField() const { return m_dataField; }
    // Assigning a field also sets the caption to the field's name.
    void setDataField(const QString &name);

    void prepare(PrintContext &context) override;
    void beginPrint(PrintContext &context) override;
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

private:
    QString m_dataField;
    int m_fieldIndex = -1;
};

} // namespace dorvane
