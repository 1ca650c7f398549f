// The data-set contract on dBASE tables through the directory driver's
// connection and the engine's table data set.  The key is a unique tag of
// the production index the tables are opened in.
#include "engine/contract/directoryfixture.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    dorvane::DirectoryFixture fixture(dorvane::DirectoryTableFormat::DBase, true);
    // dBASE tables store no "required" flag, and an integer field is stored
    // as N(11,0), wider than 32 bits, which reads back as a float field (as
    // it always has for dBASE): those two tests do not apply.
    const QStringList notForDbase = {"requiredFieldRefusesPost", "badValueKeepsEditState"};
    return dorvane::runContractSuite(fixture, QCoreApplication::arguments(), notForDbase);
}
