/*
 * Runs the shared referential-rule cases on a Firebird database: prepare builds their tables
 * through rulecases, and the one slot checks each table's rules, handing rulecases::check the word
 * RESTRICT where the SQLite run hands it NO ACTION.
 */
#include "sqldriver/referentialrulecases.h"
#include "sqldriver/servertests.h"

using namespace dorvane;
using namespace dorvane::sqltest;

// Foreign keys as the server's catalog keeps them.
class FirebirdRules : public ServerTestBase
{
    Q_OBJECT
public:
    using ServerTestBase::ServerTestBase;

protected:
    void prepare() override { rulecases::createTables(*m_conn); }

private slots:
    void rulesOfEachTable() { rulecases::check(*m_conn, QStringLiteral("RESTRICT")); }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase database(Backend::Firebird);
    FirebirdRules rules(database);
    return QTest::qExec(&rules, argc, argv);
}

#include "tst_rules_firebird.moc"
