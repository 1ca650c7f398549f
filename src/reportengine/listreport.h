#pragma once

#include "reportengine/report.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace dorvane {

class ReportData;

// A ready-made banded report of a table: title with the date, column
// headers on every page, one line per record, optionally a group per value
// of one field with its sums in the group footer, "Page N of M" at the foot
// of each page and the grand totals in the summary.
struct ListReportOptions
{
    QString title;
    QString groupField; // empty: no groups
    QStringList sumFields;
    QStringList columns; // empty: every field of the data
    bool landscape = false;
};

// Builds the report over the data (the data must outlive the report).
// Raises Error when a named field does not exist.
std::unique_ptr<Report> buildListReport(ReportData &data, const ListReportOptions &options);

// Builds the report, writes it as PDF and gives the page count.
int writeListReportPdf(ReportData &data, const ListReportOptions &options, const QString &pdfFile);

} // namespace dorvane
