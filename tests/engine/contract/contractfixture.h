#pragma once

#include "engine/dataset.h"
#include "engine/fielddef.h"

#include <QList>
#include <QVariantList>
#include <memory>

namespace dorvane {

// What a driver's tests give the contract suite: tables made and filled
// through the driver, opened as data sets.
class ContractFixture
{
public:
    virtual ~ContractFixture() = default;

    // Called before each test; a fixture may drop what the last test made.
    virtual void cleanup() {}

    // A new table with these fields and a primary key on keyFields, filled
    // with rows (values in field order) and opened in key order.
    virtual std::unique_ptr<DataSet> makeTable(const QString &name, const FieldDefs &fields,
                                               const QString &keyFields,
                                               const QList<QVariantList> &rows) = 0;
    // Another data set over the same stored table, opened in key order: what
    // a second window would see.
    virtual std::unique_ptr<DataSet> reopen(const QString &name) = 0;
    // A data set over the same table that cannot be written (a read-only
    // table or a read-only query result), opened in key order.
    virtual std::unique_ptr<DataSet> openReadOnly(const QString &name) = 0;
};

} // namespace dorvane
