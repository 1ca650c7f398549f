#include "engine/contract/directoryfixture.h"

#include "engine/contract/contractsuite.h"
#include "engine/contract/testsupport.h"
#include "engine/drivers/standard/paradox/paradoxformat.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/table.h"

#include <QMetaMethod>
#include <QTest>
#include <algorithm>

namespace dorvane {

namespace {

// The name of the index tag that keys a dBASE table.
const QString kDbaseKey = QStringLiteral("KEY");

} // namespace

DirectoryFixture::DirectoryFixture(DirectoryTableFormat format, bool keyed)
    : m_format(format), m_keyed(keyed)
{
    DirectoryContext context;
    context.directory = m_dir.path();
    context.lockDirectory = m_dir.path();
    if (format == DirectoryTableFormat::DBase) {
        m_connection = std::make_unique<DirectoryConnection>(
            context, standardTableFormats(DbfFlavour::DBase), QStringLiteral("DBASE"));
    } else {
        std::vector<std::unique_ptr<TableFormat>> formats;
        formats.push_back(makeParadoxFormat());
        m_connection = std::make_unique<DirectoryConnection>(context, std::move(formats),
                                                             QStringLiteral("PARADOX"));
    }
}

DirectoryFixture::~DirectoryFixture() = default;

void DirectoryFixture::cleanup()
{
    for (const QString &table : m_connection->tableNames(TableListOptions()))
        m_connection->deleteTable(table);
}

std::unique_ptr<DataSet> DirectoryFixture::makeTable(const QString &name, const FieldDefs &fields,
                                                     const QString &keyFields,
                                                     const QList<QVariantList> &rows)
{
    auto table = std::make_unique<test::ConnectionTable>(*m_connection);
    table->setTableName(name);
    table->setFieldDefs(fields);
    if (m_keyed && !keyFields.isEmpty()) {
        IndexDef key;
        key.fields = keyFields;
        key.unique = true;
        if (m_format == DirectoryTableFormat::DBase)
            key.name = kDbaseKey;
        else
            key.primary = true;
        table->setIndexDefs({key});
        if (m_format == DirectoryTableFormat::DBase)
            table->setIndexName(kDbaseKey);
    }
    table->createTable();
    table->open();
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

std::unique_ptr<DataSet> DirectoryFixture::reopen(const QString &name)
{
    return open(name, false);
}

std::unique_ptr<DataSet> DirectoryFixture::openReadOnly(const QString &name)
{
    return open(name, true);
}

std::unique_ptr<DataSet> DirectoryFixture::open(const QString &name, bool readOnly)
{
    auto table = std::make_unique<test::ConnectionTable>(*m_connection);
    table->setTableName(name);
    table->setReadOnly(readOnly);
    // A Paradox table reads in its primary key's order by itself; a dBASE
    // table in the order of the index tag it is opened in.
    if (m_format == DirectoryTableFormat::DBase && !m_connection->tableIndexDefs(name).isEmpty())
        table->setIndexName(kDbaseKey);
    table->open();
    return table;
}

int runContractSuite(ContractFixture &fixture, const QStringList &arguments,
                     const QStringList &leftOut)
{
    ContractSuite suite(fixture);
    QStringList tests;
    const QMetaObject *meta = suite.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        const QString name = QString::fromLatin1(m.name());
        if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private &&
            name != u"init" && !name.endsWith(QLatin1String("_data")) && !tests.contains(name))
            tests.append(name);
    }
    // A test left out that the suite no longer has would leave out nothing.
    for (const QString &name : leftOut) {
        if (!tests.contains(name)) {
            qCritical("The contract suite has no test %s to leave out", qPrintable(name));
            return 1;
        }
    }
    QStringList args = arguments;
    if (args.size() == 1) {
        for (const QString &name : std::as_const(tests)) {
            if (!leftOut.contains(name))
                args.append(name);
        }
    }
    return QTest::qExec(&suite, args);
}

} // namespace dorvane
