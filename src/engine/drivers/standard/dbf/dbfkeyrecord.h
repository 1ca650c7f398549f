#pragma once

#include "engine/drivers/standard/dbf/dbfcodec.h"
#include "engine/drivers/standard/dbf/keyexpression.h"

#include <vector>

namespace dorvane {

// A raw record as key expressions read it.  Field numbers are the codec's
// slots.
class DbfKeyRecord : public KeyRecord
{
public:
    explicit DbfKeyRecord(const DbfCodec &codec) : m_codec(codec) {}
    void setRecord(const char *record) { m_record = record; }

    QString text(int field) const override;
    double number(int field) const override;
    QDate date(int field) const override;
    bool logical(int field) const override;
    bool deleted() const override { return DbfCodec::isDeleted(m_record); }

private:
    const QVariant &value(int field) const;

    const DbfCodec &m_codec;
    const char *m_record = nullptr;
    mutable QVariant m_value;
};

// The fields of a table as key expressions see them.
std::vector<KeyField> dbfKeyFields(const DbfCodec &codec);

} // namespace dorvane
