#pragma once

// dBASE tables of many rows for the benchmarks, written far faster than
// record by record: the driver creates the table, then the records' bytes
// go into the file in one write.

#include "engine/drivers/standard/dbf/dbftable.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/recordsource.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <functional>

namespace dorvane {

// The table's index files stay empty: index views are built from the
// records when used.
inline void fillDbf(DirectoryConnection &db, const QString &name, const FieldDefs &fields,
                    const IndexDefs &indexes, int rows, const std::function<Record(int)> &row)
{
    db.createTable(name, fields, indexes);
    int headerLength = 0;
    int recordLength = 0;
    QByteArray records;
    {
        TableOpenOptions options;
        options.tableName = name;
        auto source = db.openTable(options);
        auto *table = dynamic_cast<DbfTable *>(source.get());
        headerLength = table->structure().headerLength;
        recordLength = table->structure().recordLength;
        const QByteArray blank = table->codec().blankRecord();
        records.reserve(qsizetype(rows) * recordLength + 1);
        QByteArray rec = blank;
        for (int i = 0; i < rows; ++i) {
            rec = blank;
            const Record r = row(i);
            for (int f = 0; f < fields.size(); ++f)
                table->codec().encode(rec.data(), f, r.at(f));
            records.append(rec);
        }
    }
    records.append(char(0x1A));
    QFile file(QDir(db.context().directory).filePath(name));
    file.open(QIODevice::ReadWrite);
    file.seek(headerLength);
    file.write(records);
    file.seek(4);
    const quint32 count = quint32(rows);
    char le[4] = {char(count & 0xFF), char(count >> 8 & 0xFF), char(count >> 16 & 0xFF),
                  char(count >> 24)};
    file.write(le, 4);
}

} // namespace dorvane
