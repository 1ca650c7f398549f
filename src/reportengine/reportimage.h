#pragma once

#include "common/picture.h"
#include "reportengine/reportprintable.h"

namespace dorvane {

// Draws a picture into an area: stretched to it, centred in it, or at its
// top-left corner in its natural size (pictures count as 96 dpi).
void drawPictureInArea(QPainter &painter, const QImage &image, const QRect &area, bool stretch,
                       bool center, double dpi);

class ReportImage : public ReportPrintable
{
    Q_OBJECT

public:
    explicit ReportImage(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportImage"); }

    Picture picture;
    bool stretch = false;
    bool center = false;

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

protected:
    // The picture this print shows.
    virtual QImage currentImage() const { return picture.image(); }
};

// A picture from a blob field of the current record.
class ReportDBImage : public ReportImage
{
    Q_OBJECT

public:
    explicit ReportDBImage(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportDBImage"); }

    const ReportData *dataSet = nullptr;
    QString dataField;

    void prepare(PrintContext &context) override;
    void beginPrint(PrintContext &context) override;
    void print(PrintContext &context, const QRect &area) override;

protected:
    QImage currentImage() const override { return m_image; }

private:
    int m_fieldIndex = -1;
    QImage m_image;
};

} // namespace dorvane
