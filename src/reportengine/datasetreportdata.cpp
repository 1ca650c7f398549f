#include "reportengine/datasetreportdata.h"

#include "engine/dataset.h"
#include "engine/field.h"

#include <climits>

namespace dorvane {

DataSetReportData::DataSetReportData(DataSet &dataSet, const QString &name)
    : m_dataSet(dataSet), m_name(name.isEmpty() ? dataSet.objectName() : name)
{}

void DataSetReportData::first()
{
    m_dataSet.first();
}

void DataSetReportData::next()
{
    m_dataSet.next();
}

bool DataSetReportData::eof() const
{
    return m_dataSet.eof();
}

int DataSetReportData::recordCount() const
{
    const qint64 n = m_dataSet.recordCount();
    return n > INT_MAX ? INT_MAX : int(n);
}

int DataSetReportData::fieldCount() const
{
    return m_dataSet.fieldCount();
}

QString DataSetReportData::fieldName(int index) const
{
    return m_dataSet.field(index)->fieldName();
}

FieldType DataSetReportData::fieldType(int index) const
{
    return m_dataSet.field(index)->dataType();
}

QVariant DataSetReportData::fieldValue(int index) const
{
    return m_dataSet.field(index)->value();
}

QString DataSetReportData::fieldDisplayText(int index) const
{
    // A grid shows "(MEMO)" for a memo; a report prints the text itself.
    const Field *field = m_dataSet.field(index);
    if (isMemoType(field->dataType()))
        return field->asString();
    return field->text();
}

} // namespace dorvane
