#pragma once

#include "engine/dataset.h"
#include "preview/graphseries.h"
#include "reportengine/reportchart.h"

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;

namespace dorvane {

// The graph of a report's data: asks which field labels the points, which
// numeric field gives their values, whether rows are summed or counted per
// category, and how the series is drawn; then reads the data set once and
// shows the chart in a window of its own.
class TGraphDlg : public QObject
{
    Q_OBJECT
    // Rows may be summed or counted per category; without it every row is
    // a point of its own.
    Q_PROPERTY(bool CanGroup READ canGroup WRITE setCanGroup)
    // The values are money in ForeignMoney, which the value axis names.
    Q_PROPERTY(bool UseForeignMoney READ useForeignMoney WRITE setUseForeignMoney)
    Q_PROPERTY(QString ForeignMoney READ foreignMoney WRITE setForeignMoney)
    // Only fields shown (Field::isVisible) are offered.
    Q_PROPERTY(bool VisibleFieldsOnly READ visibleFieldsOnly WRITE setVisibleFieldsOnly)
    // The font of the dialog and the chart window.
    Q_PROPERTY(QFont CtrlFont READ ctrlFont WRITE setCtrlFont)

public:
    explicit TGraphDlg(QObject *owner = nullptr);
    ~TGraphDlg() override;

    bool canGroup() const { return m_canGroup; }
    void setCanGroup(bool on) { m_canGroup = on; }
    bool useForeignMoney() const { return m_useForeignMoney; }
    void setUseForeignMoney(bool on) { m_useForeignMoney = on; }
    QString foreignMoney() const { return m_foreignMoney; }
    void setForeignMoney(const QString &money) { m_foreignMoney = money; }
    bool visibleFieldsOnly() const { return m_visibleFieldsOnly; }
    void setVisibleFieldsOnly(bool on) { m_visibleFieldsOnly = on; }
    QFont ctrlFont() const { return m_ctrlFont; }
    void setCtrlFont(const QFont &font) { m_ctrlFont = font; }
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }

    // Asks for the graph over parent and, on OK, shows it (modally).  False
    // when cancelled, when the data set has nothing to draw (a message says
    // why) and when reading it fails (the error is shown).
    bool Execute(QWidget *parent = nullptr);

    // The value axis title of a choice: the value field's label, with the
    // foreign money when the values are money; a count counts rows.
    QString valueTitle(const DataSet &data, const GraphChoice &choice) const;

private:
    bool m_canGroup = true;
    bool m_useForeignMoney = false;
    QString m_foreignMoney = QStringLiteral("DEM");
    bool m_visibleFieldsOnly = false;
    QFont m_ctrlFont;
    QPointer<DataSet> m_dataSet;
};

// The question window of the graph dialog.
class GraphForm : public QDialog
{
    Q_OBJECT
public:
    // The lists offer the named fields of data, by their labels.
    GraphForm(const DataSet &data, const QStringList &categoryFields,
              const QStringList &valueFields, bool canGroup, QWidget *parent = nullptr);

    GraphChoice choice() const;

private:
    QComboBox *m_category;
    QComboBox *m_value;
    QComboBox *m_aggregate = nullptr;
    QComboBox *m_seriesType;
};

// Paints a chart model to its size.
class GraphChartView : public QWidget
{
    Q_OBJECT
public:
    explicit GraphChartView(QWidget *parent = nullptr);
    ReportChartModel &chart() { return m_chart; }
    const ReportChartModel &chart() const { return m_chart; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReportChartModel m_chart;
};

// The window a graph is shown in: the chart and a Close button.
class GraphWindow : public QDialog
{
    Q_OBJECT
public:
    explicit GraphWindow(QWidget *parent = nullptr);
    GraphChartView *view() const { return m_view; }

private:
    GraphChartView *m_view;
};

} // namespace dorvane
