#pragma once

#include "reportengine/reportdata.h"

namespace dorvane {

class DataSet;

// A data set of the database engine as the rows of a report: the report
// walks it with first/next and reads its fields' values and display texts
// (display formats included).  The data set must be open.
class DataSetReportData : public ReportData
{
public:
    // The name expressions qualify fields with; the data set's object name
    // when none is given.
    explicit DataSetReportData(DataSet &dataSet, const QString &name = QString());

    QString name() const override { return m_name; }
    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    int fieldCount() const override;
    QString fieldName(int index) const override;
    FieldType fieldType(int index) const override;
    QVariant fieldValue(int index) const override;
    QString fieldDisplayText(int index) const override;

    DataSet &dataSet() const { return m_dataSet; }

private:
    DataSet &m_dataSet;
    QString m_name;
};

} // namespace dorvane
