#include "sqldriver/sqlcontractfixture.h"

// The data-set contract on Postgres tables.
int main(int argc, char **argv)
{
    return dorvane::sqltest::runContract(dorvane::sqltest::Backend::Postgres, argc, argv);
}
