/*
 * Runs the shared referential-rule cases on a SQLite file, then adds the cases that depend on how
 * SQLite keeps keys. The shared check gets NO ACTION, the word SQLite shows for a key with no ON
 * clause. Table names are passed in either case and still matched.
 */
#include "sqldriver/referentialrulecases.h"
#include "sqldriver/servertests.h"
#include "support/errortext.h"

using namespace dorvane;
using namespace dorvane::sqltest;

// Foreign keys of a SQLite file: pragma_foreign_key_list for the table's
// own, the catalog for those naming it, names from the CREATE text.
class SqliteRules : public ServerTestBase
{
    Q_OBJECT
public:
    using ServerTestBase::ServerTestBase;

protected:
    void prepare() override { rulecases::createTables(*m_conn); }

private slots:
    void rulesOfEachTable() { rulecases::check(*m_conn, QStringLiteral("NO ACTION")); }

    // SQLite numbers the keys from the last one declared; the name of an
    // unnamed key is made from that number.
    void unnamedKeyIsNumbered()
    {
        // Counting from the last declared key, the unnamed key of ORDERS is number 2, which gives
        // FK_ORDERS_2.
        QCOMPARE(rulecases::unnamedKey(*m_conn), QStringLiteral("FK_ORDERS_2"));
    }

    // A CONSTRAINT name belongs to the key only when it stands before it.
    void constraintNamesFromTheCreateText()
    {
        exec("CREATE TABLE T1 (A INTEGER PRIMARY KEY)");
        // CONSTRAINT nn names X's NOT NULL, not its key, so X's key has no name. Y's target is
        // written in lower case, and the block comment after Y must not be read as a constraint.
        exec("CREATE TABLE T2 (X INTEGER CONSTRAINT nn NOT NULL REFERENCES T1, "
             "Y INTEGER CONSTRAINT \"my fk\" REFERENCES t1 (A) /* CONSTRAINT c REFERENCES */, "
             "Z INTEGER, CONSTRAINT [z key] FOREIGN KEY (Z) REFERENCES T1 ON DELETE SET DEFAULT)");
        // Counting from the last declared key, Z is 1, Y is 2 and X is 3, hence FK_T2_3. The ON
        // DELETE SET DEFAULT lands in the fifth field, while the fourth stays NO ACTION.
        const auto rules = m_conn->referentialRules(QStringLiteral("t2"));
        QVERIFY(rules);
        QStringList got;
        for (const ReferentialRule &r : *rules)
            got.append(rulecases::text(r, QString()));
        QCOMPARE(got, (QStringList{QStringLiteral("1|FK_T2_3|T1|NO ACTION|NO ACTION|X|A"),
                                   QStringLiteral("1|MY FK|T1|NO ACTION|NO ACTION|Y|A"),
                                   QStringLiteral("1|Z KEY|T1|NO ACTION|SET DEFAULT|Z|A")}));
        // The master sees the same three, as the database names them.
        const auto masters = m_conn->referentialRules(QStringLiteral("T1"));
        // From T1's side each key is a Master rule naming T2, and its name keeps the case of the
        // CREATE text.
        QCOMPARE(masters->size(), 3);
        QCOMPARE(masters->at(1).name, QStringLiteral("my fk"));
        QCOMPARE(masters->at(1).otherTable, QStringLiteral("T2"));
        QCOMPARE(masters->at(1).kind, ReferentialRule::Kind::Master);
    }

    void absentMasterIsNamed()
    {
        // SQLite accepts the reference to the missing table GONE, so only referentialRules fails.
        // Its error must name both GONE and T3.
        exec("CREATE TABLE T3 (Q INTEGER REFERENCES GONE)");
        const QString error =
            test::errorOf([this] { m_conn->referentialRules(QStringLiteral("T3")); });
        QVERIFY2(error.contains(u"GONE") && error.contains(u"T3"), qPrintable(error));
    }

    void tableWithoutRules()
    {
        exec("CREATE TABLE LONE (A INTEGER)");
        // A table with no keys gives an empty list, not an absent result.
        const auto rules = m_conn->referentialRules(QStringLiteral("lone"));
        QVERIFY(rules.has_value());
        QVERIFY(rules->isEmpty());
    }

    // Words match regardless of case and extra spaces, and an underscore stands for a space. An
    // unknown word such as NONE gives Unknown.
    void actionWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("action");
        QTest::newRow("restrict") << "restrict" << int(ReferentialAction::Restrict);
        QTest::newRow("no action") << " No  Action " << int(ReferentialAction::NoAction);
        QTest::newRow("underscore") << "SET_NULL" << int(ReferentialAction::SetNull);
        QTest::newRow("set default") << "SET DEFAULT" << int(ReferentialAction::SetDefault);
        QTest::newRow("none") << "NONE" << int(ReferentialAction::Unknown);
    }
    void actionWords()
    {
        QFETCH(QString, word);
        QFETCH(int, action);
        QCOMPARE(int(referentialActionOfWord(word)), action);
        QCOMPARE(referentialActionOfWord(referentialActionWord(ReferentialAction(action))),
                 ReferentialAction(action));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase database(Backend::Sqlite);
    SqliteRules rules(database);
    return QTest::qExec(&rules, argc, argv);
}

#include "tst_rules_sqlite.moc"
