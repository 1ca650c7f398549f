#include "engine/drivers/standard/dbf/dbfkeyrecord.h"

#include "engine/currency.h"

#include <QDateTime>

namespace dorvane {

const QVariant &DbfKeyRecord::value(int field) const
{
    // Memo fields never reach keys, so no memo file is needed here.
    m_codec.decode(m_record, field, m_value, nullptr);
    return m_value;
}

QString DbfKeyRecord::text(int field) const
{
    const DbfField &f = m_codec.field(field);
    if (f.type == 'C')
        return m_codec.rawText(m_record, field);
    return value(field).toString();
}

double DbfKeyRecord::number(int field) const
{
    const QVariant &v = value(field);
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

QDate DbfKeyRecord::date(int field) const
{
    const QVariant &v = value(field);
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return v.toDateTime().date();
    return v.toDate();
}

bool DbfKeyRecord::logical(int field) const
{
    return value(field).toBool();
}

std::vector<KeyField> dbfKeyFields(const DbfCodec &codec)
{
    std::vector<KeyField> out;
    for (int i = 0; i < codec.slotCount(); ++i) {
        const DbfField &f = codec.field(i);
        KeyField k;
        k.name = f.name;
        k.width = f.length;
        switch (f.def.type) {
        case FieldType::String:
            k.kind = KeyField::Text;
            break;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
            k.kind = KeyField::Number;
            break;
        case FieldType::Date:
        case FieldType::DateTime:
            k.kind = KeyField::Date;
            break;
        case FieldType::Boolean:
            k.kind = KeyField::Logical;
            break;
        default:
            k.kind = KeyField::Other;
            break;
        }
        out.push_back(k);
    }
    return out;
}

} // namespace dorvane
