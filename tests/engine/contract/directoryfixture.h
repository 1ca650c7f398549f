#pragma once

#include "engine/contract/contractfixture.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace dorvane {

class DirectoryConnection;

enum class DirectoryTableFormat { DBase, Paradox };

// Table files of one format in a temporary folder, reached through the
// directory driver's connection and the engine's table data set.  A keyed
// dBASE table carries its key as a unique tag of the production index it is
// opened in; a keyed Paradox table has a primary key.  Unkeyed, every table
// is made without a key and keeps the order records arrive in, so that they
// are given in key order, which the suite's expectations follow.
class DirectoryFixture : public ContractFixture
{
public:
    DirectoryFixture(DirectoryTableFormat format, bool keyed);
    ~DirectoryFixture() override;

    void cleanup() override;
    std::unique_ptr<DataSet> makeTable(const QString &name, const FieldDefs &fields,
                                       const QString &keyFields,
                                       const QList<QVariantList> &rows) override;
    std::unique_ptr<DataSet> reopen(const QString &name) override;
    std::unique_ptr<DataSet> openReadOnly(const QString &name) override;

private:
    std::unique_ptr<DataSet> open(const QString &name, bool readOnly);

    DirectoryTableFormat m_format;
    bool m_keyed;
    QTemporaryDir m_dir;
    std::unique_ptr<DirectoryConnection> m_connection;
};

// Runs the contract suite on fixture with the command line given: the tests
// it names, or when it names none (only the program is given), every test
// of the suite except those left out.  Returns what QTest::qExec returns.
int runContractSuite(ContractFixture &fixture, const QStringList &arguments,
                     const QStringList &leftOut = QStringList());

} // namespace dorvane
