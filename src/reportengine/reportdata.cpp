#include "reportengine/reportdata.h"

#include "common/displayformat.h"
#include "engine/currency.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace dorvane {

int ReportData::fieldIndex(const QString &name) const
{
    QString bare = name.trimmed();
    const QString prefix = this->name() + QLatin1Char('.');
    if (!this->name().isEmpty() && bare.startsWith(prefix, Qt::CaseInsensitive))
        bare = bare.mid(prefix.size());
    const int n = fieldCount();
    for (int i = 0; i < n; ++i) {
        if (fieldName(i).compare(bare, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

double numericValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toDouble();
    return value.toDouble();
}

QString defaultDisplayText(FieldType type, const QVariant &value, const FormatSettings &fs)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (type) {
    case FieldType::Float:
    case FieldType::BCD:
        return formatFloat(QString(), numericValue(value), fs);
    case FieldType::Currency:
        return formatFloat(QStringLiteral("#,##0.00"), numericValue(value), fs);
    case FieldType::Date:
        return formatDateTime(QStringLiteral("ddddd"), value.toDate(), fs);
    case FieldType::Time:
        return formatDateTime(QStringLiteral("t"), value.toTime(), fs);
    case FieldType::DateTime:
        return formatDateTime(QStringLiteral("c"), value.toDateTime(), fs);
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
    case FieldType::TypedBinary:
        return QString();
    default:
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value.value<Currency>().toString();
        return value.toString();
    }
}

QString maskedFieldText(FieldType type, const QVariant &value, const QString &displayText,
                        const QString &mask, const FormatSettings &fs)
{
    if (mask.isEmpty() || !value.isValid() || value.isNull())
        return displayText;
    switch (type) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return formatFloat(mask, numericValue(value), fs);
    case FieldType::Date:
        return formatDateTime(mask, value.toDate(), fs);
    case FieldType::Time:
        return formatDateTime(mask, value.toTime(), fs);
    case FieldType::DateTime:
        return formatDateTime(mask, value.toDateTime(), fs);
    default:
        return displayText;
    }
}

MemoryReportData::MemoryReportData(QString name, QVector<Column> columns)
    : m_name(std::move(name)), m_columns(std::move(columns))
{}

void MemoryReportData::addColumn(const QString &name, FieldType type)
{
    m_columns.append({name, type});
    for (auto &row : m_rows)
        row.resize(m_columns.size());
}

void MemoryReportData::addRow(QVector<QVariant> values)
{
    values.resize(m_columns.size());
    m_rows.append(std::move(values));
}

QVariant MemoryReportData::fieldValue(int index) const
{
    if (eof() || index < 0 || index >= m_columns.size())
        return QVariant();
    return m_rows.at(m_current).at(index);
}

QString MemoryReportData::fieldDisplayText(int index) const
{
    if (index < 0 || index >= m_columns.size())
        return QString();
    return defaultDisplayText(m_columns.at(index).type, fieldValue(index));
}

} // namespace dorvane
