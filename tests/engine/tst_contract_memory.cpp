#include "engine/contract/contractsuite.h"
#include "engine/database.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QTest>

namespace dorvane {

// In-memory tables through a session and a MEMORY database, the way a
// window reaches any other driver.
class MemoryFixture : public ContractFixture
{
public:
    MemoryFixture() : m_database(&m_session)
    {
        m_database.setDriverName(QStringLiteral("MEMORY"));
        m_database.setParams({QStringLiteral("DATABASE NAME=CONTRACT")});
        m_database.connect();
    }

    std::unique_ptr<DataSet> makeTable(const QString &name, const FieldDefs &fields,
                                       const QString &keyFields,
                                       const QList<QVariantList> &rows) override
    {
        auto table = std::make_unique<Table>();
        table->setDatabase(&m_database);
        table->setTableName(name);
        table->setFieldDefs(fields);
        if (!keyFields.isEmpty())
            table->setIndexDefs(
                {IndexDef{QString(), keyFields, true, true, false, false, QString()}});
        table->createTable();
        table->open();
        for (const QVariantList &row : rows)
            table->appendRecord(row);
        table->first();
        return table;
    }

    std::unique_ptr<DataSet> reopen(const QString &name) override { return open(name, false); }
    std::unique_ptr<DataSet> openReadOnly(const QString &name) override { return open(name, true); }

private:
    std::unique_ptr<DataSet> open(const QString &name, bool readOnly)
    {
        auto table = std::make_unique<Table>();
        table->setDatabase(&m_database);
        table->setTableName(name);
        table->setReadOnly(readOnly);
        table->open();
        return table;
    }

    Session m_session;
    Database m_database;
};

} // namespace dorvane

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    dorvane::MemoryFixture fixture;
    dorvane::ContractSuite suite(fixture);
    return QTest::qExec(&suite, argc, argv);
}
