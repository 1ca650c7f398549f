// The data-set contract on Paradox tables, keyed and unkeyed, through the
// directory driver's connection and the engine's table data set.
#include "engine/contract/contractsuite.h"
#include "engine/drivers/standard/paradox/paradoxformat.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace dorvane {

namespace {

class ParadoxTableSet : public Table
{
public:
    explicit ParadoxTableSet(DirectoryConnection &connection) : m_connection(connection) {}

protected:
    Connection &connection() override { return m_connection; }

private:
    DirectoryConnection &m_connection;
};

class ParadoxFixture : public ContractFixture
{
public:
    explicit ParadoxFixture(bool keyed) : m_keyed(keyed)
    {
        DirectoryContext context;
        context.directory = m_dir.path();
        context.lockDirectory = m_dir.path();
        std::vector<std::unique_ptr<TableFormat>> formats;
        formats.push_back(makeParadoxFormat());
        m_connection = std::make_unique<DirectoryConnection>(context, std::move(formats),
                                                             QStringLiteral("PARADOX"));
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
        auto table = std::make_unique<ParadoxTableSet>(*m_connection);
        table->setTableName(name);
        table->setFieldDefs(fields);
        if (m_keyed && !keyFields.isEmpty()) {
            IndexDef key;
            key.fields = keyFields;
            key.primary = true;
            key.unique = true;
            table->setIndexDefs({key});
        }
        table->createTable();
        table->open();
        // An unkeyed table keeps the order records arrive in: give them in
        // key order, which the suite's expectations follow.
        QList<QVariantList> ordered = rows;
        if (!m_keyed)
            std::stable_sort(ordered.begin(), ordered.end(),
                             [](const QVariantList &a, const QVariantList &b) {
                                 return a.value(0).toLongLong() < b.value(0).toLongLong();
                             });
        for (const QVariantList &row : ordered)
            table->appendRecord(row);
        table->first();
        return table;
    }

    std::unique_ptr<DataSet> reopen(const QString &name) override { return open(name, false); }
    std::unique_ptr<DataSet> openReadOnly(const QString &name) override { return open(name, true); }

private:
    std::unique_ptr<DataSet> open(const QString &name, bool readOnly)
    {
        auto table = std::make_unique<ParadoxTableSet>(*m_connection);
        table->setTableName(name);
        table->setReadOnly(readOnly);
        table->open();
        return table;
    }

    bool m_keyed;
    QTemporaryDir m_dir;
    std::unique_ptr<DirectoryConnection> m_connection;
};

} // namespace

} // namespace dorvane

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        dorvane::ParadoxFixture fixture(true);
        dorvane::ContractSuite suite(fixture);
        failures += QTest::qExec(&suite, argc, argv);
    }
    {
        // Without a key, records stay where they arrive (the record source
        // appends), and there is no key to violate or to move a record by.
        const QStringList keyOnly = {"editedKeyMovesRecord", "insertAndAppend",
                                     "keyViolationKeepsInsertState", "postErrorHandler"};
        dorvane::ParadoxFixture fixture(false);
        dorvane::ContractSuite suite(fixture);
        QStringList args = {QCoreApplication::arguments().value(0)};
        const QMetaObject *meta = suite.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            const QString name = QString::fromLatin1(m.name());
            if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private &&
                name != u"init" && !name.endsWith(QLatin1String("_data")) &&
                !keyOnly.contains(name) && !args.contains(name))
                args.append(name);
        }
        failures += QTest::qExec(&suite, args);
    }
    return failures;
}
