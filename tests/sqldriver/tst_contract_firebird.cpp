#include "sqldriver/sqlcontractfixture.h"

// The data-set contract on Firebird tables.
int main(int argc, char **argv)
{
    return dorvane::sqltest::runContract(dorvane::sqltest::Backend::Firebird, argc, argv);
}
