#include "sqldriver/sqlcontractfixture.h"

// The data-set contract on Sqlite tables.
int main(int argc, char **argv)
{
    return dorvane::sqltest::runContract(dorvane::sqltest::Backend::Sqlite, argc, argv);
}
