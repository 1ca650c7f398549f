/*
 * Declares the program's text controls. OvText is a mix-in template that derives from an engine
 * text class and from OvTextLook, and it makes the control its own look host. It overrides the
 * engine's drawText hook so drawing goes through OvTextLook::drawText, with the control supplying
 * font, colour and layout. The concrete label, data text, system data and expression classes
 * publish the look's settings as properties. The system data reworks its text around a tag, and
 * the value decoder, itself a label, maps a field's value to a text.
 */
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
    // OvTextLook's constructor only stores the host pointer, so handing it this before the control
    // is fully built does not use the control yet.
    explicit OvText(Report *owner = nullptr) : Base(owner), OvTextLook(this) {}

protected:
    // Compiles only for a Base derived from ReportLabel, because *this is passed where OvTextLook
    // wants the control as a ReportLabel.
    void drawText(QPainter &painter, const QRect &area, const QString &text,
                  const PaintOptions &options) override
    {
        // The qualification is required: the unqualified name would find only this four-argument
        // override.
        OvTextLook::drawText(painter, area, text, *this, options);
    }
};

// Each concrete class repeats the look's properties because moc does not process class templates,
// so OvText cannot carry Q_OBJECT or Q_PROPERTY.
class TOvQRLabel : public OvText<ReportLabel>
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(dorvane::VertAlignment vertAlignment READ vertAlignment WRITE setVertAlignment NOTIFY
                   changed)
    Q_PROPERTY(bool textClip READ textClip WRITE setTextClip NOTIFY changed)
    Q_PROPERTY(bool useArtPower READ useArtPower WRITE setUseArtPower NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient artTextGradient READ artTextGradient WRITE setArtTextGradient
                   NOTIFY changed)
    Q_PROPERTY(dorvane::Picture artTextImage READ artTextImage WRITE setArtTextImage NOTIFY changed)
    Q_PROPERTY(int artStyle READ artStyle WRITE setArtStyle NOTIFY changed)
    Q_PROPERTY(
        dorvane::TColor artShadowColor READ artShadowColor WRITE setArtShadowColor NOTIFY changed)
    Q_PROPERTY(dorvane::TColor artOutlineColor READ artOutlineColor WRITE setArtOutlineColor NOTIFY
                   changed)
    Q_PROPERTY(int artShadowLength READ artShadowLength WRITE setArtShadowLength NOTIFY changed)

public:
    // A label with the program's text look and no behaviour of its own.
    explicit TOvQRLabel(Report *owner = nullptr) : OvText(owner) {}
    QString className() const override { return QStringLiteral("TOvQRLabel"); }
};

// The data text with the program's text look; it adds only its class name.
class TOvQRDBText : public OvText<ReportDBText>
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(dorvane::VertAlignment vertAlignment READ vertAlignment WRITE setVertAlignment NOTIFY
                   changed)
    Q_PROPERTY(bool textClip READ textClip WRITE setTextClip NOTIFY changed)
    Q_PROPERTY(bool useArtPower READ useArtPower WRITE setUseArtPower NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient artTextGradient READ artTextGradient WRITE setArtTextGradient
                   NOTIFY changed)
    Q_PROPERTY(dorvane::Picture artTextImage READ artTextImage WRITE setArtTextImage NOTIFY changed)
    Q_PROPERTY(int artStyle READ artStyle WRITE setArtStyle NOTIFY changed)
    Q_PROPERTY(
        dorvane::TColor artShadowColor READ artShadowColor WRITE setArtShadowColor NOTIFY changed)
    Q_PROPERTY(dorvane::TColor artOutlineColor READ artOutlineColor WRITE setArtOutlineColor NOTIFY
                   changed)
    Q_PROPERTY(int artShadowLength READ artShadowLength WRITE setArtShadowLength NOTIFY changed)

public:
    explicit TOvQRDBText(Report *owner = nullptr) : OvText(owner) {}
    QString className() const override { return QStringLiteral("TOvQRDBText"); }
};

// System data whose Text is a template: the first "[SysData]" (any case)
// becomes the value; a Text without it prints the value after it.  Printing
// never changes the Text.
class TOvQRSysData : public OvText<ReportSysData>
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(dorvane::VertAlignment vertAlignment READ vertAlignment WRITE setVertAlignment NOTIFY
                   changed)
    Q_PROPERTY(bool textClip READ textClip WRITE setTextClip NOTIFY changed)
    Q_PROPERTY(bool useArtPower READ useArtPower WRITE setUseArtPower NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient artTextGradient READ artTextGradient WRITE setArtTextGradient
                   NOTIFY changed)
    Q_PROPERTY(dorvane::Picture artTextImage READ artTextImage WRITE setArtTextImage NOTIFY changed)
    Q_PROPERTY(int artStyle READ artStyle WRITE setArtStyle NOTIFY changed)
    Q_PROPERTY(
        dorvane::TColor artShadowColor READ artShadowColor WRITE setArtShadowColor NOTIFY changed)
    Q_PROPERTY(dorvane::TColor artOutlineColor READ artOutlineColor WRITE setArtOutlineColor NOTIFY
                   changed)
    Q_PROPERTY(int artShadowLength READ artShadowLength WRITE setArtShadowLength NOTIFY changed)

public:
    // Starts with Text set to the tag alone, so a new control prints just the value.
    explicit TOvQRSysData(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRSysData"); }

protected:
    // Builds the printed text from a copy of Text, never changing Text. Detail count and detail
    // number print as their placeholders instead of a value from the context.
    QString printText(PrintContext &context) override;
    // The designer shows the placeholder where the tag is, or after Text when it has none; e.g.
    // "Date: " shows as "Date: " followed by the placeholder.
    QString designText() const override;
};

// The expression control with the program's text look; it adds only its class name.
class TOvQRExpr : public OvText<ReportExpr>
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(dorvane::VertAlignment vertAlignment READ vertAlignment WRITE setVertAlignment NOTIFY
                   changed)
    Q_PROPERTY(bool textClip READ textClip WRITE setTextClip NOTIFY changed)
    Q_PROPERTY(bool useArtPower READ useArtPower WRITE setUseArtPower NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient artTextGradient READ artTextGradient WRITE setArtTextGradient
                   NOTIFY changed)
    Q_PROPERTY(dorvane::Picture artTextImage READ artTextImage WRITE setArtTextImage NOTIFY changed)
    Q_PROPERTY(int artStyle READ artStyle WRITE setArtStyle NOTIFY changed)
    Q_PROPERTY(
        dorvane::TColor artShadowColor READ artShadowColor WRITE setArtShadowColor NOTIFY changed)
    Q_PROPERTY(dorvane::TColor artOutlineColor READ artOutlineColor WRITE setArtOutlineColor NOTIFY
                   changed)
    Q_PROPERTY(int artShadowLength READ artShadowLength WRITE setArtShadowLength NOTIFY changed)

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
    Q_PROPERTY(QStringList valueList READ valueList WRITE setValueList NOTIFY changed)
    Q_PROPERTY(bool caseSensitive READ caseSensitive WRITE setCaseSensitive NOTIFY changed)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField NOTIFY changed)

public:
    // Starts with no data set, no field and an empty value list.
    explicit TOvQRDBValueDecoder(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRDBValueDecoder"); }

    const QStringList &valueList() const { return m_valueList; }
    // Qualified because OvLook's protected assign makes the bare name ambiguous.
    void setValueList(const QStringList &v) { ReportPrintable::assign(m_valueList, v); }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool v) { ReportPrintable::assign(m_caseSensitive, v); }
    // Null by default; each use goes through effectiveData.
    const ReportData *dataSet() const { return m_dataSet; }
    void setDataSet(const ReportData *v) { ReportPrintable::assign(m_dataSet, v); }

    QString dataField() const { return m_dataField; }
    // Assigning a field also sets the caption to the field's name.
    void setDataField(const QString &name);

    // prepare resolves the field to an index once, beginPrint then decodes the printed record's
    // text into the caption, and paint replaces the caption with the placeholder.
    void prepare(PrintContext &context) override;
    void beginPrint(PrintContext &context) override;
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

private:
    // Searched anew at every beginPrint.
    QStringList m_valueList;
    bool m_caseSensitive = false;
    const ReportData *m_dataSet = nullptr;
    QString m_dataField;
    // -1 when there is no data set or no field, which makes beginPrint set an empty caption.
    int m_fieldIndex = -1;
};

} // namespace dorvane
