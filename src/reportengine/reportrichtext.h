#pragma once

#include "reportengine/reportprintable.h"

#include <QImage>
#include <QStringList>
#include <memory>

class QTextDocument;

namespace dorvane {

// Rich text (RTF, or plain text in the control's font) laid out at the
// report's logical resolution and scaled to the target, so a line breaks at
// the same word on screen and on paper.
class ReportRichText : public ReportPrintable
{
    Q_OBJECT
    Q_PROPERTY(QStringList lines READ lines WRITE setLines NOTIFY changed)

public:
    explicit ReportRichText(Report *owner = nullptr);
    ~ReportRichText() override;
    QString className() const override { return QStringLiteral("ReportRichText"); }

    const QStringList &lines() const { return m_lines; }
    void setLines(const QStringList &v) { assign(m_lines, v); }

    int stretchedHeight(PrintContext &context, const QRect &area) override;
    void print(PrintContext &context, const QRect &area) override;
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

    // Draws the text into the area at the given resolution; offset moves it
    // inside the area.
    void drawRichText(QPainter &painter, const QRect &area, double dpi,
                      const QPoint &offset = QPoint());
    // The height the text takes at a width, both in pixels at dpi.
    int textHeight(int width, double dpi);

protected:
    // The text this print shows: RTF or plain text.
    virtual QString content() const;
    void invalidate() { m_laidOut.clear(); }

private:
    QTextDocument &document(int widthPx300);
    QStringList m_lines;
    // Text is measured on this image, which claims the report's resolution.
    QImage m_layoutDevice;
    std::unique_ptr<QTextDocument> m_doc;
    QString m_laidOut;
    int m_laidOutWidth = -1;
};

// Rich text from a memo field of the current record.
class ReportDBRichText : public ReportRichText
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField NOTIFY changed)

public:
    explicit ReportDBRichText(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportDBRichText"); }

    const ReportData *dataSet() const { return m_dataSet; }
    void setDataSet(const ReportData *v) { assign(m_dataSet, v); }
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &v) { assign(m_dataField, v); }

    void prepare(PrintContext &context) override;
    void beginPrint(PrintContext &context) override;

protected:
    QString content() const override;

private:
    const ReportData *m_dataSet = nullptr;
    QString m_dataField;
    int m_fieldIndex = -1;
    QString m_value;
};

} // namespace dorvane
