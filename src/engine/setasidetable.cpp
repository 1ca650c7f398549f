#include "engine/setasidetable.h"

#include "engine/batchmove.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/rowwriter.h"
#include "engine/valueconvert.h"

#include <QUuid>

namespace dorvane {

std::unique_ptr<Database> SetAsideTable::openFolder(Session *session, const QString &directory)
{
    auto db = std::make_unique<Database>(session);
    db->setDatabaseName(
        QStringLiteral("set-aside-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    db->setDriverName(QStringLiteral("STANDARD"));
    db->setParams({QStringLiteral("PATH=") + directory});
    db->setLoginPrompt(false);
    db->connect();
    return db;
}

FieldDefs SetAsideTable::fieldsFor(Database &db, const QString &tableName, const FieldDefs &defs)
{
    FieldDefs out;
    QStringList taken;
    for (const FieldDef &d : defs) {
        FieldDef w = d;
        if (isNumericType(d.type))
            w = FieldDef(d.name, FieldType::Float);
        else if (d.type == FieldType::String)
            w = FieldDef(d.name, FieldType::String, 255);
        else if (isBinaryType(d.type) && !isBlobType(d.type))
            w = FieldDef(d.name, FieldType::Blob);
        w.required = false;
        QString change;
        out.append(BatchMove::adaptFieldDef(w, *db.connection(), tableName, taken, change));
    }
    return out;
}

SetAsideTable::SetAsideTable(Database &db, const QString &tableName, const FieldDefs &defs)
{
    Connection &c = *db.connection();
    if (c.tableExists(tableName))
        c.deleteTable(tableName);
    QStringList names;
    for (const FieldDef &d : defs)
        names << d.name;
    c.createTable(tableName, defs, {});
    m_writer = c.openRowWriter(tableName, names);
    m_row.resize(1, Record(int(defs.size())));
}

SetAsideTable::~SetAsideTable() = default;

void SetAsideTable::add(const Record &values)
{
    Record &r = m_row[0];
    for (int i = 0; i < r.size(); ++i) {
        QVariant v = i < values.size() ? values.at(i) : QVariant();
        if (v.isValid()) {
            try {
                v = toFieldValue(v, m_writer->fieldDefs().at(i).type, FormatSettings::standard());
            } catch (const ConvertError &) {
                v = QVariant();
            }
            v = m_writer->trimValue(i, v);
        }
        r[i] = v;
    }
    m_writer->writeRows(m_row, 0, 1);
}

void SetAsideTable::finish()
{
    m_writer->finish();
}

} // namespace dorvane
