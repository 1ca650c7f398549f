#include "engine/rowwriter.h"

#include "engine/currency.h"
#include "engine/recordsource.h"

#include <cmath>
#include <limits>

namespace dorvane {

namespace {
DatabaseErrorKind integerFits(qint64 v, qint64 low, qint64 high)
{
    return v < low || v > high ? DatabaseErrorKind::OutOfRange : DatabaseErrorKind::General;
}

// Digits before the decimal point of a number's integer part; none for a
// fraction, which a field of only decimals holds.
int integerDigits(double v)
{
    v = std::fabs(std::trunc(v));
    if (v == 0.0)
        return 0;
    int digits = 1;
    while (v >= 10.0) {
        v /= 10.0;
        ++digits;
    }
    return digits;
}
} // namespace

DatabaseErrorKind valueFitsField(const FieldDef &def, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return DatabaseErrorKind::General;
    // Values of the field's own type are read in place: a bulk write checks
    // every value it writes.
    const QMetaType meta = value.metaType();
    const auto asInteger = [&] {
        return meta == QMetaType::fromType<int>()
                   ? qint64(*static_cast<const int *>(value.constData()))
                   : value.toLongLong();
    };
    const auto asDouble = [&] {
        return meta == QMetaType::fromType<double>()
                   ? *static_cast<const double *>(value.constData())
                   : value.toDouble();
    };
    switch (def.type) {
    case FieldType::String: {
        if (def.size <= 0)
            return DatabaseErrorKind::General;
        const qsizetype size = meta == QMetaType::fromType<QString>()
                                   ? static_cast<const QString *>(value.constData())->size()
                                   : value.toString().size();
        return size > def.size ? DatabaseErrorKind::ValueTooLong : DatabaseErrorKind::General;
    }
    case FieldType::Bytes:
    case FieldType::VarBytes: {
        if (def.size <= 0)
            return DatabaseErrorKind::General;
        const qsizetype size = meta == QMetaType::fromType<QByteArray>()
                                   ? static_cast<const QByteArray *>(value.constData())->size()
                                   : value.toByteArray().size();
        return size > def.size ? DatabaseErrorKind::ValueTooLong : DatabaseErrorKind::General;
    }
    case FieldType::SmallInt:
        return integerFits(asInteger(), std::numeric_limits<qint16>::min(),
                           std::numeric_limits<qint16>::max());
    case FieldType::Word:
        return integerFits(asInteger(), 0, std::numeric_limits<quint16>::max());
    case FieldType::Integer:
    case FieldType::AutoInc:
        return integerFits(asInteger(), std::numeric_limits<qint32>::min(),
                           std::numeric_limits<qint32>::max());
    case FieldType::Float:
    case FieldType::Currency: {
        const double d = meta == QMetaType::fromType<Currency>()
                             ? value.value<Currency>().toDouble()
                             : asDouble();
        return std::isfinite(d) ? DatabaseErrorKind::General : DatabaseErrorKind::OutOfRange;
    }
    case FieldType::BCD: {
        const double d = asDouble();
        if (!std::isfinite(d))
            return DatabaseErrorKind::OutOfRange;
        // precision digits in all, size of them after the point.
        if (def.precision > 0 && integerDigits(d) > def.precision - def.size)
            return DatabaseErrorKind::OutOfRange;
        return DatabaseErrorKind::General;
    }
    default:
        return DatabaseErrorKind::General;
    }
}

DatabaseErrorKind RowWriter::checkValue(int column, const QVariant &value) const
{
    return valueFitsField(fieldDefs().at(column), value);
}

QVariant RowWriter::trimValue(int column, const QVariant &value) const
{
    if (checkValue(column, value) != DatabaseErrorKind::ValueTooLong)
        return value;
    const FieldDef &def = fieldDefs().at(column);
    if (isTextType(def.type)) {
        QString text = value.toString();
        if (def.size > 0 && text.size() > def.size)
            text.truncate(def.size);
        // Tables that count the bytes of a code page can take fewer
        // characters than the size.
        while (!text.isEmpty() && checkValue(column, text) == DatabaseErrorKind::ValueTooLong)
            text.chop(1);
        return text;
    }
    QByteArray bytes = value.toByteArray();
    if (def.size > 0 && bytes.size() > def.size)
        bytes.truncate(def.size);
    return bytes;
}

TableRowWriter::TableRowWriter(std::unique_ptr<TableSource> source, const QStringList &fieldNames)
    : m_source(std::move(source))
{
    const FieldDefs all = m_source->fieldDefs();
    for (const QString &name : fieldNames) {
        const int slot = indexOfFieldDef(all, name);
        if (slot < 0)
            throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        m_defs.append(all[slot]);
        m_slots.push_back(slot);
    }
    m_record.resize(int(all.size()));
    m_inOrder = m_slots.size() == size_t(all.size());
    for (size_t c = 0; c < m_slots.size() && m_inOrder; ++c)
        m_inOrder = m_slots[c] == int(c);
}

namespace {
// Rows between two catch-ups of a bulk write: the index and count writes of
// a load are spread over this many rows.
constexpr qint64 kCatchUpRows = 4096;
} // namespace

TableRowWriter::~TableRowWriter()
{
    if (!m_bulk)
        return;
    try {
        m_source->endBulkWrite();
    } catch (const Error &) {
        // The load failed already: its transaction takes it back.
    }
}

void TableRowWriter::writeRows(const std::vector<Record> &rows, size_t first, size_t count)
{
    if (!m_bulk) {
        m_source->beginBulkWrite();
        m_bulk = true;
    }
    // One row at a time: a source's insert leaves the table as it was when
    // it fails, so a single row is all or nothing.
    // Rows with every field in the table's order go in as they are; else
    // the record's other slots stay empty from the start (only the mapped
    // ones are ever set).
    for (size_t r = first; r < first + count; ++r) {
        const Record &row = rows[r];
        if (m_inOrder) {
            m_source->insertRow(row);
            continue;
        }
        for (size_t c = 0; c < m_slots.size(); ++c)
            m_record[m_slots[c]] = row.at(int(c));
        m_source->insertRow(m_record);
    }
    m_sinceCatchUp += qint64(count);
    if (m_sinceCatchUp >= kCatchUpRows) {
        m_sinceCatchUp = 0;
        m_bulk = false;
        m_source->endBulkWrite();
    }
}

DatabaseErrorKind TableRowWriter::checkValue(int column, const QVariant &value) const
{
    return m_source->checkValue(m_slots[size_t(column)], value);
}

void TableRowWriter::finish()
{
    if (m_bulk) {
        m_bulk = false;
        m_source->endBulkWrite();
    }
    m_source->flush();
}

} // namespace dorvane

namespace dorvane {

DatabaseErrorKind RecordSource::checkValue(int slot, const QVariant &value) const
{
    return valueFitsField(fieldDefs().at(slot), value);
}

} // namespace dorvane
