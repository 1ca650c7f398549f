// The data-set contract on dBASE tables through the directory driver's
// connection and the engine's table data set.  The key is a unique tag of
// the production index the tables are opened in.
#include "engine/contract/contractsuite.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>

namespace dorvane {

namespace {

const QString kKey = QStringLiteral("KEY");

class DbfTableSet : public Table
{
public:
    explicit DbfTableSet(DirectoryConnection &connection) : m_connection(connection) {}

protected:
    Connection &connection() override { return m_connection; }

private:
    DirectoryConnection &m_connection;
};

class DbfFixture : public ContractFixture
{
public:
    DbfFixture()
    {
        DirectoryContext context;
        context.directory = m_dir.path();
        context.lockDirectory = m_dir.path();
        m_connection = std::make_unique<DirectoryConnection>(
            context, standardTableFormats(DbfFlavour::DBase), QStringLiteral("DBASE"));
    }

    void cleanup() override
    {
        for (const QString &table : m_connection->tableNames(TableListOptions()))
            m_connection->deleteTable(table);
    }

    std::unique_ptr<DataSet> makeTable(const QString &name, const FieldDefs &fields,
                                       const QString &keyFields,
                                       const QList<QVariantList> &rows) override
    {
        auto table = std::make_unique<DbfTableSet>(*m_connection);
        table->setTableName(name);
        table->setFieldDefs(fields);
        if (!keyFields.isEmpty()) {
            IndexDef key;
            key.name = kKey;
            key.fields = keyFields;
            key.unique = true;
            table->setIndexDefs({key});
            table->setIndexName(kKey);
        }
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
        auto table = std::make_unique<DbfTableSet>(*m_connection);
        table->setTableName(name);
        table->setReadOnly(readOnly);
        if (!m_connection->tableIndexDefs(name).isEmpty())
            table->setIndexName(kKey);
        table->open();
        return table;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DirectoryConnection> m_connection;
};

} // namespace

} // namespace dorvane

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    dorvane::DbfFixture fixture;
    dorvane::ContractSuite suite(fixture);
    // dBASE tables store no "required" flag, and an integer field is stored
    // as N(11,0), wider than 32 bits, which reads back as a float field (as
    // it always has for dBASE): those two tests do not apply.
    const QStringList notForDbase = {"requiredFieldRefusesPost", "badValueKeepsEditState"};
    QStringList args = QCoreApplication::arguments();
    if (args.size() == 1) {
        const QMetaObject *meta = suite.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            const QString name = QString::fromLatin1(m.name());
            if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private &&
                name != u"init" && !name.endsWith(QLatin1String("_data")) &&
                !notForDbase.contains(name))
                args.append(name);
        }
    }
    return QTest::qExec(&suite, args);
}
