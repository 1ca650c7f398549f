// The calculated-column language: compiling, running, listings and errors.
#include "expr/eeexpr.h"
#include "expr/eeprog.h"

#include "helpers.h"

#include <QtTest>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

using namespace dorvane;
using namespace dorvane::testing;

// Counts heap allocations so that a test can show the per-row path makes
// none.
static std::atomic<long> g_allocations{0};

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 15);
}

// A program with the names a calculated column offers, inputs given as
// "A=2 B=-1", and every assignment written down as "NAME=value".
struct Machine
{
    explicit Machine(const RegionalSettings &settings = regionals(u'.', u'/')) : prog(settings)
    {
        prog.SetVars({"Result", "A", "B", "C", "X", "Y"});
        prog.SetIndexVars({"ARR"});
        prog.SetAggFunctions({"SUM", "MAX"});
        prog.SetFields({"AMOUNT", "QTY"});
        prog.SetFunctions({"sqrt"});
        prog.OnGetVarValue = [this](TeeCustomExpr &, int index, double &value) {
            value = inputs.value(prog.Vars().at(index));
        };
        prog.OnGetIndexVarValue = [](TeeCustomExpr &, int, double &value, int element) {
            value = element * 10;
        };
        // SUM(AMOUNT) 60, MAX(AMOUNT) 30, QTY aggregates 1000 more.
        prog.OnGetAggregateValue = [](TeeCustomExpr &, int function, double &value, int field) {
            value = (function == 0 ? 60 : 30) + field * 1000;
        };
        prog.OnGetFunctionValue = [](TeeCustomExpr &, int, double &value, double argument) {
            value = std::sqrt(argument);
        };
        prog.OnAssignVar = [this](TeeProg &sender, int index, double value) {
            trace.append(sender.Vars().at(index) + u'=' + number(value));
        };
        prog.OnAssignIndexVar = [this](TeeProg &sender, int index, double value, int element) {
            trace.append(sender.IndexVars().at(index) + u'[' + QString::number(element) +
                         QStringLiteral("]=") + number(value));
        };
    }

    QString run(const QString &source, const QString &values)
    {
        inputs.clear();
        for (const QString &pair : values.split(u' ', Qt::SkipEmptyParts))
            inputs.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1).toDouble());
        trace.clear();
        prog.Compile(source);
        prog.Run();
        return trace.join(QStringLiteral("; "));
    }

    TeeProg prog;
    QHash<QString, double> inputs;
    QStringList trace;
};

const char *const kNested = "IF (A > 0) THEN"
                            "  IF (B > 0) THEN X = 1; ELSE X = 2; ENDIF;"
                            "  Y = 3;"
                            "ELSE"
                            "  IF (B > 0) THEN X = 4; ENDIF;"
                            "  Y = 5;"
                            "ENDIF;"
                            "RESULT = 9;";

} // namespace

Q_DECLARE_METATYPE(RegionalSettings)

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void runs_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("expected");

        QTest::newRow("powers group from the right") << "RESULT = 2 ^ 3 ^ 2;"
                                                     << ""
                                                     << "RESULT=512";
        QTest::newRow("minus groups from the left") << "RESULT = 10 - 4 - 3;"
                                                    << ""
                                                    << "RESULT=3";
        QTest::newRow("precedence") << "RESULT = 2 + 3 * 4 - 6 / 2 ^ 1;"
                                    << ""
                                    << "RESULT=11";
        QTest::newRow("parentheses") << "RESULT = (2 + 3) * (4 - 1);"
                                     << ""
                                     << "RESULT=15";
        QTest::newRow("signed numbers") << "RESULT = -2 ^ 2; X = 2 - -3; Y = 2 ^ -1 + +1.5;"
                                        << ""
                                        << "RESULT=4; X=5; Y=2";
        QTest::newRow("zero to the zero and negative squared") << "RESULT = 0 ^ 0; X = (0 - 2) ^ 2;"
                                                               << ""
                                                               << "RESULT=1; X=4";
        QTest::newRow("negating a variable") << "RESULT = 0 - A;"
                                             << "A=5"
                                             << "RESULT=-5";
        QTest::newRow("variables, any case") << "result = a * B + c / 2;"
                                             << "A=2 B=3 C=4"
                                             << "RESULT=8";
        QTest::newRow("then branch")
            << "IF (A > 0) THEN RESULT = A * B + C / 2; ELSE RESULT = 0; ENDIF;"
            << "A=2 B=3 C=4"
            << "RESULT=8";
        QTest::newRow("else branch")
            << "IF (A > 0) THEN RESULT = A * B + C / 2; ELSE RESULT = 0; ENDIF;"
            << "A=-1 B=3 C=4"
            << "RESULT=0";
        QTest::newRow("no else, false") << "IF (A > 0) THEN X = 1; ENDIF; Y = 2;"
                                        << "A=0"
                                        << "Y=2";
        QTest::newRow("nested, both true") << kNested << "A=1 B=1"
                                           << "X=1; Y=3; RESULT=9";
        QTest::newRow("nested, inner false") << kNested << "A=1 B=0"
                                             << "X=2; Y=3; RESULT=9";
        QTest::newRow("nested in else") << kNested << "A=0 B=1"
                                        << "X=4; Y=5; RESULT=9";
        QTest::newRow("nested, both false") << kNested << "A=0 B=0"
                                            << "Y=5; RESULT=9";
        QTest::newRow("relation with arithmetic") << "IF (A + B > 3) THEN X = 1; ENDIF;"
                                                  << "A=2 B=2"
                                                  << "X=1";
        QTest::newRow("relational operators")
            << "IF (A = 1) THEN X = 1; ENDIF; IF (A <> 1) THEN X = 2; ENDIF;"
               "IF (A != 2) THEN X = 3; ENDIF; IF (A ! = 1) THEN X = 4; ENDIF;"
               "IF (A < 1) THEN X = 5; ENDIF; IF (A <= 1) THEN X = 6; ENDIF;"
               "IF (A > 1) THEN X = 7; ENDIF; IF (A >= 1) THEN X = 8; ENDIF;"
            << "A=1"
            << "X=1; X=3; X=6; X=8";

        // AND binds tighter than OR; parentheses group.
        const char *andOr = "IF ((A > 1) AND (B > 1) OR (C > 1)) THEN X = 1; ELSE X = 0; ENDIF;";
        QTest::newRow("and-or, or side") << andOr << "C=2"
                                         << "X=1";
        QTest::newRow("and-or, and side") << andOr << "A=2 B=2"
                                          << "X=1";
        QTest::newRow("and-or, neither") << andOr << "A=2"
                                         << "X=0";
        const char *orAnd = "IF (A > 1 OR B > 1 AND C > 1) THEN X = 1; ELSE X = 0; ENDIF;";
        QTest::newRow("or-and, left alone") << orAnd << "A=2"
                                            << "X=1";
        QTest::newRow("or-and, and half") << orAnd << "B=2"
                                          << "X=0";
        QTest::newRow("or-and, and whole") << orAnd << "B=2 C=2"
                                           << "X=1";
        const char *grouped = "IF (A > 1 AND (B > 1 OR C > 1)) THEN X = 1; ELSE X = 0; ENDIF;";
        QTest::newRow("grouped or, left false") << grouped << "C=2"
                                                << "X=0";
        QTest::newRow("grouped or, right side") << grouped << "A=2 C=2"
                                                << "X=1";
        const char *leading = "IF ((A > 1 OR B > 1) AND C > 1) THEN X = 1; ELSE X = 0; ENDIF;";
        QTest::newRow("leading group true, and false") << leading << "A=2"
                                                       << "X=0";
        QTest::newRow("leading group true, and true") << leading << "A=2 C=2"
                                                      << "X=1";
        QTest::newRow("long chain")
            << "IF (A = 1 AND B = 1 AND C = 1 OR A = 2 AND B = 2) THEN X = 1; ENDIF;"
            << "A=2 B=2"
            << "X=1";
        // A decided condition does not evaluate the rest.
        QTest::newRow("and guards a division")
            << "IF ((A <> 0) AND (B / A > 1)) THEN X = 1; ELSE X = 0; ENDIF;"
            << "B=5"
            << "X=0";
        QTest::newRow("or guards a division")
            << "IF ((A = 0) OR (B / A > 1)) THEN X = 1; ELSE X = 0; ENDIF;"
            << "B=5"
            << "X=1";

        QTest::newRow("comments") << "{ one }{ two \" é } RESULT = {inside} 1; { tail }"
                                  << ""
                                  << "RESULT=1";
        QTest::newRow("indexed variables") << "ARR[2] = ARR[3] + 1;"
                                           << ""
                                           << "ARR[2]=31";
        QTest::newRow("aggregates") << "RESULT = MAX(AMOUNT) - SUM(amount) / 3 + max(QTY);"
                                    << ""
                                    << "RESULT=1040";
        QTest::newRow("function") << "RESULT = SQRT(A * A + 9) + 1;"
                                  << "A=4"
                                  << "RESULT=6";
        QTest::newRow("empty program") << " { nothing } "
                                       << ""
                                       << "";
    }
    void runs()
    {
        QFETCH(QString, source);
        QFETCH(QString, values);
        QFETCH(QString, expected);
        Machine machine;
        QCOMPARE(machine.run(source, values), expected);
    }

    void compileErrors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("position");

        QTest::newRow("sign before a name") << "RESULT = -X;"
                                            << "Float expected!" << 11;
        QTest::newRow("unknown name") << "RESULT = 0 - Z;"
                                      << "Unknown identifier" << 14;
        QTest::newRow("condition must be one group") << "IF (A > 1) AND (B > 1) THEN X = 1; ENDIF;"
                                                     << "THEN expected" << 14;
        QTest::newRow("parenthesis opens a condition") << "IF ((A + B) > 3) THEN X = 1; ENDIF;"
                                                       << "Relational operator expected" << 11;
        QTest::newRow("not-less is no relation") << "IF (A !< 1) THEN X = 1; ENDIF;"
                                                 << "Relational operator expected" << 8;
        QTest::newRow("missing logical operator") << "IF (A > 1 B > 1) THEN X = 1; ENDIF;"
                                                  << "Logical operator expected (AND | OR)" << 11;
        QTest::newRow("semicolon after ENDIF") << "IF (A = 1) THEN X = 1; ENDIF"
                                               << "; expected!" << 28;
        QTest::newRow("empty branch") << "IF (A = 1) THEN ELSE X = 1; ENDIF;"
                                      << "= expected!" << 22;
        QTest::newRow("empty else") << "IF (A = 1) THEN X = 1; ELSE ENDIF;"
                                    << "= expected!" << 34;
        QTest::newRow("missing ENDIF") << "IF (A = 1) THEN X = 1;"
                                       << "ENDIF expected" << 22;
        QTest::newRow("unknown var") << "Z = 1;"
                                     << "Unknown var" << 3;
        QTest::newRow("unknown index var") << "Z[1] = 1;"
                                           << "Unknown index var " << 2;
        QTest::newRow("unknown field") << "RESULT = MAX(PRICE);"
                                       << "Unknown field name" << 18;
        QTest::newRow("no assignment") << "RESULT 1;"
                                       << "= expected!" << 8;
        QTest::newRow("no semicolon") << "RESULT = 1"
                                      << "; expected!" << 10;
        QTest::newRow("no statement") << "5 = 1;"
                                      << "Identifier expected!" << 1;
        QTest::newRow("date without dates") << "RESULT = \"12/05/2000\";"
                                            << "Float expected!" << 21;
        QTest::newRow("missing operand") << "RESULT = 1 +;"
                                         << "Float expected!" << 13;
        QTest::newRow("open parenthesis") << "RESULT = (1;"
                                          << ") expected!" << 12;
        QTest::newRow("index without element") << "RESULT = ARR 1;"
                                               << "[ expected!" << 14;
        QTest::newRow("function without argument") << "RESULT = SQRT 4;"
                                                   << "( expected!" << 15;
        QTest::newRow("unknown character") << "RESULT = é;"
                                           << "Syntax error" << 10;
        QTest::newRow("runaway comment") << "RESULT = 1; { open"
                                         << "Runaway comment detected" << 18;
        const QString longSum = QStringLiteral("RESULT = 1") + QStringLiteral(" + 1").repeated(499);
        QTest::newRow("just fits") << longSum + u';' << "" << -1;
        QTest::newRow("code over 1000 items")
            << longSum + QStringLiteral(" + 1;") << "Stack Full" << int(longSum.size()) + 4;
        QTest::newRow("nesting beyond reason")
            << QStringLiteral("RESULT = %1 1 %2;").arg(QString(300, u'('), QString(300, u')'))
            << "Stack Full" << 266;
    }
    void compileErrors()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        QFETCH(int, position);
        Machine machine;
        QCOMPARE(errorOf([&] { machine.prog.Compile(source); }), message);
        QCOMPARE(machine.prog.Compiled(), message.isEmpty());
        QCOMPARE(machine.prog.ErrorPosition(), position);
    }

    void runErrors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("nextRow");
        QTest::newRow("division by zero") << "RESULT = 1 / A;"
                                          << "Floating point division by zero"
                                          << "RESULT=0.25";
        QTest::newRow("zero by zero") << "RESULT = 0 / A;"
                                      << "Invalid floating point operation"
                                      << "RESULT=0";
        QTest::newRow("root of a negative") << "RESULT = (A - 4) ^ 0.5 - 1;"
                                            << "Invalid floating point operation"
                                            << "RESULT=-1";
        QTest::newRow("zero to a negative power") << "RESULT = A ^ -1;"
                                                  << "Floating point division by zero"
                                                  << "RESULT=0.25";
        QTest::newRow("overflow") << "RESULT = 10 ^ 300 * 10 ^ (300 - A * 75);"
                                  << "Floating point overflow"
                                  << "RESULT=1e+300";
        QTest::newRow("in a condition") << "IF (1 / A > 0) THEN X = 1; ENDIF;"
                                        << "Floating point division by zero"
                                        << "X=1";
    }
    void runErrors()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        QFETCH(QString, nextRow);
        Machine machine;
        QCOMPARE(errorOf([&] { machine.run(source, "A=0"); }), message);
        // The failed row leaves nothing behind: the next one runs from the start.
        QCOMPARE(machine.run(source, "A=4"), nextRow);
    }

    void listings_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("listing");
        QTest::newRow("if-else")
            << "IF (A > 0) THEN RESULT = A * B + C / 2; ELSE RESULT = 0; ENDIF;"
            << QStringList{"IF",      "VARIABLE A", "REL: >",     "0.00000", "THEN",
                           "RESULT=", "VARIABLE A", "VARIABLE B", "*",       "VARIABLE C",
                           "2.00000", "/",          "+",          "ELSE",    "RESULT=",
                           "0.00000", "ENDIF"};
        QTest::newRow("names") << "ARR[2] = MAX(amount) ^ sqrt(-1.5) - ARR[7];"
                               << QStringList{"ARR[2]=",  "AGGREGATE FUNCTION MAX(AMOUNT)",
                                              "-1.50000", "FUNCTION SQRT",
                                              "^",        "INDEX VARIABLE ARR",
                                              "-"};
        QTest::newRow("conditions keep their written order")
            << "IF ((A = 1) OR (B <> 2) AND (C <= 3) OR A >= 4 AND B < 5) THEN X = 1; ENDIF;"
            << QStringList{
                   "IF",      "VARIABLE A", "REL: =",  "1.00000",    "OR",      "VARIABLE B",
                   "REL: <>", "2.00000",    "AND",     "VARIABLE C", "REL: <=", "3.00000",
                   "OR",      "VARIABLE A", "REL: >=", "4.00000",    "AND",     "VARIABLE B",
                   "REL: <",  "5.00000",    "THEN",    "X=",         "1.00000", "ENDIF"};
    }
    void listings()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, listing);
        Machine machine;
        machine.prog.Compile(source);
        QCOMPARE(machine.prog.Listing(), listing);
    }

    void listingUsesDecimalSeparator()
    {
        Machine machine(regionals(u',', u'.'));
        machine.prog.Compile("RESULT = 2,25;");
        QCOMPARE(machine.prog.Listing(), (QStringList{"RESULT=", "2,25000"}));
    }

    void dates_data()
    {
        QTest::addColumn<RegionalSettings>("settings");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        const RegionalSettings german = regionals(u',', u'.');
        const RegionalSettings american = regionals(u'.', u'/', RegionalSettings::MonthDayYear);
        QTest::newRow("day zero") << german << "\"30.12.1899\""
                                  << "0";
        QTest::newRow("first of 1900") << german << "\"1.1.1900\""
                                       << "2";
        QTest::newRow("day first") << german << "\"12.05.2000\""
                                   << "36658";
        QTest::newRow("month first") << american << "\"5/12/2000\""
                                     << "36658";
        QTest::newRow("difference and comma decimals")
            << german << "\"12.05.2000\" - \"28.02.2000\" + 0,5"
            << "74.5";
        QTest::newRow("not a date") << german << "\"31.02.2000\""
                                    << "'31.02.2000' is not a valid date";
        QTest::newRow("date token is no number") << german << "12.05.2000"
                                                 << "Float expected!";
    }
    void dates()
    {
        QFETCH(RegionalSettings, settings);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        TeeExpr expr(settings);
        expr.SetAllowDates(true);
        expr.SetExpression(source);
        QString result;
        const QString error = errorOf([&] { result = number(expr.Evaluate()); });
        QCOMPARE(error.isEmpty() ? result : error, expected);
    }

    void programDatesNeedAllowDates()
    {
        Machine machine(regionals(u'.', u'.'));
        machine.prog.SetAllowDates(true);
        QCOMPARE(machine.run("RESULT = \"12.05.2000\";", ""), QStringLiteral("RESULT=36658"));
        machine.prog.SetAllowDates(false);
        QCOMPARE(errorOf([&] { machine.run("RESULT = \"12.05.2000\";", ""); }),
                 QStringLiteral("Float expected!"));
    }

    void singleExpression_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("arithmetic") << "(1 + 2) * 3 ^ 2 / 9"
                                    << "3";
        QTest::newRow("variables and functions") << "sqrt(A * 4) - B"
                                                 << "1";
        QTest::newRow("trailing token") << "1 + 2 3"
                                        << "+ expected!";
        QTest::newRow("statement in an expression") << "A = 1"
                                                    << "+ expected!";
        QTest::newRow("empty") << ""
                               << "Float expected!";
    }
    void singleExpression()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        TeeExpr expr(regionals(u'.', u'/'));
        expr.SetVars({"a", "b"});
        expr.SetFunctions({"SQRT"});
        expr.OnGetVarValue = [](TeeCustomExpr &, int index, double &value) {
            value = index == 0 ? 4 : 3;
        };
        expr.OnGetFunctionValue = [](TeeCustomExpr &, int, double &value, double argument) {
            value = std::sqrt(argument);
        };
        expr.SetExpression(source);
        QString result;
        const QString error = errorOf([&] { result = number(expr.Evaluate()); });
        QCOMPARE(error.isEmpty() ? result : error, expected);
    }

    void unassignedEventsGiveZero()
    {
        TeeProg prog(regionals(u'.', u'/'));
        prog.SetVars({"RESULT", "A"});
        prog.SetAggFunctions({"SUM"});
        prog.SetFields({"A"});
        prog.SetFunctions({"F"});
        double result = -1;
        prog.OnAssignVar = [&](TeeProg &, int, double value) { result = value; };
        prog.Compile("RESULT = A + SUM(A) + F(7) + 1;");
        prog.Run();
        QCOMPARE(result, 1.0);
    }

    void compileState()
    {
        Machine machine;
        machine.prog.SetExpression("RESULT = A;");
        QVERIFY(!machine.prog.Compiled());
        machine.prog.SetCompiled(true);
        QVERIFY(machine.prog.Compiled());
        QCOMPARE(machine.prog.Code().Count(), 2);

        // A changed list asks for a new compilation; Run does it.
        machine.prog.SetVars({"A", "RESULT"});
        QVERIFY(!machine.prog.Compiled());
        machine.inputs.insert("A", 7);
        machine.prog.Run();
        QVERIFY(machine.prog.Compiled());
        QCOMPARE(machine.trace, QStringList{"RESULT=7"});

        machine.prog.SetExpression("RESULT = ;");
        QCOMPARE(errorOf([&] { machine.prog.Run(); }), QStringLiteral("Float expected!"));
        QVERIFY(!machine.prog.Compiled());
        QCOMPARE(errorOf([&] { machine.prog.SetCompiled(true); }),
                 QStringLiteral("Float expected!"));
    }

    void boundVariablesSkipTheEvent()
    {
        Machine machine;
        int asked = 0;
        machine.prog.OnGetVarValue = [&](TeeCustomExpr &, int, double &value) {
            ++asked;
            value = 100;
        };
        machine.prog.Compile("IF (A > 0) THEN RESULT = A + B + MAX(AMOUNT); ENDIF;");
        double a = 2;
        double max = 5;
        machine.prog.BindVariable(1, &a);
        machine.prog.BindAggregate(1, 0, &max);
        machine.prog.Run();
        a = 3;
        machine.prog.Run();
        QCOMPARE(machine.trace, (QStringList{"RESULT=107", "RESULT=108"}));
        QCOMPARE(asked, 2);

        machine.prog.Compile(machine.prog.Expression());
        machine.prog.Run();
        QCOMPARE(machine.trace.last(), QStringLiteral("RESULT=230"));
    }

    void runMakesNoAllocation()
    {
        TeeProg prog(regionals(u'.', u'/'));
        prog.SetVars({"RESULT", "A", "B", "C"});
        prog.SetAggFunctions({"AVG"});
        prog.SetFields({"C"});
        double row[4] = {0, 0, 3, 4};
        double sum = 0;
        prog.OnGetVarValue = [&](TeeCustomExpr &, int index, double &value) { value = row[index]; };
        prog.OnGetAggregateValue = [](TeeCustomExpr &, int, double &value, int) { value = 1; };
        prog.OnAssignVar = [&](TeeProg &, int, double value) { sum += value; };
        prog.Compile("IF ((A > 0) AND (B < 10) OR (C = 1)) THEN RESULT = A * B + C / 2 ^ AVG(C);"
                     "ELSE RESULT = 0 - A; ENDIF;");
        prog.BindVariable(3, &row[3]);
        const long before = g_allocations.load();
        for (int i = 0; i < 1000; ++i) {
            row[1] = i % 7 - 3;
            prog.Run();
        }
        const long made = g_allocations.load() - before;
        QCOMPARE(made, 0L);
        QVERIFY(sum != 0);
    }

    void stackOperations()
    {
        TEEStack stack;
        TEEItem item;
        QCOMPARE(errorOf([&] { stack.Pop(); }), QStringLiteral("Stack Empty"));
        QCOMPARE(errorOf([&] { stack.TakeBottom(); }), QStringLiteral("Stack Empty"));
        QCOMPARE(errorOf([&] { stack.PushBottom(item); }), QStringLiteral("Stack full"));
        for (int i = 1; i <= TEEStack::kCapacity; ++i) {
            item.value = i;
            stack.Push(item);
        }
        QCOMPARE(errorOf([&] { stack.Push(item); }), QStringLiteral("Stack Full"));
        QCOMPARE(stack.Item(1).value, 1.0);
        QCOMPARE(stack.Item(1000).value, 1000.0);
        QCOMPARE(errorOf([&] { stack.Item(1001); }), QStringLiteral("Index out of range"));

        QCOMPARE(stack.TakeBottom().value, 1.0);
        QCOMPARE(stack.Bottom(), 2);
        QCOMPARE(errorOf([&] { stack.Item(1); }), QStringLiteral("Index out of range"));
        item.value = -1;
        stack.PushBottom(item);
        QCOMPARE(stack.Item(1).value, -1.0);
        QCOMPARE(stack.Pop().value, 1000.0);
        QCOMPARE(stack.Count(), 999);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_eeprog.moc"
