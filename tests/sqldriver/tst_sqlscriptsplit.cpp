// Splitting SQL scripts into statements: where each ends, the line it
// starts on, and what cannot run; fed whole and a character at a time, and
// on SQLite's syntax checked against SQLite's own idea of a complete
// statement.
#include "sqltext/sqlscript.h"

#include <QtTest>
#include <sqlite3.h>

using namespace dorvane;

namespace {

// "LINE|statement", or "LINE!error" for a piece that cannot run.
QStringList described(const QList<SqlScriptStatement> &pieces)
{
    QStringList out;
    for (const SqlScriptStatement &p : pieces)
        out.append(p.error.isEmpty() ? QString::number(p.line) + u'|' + p.text
                                     : QString::number(p.line) + u'!' + p.error);
    return out;
}

} // namespace

class TestSqlScriptSplit : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("script");
        // True picks `SqlScriptDialect::Firebird`; false picks `Standard`.
        QTest::addColumn<bool>("firebird");
        QTest::addColumn<bool>("sqliteSyntax"); // SQLite agrees on every boundary
        QTest::addColumn<QStringList>("pieces");

        // A `;` inside single quotes, a doubled `''` quote, double quotes, brackets or backticks
        // ends nothing. The `;` that does end a statement is dropped from its text, and each line
        // number is the line where the statement starts.
        QTest::newRow("strings and names hide ;")
            << "INSERT INTO t VALUES ('a;b', 'it''s;');\n"
               "SELECT \"x;y\", [p;q], `r;s` FROM t;"
            << false << true
            << QStringList{"1|INSERT INTO t VALUES ('a;b', 'it''s;')",
                           "2|SELECT \"x;y\", [p;q], `r;s` FROM t"};
        QTest::newRow("comments hide ;, lines counted")
            << "-- one; two\n\n/* a;\n b; */ SELECT 1; -- after;\nSELECT 2\n;" << false << true
            << QStringList{"4|SELECT 1", "5|SELECT 2"};
        // A last statement without `;` still comes out, with the blanks around it trimmed.
        QTest::newRow("no final ;") << "SELECT 1;\n  SELECT 2  \n"
                                    << false << true << QStringList{"1|SELECT 1", "2|SELECT 2"};
        // Pieces holding only blanks or comments yield nothing at all.
        QTest::newRow("empty pieces") << " ; ;\n-- only a comment\n"
                                      << false << true << QStringList{};
        // SQLite has no dollar quotes, so the row skips the SQLite check. The tagged form `$body$`
        // ends only at the same tag.
        QTest::newRow("dollar quotes")
            << "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql;\n"
               "DO $body$ BEGIN PERFORM 1; END $body$;"
            << false << false
            << QStringList{"1|CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql",
                           "2|DO $body$ BEGIN PERFORM 1; END $body$"};
        QTest::newRow("SQLite trigger with CASE")
            << "CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n"
               "  UPDATE t SET a = CASE WHEN new.a > 0 THEN 1 ELSE 0 END;\n"
               "  DELETE FROM u;\nEND;\nSELECT 1;"
            << false << true
            << QStringList{"1|CREATE TRIGGER tr AFTER INSERT ON t BEGIN\n"
                           "  UPDATE t SET a = CASE WHEN new.a > 0 THEN 1 ELSE 0 END;\n"
                           "  DELETE FROM u;\nEND",
                           "5|SELECT 1"};
        // BEGIN followed directly by `;` starts a transaction, so the `;` ends it like any other
        // statement.
        QTest::newRow("transaction BEGIN is no body")
            << "BEGIN;\nINSERT INTO t VALUES (1);\nEND;" << false << true
            << QStringList{"1|BEGIN", "2|INSERT INTO t VALUES (1)", "3|END"};
        QTest::newRow("BEGIN ATOMIC")
            << "CREATE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2; "
               "END;\nSELECT 3;"
            << false << false
            << QStringList{"1|CREATE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT "
                           "1; SELECT 2; END",
                           "2|SELECT 3"};
        // END IF and END CASE close their own blocks, not the procedure body; only the bare END
        // does.
        QTest::newRow("procedure with END IF and END CASE")
            << "CREATE PROCEDURE p() BEGIN IF 1 THEN SELECT 1; END IF; CASE 1 WHEN 1 THEN "
               "SELECT 2; END CASE; END;\nSELECT 4;"
            << false << false
            << QStringList{"1|CREATE PROCEDURE p() BEGIN IF 1 THEN SELECT 1; END IF; CASE 1 "
                           "WHEN 1 THEN SELECT 2; END CASE; END",
                           "2|SELECT 4"};
        // In the Firebird dialect the body starts at AS, so the `;` after DECLARE stays inside it.
        // The `$` in RDB$DATABASE does not open a dollar quote, since the statement still ends at
        // its `;`.
        QTest::newRow("Firebird body after AS")
            << "CREATE PROCEDURE p AS DECLARE VARIABLE x INT; BEGIN x = 1; END;\nSELECT 1 FROM "
               "RDB$DATABASE;"
            << true << false
            << QStringList{"1|CREATE PROCEDURE p AS DECLARE VARIABLE x INT; BEGIN x = 1; END",
                           "2|SELECT 1 FROM RDB$DATABASE"};
        // SET TERM statements produce no piece. They only change the terminator, and the pieces
        // between them keep their own line numbers, 2 and 4.
        QTest::newRow("SET TERM")
            << "SET TERM ^ ;\nCREATE TRIGGER t1 FOR t BEFORE INSERT AS BEGIN new.a = 1; END^\n"
               "SET TERM ; ^\nSELECT 1 FROM RDB$DATABASE;"
            << true << false
            << QStringList{"2|CREATE TRIGGER t1 FOR t BEFORE INSERT AS BEGIN new.a = 1; END",
                           "4|SELECT 1 FROM RDB$DATABASE"};
        // A terminator can be two characters long. After `SET TERM ; !!` the plain `;` ends SELECT
        // 1 again.
        QTest::newRow("SET TERM of two characters")
            << "SET TERM !! ;\nEXECUTE BLOCK AS BEGIN END!!\nSET TERM ; !!\nSELECT 1;" << true
            << false << QStringList{"2|EXECUTE BLOCK AS BEGIN END", "4|SELECT 1"};
        QTest::newRow("shell commands take their line")
            << "SELECT 1;\n.mode csv\n  \\connect other\n\\restrict k1\nSELECT 2;\n"
               "\\unrestrict k1\n"
            << false << false
            << QStringList{
                   "1|SELECT 1", "2!.mode is a command of the sqlite3 shell, not SQL; not run.",
                   "3!\\connect is a command of the psql shell, not SQL; not run.", "5|SELECT 2"};
        QTest::newRow("psql COPY rows skipped")
            << "SET x = 1;\nCOPY t (a, b) FROM stdin;\n1\tit's; -- not SQL\n2\t'\n\\.\n"
               "SELECT 2;\nCOPY u FROM STDIN;\n3\tx"
            << false << false
            << QStringList{"1|SET x = 1",
                           "2!COPY FROM STDIN takes its rows from the psql shell; not run "
                           "(dump with --inserts).",
                           "6|SELECT 2",
                           "7!COPY FROM STDIN takes its rows from the psql shell; not run "
                           "(dump with --inserts)."};
        // An unclosed quote swallows the rest of the script, so SELECT 2 never appears. The error
        // carries the line where the statement starts.
        QTest::newRow("unterminated string")
            << "SELECT 1;\nINSERT INTO t VALUES ('it''s;\nSELECT 2;" << false << false
            << QStringList{"1|SELECT 1", "2!Unterminated string."};
        // `'a'''` closes after the doubled quote, so it is not reported as unterminated.
        QTest::newRow("string ending in a doubled quote")
            << "SELECT 'a'''" << false << false << QStringList{"1|SELECT 'a'''"};
        QTest::newRow("unterminated comment")
            << "SELECT 1;\n\n/* never closed; SELECT 2;" << false << false
            << QStringList{"1|SELECT 1", "3!Unterminated comment."};
        QTest::newRow("unterminated quoted name")
            << "SELECT \"a;\nb" << false << false << QStringList{"1!Unterminated quoted name."};
        // An unclosed dollar quote is reported with the same message as an unclosed string.
        QTest::newRow("unterminated dollar quote")
            << "SELECT $$ x;" << false << false << QStringList{"1!Unterminated string."};
    }

    void split()
    {
        QFETCH(QString, script);
        QFETCH(bool, firebird);
        QFETCH(bool, sqliteSyntax);
        QFETCH(QStringList, pieces);
        const SqlScriptDialect dialect =
            firebird ? SqlScriptDialect::Firebird : SqlScriptDialect::Standard;

        // Split in one call, as the baseline for the character-by-character run below.
        const QList<SqlScriptStatement> whole = splitStatements(script, dialect);
        QCOMPARE(described(whole), pieces);

        // Arriving a character at a time changes nothing, and what is held
        // never outgrows the statement being read.
        SqlScriptSplitter splitter(dialect);
        QList<SqlScriptStatement> piecemeal;
        // Each `add` returns only the statements it completed; the pieces are gathered in order.
        for (QChar c : script)
            piecemeal.append(splitter.add(QStringView(&c, 1)));
        // `finish` flushes a statement left without a terminator, or the error for an unclosed
        // quote or comment.
        piecemeal.append(splitter.finish());
        QCOMPARE(described(piecemeal), pieces);
        // After `finish`, nothing may stay held.
        QCOMPARE(splitter.pendingSize(), 0);

        if (!sqliteSyntax)
            return;
        // SQLite ends each statement where it does, and at no ";" before.
        for (const SqlScriptStatement &p : whole) {
            // The stored text lacks its terminator, so `;` is appended. `sqlite3_complete` returns
            // nonzero only when the text ends in a complete statement.
            const QByteArray text = p.text.toUtf8() + ';';
            QVERIFY2(sqlite3_complete(text.constData()), text.constData());
            // Every earlier `;` must leave SQLite's prefix incomplete, for example the one after
            // "DELETE FROM u" inside the trigger. `i + 1 < text.size()` skips the appended final
            // `;`.
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                if (text[i] == ';')
                    QVERIFY2(!sqlite3_complete(text.left(i + 1).constData()),
                             text.left(i + 1).constData());
            }
        }
    }

    // A long script fed in blocks holds only the statement not yet ended,
    // never the comments and blank lines between statements.
    void heldTextStaysSmall()
    {
        // Built without a dialect argument, so the splitter's default dialect is used.
        SqlScriptSplitter splitter;
        // The quoted `'a;''b'` makes the splitter track quotes while counting.
        const QString statement = QStringLiteral("INSERT INTO t VALUES (1, 'a;''b');\n");
        const QString comments = QStringLiteral("-- note; more\n/* c; */\n\n").repeated(200);
        qsizetype largest = 0;
        int count = 0;
        // 200 blocks of 50 statements each; every statement is ended, so 10000 must come out.
        for (int block = 0; block < 200; ++block) {
            count += int(splitter.add(statement.repeated(50) + comments).size());
            // Sampled after each block, which ends in comments and blank lines after the last `;`.
            largest = qMax(largest, splitter.pendingSize());
        }
        count += int(splitter.finish().size());
        QCOMPARE(count, 200 * 50);
        // A bound below one statement's length shows that neither the comments nor whole
        // statements are kept between blocks.
        QVERIFY2(largest < statement.size(), QByteArray::number(largest));
    }
};

QTEST_GUILESS_MAIN(TestSqlScriptSplit)
#include "tst_sqlscriptsplit.moc"
