#pragma once

#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"

#include <QString>
#include <QVector>

namespace dorvane {

// One way of laying out the bands of a generated report, shared by the
// reports the program makes for the user (the list report of a table, the
// report of a query document, a printed grid): bands made in order and
// optionally named by number, groups with their data band and footer kept
// together, spacer bands after a band, rows of cells side by side over
// column slots, total cells and the page footer.
class BandBuilder
{
public:
    explicit BandBuilder(Report &report) : m_report(report) {}

    Report &report() const { return m_report; }

    // With a prefix, every band made is named prefix + its number, counting
    // from 1 in the order the bands are made; without one bands have no
    // name.
    void setBandNamePrefix(const QString &prefix) { m_prefix = prefix; }
    // The name the next band gets.
    QString nextBandName() const;

    // A band at the end of the report's bands.
    ReportBand *band(BandType type, double height);
    // A band printed right after parent (a spacer, a chart under a footer).
    ReportBand *child(ReportBand *parent, double height);
    // A group's header band: it prints whenever the expression's value
    // changes (an empty expression never changes: the header prints once,
    // and again on every page when reprinted).
    ReportBand *groupHeader(const QString &expression, double height, bool reprintOnNewPage);
    // The group's footer prints when the group closes, and the last data
    // band of a group is kept on the page of its footer.
    static void closeGroup(ReportBand *header, ReportBand *dataBand, ReportBand *footer);

    // A control of class T in the band at the given place (millimetres).
    template <class T>
    T *control(ReportBand *band, double left, double top, double width, double height,
               const QString &name = QString())
    {
        T *c = m_report.createPrintable<T>(band, name);
        c->setBounds(left, top, width, height);
        return c;
    }

    // The text of an aggregate over a field as the report's expressions
    // write it: "SUM(field)", "MIN(...)", "MAX(...)", "AVERAGE(...)" and a
    // bare "COUNT" (it counts records, not values).
    enum class Aggregate { Sum, Min, Max, Average, Count };
    static QString aggregateExpression(Aggregate aggregate, const QString &field);

    // A page footer band on every page, optionally with a rule along its
    // top (frame width in pixels, 0 for none).
    ReportBand *pageFooter(double height, int ruleWidth = 0);

private:
    Report &m_report;
    QString m_prefix;
    int m_bands = 0;
};

// Columns side by side from an origin: each takes a slot of its width, and
// its cells fill the slot but for a trailing gap between neighbours (the
// last column optionally its whole slot).  Header, data and total rows of
// the same columns share their slots, so totals stand under their values.
class ColumnSlots
{
public:
    ColumnSlots() = default;
    ColumnSlots(double origin, QVector<double> widths, double trailingGap, bool lastTakesWholeSlot);

    int count() const { return int(m_left.size()); }
    double slotLeft(int i) const { return m_left.at(i); }
    double slotWidth(int i) const { return m_width.at(i); }
    // Where a cell of the column ends, from its slot's start.
    double cellEnd(int i) const;
    // Where the slots end.
    double end() const;

private:
    QVector<double> m_left;
    QVector<double> m_width;
    double m_gap = 0;
    bool m_lastWhole = false;
};

} // namespace dorvane
