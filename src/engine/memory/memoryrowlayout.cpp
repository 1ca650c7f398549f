#include "engine/memory/memoryrowlayout.h"

#include "engine/currency.h"
#include "engine/record.h"
#include "engine/valueconvert.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstring>

namespace dorvane {

namespace {

using Storage = MemoryRowLayout::Storage;

Storage storageOf(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
        return Storage::Int16;
    case FieldType::Word:
        return Storage::UInt16;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return Storage::Int32;
    case FieldType::Float:
    case FieldType::BCD:
        return Storage::Double;
    case FieldType::Currency:
        return Storage::Int64;
    case FieldType::Boolean:
        return Storage::Bool;
    case FieldType::Date:
        return Storage::Date;
    case FieldType::Time:
        return Storage::Time;
    case FieldType::DateTime:
        return Storage::DateTime;
    default:
        return isTextType(type) ? Storage::Text : Storage::Bytes;
    }
}

int widthOf(Storage s)
{
    switch (s) {
    case Storage::Int16:
    case Storage::UInt16:
        return 2;
    case Storage::Int32:
    case Storage::Date:
    case Storage::Time:
        return 4;
    case Storage::Double:
    case Storage::Int64:
    case Storage::DateTime:
        return 8;
    case Storage::Bool:
        return 1;
    case Storage::Text:
    case Storage::Bytes:
        return int(sizeof(VarRef));
    }
    return 0;
}

template <typename T> T load(const std::byte *p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T> void save(std::byte *p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

MemoryRowLayout::MemoryRowLayout(const FieldDefs &fields)
{
    int offset = (int(fields.size()) + 7) / 8;
    m_cells.reserve(fields.size());
    for (const FieldDef &def : fields) {
        const Storage s = storageOf(def.type);
        m_cells.push_back({def.type, s, offset});
        offset += widthOf(s);
    }
    m_rowSize = offset;
}

void MemoryRowLayout::setPresent(std::byte *row, int field, bool present) const
{
    const std::byte bit{static_cast<unsigned char>(1u << (field & 7))};
    if (present)
        row[field >> 3] |= bit;
    else
        row[field >> 3] &= ~bit;
}

VarRef MemoryRowLayout::varRef(const std::byte *row, int field) const
{
    return load<VarRef>(row + m_cells[field].offset);
}

QStringView MemoryRowLayout::text(const std::byte *row, const MemoryVarStore &vars, int field) const
{
    const VarRef ref = varRef(row, field);
    if (ref.length == 0)
        return QStringView(u"");
    return QStringView(reinterpret_cast<const QChar *>(vars.data(ref)), ref.length / 2);
}

void MemoryRowLayout::read(const std::byte *row, const MemoryVarStore &vars, Record &out) const
{
    for (int f = 0; f < int(m_cells.size()); ++f) {
        QVariant &slot = out[f];
        if (isNull(row, f)) {
            assignNull(slot);
            continue;
        }
        const Cell &c = m_cells[f];
        const std::byte *p = row + c.offset;
        switch (c.storage) {
        case Storage::Int16:
            assignValue(slot, int(load<qint16>(p)));
            break;
        case Storage::UInt16:
            assignValue(slot, int(load<quint16>(p)));
            break;
        case Storage::Int32:
            assignValue(slot, int(load<qint32>(p)));
            break;
        case Storage::Double:
            assignValue(slot, load<double>(p));
            break;
        case Storage::Int64:
            assignValue(slot, Currency::fromRaw(load<qint64>(p)));
            break;
        case Storage::Bool:
            assignValue(slot, load<quint8>(p) != 0);
            break;
        case Storage::Date:
            assignValue(slot, QDate::fromJulianDay(load<qint32>(p)));
            break;
        case Storage::Time:
            assignValue(slot, QTime::fromMSecsSinceStartOfDay(load<qint32>(p)));
            break;
        case Storage::DateTime:
            assignValue(slot, QDateTime(QDate::fromJulianDay(load<qint32>(p)),
                                        QTime::fromMSecsSinceStartOfDay(load<qint32>(p + 4))));
            break;
        case Storage::Text:
            assignText(slot, text(row, vars, f));
            break;
        case Storage::Bytes: {
            const VarRef ref = load<VarRef>(p);
            assignBytes(slot, ref.length ? vars.data(ref) : nullptr, ref.length);
            break;
        }
        }
    }
}

QVariant MemoryRowLayout::value(const std::byte *row, const MemoryVarStore &vars, int field) const
{
    if (isNull(row, field))
        return QVariant();
    const Cell &c = m_cells[field];
    const std::byte *p = row + c.offset;
    switch (c.storage) {
    case Storage::Int16:
        return int(load<qint16>(p));
    case Storage::UInt16:
        return int(load<quint16>(p));
    case Storage::Int32:
        return int(load<qint32>(p));
    case Storage::Double:
        return load<double>(p);
    case Storage::Int64:
        return QVariant::fromValue(Currency::fromRaw(load<qint64>(p)));
    case Storage::Bool:
        return load<quint8>(p) != 0;
    case Storage::Date:
        return QDate::fromJulianDay(load<qint32>(p));
    case Storage::Time:
        return QTime::fromMSecsSinceStartOfDay(load<qint32>(p));
    case Storage::DateTime:
        return QDateTime(QDate::fromJulianDay(load<qint32>(p)),
                         QTime::fromMSecsSinceStartOfDay(load<qint32>(p + 4)));
    case Storage::Text:
        return text(row, vars, field).toString();
    case Storage::Bytes: {
        const VarRef ref = load<VarRef>(p);
        return QByteArray(ref.length ? vars.data(ref) : nullptr, ref.length);
    }
    }
    return QVariant();
}

void MemoryRowLayout::write(std::byte *row, MemoryVarStore &vars, int field,
                            const QVariant &input) const
{
    const Cell &c = m_cells[field];
    std::byte *p = row + c.offset;
    const bool wasPresent = !isNull(row, field);
    if (wasPresent && (c.storage == Storage::Text || c.storage == Storage::Bytes))
        vars.release(load<VarRef>(p));
    if (!input.isValid() || input.isNull()) {
        setPresent(row, field, false);
        std::memset(p, 0, size_t(widthOf(c.storage)));
        return;
    }
    const QVariant value = input.metaType() == valueMetaType(c.type)
                               ? input
                               : toFieldValue(input, c.type, FormatSettings::standard());
    switch (c.storage) {
    case Storage::Int16:
        save(p, qint16(value.toInt()));
        break;
    case Storage::UInt16:
        save(p, quint16(value.toInt()));
        break;
    case Storage::Int32:
        save(p, qint32(value.toInt()));
        break;
    case Storage::Double:
        save(p, value.toDouble());
        break;
    case Storage::Int64:
        save(p, value.value<Currency>().raw());
        break;
    case Storage::Bool:
        save(p, quint8(value.toBool() ? 1 : 0));
        break;
    case Storage::Date:
        save(p, qint32(value.toDate().toJulianDay()));
        break;
    case Storage::Time:
        save(p, qint32(value.toTime().msecsSinceStartOfDay()));
        break;
    case Storage::DateTime: {
        const QDateTime dt = value.toDateTime();
        save(p, qint32(dt.date().toJulianDay()));
        save(p + 4, qint32(dt.time().msecsSinceStartOfDay()));
        break;
    }
    case Storage::Text: {
        const QString *s = static_cast<const QString *>(value.constData());
        save(p, vars.store(s->constData(), size_t(s->size()) * sizeof(QChar)));
        break;
    }
    case Storage::Bytes: {
        const QByteArray *b = static_cast<const QByteArray *>(value.constData());
        save(p, vars.store(b->constData(), size_t(b->size())));
        break;
    }
    }
    setPresent(row, field, true);
}

void MemoryRowLayout::releaseAll(std::byte *row, MemoryVarStore &vars) const
{
    for (int f = 0; f < int(m_cells.size()); ++f) {
        const Storage s = m_cells[f].storage;
        if ((s == Storage::Text || s == Storage::Bytes) && !isNull(row, f))
            vars.release(varRef(row, f));
    }
}

int MemoryRowLayout::compareCells(const std::byte *a, const std::byte *b,
                                  const MemoryVarStore &vars, int field,
                                  Qt::CaseSensitivity cs) const
{
    const Cell &c = m_cells[field];
    const std::byte *pa = a + c.offset;
    const std::byte *pb = b + c.offset;
    switch (c.storage) {
    case Storage::Int16:
        return threeWay(load<qint16>(pa), load<qint16>(pb));
    case Storage::UInt16:
        return threeWay(load<quint16>(pa), load<quint16>(pb));
    case Storage::Int32:
    case Storage::Date:
    case Storage::Time:
        return threeWay(load<qint32>(pa), load<qint32>(pb));
    case Storage::Double:
        return threeWay(load<double>(pa), load<double>(pb));
    case Storage::Int64:
        return threeWay(load<qint64>(pa), load<qint64>(pb));
    case Storage::Bool:
        return threeWay(load<quint8>(pa), load<quint8>(pb));
    case Storage::DateTime: {
        const int d = threeWay(load<qint32>(pa), load<qint32>(pb));
        return d != 0 ? d : threeWay(load<qint32>(pa + 4), load<qint32>(pb + 4));
    }
    case Storage::Text:
        return text(a, vars, field).compare(text(b, vars, field), cs);
    case Storage::Bytes: {
        const VarRef ra = load<VarRef>(pa);
        const VarRef rb = load<VarRef>(pb);
        const int common = int(qMin(ra.length, rb.length));
        const int d = common ? std::memcmp(vars.data(ra), vars.data(rb), size_t(common)) : 0;
        return d != 0 ? (d < 0 ? -1 : 1) : threeWay(ra.length, rb.length);
    }
    }
    return 0;
}

int MemoryRowLayout::compareCellValue(const std::byte *row, const MemoryVarStore &vars, int field,
                                      const QVariant &value, Qt::CaseSensitivity cs) const
{
    const Cell &c = m_cells[field];
    const std::byte *p = row + c.offset;
    switch (c.storage) {
    case Storage::Int16:
        return threeWay<qint64>(load<qint16>(p), value.toLongLong());
    case Storage::UInt16:
        return threeWay<qint64>(load<quint16>(p), value.toLongLong());
    case Storage::Int32:
        return threeWay<qint64>(load<qint32>(p), value.toLongLong());
    case Storage::Double:
        return threeWay(load<double>(p), value.toDouble());
    case Storage::Int64:
        return threeWay(load<qint64>(p), value.value<Currency>().raw());
    case Storage::Bool:
        return threeWay(load<quint8>(p) != 0, value.toBool());
    case Storage::Date:
        return threeWay<qint64>(load<qint32>(p), value.toDate().toJulianDay());
    case Storage::Time:
        return threeWay<qint32>(load<qint32>(p), value.toTime().msecsSinceStartOfDay());
    case Storage::DateTime: {
        const QDateTime dt = value.toDateTime();
        const int d = threeWay<qint64>(load<qint32>(p), dt.date().toJulianDay());
        return d != 0 ? d : threeWay<qint32>(load<qint32>(p + 4), dt.time().msecsSinceStartOfDay());
    }
    case Storage::Text:
        return text(row, vars, field).compare(*static_cast<const QString *>(value.constData()), cs);
    case Storage::Bytes: {
        const VarRef ref = load<VarRef>(p);
        const QByteArray key = value.toByteArray();
        const int common = int(qMin<qsizetype>(ref.length, key.size()));
        const int d = common ? std::memcmp(vars.data(ref), key.constData(), size_t(common)) : 0;
        return d != 0 ? (d < 0 ? -1 : 1) : threeWay<qsizetype>(ref.length, key.size());
    }
    }
    return 0;
}

} // namespace dorvane
