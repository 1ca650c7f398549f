#include "sqldriver/sqlcontractfixture.h"

// The data-set contract on MariaDB tables.
int main(int argc, char **argv)
{
    return dorvane::sqltest::runContract(dorvane::sqltest::Backend::MySql, argc, argv);
}
