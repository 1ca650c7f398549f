#pragma once

#include "engine/fielddef.h"
#include "engine/record.h"

#include <QString>
#include <memory>
#include <vector>

namespace dorvane {

class Database;
class RowWriter;
class Session;

// A Paradox table that records set aside by a transfer go to (key
// violations, values that do not fit): the destination's fields, wide
// enough for what did not fit there (text up to 255 characters, numbers of
// any size), made anew when it exists.
class SetAsideTable
{
public:
    // A database over a folder of table files, for the tables below.
    static std::unique_ptr<Database> openFolder(Session *session, const QString &directory);
    // The fields a table of that name in db holds for destination fields
    // defs: names a Paradox table takes, types that hold any value.
    static FieldDefs fieldsFor(Database &db, const QString &tableName, const FieldDefs &defs);

    // defs as fieldsFor gives them.
    SetAsideTable(Database &db, const QString &tableName, const FieldDefs &defs);
    ~SetAsideTable();

    // One record, values in the order of the fields; each is converted to
    // its field and cut to fit (what does not convert is left empty).
    void add(const Record &values);
    void finish();

private:
    std::unique_ptr<RowWriter> m_writer;
    std::vector<Record> m_row;
};

} // namespace dorvane
