// The SQL parameter prompt: scanning descriptors, deciding where values come
// from, rebuilding the SQL (tabs and all), running the result on SQLite and
// PostgreSQL, and the prompt's own window.
#include "common/errors.h"
#include "dbaccess/testdatabases.h"
#include "dbaccess/testsettings.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/dlgedit.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "dialogs/promptsqlparams.h"
#include "support/requirement.h"

#include <QSqlQuery>
#include <QtTest>

using namespace dorvane;

namespace {

// Builds a List-mode prompt from the given "NAME;value" lines alone, with no remembered values,
// and refuses to go on if any field would still need the dialog. In that case it throws with the
// first field's name. Otherwise it rebuilds with no asked values, the default literal style and
// day-first dates, so the rebuild rows see either the rewritten SQL or the message of whatever the
// prompt threw.
QString rebuildListed(const QString &sql, const QStringList &given)
{
    const SqlParamPrompt prompt(sql, SqlPromptMode::List, {}, given);
    if (prompt.needsDialog())
        throw Error(QStringLiteral("would ask for ") + prompt.fields().front().name);
    return prompt.rebuild({}, SqlLiteralStyle{}, testsettings::dayMonthYear());
}

// Two optional conditions, each enclosed by tabs. The first sits right after WHERE. The second is
// preceded by AND and closed by the line end, so the rebuild rows can leave out either, both or
// neither and check how the surrounding text collapses.
const QString kGenerated = QStringLiteral("SELECT * FROM T\nWHERE \t(A > :\"a;INTEGER;A;o\")\t    "
                                          "AND (B = :\"b;STRING;B;o\")\nORDER BY A");

} // namespace

class TestSqlParams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The SQLite file lives in this temporary directory, so the directory must exist before
        // the connection is opened.
        QVERIFY(m_dir.isValid());
        m_sqlite = testdb::openSqlite(QStringLiteral("params_sqlite"), m_dir);
        QVERIFY(m_sqlite.isOpen());
        // The second argument picks the SQLite table layout; see createParts.
        QVERIFY(createParts(m_sqlite, false));
        // Without the server the SQLite rows still run; its own rows skip
        // (or fail in CI) in runOnServers.
        m_pgMissing = testdb::openPostgres(QStringLiteral("params_pg"), &m_pg);
        // An empty m_pgMissing means PostgreSQL opened; otherwise it holds the reason used later
        // to skip its rows, and no table is made.
        if (m_pgMissing.isEmpty())
            QVERIFY(createParts(m_pg, true));
    }

    void scan_data()
    {
        // Each row gives the SQL text, the parameters the scan should find in order, and the
        // message expected if scanning throws; an empty message means no throw.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("found"); // prompt|type|name|optional
        QTest::addColumn<QString>("error");

        // The rows pin the type codes: FLOAT shows as 0, INTEGER as 1 and DATE as 2. With only two
        // parts the name is empty and the parameter is not optional.
        QTest::newRow("two parts")
            << "SELECT * FROM T WHERE A = :\"Amount;FLOAT\"" << QStringList{"Amount|0||0"} << "";
        // Blanks inside the type part are ignored and its case does not matter ("flo at" reads as
        // FLOAT). The name comes back upper-cased ("amt" to "AMT"), and any fourth part marks the
        // parameter optional.
        QTest::newRow("blanks after colon, name and mark")
            << "WHERE A = :  \"Amount; flo at ;amt;x\"" << QStringList{"Amount|0|AMT|1"} << "";
        // Everything after the third semicolon counts as the fourth part, so "x;y" still just
        // marks it optional.
        QTest::newRow("fourth part may hold semicolons")
            << "WHERE A = :\"A;INTEGER;N;x;y\"" << QStringList{"A|1|N|1"} << "";
        QTest::newRow("quoted identifiers are not parameters")
            << "SELECT \"Last Name\" FROM \"My:Table\" WHERE D = :\"Day;DATE;D\""
            << QStringList{"Day|2|D|0"} << "";
        // A double colon is a cast, so the quoted type after it is not read as a descriptor.
        QTest::newRow("cast is not a parameter")
            << "SELECT X::\"varchar\" FROM T" << QStringList{} << "";
        QTest::newRow("colon then other character")
            << "SELECT '12:30', a : b FROM T" << QStringList{} << "";
        QTest::newRow("inside a string literal")
            << "SELECT ':\"a;INTEGER\"' FROM T" << QStringList{} << "";
        QTest::newRow("inside comments")
            << "SELECT 1 -- what's :\"a;INTEGER\"\n/* :\"b;FLOAT\" */ FROM T" << QStringList{}
            << "";
        // Only the descriptor outside the $$ body is found, so the body is skipped like a string
        // literal.
        QTest::newRow("inside a dollar-quoted body")
            << "SELECT $$ :\"a;INTEGER\" $$, :\"b;FLOAT\"" << QStringList{"b|0||0"} << "";
        QTest::newRow("inside bracketed and backquoted names")
            << "SELECT [x :\"a;INTEGER\"], `y :\"b;FLOAT\"` FROM T" << QStringList{} << "";
        // A plain :NAME without a quote is left to the database engine and is not listed.
        QTest::newRow("beside the engine's :NAME parameters")
            << "WHERE A = :id AND B = :\"B;INTEGER;B\"" << QStringList{"B|1|B|0"} << "";
        QTest::newRow("unknown type")
            << "WHERE A = :\"Amount;TEXT\"" << QStringList{} << "Unknown data type TEXT";
        // With no type part the message ends with an empty type name after the space.
        QTest::newRow("one part has no type")
            << "WHERE A = :\"Amount\"" << QStringList{} << "Unknown data type ";
        // The message carries the whole SQL text, not just the descriptor.
        QTest::newRow("unclosed descriptor") << "SELECT :\"a;INTEGER" << QStringList{}
                                             << "Unrecognizable param format SELECT :\"a;INTEGER";
        // The loop runs kMaxSqlParams + 1 times, one descriptor more than the limit allows.
        QString many;
        for (int i = 0; i <= kMaxSqlParams; ++i)
            many += QStringLiteral(" :\"p;INTEGER\"");
        QTest::newRow("61 parameters") << many << QStringList{} << "Too many parameters";
    }
    void scan()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, found);
        QFETCH(QString, error);
        // If an error is expected but the scan does not throw, the QVERIFY fails; if it throws,
        // only the message is compared.
        try {
            QStringList seen;
            for (const SqlParam &p : scanSqlParams(sql).params)
                seen << QStringLiteral("%1|%2|%3|%4")
                            .arg(p.prompt)
                            .arg(int(p.type))
                            .arg(p.name)
                            .arg(int(p.optional));
            QVERIFY(error.isEmpty());
            QCOMPARE(seen, found);
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), error);
        }
    }

    void rebuild_data()
    {
        // Each row gives the SQL, the "NAME;value" list, and either the rebuilt text or the
        // expected error, with the other left empty.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");

        const QString amount =
            QStringLiteral("SELECT * FROM T WHERE\tA = :\"Amount;FLOAT;AMT;x\"\t");
        // A tab-enclosed optional condition left empty right after WHERE becomes 1=1, so the WHERE
        // stays valid. Each substituted value is padded with one space on each side.
        QTest::newRow("empty optional after WHERE")
            << amount << QStringList{"AMT;"} << "SELECT * FROM T WHERE 1=1  \t "
            << "";
        // A comma typed as the decimal separator comes out as a point, and the trailing zero goes:
        // "12,50" becomes 12.5.
        QTest::newRow("given float re-written")
            << amount << QStringList{"amt;12,50"} << "SELECT * FROM T WHERE\tA =  12.5 \t"
            << "";
        // Names match without regard to case, so the one value for CUST fills both descriptors,
        // even though their prompts differ.
        QTest::newRow("same name written twice")
            << "SELECT * FROM O WHERE C1 = :\"Customer;INTEGER;CUST\" OR C2 = "
               ":\"Again;INTEGER;cust\""
            << QStringList{"CUST;7"} << "SELECT * FROM O WHERE C1 =  7  OR C2 =  7 "
            << "";
        QTest::newRow("quote doubled")
            << "SELECT * FROM P WHERE NAME = :\"Name;STRING;NAME\"" << QStringList{"NAME;O'Brien"}
            << "SELECT * FROM P WHERE NAME =  'O''Brien' "
            << "";
        // The whole value becomes one literal with each quote doubled, so the OR never becomes
        // part of the condition.
        QTest::newRow("injection stays a string")
            << "SELECT * FROM P WHERE NAME = :\"Name;STRING;NAME\""
            << QStringList{"NAME;x') OR ('1'='1"}
            << "SELECT * FROM P WHERE NAME =  'x'') OR (''1''=''1' "
            << "";
        // With day-first settings "3.7.2001" is read as 3 July and written as the ISO literal
        // '2001-07-03'.
        QTest::newRow("date typed day first")
            << "SELECT * FROM P WHERE D >= :\"From;DATE;FROM\"" << QStringList{"FROM;3.7.2001"}
            << "SELECT * FROM P WHERE D >=  '2001-07-03' "
            << "";
        QTest::newRow("generated: both given")
            << kGenerated << QStringList{"A;5", "B;x"}
            << "SELECT * FROM T\nWHERE \t(A >  5 )\t    AND (B =  'x' )\nORDER BY A"
            << "";
        // The empty first condition becomes 1=1 and the following AND condition stays, so the
        // clause reads WHERE 1=1 AND (B = 'x').
        QTest::newRow("generated: first empty")
            << kGenerated << QStringList{"A;", "B;x"}
            << "SELECT * FROM T\nWHERE  1=1  \t     AND (B =  'x' )\nORDER BY A"
            << "";
        // An empty condition that is not first is dropped together with its leading AND, leaving
        // only the first condition before the line end.
        QTest::newRow("generated: last of line empty")
            << kGenerated << QStringList{"A;5", "B;"}
            << "SELECT * FROM T\nWHERE \t(A >  5 ) \t \nORDER BY A"
            << "";
        QTest::newRow("generated: both empty") << kGenerated << QStringList{"A;", "B;"}
                                               << "SELECT * FROM T\nWHERE  1=1   \t \nORDER BY A"
                                               << "";
        // HAVING follows the same rule as WHERE: an empty first condition becomes 1=1.
        QTest::newRow("HAVING left without its condition")
            << "SELECT G, SUM(V) S FROM T\nGROUP BY G\nHAVING \t(SUM(V) > "
               ":\"Min;FLOAT;MIN;o\")\nORDER BY G"
            << QStringList{"MIN;"}
            << "SELECT G, SUM(V) S FROM T\nGROUP BY G\nHAVING  1=1  \t \nORDER BY G"
            << "";
        const QString between =
            QStringLiteral("SELECT * FROM T WHERE X = 1\t AND Y BETWEEN :\"From;INTEGER;LO;o\" AND "
                           ":\"To;INTEGER;HI;o\"\t AND Z = 2");
        // A tab-enclosed segment holding two descriptors is dropped whole when either value is
        // empty, including its AND. The next two rows therefore expect the same text.
        QTest::newRow("condition with two values, second empty")
            << between << QStringList{"LO;1", "HI;"} << "SELECT * FROM T WHERE X = 1 \t  AND Z = 2"
            << "";
        QTest::newRow("condition with two values, first empty")
            << between << QStringList{"LO;", "HI;9"} << "SELECT * FROM T WHERE X = 1 \t  AND Z = 2"
            << "";
        // With no closing tab, the line break ends the optional segment, and the ORDER BY line
        // survives.
        QTest::newRow("last parameter closed by its line end")
            << "SELECT * FROM T WHERE\tA = :\"a;INTEGER;A;o\"\nORDER BY A" << QStringList{"A;"}
            << "SELECT * FROM T WHERE 1=1  \t \nORDER BY A"
            << "";
        // The tab inside 'x\ty' is literal text, so the segment that starts after WHERE ends at
        // the following tab, and the second value is quoted with its apostrophe doubled.
        QTest::newRow("tab inside a string literal is no boundary")
            << "SELECT * FROM T WHERE\tA = :\"a;INTEGER;A;o\" AND N <> 'x\ty'\t AND M = "
               ":\"m;STRING;M\""
            << QStringList{"A;", "M;' OR 1=1 --"}
            << "SELECT * FROM T WHERE 1=1  \t  AND M =  ''' OR 1=1 --' "
            << "";
        // Quoted identifiers, a colon inside them and casts pass through unchanged; only the
        // descriptor is replaced.
        QTest::newRow("identifiers and casts untouched")
            << "SELECT \"Last Name\", X::\"varchar\" FROM \"My:Table\" WHERE \"Id\" = "
               ":\"Id;INTEGER;ID\""
            << QStringList{"ID;3"}
            << "SELECT \"Last Name\", X::\"varchar\" FROM \"My:Table\" WHERE \"Id\" =  3 "
            << "";
        // The apostrophe inside the line comment does not open a string, so the descriptor on the
        // next line is still found.
        QTest::newRow("comment with an apostrophe")
            << "SELECT * FROM T -- customer's table\nWHERE A = :\"a;INTEGER;A\""
            << QStringList{"A;4"} << "SELECT * FROM T -- customer's table\nWHERE A =  4 "
            << "";
        // A trailing HAVING with nothing after it is removed from the rebuilt text.
        QTest::newRow("text ending in HAVING")
            << "SELECT G FROM T WHERE G > :\"g;INTEGER;G\" GROUP BY G HAVING  "
            << QStringList{"G;1"} << "SELECT G FROM T WHERE G >  1  GROUP BY G \t"
            << "";

        // With no enclosing tabs an optional parameter cannot be dropped, so an empty value is an
        // error naming its prompt.
        QTest::newRow("empty value without tabs")
            << "SELECT * FROM T WHERE A = :\"Amount;FLOAT;AMT;o\"" << QStringList{"AMT;"} << ""
            << "You must enter value in \"Amount\"";
        // A tab only encloses a condition on its own line; the one on the line above does not
        // count.
        QTest::newRow("tab on an earlier line does not enclose")
            << "SELECT * FROM T\t\nWHERE A = :\"Amount;FLOAT;AMT;o\"" << QStringList{"AMT;"} << ""
            << "You must enter value in \"Amount\"";
        // Integer and float values are checked before they are written, so text such as "1--" or
        // "1 OR 1=1" is rejected instead of reaching the SQL.
        QTest::newRow("integer with a comment")
            << "SELECT * FROM T WHERE A = :\"a;INTEGER;A\"" << QStringList{"A;1--"} << ""
            << "'1--' is not a valid integer value";
        QTest::newRow("float with a condition")
            << "SELECT * FROM T WHERE A = :\"a;FLOAT;A\"" << QStringList{"A;1 OR 1=1"} << ""
            << "'1 OR 1=1' is not a valid floating point value";
        // List mode has no way to match an unnamed descriptor, so the message quotes the
        // descriptor text.
        QTest::newRow("unnamed in list mode")
            << "SELECT * FROM T WHERE A = :\"Amount;FLOAT\"" << QStringList{} << ""
            << "Parameter name is missing:Amount;FLOAT";
        QTest::newRow("list line without semicolon")
            << "SELECT * FROM T WHERE A = :\"a;FLOAT;A\"" << QStringList{"A=5"} << ""
            << "Illegal parameter format! Use format ParamName;ParamValue";
    }
    void rebuild()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, given);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        try {
            const QString result = rebuildListed(sql, given);
            // Printing the result shows what was built when an error was expected but none came.
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("no error, got ") + result));
            QCOMPARE(result, expected);
        } catch (const Error &e) {
            QCOMPARE(e.message(), error);
        }
    }

    void textWithoutParametersIsKept()
    {
        // The colon and quote sit inside a string literal, so there are no parameters and the
        // text, tab included, must come back byte for byte.
        const QString sql = QStringLiteral("SELECT \"a\"\t FROM T WHERE X = ':\"'");
        const SqlParamPrompt prompt(sql, SqlPromptMode::Dialog, {}, {});
        QVERIFY(!prompt.hasParams());
        QVERIFY(!prompt.needsDialog());
        QCOMPARE(prompt.rebuild({}, SqlLiteralStyle{}, testsettings::dayMonthYear()), sql);
    }

    void fieldsToAsk()
    {
        // Five descriptors: two unnamed, CUST and cust sharing one name, and one optional DATE
        // between tabs.
        const QString sql = QStringLiteral(
            "SELECT :\"First;INTEGER\", :\"Second;INTEGER\", :\"Cust;STRING;CUST;o\", "
            ":\"Again;STRING;cust\" FROM T WHERE\t:\"Opt;DATE;OPT;o\" > D\t");
        // Remembered lines supply default texts, matched by name without regard to case. "junk"
        // has no semicolon and yields no default.
        const QStringList remembered = {"OPT;1.2.2003", "cust;Smith", "junk"};
        // In Dialog mode the given list does not answer fields: CUST is still asked despite
        // "CUST;ignored".
        const SqlParamPrompt asked(sql, SqlPromptMode::Dialog, remembered, {"CUST;ignored"});
        QStringList fields;
        // Item names follow descriptor positions, so the repeated cust descriptor (index 3) gets
        // no field and C3 is skipped.
        for (const SqlParamField &f : asked.fields())
            fields << QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(f.itemName, f.prompt, f.name)
                          .arg(int(f.required))
                          .arg(f.defaultText);
        // Unnamed parameters are asked for one by one; a name is asked once;
        // an optional parameter outside tabs cannot be left out.
        QCOMPARE(fields, (QStringList{"C0|First||1|", "C1|Second||1|", "C2|Cust|CUST|1|Smith",
                                      "C4|Opt|OPT|0|1.2.2003"}));
        QVERIFY(asked.needsDialog());

        const QString named = QStringLiteral(
            "SELECT * FROM T WHERE C = :\"Cust;STRING;CUST\" AND\tD > :\"Day;DATE;DAY;o\"\t");
        // In List mode the given "cust;Jones" answers CUST, so DAY is the only field left to ask.
        const SqlParamPrompt listed(named, SqlPromptMode::List, {}, {"cust;Jones"});
        QCOMPARE(listed.fields().size(), 1);
        QCOMPARE(listed.fields().front().name, QStringLiteral("DAY"));
        // Asked values are appended to the given lines as "NAME;value", in field order.
        QCOMPARE(listed.givenWithAsked({"cust;Jones"}, {"5.6.2004"}),
                 (QStringList{"cust;Jones", "DAY;5.6.2004"}));
        // rebuild takes asked values in the order of fields(), so "5.6.2004" fills DAY and is
        // written as 2004-06-05.
        QCOMPARE(listed.rebuild({"5.6.2004"}, SqlLiteralStyle{}, testsettings::dayMonthYear()),
                 QStringLiteral("SELECT * FROM T WHERE C =  'Jones'  AND\tD >  '2004-06-05' \t"));

        // An empty DAY is allowed because its descriptor is tab-enclosed, so every field is
        // answered and no dialog is needed.
        const SqlParamPrompt complete(named, SqlPromptMode::List, {}, {"CUST;a", "DAY;"});
        QVERIFY(!complete.needsDialog());
    }

    // The rebuilt statements run on real servers and return the rows their
    // values ask for; no value changes what a statement does.
    void runOnServers_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QList<int>>("ids");

        // Parts prices are 0.10, 2.50 and 10, so price >= 2,5 keeps ids 2 and 3, and leaving MIN
        // out keeps all three.
        const QString byPrice = QStringLiteral(
            "SELECT id FROM parts WHERE\tprice >= :\"Min;FLOAT;MIN;o\"\t ORDER BY id");
        const QString byName =
            QStringLiteral("SELECT id FROM parts WHERE name = :\"Name;STRING;NAME\" ORDER BY id");
        // P 0,5 with N Washer keeps only id 2: id 1 costs too little and id 3 is the Washer.
        const QString generated = QStringLiteral(
            "SELECT id FROM parts\nWHERE \t(price > :\"p;FLOAT;P;o\")\t    AND (name <> "
            ":\"n;STRING;N;o\")\nORDER BY id");
        const QString having = QStringLiteral("SELECT id FROM parts GROUP BY id\nHAVING "
                                              "\t(SUM(price) > :\"s;FLOAT;S;o\")\nORDER BY id");
        const QString byDate =
            QStringLiteral("SELECT id FROM parts WHERE made >= :\"From;DATE;FROM\" ORDER BY id");
        const QString byId = QStringLiteral("SELECT id FROM parts WHERE id = :\"Id;INTEGER;ID\"");

        // Every row is added once for each driver, so both engines must return the same ids.
        for (const char *driver : {"QSQLITE", "QPSQL"}) {
            // Returns a pointer to the new row, already holding the driver, so each row chain
            // below can continue with the remaining columns.
            auto row = [&](const char *name) {
                return &(QTest::addRow("%s: %s", driver, name) << QString::fromLatin1(driver));
            };
            *row("price given") << byPrice << QStringList{"MIN;2,5"} << QList<int>{2, 3};
            *row("price left out") << byPrice << QStringList{"MIN;"} << QList<int>{1, 2, 3};
            *row("name with a quote")
                << byName << QStringList{"NAME;O'Brien's nut"} << QList<int>{2};
            *row("name that tries a condition")
                << byName << QStringList{"NAME;x' OR '1'='1"} << QList<int>{};
            *row("name that tries a second statement")
                << byName << QStringList{"NAME;'; DELETE FROM parts; --"} << QList<int>{};
            *row("generated, both given")
                << generated << QStringList{"P;0,5", "N;Washer"} << QList<int>{2};
            *row("generated, both left out")
                << generated << QStringList{"P;", "N;"} << QList<int>{1, 2, 3};
            *row("generated, price left out")
                << generated << QStringList{"P;", "N;Bolt"} << QList<int>{2, 3};
            *row("having given") << having << QStringList{"S;1"} << QList<int>{2, 3};
            *row("having left out") << having << QStringList{"S;"} << QList<int>{1, 2, 3};
            *row("date typed day first")
                << byDate << QStringList{"FROM;4.7.2001"} << QList<int>{2, 3};
            *row("integer") << byId << QStringList{"ID;3"} << QList<int>{3};
        }
    }
    void runOnServers()
    {
        QFETCH(QString, driver);
        QFETCH(QString, sql);
        QFETCH(QStringList, given);
        QFETCH(QList<int>, ids);
        const bool pg = driver == QLatin1String("QPSQL");
        // PostgreSQL rows need m_pgMissing to be empty; otherwise that text is the reason
        // reported.
        DORVANE_REQUIRE(!pg || m_pgMissing.isEmpty(), m_pgMissing);
        QSqlDatabase db = pg ? m_pg : m_sqlite;

        QString run = sql;
        QStringList list = given;
        // Runs the full prompt in List mode with the driver's literal style; every row supplies
        // all values, so no window opens and run is rewritten in place.
        QVERIFY(PromptSqlParams(run, QString(), SqlPromptMode::List, nullptr, nullptr, &list,
                                SqlLiteralStyle::forDriver(0, driver),
                                testsettings::dayMonthYear()));
        QSqlQuery query(db);
        // On failure the driver error is shown together with the rebuilt statement.
        QVERIFY2(query.exec(run), qPrintable(query.lastError().text() + QLatin1Char('\n') + run));
        QList<int> found;
        while (query.next())
            found << query.value(0).toInt();
        QCOMPARE(found, ids);
        // A count of 3 shows that no value, such as the DELETE attempt, changed the table.
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM parts")) && query.next());
        QCOMPARE(query.value(0).toInt(), 3);
    }

    void dialogModeAsksAndWrites()
    {
        QString sql = QStringLiteral(
            "SELECT * FROM T WHERE A = :\"Amount;FLOAT\" AND B = :\"Who;STRING;WHO\"");
        QMap<QString, DlgEdit *> edits;
        // Called for each control as the dialog is built, so by the time the window shows, edits
        // maps item names such as C0 to their editors.
        auto collect = [&](TInputDLG &, const QString &name, QWidget *control, TDLGItem &) {
            edits[name] = qobject_cast<DlgEdit *>(control);
        };
        bool missed = false;
        // The handler runs once the modal parameter window appears. If it never appears, missed
        // stays true for the check below.
        dialogtesting::whenModal<InputDlgWindow>(
            [&](InputDlgWindow *window) {
                QCOMPARE(window->windowTitle(), QStringLiteral("Parameters"));
                // Only the typed value's characters get in: digits, minus and
                // the decimal separator.
                edits[QStringLiteral("C0")]->setFocus();
                // The x is refused, so the edit holds "12,5", which is written as 12.5.
                QTest::keyClicks(edits[QStringLiteral("C0")], QStringLiteral("1x2,5"));
                QTest::keyClicks(edits[QStringLiteral("C1")], QStringLiteral("it's"));
                // Return in an edit accepts the whole dialog.
                QTest::keyClick(edits[QStringLiteral("C0")], Qt::Key_Return);
            },
            &missed);
        QVERIFY(PromptSqlParams(sql, QStringLiteral("Parameters"), SqlPromptMode::Dialog, collect,
                                nullptr, nullptr, SqlLiteralStyle{}, testsettings::dayMonthYear()));
        QVERIFY(!missed);
        // Only two controls exist: one for the unnamed Amount and one for WHO.
        QCOMPARE(edits.keys(), (QStringList{"C0", "C1"}));
        QCOMPARE(sql, QStringLiteral("SELECT * FROM T WHERE A =  12.5  AND B =  'it''s' "));
    }

    void cancelKeepsEverything()
    {
        // The given list names B only, so A must be asked and the window opens.
        const QString original = QStringLiteral("SELECT * FROM T WHERE A = :\"a;INTEGER;A\"");
        QString sql = original;
        QStringList remembered = {"A;5"};
        QStringList given = {"B;1"};
        dialogtesting::whenModal<InputDlgWindow>(
            [](InputDlgWindow *window) { QTest::keyClick(window, Qt::Key_Escape); });
        QVERIFY(!PromptSqlParams(sql, QString(), SqlPromptMode::List, nullptr, &remembered, &given,
                                 SqlLiteralStyle{}, testsettings::dayMonthYear()));
        // On cancel the SQL and both lists are left exactly as passed in.
        QCOMPARE(sql, original);
        QCOMPARE(remembered, QStringList{"A;5"});
        QCOMPARE(given, QStringList{"B;1"});
    }

    void listModeAppendsAskedValues()
    {
        QString sql =
            QStringLiteral("SELECT * FROM T WHERE A = :\"a;INTEGER;A\" AND B = :\"b;INTEGER;B\"");
        QStringList remembered = {"A;41"};
        QStringList given = {"B;2"};
        dialogtesting::whenModal<InputDlgWindow>([](InputDlgWindow *window) {
            // The remembered value is the field's default text.
            window->tryAccept();
        });
        QVERIFY(PromptSqlParams(sql, QString(), SqlPromptMode::List, nullptr, &remembered, &given,
                                SqlLiteralStyle{}, testsettings::dayMonthYear()));
        // Accepting without typing submits the remembered 41 for A, and B comes from the given
        // list.
        QCOMPARE(sql, QStringLiteral("SELECT * FROM T WHERE A =  41  AND B =  2 "));
        // The asked A is appended after the given lines, and the remembered list is replaced by
        // that combined list.
        QCOMPARE(given, (QStringList{"B;2", "A;41"}));
        QCOMPARE(remembered, given);
    }

    void invalidValueKeepsDialogOpen()
    {
        QString sql = QStringLiteral("SELECT * FROM T WHERE A = :\"Big;INTEGER\"");
        QString message;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            // The window has a single edit, for the one unnamed INTEGER parameter.
            auto *edit = window->findChild<DlgEdit *>();
            // Twenty digits are too large to be accepted as an integer value.
            edit->setText(QStringLiteral("99999999999999999999"));
            // The error message is captured into message instead of being shown, so the test need
            // not dismiss it.
            dialogtesting::takeError(&message);
            window->tryAccept();
            // A rejected value keeps the window open, so a corrected value can still be accepted.
            QVERIFY(window->isVisible());
            edit->setText(QStringLiteral("-3"));
            window->tryAccept();
        });
        QVERIFY(PromptSqlParams(sql, QString(), SqlPromptMode::Dialog, nullptr, nullptr, nullptr,
                                SqlLiteralStyle{}, testsettings::dayMonthYear()));
        QCOMPARE(message, QStringLiteral("'99999999999999999999' is not a valid integer value"));
        QCOMPARE(sql, QStringLiteral("SELECT * FROM T WHERE A =  -3 "));
    }

    void cleanupTestCase()
    {
        // Each handle is closed and reset before removal, since Qt warns when a connection is
        // removed while a QSqlDatabase copy of it still exists.
        m_sqlite.close();
        m_pg.close();
        m_sqlite = QSqlDatabase();
        m_pg = QSqlDatabase();
        // Removes every named connection, SQLite and PostgreSQL alike.
        for (const QString &name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
    }

private:
    // Creates the same three parts rows on either engine. PostgreSQL gets a TEMP table that ends
    // with its session, and SQLite stores dates as ISO text, so the date comparison in
    // runOnServers works by text order. The && chain stops at the first failed statement and
    // returns false.
    static bool createParts(QSqlDatabase &db, bool pg)
    {
        QSqlQuery q(db);
        const QString create = pg ? QStringLiteral("CREATE TEMP TABLE parts (id integer, name "
                                                   "text, price numeric(10,2), made date)")
                                  : QStringLiteral("CREATE TABLE parts (id INTEGER, name TEXT, "
                                                   "price REAL, made TEXT)");
        return q.exec(create) &&
               q.exec(QStringLiteral("INSERT INTO parts VALUES (1, 'Bolt', 0.10, '2001-07-03')")) &&
               q.exec(QStringLiteral(
                   "INSERT INTO parts VALUES (2, 'O''Brien''s nut', 2.50, '2001-07-04')")) &&
               q.exec(QStringLiteral("INSERT INTO parts VALUES (3, 'Washer', 10, '2002-01-01')"));
    }

    // Holds the SQLite file and removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    QSqlDatabase m_sqlite;
    QSqlDatabase m_pg;
    // Empty when PostgreSQL opened; otherwise the reason its rows are skipped.
    QString m_pgMissing;
};

// Creates the application object needed by the dialog tests and runs every private slot in order.
QTEST_MAIN(TestSqlParams)
#include "tst_sqlparamdescriptors.moc"
