#include "engine/contract/contractsuite.h"
#include "engine/database.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QTest>

namespace dorvane {

// In-memory tables through a session and a MEMORY database, the way a
// window reaches any other driver.
class MemoryFixture : public DatabaseFixture
{
public:
    MemoryFixture()
    {
        m_database.setDriverName(QStringLiteral("MEMORY"));
        m_database.setParams({QStringLiteral("DATABASE NAME=CONTRACT")});
        m_database.connect();
    }
};

} // namespace dorvane

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    dorvane::MemoryFixture fixture;
    dorvane::ContractSuite suite(fixture);
    return QTest::qExec(&suite, argc, argv);
}
