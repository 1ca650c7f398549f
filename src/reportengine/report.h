#pragma once

#include "common/displayformat.h"
#include "reportengine/reportband.h"
#include "reportengine/reportcomponent.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <functional>
#include <memory>

namespace dorvane {

class ReportData;
class ReportPrintable;

// A banded report: page setup in millimetres, columns, the data set it runs
// over and its bands.  The report owns a registry of its components (bands
// and printables) with names unique without regard to case.  It is a model
// only: ReportRunner generates, previews, prints and exports it.
class Report : public QObject
{
    Q_OBJECT

public:
    enum class Orientation { Portrait, Landscape };

    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // Page setup.  The paper size is given upright; the orientation turns it.
    QSizeF paperSize() const { return m_paper; }
    void setPaperSize(const QSizeF &mm) { m_paper = mm; }
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation o) { m_orientation = o; }
    QSizeF pageSize() const; // as printed, in millimetres
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    int columns = 1;
    double columnSpace = 0;
    bool printIfEmpty = true;
    QString title;
    FormatSettings formatSettings = FormatSettings::standard();

    double usableWidth() const; // page width less the side margins
    double columnWidth() const; // usable width shared by the columns

    ReportData *dataSet() const { return m_data; }
    void setDataSet(ReportData *data) { m_data = data; }

    // Bands in print order; the report is their parent.
    const QList<ReportBand *> &bands() const { return m_bands; }
    ReportBand *createBand(BandType type, const QString &name = QString());
    void insertBand(ReportBand *band, int index = -1);
    // Takes the band out of the report's band list (the caller owns it).
    void removeBand(ReportBand *band);

    // The registry.
    const QList<ReportComponent *> &components() const { return m_components; }
    ReportComponent *findComponent(const QString &name) const;
    bool isNameFree(const QString &name, const ReportComponent *except = nullptr) const;
    // Frees a component (a band with its printables) and clears every
    // reference other components hold to it.
    void destroyComponent(ReportComponent *component);

    template <class T> T *createPrintable(ReportBand *band, const QString &name = QString())
    {
        auto *p = new T(this);
        if (!name.isEmpty())
            p->setName(name);
        p->setBand(band);
        return p;
    }

    // Runs at the start of every run of the report (see ReportRunner).
    std::function<void(Report &)> beforePrint;

signals:
    void componentRemoved(dorvane::ReportComponent *component);

private:
    friend class ReportComponent;
    void registerComponent(ReportComponent *c);
    void unregisterComponent(ReportComponent *c);

    QSizeF m_paper{210, 297};
    Orientation m_orientation = Orientation::Portrait;
    ReportData *m_data = nullptr;
    QList<ReportBand *> m_bands;
    QList<ReportComponent *> m_components;
    bool m_destroying = false;
};

} // namespace dorvane
