/*
 * Declares picture printables: a helper that places an image in a rectangle, a printable showing a
 * picture stored with it, and a subclass showing a picture from a field of the current record. The
 * base's paint always draws whatever currentImage returns. The subclass overrides it to return the
 * image loaded for the current record, so both share one drawing path.
 */
#pragma once

#include "common/picture.h"
#include "reportengine/reportprintable.h"

namespace dorvane {

// Draws a picture into an area: stretched to it, centred in it, or at its
// top-left corner in its natural size (pictures count as 96 dpi).
void drawPictureInArea(QPainter &painter, const QImage &image, const QRect &area, bool stretch,
                       bool center, double dpi);

// A picture stored with the printable, drawn stretched, centred or at natural size.
class ReportImage : public ReportPrintable
{
    Q_OBJECT
    Q_PROPERTY(dorvane::Picture picture READ picture WRITE setPicture NOTIFY changed)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch NOTIFY changed)
    Q_PROPERTY(bool center READ center WRITE setCenter NOTIFY changed)

public:
    explicit ReportImage(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportImage"); }

    const Picture &picture() const { return m_picture; }
    void setPicture(const Picture &v) { assign(m_picture, v); }
    bool stretch() const { return m_stretch; }
    void setStretch(bool v) { assign(m_stretch, v); }
    bool center() const { return m_center; }
    void setCenter(bool v) { assign(m_center, v); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

protected:
    // The picture this print shows.
    virtual QImage currentImage() const { return m_picture.image(); }

private:
    Picture m_picture;
    bool m_stretch = false;
    // Has no effect while stretch is set, since the stretched picture fills the whole area.
    bool m_center = false;
};

// A picture from a blob field of the current record.
class ReportDBImage : public ReportImage
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField NOTIFY changed)

public:
    explicit ReportDBImage(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportDBImage"); }

    const ReportData *dataSet() const { return m_dataSet; }
    void setDataSet(const ReportData *v) { assign(m_dataSet, v); }
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &v) { assign(m_dataField, v); }

    void prepare(PrintContext &context) override;
    void beginPrint(PrintContext &context) override;
    void print(PrintContext &context, const QRect &area) override;

protected:
    QImage currentImage() const override { return m_image; }

private:
    const ReportData *m_dataSet = nullptr;
    QString m_dataField;
    // Resolved in prepare and -1 when there is no data set or no field name; beginPrint then loads
    // nothing.
    int m_fieldIndex = -1;
    // Loaded per record in beginPrint and handed to paint through currentImage.
    QImage m_image;
};

} // namespace dorvane
