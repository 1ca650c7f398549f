// The data-set contract on Paradox tables, keyed and unkeyed, through the
// directory driver's connection and the engine's table data set.
#include "engine/contract/directoryfixture.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using dorvane::DirectoryTableFormat;
    int failures = 0;
    {
        dorvane::DirectoryFixture fixture(DirectoryTableFormat::Paradox, true);
        failures += dorvane::runContractSuite(fixture, QCoreApplication::arguments());
    }
    {
        // Without a key, records stay where they arrive (the record source
        // appends), and there is no key to violate or to move a record by.
        // This run takes no test names from the command line.
        const QStringList keyOnly = {"editedKeyMovesRecord", "insertAndAppend",
                                     "keyViolationKeepsInsertState", "postErrorHandler"};
        dorvane::DirectoryFixture fixture(DirectoryTableFormat::Paradox, false);
        failures +=
            dorvane::runContractSuite(fixture, {QCoreApplication::arguments().value(0)}, keyOnly);
    }
    return failures;
}
