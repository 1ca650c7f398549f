// The layout of generated statements and the condition added to their WHERE
// or HAVING line: which line lists are in the layout (statements the
// designer really generates among them), what the changed line reads, and
// a query on a SQLite file opened with a condition, a rejected one and a
// refused statement.
#include "common/errors.h"
#include "engine/query.h"
#include "engine/querysearch.h"

#include "docfixture.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace dorvane;
using dorvane::test::DocFixture;

namespace {

// Builds one level in the generated layout as six lines. The slots are SELECT, FROM, WHERE, GROUP
// BY, HAVING and ORDER BY, so index 2 is always WHERE and index 4 is always HAVING. The GROUP BY
// slot is filled only when a HAVING text is given, and the ORDER BY slot is always left empty.
QStringList level(const QString &where = QString(), const QString &having = QString())
{
    return {QStringLiteral("SELECT ORDERS.ORDERNO"),
            QStringLiteral("FROM ORDERS"),
            where,
            having.isEmpty() ? QString() : QStringLiteral("GROUP BY ORDERS.ORDERNO"),
            having,
            QString()};
}

// Rewinds with first() before reading, so it can be called again on the same open query; it leaves
// the query at eof. It collects field 0 of each row, which is the order number here but the
// customer number in the grouped search test.
QStringList orderNumbers(Query &query)
{
    QStringList out;
    for (query.first(); !query.eof(); query.next())
        out << query.field(0)->asString();
    return out;
}

} // namespace

// Each test gets its own fixture from shop(), but all of them use the one SQLite file that
// initTestCase creates.
class TestGeneratedSql : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the shop database inside m_dir; it is empty until initTestCase runs, so shop() must
    // not be called before that.
    QString m_file;

    // Opens a fresh fixture on the SQLITE driver with the file given as the DATABASE NAME
    // parameter, so changes a test makes to its columns do not reach other tests.
    std::unique_ptr<DocFixture> shop()
    {
        return std::make_unique<DocFixture>(QStringLiteral("SQLITE"),
                                            QStringList{QStringLiteral("DATABASE NAME=") + m_file});
    }

private slots:
    // Runs once before every other slot; makeShopDatabase returns an empty string on success,
    // otherwise the message shown on failure.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("shop.db"));
        const QString error = test::makeShopDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Each row pairs a line list with the level count expected from generatedLevels, where 0 means
    // the list is not in the layout. A level is six lines, and levels are joined by one UNION or
    // UNION ALL line, so two levels take 6 + 1 + 6 = 13 lines and three take 20.
    void layout_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("levels");
        QTest::newRow("one level, empty clauses") << level() << 1;
        // Tabs after WHERE and HAVING, as the designer writes them, do not stop the key words from
        // being recognised.
        QTest::newRow("every clause") << QStringList{"SELECT A",
                                                     "FROM T",
                                                     "WHERE \t(A > 1)",
                                                     "GROUP BY A",
                                                     "HAVING \t(COUNT(A) > 1)",
                                                     "ORDER BY A ASC"}
                                      << 1;
        // Key words are matched without regard to case.
        QTest::newRow("small letters")
            << QStringList{"select a", "from t", "where a > 1", "", "", "order by a"} << 1;
        // Thirteen lines: two six-line levels around one UNION ALL line.
        QTest::newRow("two levels") << level() + QStringList{"UNION ALL"} + level() << 2;
        QTest::newRow("three levels")
            << level() + QStringList{"UNION"} + level() + QStringList{"union all"} + level() << 3;
        // A single empty line after the last level is allowed, so seven lines still count as one
        // level.
        QTest::newRow("a line break at the end") << level() + QStringList{QString()} << 1;
        // A whole statement on one line is not six lines, so it is outside the layout.
        QTest::newRow("one line") << QStringList{"SELECT * FROM ORDERS WHERE AMOUNT > 1"} << 0;
        // A level cut short to two lines does not count as a level.
        QTest::newRow("empty lines cut off")
            << QStringList{"SELECT ORDERS.ORDERNO", "FROM ORDERS"} << 0;
        // Clauses are judged by their place: a WHERE line in the FROM slot breaks the layout even
        // though every word is valid SQL.
        QTest::newRow("WHERE where FROM belongs")
            << QStringList{"SELECT A", "WHERE A > 1", "FROM T", "", "", ""} << 0;
        // The SELECT slot must not be empty.
        QTest::newRow("empty SELECT") << QStringList{"", "FROM T", "", "", "", ""} << 0;
        // WHEREVER is rejected, so the key word must stand as a whole word, not just begin the
        // line.
        QTest::newRow("word that only starts like a key word")
            << QStringList{"SELECT A", "FROM T", "WHEREVER", "", "", ""} << 0;
        // Only UNION and UNION ALL may join levels; INTERSECT ends the layout.
        QTest::newRow("second level without UNION")
            << level() + QStringList{"INTERSECT"} + level() << 0;
        // Any text in the slot after the last level, other than an empty line, rejects the whole
        // list.
        QTest::newRow("text after the last level") << level() + QStringList{"LIMIT 5"} << 0;
        QTest::newRow("nothing") << QStringList{} << 0;
    }
    // Both functions are checked on every row, so isGeneratedLayout must be true exactly when
    // generatedLevels is above zero.
    void layout()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, levels);
        QCOMPARE(generatedLevels(lines), levels);
        QCOMPARE(isGeneratedLayout(lines), levels > 0);
    }

    // Statements the designer writes are in the layout, one level or two,
    // and their WHERE and HAVING lines are found by place.
    void designerStatements()
    {
        // Columns are added to the SELECT line only once they are made visible.
        auto f = shop();
        TTolmarColumn *number = f->column(QStringLiteral("ORDERS"), QStringLiteral("ORDERNO"));
        number->Visible = true;
        TTolmarColumn *amount = f->column(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"));
        amount->Visible = true;
        amount->SetCriteriaSQL({QStringLiteral("ORDERS.AMOUNT > 5")});
        const QStringList one = f->doc->BuildSQL();
        QCOMPARE(generatedLevels(one), 1);
        QCOMPARE(generatedClauseAt(one, 2), std::optional(SqlClause::Where));
        QCOMPARE(generatedClauseAt(one, 4), std::optional(SqlClause::Having));

        // After these columns, which are taken with the extra argument 1, are made visible,
        // BuildSQL produces a second level.
        TTolmarColumn *city = f->column(QStringLiteral("CUSTOMER"), QStringLiteral("CUSTNO"), 1);
        city->Visible = true;
        TTolmarColumn *company =
            f->column(QStringLiteral("CUSTOMER"), QStringLiteral("COMPANY"), 1);
        company->Visible = true;
        const QStringList two = f->doc->BuildSQL();
        QCOMPARE(generatedLevels(two), 2);
        QCOMPARE(generatedClauseAt(two, 6), std::nullopt); // the UNION line
        QCOMPARE(generatedClauseAt(two, 9), std::optional(SqlClause::Where));
        QCOMPARE(generatedClauseAt(two, 12), std::optional(SqlClause::OrderBy));
        QCOMPARE(generatedClauseAt(two, 13), std::nullopt);
        QCOMPARE(generatedClauseAt(QStringList{"SELECT 1"}, 0), std::nullopt);
        // And the other way round: where a level's clause is.
        QCOMPARE(generatedLineOf(two, 1, SqlClause::OrderBy), std::optional(12));
        // Works the same arithmetic in reverse: level 0's GROUP BY is 0 * 7 + 3 = 3. Level 2 does
        // not exist, and a one-line statement has no layout, so both of the following lookups give
        // nullopt.
        QCOMPARE(generatedLineOf(two, 0, SqlClause::GroupBy), std::optional(3));
        QCOMPARE(generatedLineOf(two, 2, SqlClause::OrderBy), std::nullopt);
        QCOMPARE(generatedLineOf(QStringList{"SELECT 1"}, 0, SqlClause::OrderBy), std::nullopt);
    }

    // A field list added to a GROUP BY or ORDER BY line; a base line of
    // another clause is refused.
    void lineWithList_data()
    {
        // orderBy picks ORDER BY or GROUP BY as the clause. The line column holds the expected
        // result, or "refused" when clauseWithList throws ConvertError.
        QTest::addColumn<bool>("orderBy");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("line");
        // Base and list are joined with a comma and a space.
        QTest::newRow("both") << true << "ORDER BY A"
                              << "B DESC"
                              << "ORDER BY A, B DESC";
        // A blank list leaves the base line unchanged.
        QTest::newRow("base alone") << true << "ORDER BY A"
                                    << " "
                                    << "ORDER BY A";
        // With no base line, the key word is written in capitals before the list.
        QTest::newRow("list alone") << false << ""
                                    << "A, B"
                                    << "GROUP BY A, B";
        // A blank base with an empty list gives an empty string, not the blanks.
        QTest::newRow("neither") << false << "  "
                                 << ""
                                 << "";
        // A base holding only the key word is rewritten in capitals. Row 160 shows that a base
        // with fields keeps its own case and blanks.
        QTest::newRow("key word alone") << true << "order by "
                                        << "B"
                                        << "ORDER BY B";
        QTest::newRow("blanks kept") << false << "\tgroup  by A"
                                     << "B"
                                     << "\tgroup  by A, B";
        // A GROUP BY base is refused when ORDER BY is asked for.
        QTest::newRow("other clause") << true << "GROUP BY A"
                                      << "B"
                                      << "refused";
        // The base is checked even when there is nothing to add.
        QTest::newRow("not a clause") << false << "HAVING COUNT(*) > 1"
                                      << ""
                                      << "refused";
    }
    // Turning ConvertError into the text "refused" lets the accepted and the refused rows share
    // one comparison.
    void lineWithList()
    {
        QFETCH(bool, orderBy);
        QFETCH(QString, base);
        QFETCH(QString, list);
        QFETCH(QString, line);
        const SqlClause clause = orderBy ? SqlClause::OrderBy : SqlClause::GroupBy;
        QString made;
        try {
            made = clauseWithList(clause, base, list);
        } catch (const ConvertError &) {
            made = QStringLiteral("refused");
        }
        QCOMPARE(made, line);
    }

    void lineWithCondition_data()
    {
        // The clause is stored as an int and cast back to SqlClause in lineWithCondition.
        QTest::addColumn<int>("clause");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("line");
        const int where = int(SqlClause::Where);
        const int having = int(SqlClause::Having);
        // An empty base gets the key word, a space and the condition.
        QTest::newRow("empty base") << where << ""
                                    << "(A = 1)"
                                    << "WHERE (A = 1)";
        QTest::newRow("blank base") << where << "  "
                                    << "(A = 1)"
                                    << "WHERE (A = 1)";
        // A generated base is kept exactly as written, tabs included, and the condition follows "
        // And ".
        QTest::newRow("generated base") << where << "WHERE \t(T.B > 2)\t    AND (T.C < 3)"
                                        << "(A = 1)"
                                        << "WHERE \t(T.B > 2)\t    AND (T.C < 3) And (A = 1)";
        // An empty condition returns the base unchanged.
        QTest::newRow("no condition keeps the base") << where << "WHERE \t(B > 2)"
                                                     << ""
                                                     << "WHERE \t(B > 2)";
        // Without the brackets, B = 1 OR C = 2 And (A = 1) would be read as B = 1 OR (C = 2 AND A
        // = 1), because AND binds tighter than OR.
        QTest::newRow("OR at the top is bracketed") << where << "WHERE B = 1 OR C = 2"
                                                    << "(A = 1)"
                                                    << "WHERE (B = 1 OR C = 2) And (A = 1)";
        // An OR that is already inside brackets gets no second pair.
        QTest::newRow("OR inside brackets is not") << where << "WHERE (B = 1 OR C = 2)"
                                                   << "(A = 1)"
                                                   << "WHERE (B = 1 OR C = 2) And (A = 1)";
        // An OR inside a quoted string is not counted as an operator.
        QTest::newRow("OR inside a string is not") << where << "WHERE B = 'x OR y'"
                                                   << "(A = 1)"
                                                   << "WHERE B = 'x OR y' And (A = 1)";
        QTest::newRow("HAVING") << having << ""
                                << "(COUNT(A) > 1)"
                                << "HAVING (COUNT(A) > 1)";
        // HAVING lines follow the same rules as WHERE lines.
        QTest::newRow("HAVING base") << having << "HAVING \t(SUM(A) > 1)"
                                     << "(MIN(A) > 0)"
                                     << "HAVING \t(SUM(A) > 1) And (MIN(A) > 0)";
    }
    void lineWithCondition()
    {
        QFETCH(int, clause);
        QFETCH(QString, base);
        QFETCH(QString, condition);
        QFETCH(QString, line);
        QCOMPARE(clauseWithCondition(SqlClause(clause), base, condition), line);
    }

    // ConvertError is thrown in three cases: a base line of another clause, a base with the other
    // condition key word, and ORDER BY, which takes no condition even with an empty base.
    void lineRefused()
    {
        QVERIFY_THROWS_EXCEPTION(
            ConvertError, clauseWithCondition(SqlClause::Where, "FROM T", QStringLiteral("(A)")));
        QVERIFY_THROWS_EXCEPTION(ConvertError,
                                 clauseWithCondition(SqlClause::Having, "WHERE A = 1", "(A)"));
        QVERIFY_THROWS_EXCEPTION(ConvertError, clauseWithCondition(SqlClause::OrderBy, "", "(A)"));
    }

    // andCondition joins with a capital " AND ", unlike the " And " that clauseWithCondition uses.
    // A top-level OR in either case is bracketed, and a blank side gives the other side alone. An
    // OR inside a bracketed name is not counted.
    void andConditions()
    {
        QCOMPARE(andCondition("A = 1", "B = 2"), QStringLiteral("A = 1 AND B = 2"));
        QCOMPARE(andCondition("A = 1 or B = 2", "(C = 3)"),
                 QStringLiteral("(A = 1 or B = 2) AND (C = 3)"));
        QCOMPARE(andCondition("", "B = 2"), QStringLiteral("B = 2"));
        QCOMPARE(andCondition("A = 1", " "), QStringLiteral("A = 1"));
        QCOMPARE(andCondition("[Name Or] = 'a'", "B"), QStringLiteral("[Name Or] = 'a' AND B"));
    }

    // A condition on the WHERE line of a statement run on SQLite: the rows
    // it matches, the base back when the database rejects it (and the
    // database's message passed on), and the base alone when cleared.
    void openOnSqlite()
    {
        auto f = shop();
        Query query;
        query.setDatabase(&f->database);
        // WHERE sits at index 2 and ORDER BY at index 5, so the list is one level in the layout.
        // In the shop data, orders 10 and 11 have AMOUNT above 1.
        const QStringList base = {"SELECT ORDERNO",  "FROM ORDERS", "WHERE \t(AMOUNT > 1)", "", "",
                                  "ORDER BY ORDERNO"};
        query.setSql(base);
        query.open();
        QCOMPARE(orderNumbers(query), (QStringList{"10", "11"}));

        // The base text is passed apart from the current line, so each call starts again from the
        // base rather than adding to what the last call wrote.
        openWithCondition(query, 2, base.at(2), QStringLiteral("(CUSTNO = 2)"));
        QVERIFY(query.isActive());
        QCOMPARE(query.sql().at(2), QStringLiteral("WHERE \t(AMOUNT > 1) And (CUSTNO = 2)"));
        QCOMPARE(orderNumbers(query), QStringList{"11"});

        // A condition the database cannot run: the base line is back, the
        // query open on it, and the database's own message reaches the caller.
        QString message;
        // When the database rejects the changed statement, the query is reopened on the base lines
        // and a DatabaseError carrying the database's message is thrown.
        try {
            openWithCondition(query, 2, base.at(2), QStringLiteral("(NO_SUCH_COLUMN = 2)"));
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("NO_SUCH_COLUMN"), Qt::CaseInsensitive),
                 qPrintable(message));
        QVERIFY(query.isActive());
        QCOMPARE(query.sql(), base);
        QCOMPARE(orderNumbers(query), (QStringList{"10", "11"}));

        // Clearing puts the base back with the layout's empty lines kept.
        openWithCondition(query, 2, base.at(2), QStringLiteral("(CUSTNO = 2)"));
        // An empty condition puts the base line back; the later checks show the empty slots are
        // kept and the list is still in the layout.
        openWithCondition(query, 2, base.at(2), QString());
        QCOMPARE(query.sql(), base);
        QVERIFY(isGeneratedLayout(query.sql()));
        QCOMPARE(orderNumbers(query), (QStringList{"10", "11"}));

        // An empty WHERE line gets the key word.
        QStringList noWhere = base;
        // With an empty WHERE slot and an empty base, the WHERE key word is written in front of
        // the condition.
        noWhere[2] = QString();
        query.setSql(noWhere);
        openWithCondition(query, 2, QString(), QStringLiteral("(ORDERNO = 10)"));
        QCOMPARE(query.sql().at(2), QStringLiteral("WHERE (ORDERNO = 10)"));
        QCOMPARE(orderNumbers(query), QStringList{"10"});
    }

    // The columns a SELECT line selects: the name each has in the result,
    // what it selects, and whether that is an aggregate.
    void selectedColumns_data()
    {
        QTest::addColumn<QString>("select");
        // Each entry is the result name, the expression and a 1 or 0 aggregate flag, joined by
        // bars.
        QTest::addColumn<QStringList>("columns"); // name|expression|aggregate
        // Without an alias, the name is the last part of the expression with its quotes removed
        // and doubled quotes made single, so T."A""B" gives A"B.
        QTest::newRow("plain") << "SELECT ORDERS.ORDERNO, \"Last Name\", T.\"A\"\"B\""
                               << QStringList{"ORDERNO|ORDERS.ORDERNO|0",
                                              "Last Name|\"Last Name\"|0", "A\"B|T.\"A\"\"B\"|0"};
        // DISTINCT is skipped, and an alias may follow a space or AS, quoted or not. SUM, COUNT
        // and MAX mark a column as an aggregate even inside a larger expression such as MAX(...) +
        // 1, but UPPER and COALESCE do not.
        QTest::newRow("aliases and aggregates")
            << "SELECT DISTINCT CUSTOMER.COMPANY COMPANY, SUM(ORDERS.AMOUNT) AGGR_AMOUNT, "
               "COUNT(ORDERS.ORDERNO) \"Orders\", MAX(ORDERS.AMOUNT) + 1 AS NEXT, "
               "UPPER(CUSTOMER.CITY) TOWN, COALESCE(T.A, 0) A1"
            << QStringList{"COMPANY|CUSTOMER.COMPANY|0",     "AGGR_AMOUNT|SUM(ORDERS.AMOUNT)|1",
                           "Orders|COUNT(ORDERS.ORDERNO)|1", "NEXT|MAX(ORDERS.AMOUNT) + 1|1",
                           "TOWN|UPPER(CUSTOMER.CITY)|0",    "A1|COALESCE(T.A, 0)|0"};
        // Bracketed aliases lose their brackets in the name, while the expression keeps them.
        QTest::newRow("MS Access brackets")
            << "SELECT [Order Lines].[Qty] [Qty], SUM([Order Lines].[Price]) [AGGR_Price]"
            << QStringList{"Qty|[Order Lines].[Qty]|0", "AGGR_Price|SUM([Order Lines].[Price])|1"};
    }
    void selectedColumns()
    {
        QFETCH(QString, select);
        QFETCH(QStringList, columns);
        // The SELECT text under test is placed in slot 0 of an otherwise empty level.
        QStringList lines = level();
        lines[0] = select;
        QStringList found;
        for (const SelectedColumn &c : dorvane::selectedColumns(lines))
            found << QStringLiteral("%1|%2|%3").arg(c.name, c.expression).arg(int(c.aggregate));
        QCOMPARE(found, columns);
        // A statement in another shape selects nothing a search knows of.
        QVERIFY(dorvane::selectedColumns({select + QStringLiteral(" FROM T")}).isEmpty());
    }

    // A search on a grouped statement the designer writes: a condition on
    // the GROUP BY column goes into WHERE on what the column selects, one on
    // the aggregate into HAVING on the aggregate, each beside the
    // statement's own; a rejected search and a cleared one leave the
    // statement as it was.
    void searchOnAGroupedStatement()
    {
        auto f = shop();
        TTolmarColumn *customer = f->column(QStringLiteral("ORDERS"), QStringLiteral("CUSTNO"));
        customer->Visible = true;
        customer->SetGrouping(1);
        TTolmarColumn *amount = f->column(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"));
        amount->Visible = true;
        amount->SetGrouping(6);
        amount->SetCriteriaSQL({QStringLiteral("ORDERS.AMOUNT > 1")});
        const QStringList lines = f->doc->BuildSQL();
        QVERIFY2(!lines.at(4).isEmpty(), qPrintable(lines.join(u'\n')));
        Query query;
        query.setDatabase(&f->database);
        query.setSql(lines);
        query.open();
        // Field 0 is the grouped customer number, so the two rows are customers 1 and 2.
        QCOMPARE(orderNumbers(query), (QStringList{"1", "2"}));

        const QList<SelectedColumn> columns = dorvane::selectedColumns(lines);
        // The result field name is matched against the selected column names; an aggregate match
        // sends the search to HAVING on the aggregate expression. A lower-cased name still
        // matches, so the match ignores case.
        const SearchTarget sum = searchTarget(columns, query.field(1)->fieldName(), "x");
        QCOMPARE(sum.clause, SqlClause::Having);
        QCOMPARE(sum.expression, QStringLiteral("SUM(ORDERS.AMOUNT)"));
        const SearchTarget number =
            searchTarget(columns, query.field(0)->fieldName().toLower(), "x");
        QCOMPARE(number.clause, SqlClause::Where);
        QCOMPARE(number.expression, QStringLiteral("ORDERS.CUSTNO"));
        // A name that matches no selected column falls back to WHERE, using the third argument as
        // the expression.
        const SearchTarget other = searchTarget(columns, "NOTES", "\"NOTES\"");
        QCOMPARE(other.clause, SqlClause::Where);
        QCOMPARE(other.expression, QStringLiteral("\"NOTES\""));

        // Holds the untouched WHERE and HAVING lines; each openWithSearch call below starts from
        // them.
        const SearchClauses base{lines.at(2), lines.at(4)};
        // A condition given only for HAVING leaves the WHERE line as generated.
        openWithSearch(query, 2, base, {QString(), sum.expression + QStringLiteral(" > 15")});
        QCOMPARE(orderNumbers(query), QStringList{"2"});
        QCOMPARE(query.sql().at(2), lines.at(2));
        QCOMPARE(query.sql().at(4), lines.at(4) + QStringLiteral(" And SUM(ORDERS.AMOUNT) > 15"));
        // Because each call starts from the base, the HAVING condition of the previous call is
        // gone.
        openWithSearch(query, 2, base, {number.expression + QStringLiteral(" = 1"), QString()});
        QCOMPARE(orderNumbers(query), QStringList{"1"});
        QCOMPARE(query.sql().at(4), lines.at(4));

        // After a rejected search the statement is back to its generated lines and the query is
        // open again.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            openWithSearch(query, 2, base, {QString(), QStringLiteral("NO_SUCH_COLUMN > 1")}));
        QCOMPARE(query.sql(), lines);
        QVERIFY(query.isActive());
        openWithSearch(query, 2, base, {number.expression + QStringLiteral(" = 1"), QString()});
        // An empty SearchClauses restores the generated statement and all its rows.
        openWithSearch(query, 2, base, SearchClauses());
        QCOMPARE(query.sql(), lines);
        QCOMPARE(orderNumbers(query), (QStringList{"1", "2"}));
        // The HAVING line of a statement not in the layout is not touched.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 linesWithSearch({QStringLiteral("SELECT 1")}, 2, {},
                                                 {QString(), QStringLiteral("COUNT(*) > 1")}));
    }

    // Statements in another shape, and lines that are not WHERE or HAVING
    // lines, are refused before the query is touched.
    void refusedStatements()
    {
        auto f = shop();
        Query query;
        query.setDatabase(&f->database);
        // A hand-written one-line statement is outside the layout, so any condition on it is
        // refused with a DatabaseError and the query stays open on it.
        const QStringList typed = {QStringLiteral("SELECT ORDERNO FROM ORDERS")};
        query.setSql(typed);
        query.open();
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 openWithCondition(query, 0, QString(), QStringLiteral("(A)")));
        QVERIFY(query.isActive());
        QCOMPARE(query.sql(), typed);

        const QStringList lines = level();
        query.setSql(lines);
        query.open();
        // Slots 0, 1, 3 and 5 are SELECT, FROM, GROUP BY and ORDER BY, and 6 lies past the level,
        // so none of them is a WHERE or HAVING line.
        for (int line : {0, 1, 3, 5, 6}) {
            QVERIFY_THROWS_EXCEPTION(
                DatabaseError, openWithCondition(query, line, QString(), QStringLiteral("(A)")));
        }
        // A base text that is no WHERE line is refused too.
        QVERIFY_THROWS_EXCEPTION(
            ConvertError, openWithCondition(query, 2, "FROM CUSTOMER", QStringLiteral("(A)")));
        // A line index that is valid but paired with a base text from another clause raises
        // ConvertError instead; after every refusal the query is still open on the same lines.
        QVERIFY(query.isActive());
        QCOMPARE(query.sql(), lines);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestGeneratedSql)
#include "tst_generatedsql.moc"
