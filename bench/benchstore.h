#pragma once

// The stored documents the document store's benchmarks list: 10,000
// documents of twenty users in trees of ten, each with a 2 KB blob, one in
// seven of another application.

#include "dbaccess/userstore.h"
#include "engine/database.h"
#include "engine/rowwriter.h"
#include "querydoc/documentstore.h"

#include <QDateTime>

namespace dorvane::benchstore {

inline constexpr int kDocuments = 10000;
inline constexpr int kUsers = 20;

inline void fillDocuments(Database &db, const QString &table)
{
    DocumentStore::createTable(db, table);
    QStringList names;
    for (const FieldDef &f : DocumentStore::tableFields())
        names << f.name;
    std::vector<Record> rows;
    const QByteArray blob(2048, 'w');
    const QDateTime when = QDateTime::currentDateTime();
    for (int i = 0; i < kDocuments; ++i) {
        Record r(int(names.size()));
        r[0] = i + 1;
        r[1] = i % 10 == 0 ? -1 : (i / 10) * 10 + 1;
        r[2] = QStringLiteral("Query %1 of the month").arg(i);
        r[3] = QStringLiteral("What sold, by region and month, number %1").arg(i);
        r[4] = i % 7 == 0 ? 3 : kTaskGroupTolmar;
        r[5] = blob;
        r[6] = when;
        r[7] = i % kUsers + 1;
        rows.push_back(r);
    }
    std::unique_ptr<RowWriter> writer = db.connection()->openRowWriter(table, names);
    writer->writeRows(rows, 0, rows.size());
    writer->finish();
}

} // namespace dorvane::benchstore
