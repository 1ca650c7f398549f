#pragma once

#include "common/displayformat.h"
#include "engine/fieldtype.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace dorvane {

// The rows a report runs over.  The engine's data sets are adapted to this
// narrow interface (see datasetreportdata.h); the report only walks forward
// and reads the current record's fields by index.
class ReportData
{
public:
    virtual ~ReportData() = default;

    // The name expressions qualify fields with ("Query.AMOUNT").
    virtual QString name() const = 0;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // -1 when the count is not known.
    virtual int recordCount() const = 0;

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    virtual FieldType fieldType(int index) const = 0;
    virtual QVariant fieldValue(int index) const = 0;
    virtual QString fieldDisplayText(int index) const = 0;

    // The field's index by name, ignoring case; a name qualified with this
    // data set's name is accepted too.  -1 when there is no such field.
    virtual int fieldIndex(const QString &name) const;
};

// The text a value shows when its field has no display format: numbers in
// the general format, currency with two decimals, dates and times in the
// standard short formats, booleans as True/False.
QString defaultDisplayText(FieldType type, const QVariant &value,
                           const FormatSettings &fs = FormatSettings::standard());

// A field's text for a report control: with a non-empty mask, float,
// currency and BCD values are formatted as numbers and date and time values
// as date-times; anything else (and any field without a mask) gives the
// display text.
QString maskedFieldText(FieldType type, const QVariant &value, const QString &displayText,
                        const QString &mask, const FormatSettings &fs = FormatSettings::standard());
// A number held in a field value: doubles, integers and currency.
double numericValue(const QVariant &value);

// A data set held in memory: named, typed columns and rows of values.  The
// report tests and the command-line report use it; it is a full ReportData.
class MemoryReportData : public ReportData
{
public:
    struct Column
    {
        QString name;
        FieldType type = FieldType::String;
    };

    explicit MemoryReportData(QString name = QStringLiteral("Query"), QVector<Column> columns = {});

    void addColumn(const QString &name, FieldType type);
    void addRow(QVector<QVariant> values);
    const QVector<QVector<QVariant>> &rows() const { return m_rows; }

    QString name() const override { return m_name; }
    void first() override { m_current = 0; }
    void next() override
    {
        if (m_current < m_rows.size())
            ++m_current;
    }
    bool eof() const override { return m_current >= m_rows.size(); }
    int recordCount() const override { return int(m_rows.size()); }
    int fieldCount() const override { return int(m_columns.size()); }
    QString fieldName(int index) const override { return m_columns.at(index).name; }
    FieldType fieldType(int index) const override { return m_columns.at(index).type; }
    QVariant fieldValue(int index) const override;
    QString fieldDisplayText(int index) const override;

private:
    QString m_name;
    QVector<Column> m_columns;
    QVector<QVector<QVariant>> m_rows;
    qsizetype m_current = 0;
};

} // namespace dorvane
