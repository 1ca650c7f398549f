#include "controls/datalookupsearch.h"
#include "controls/dblookuparea.h"
#include "controls/lookuparea.h"
#include "controls/lookuptyping.h"
#include "controls/lookupvaluelist.h"
#include "controlsfixture.h"

#include <QTest>

using namespace dorvane;
using namespace dorvane::test;

Q_DECLARE_METATYPE(dorvane::EditorState)
Q_DECLARE_METATYPE(dorvane::RefusalStyle)

namespace {

const QStringList kValues = {
    QStringLiteral("Code;Meaning"), QStringLiteral("abc;Alpha"), QStringLiteral("ab;Short"),
    QStringLiteral("ABD;Upper"),    QStringLiteral(";Nothing"),  QStringLiteral("x;Ex;tra"),
};

// The same entries as a table: CODE, DESCR.
std::unique_ptr<MemoryTable> codeTable()
{
    auto table = std::make_unique<MemoryTable>();
    table->setFieldDefs({{QStringLiteral("CODE"), FieldType::String, 10},
                         {QStringLiteral("DESCR"), FieldType::String, 30}});
    table->createTable();
    table->open();
    table->appendRecord({QStringLiteral("abc"), QStringLiteral("Alpha")});
    table->appendRecord({QStringLiteral("ab"), QStringLiteral("Short")});
    table->appendRecord({QStringLiteral("ABD"), QStringLiteral("Upper")});
    table->appendRecord({QStringLiteral("x"), QStringLiteral("Ex;tra")});
    table->first();
    return table;
}

} // namespace

class TestLookupLogic : public QObject
{
    Q_OBJECT

private slots:
    void parseLine_data();
    void parseLine();
    void malformedListKeepsPrevious();
    void valueListSearch_data();
    void valueListSearch();
    void decode_data();
    void decode();
    void dataSearch_data();
    void dataSearch();
    void areaValidation_data();
    void areaValidation();
    void completeTyping_data();
    void completeTyping();
    void panelGeometry_data();
    void panelGeometry();
};

void TestLookupLogic::parseLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("error");

    const QString bad = QStringLiteral("Incorrect values! Use format Value;Description");
    QTest::newRow("plain") << "A;First"
                           << "A"
                           << "First"
                           << "";
    QTest::newRow("first ; splits") << "x;Ex;tra"
                                    << "x"
                                    << "Ex;tra"
                                    << "";
    QTest::newRow("empty value") << ";Nothing"
                                 << ""
                                 << "Nothing"
                                 << "";
    QTest::newRow("empty description") << "v;"
                                       << "v"
                                       << ""
                                       << "";
    QTest::newRow("long description cut")
        << QStringLiteral("k;") + QString(300, u'd') << "k" << QString(255, u'd') << "";
    QTest::newRow("no separator") << "Value only"
                                  << ""
                                  << "" << bad;
}

void TestLookupLogic::parseLine()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    try {
        const LookupValueList::Entry e = LookupValueList::parseLine(line);
        QVERIFY(error.isEmpty());
        QTEST(e.value, "value");
        QTEST(e.description, "description");
    } catch (const Error &e) {
        QCOMPARE(e.message(), error);
    }
}

void TestLookupLogic::malformedListKeepsPrevious()
{
    TLookupArea area;
    area.setLookupValues(kValues);
    QVERIFY_THROWS_EXCEPTION(
        Error, area.setLookupValues({QStringLiteral("H;h"), QStringLiteral("broken")}));
    QCOMPARE(area.lookupValues(), kValues);
    QCOMPARE(area.decode(QStringLiteral("ab")), QStringLiteral("Short"));
}

void TestLookupLogic::valueListSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("prefix"); // positioning while typing
    QTest::addColumn<int>("whole");  // validation
    QTest::addColumn<int>("described");

    QTest::newRow("a") << "a" << false << 0 << -1 << 0;
    QTest::newRow("ab: prefix of abc, whole ab") << "ab" << false << 0 << 1 << -1;
    QTest::newRow("abd any case") << "abd" << false << 2 << 2 << -1;
    QTest::newRow("abd exact case") << "abd" << true << -1 << -1 << -1;
    QTest::newRow("empty: the empty value") << "" << false << 3 << 3 << 0;
    QTest::newRow("unknown") << "zz" << false << -1 << -1 << -1;
    QTest::newRow("the header is no entry") << "Code" << false << -1 << -1 << -1;
    QTest::newRow("description") << "Sh" << false << -1 << -1 << 1;
    QTest::newRow("description any case") << "up" << false << -1 << -1 << 2;
}

void TestLookupLogic::valueListSearch()
{
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    const LookupValueList list = LookupValueList::parse(kValues);
    QCOMPARE(list.count(), 5);
    QCOMPARE(list.header(),
             (LookupValueList::Entry{QStringLiteral("Code"), QStringLiteral("Meaning")}));
    QTEST(list.locatePrefix(text, caseSensitive), "prefix");
    QTEST(list.findValue(text, caseSensitive), "whole");
    QTEST(list.locateDescription(text, caseSensitive), "described");
}

void TestLookupLogic::decode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("description");

    QTest::newRow("whole value") << "ab"
                                 << "Short";
    QTest::newRow("prefix is no match") << "a"
                                        << "???";
    QTest::newRow("exact case") << "AB"
                                << "???";
    QTest::newRow("upper value") << "ABD"
                                 << "Upper";
    QTest::newRow("empty key") << ""
                               << "???";
    QTest::newRow("unknown") << "q"
                             << "???";
    QTest::newRow("description with ;") << "x"
                                        << "Ex;tra";
}

void TestLookupLogic::decode()
{
    QFETCH(QString, key);
    QFETCH(QString, description);
    TLookupArea values;
    values.setLookupValues(kValues);
    QCOMPARE(values.decode(key), description);
    // The data area decodes the same keys the same way.
    auto table = codeTable();
    TDBLookupArea data;
    data.setLookupDataSet(table.get());
    data.setLookupField(QStringLiteral("CODE"));
    data.setLookupField2(QStringLiteral("DESCR"));
    QCOMPARE(data.decode(key), description);
}

void TestLookupLogic::dataSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("useIndex");
    QTest::addColumn<int>("match");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("recordAfter"); // starting from record 4

    const int prefix = int(TextMatch::Prefix);
    const int whole = int(TextMatch::Whole);
    QTest::newRow("prefix a") << "a" << false << prefix << true << 1;
    QTest::newRow("prefix AB") << "AB" << false << prefix << true << 3;
    QTest::newRow("prefix: exact case") << "aB" << false << prefix << false << 4;
    QTest::newRow("whole ab") << "ab" << false << whole << true << 2;
    QTest::newRow("whole a: not found, stays") << "a" << false << whole << false << 4;
    QTest::newRow("empty: found, stays") << "" << false << prefix << true << 4;
    QTest::newRow("locate ab") << "ab" << true << prefix << true << 2;
    QTest::newRow("locate a") << "a" << true << prefix << false << 4;
}

void TestLookupLogic::dataSearch()
{
    QFETCH(QString, text);
    QFETCH(bool, useIndex);
    QFETCH(int, match);
    auto table = codeTable();
    table->last();
    QTEST(locateByText(*table, QStringLiteral("CODE"), text, useIndex, TextMatch(match)), "found");
    QTEST(int(table->recordNumber()), "recordAfter");
}

void TestLookupLogic::areaValidation_data()
{
    QTest::addColumn<bool>("dataArea");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    for (bool dataArea : {false, true}) {
        const char *kind = dataArea ? "data" : "values";
        QTest::addRow("%s: whole value", kind) << dataArea << true << "ab" << true;
        QTest::addRow("%s: prefix refused", kind) << dataArea << true << "a" << false;
        QTest::addRow("%s: unknown refused", kind) << dataArea << true << "zz" << false;
        QTest::addRow("%s: empty accepted", kind) << dataArea << true << "" << true;
        QTest::addRow("%s: unlimited", kind) << dataArea << false << "zz" << true;
    }
}

void TestLookupLogic::areaValidation()
{
    QFETCH(bool, dataArea);
    QFETCH(bool, limited);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    auto table = codeTable();
    TLookupArea values;
    values.setLookupValues(kValues);
    TDBLookupArea data;
    data.setLookupDataSet(table.get());
    data.setLookupField(QStringLiteral("CODE"));
    data.setLookupField2(QStringLiteral("DESCR"));
    TCustomLookupArea &area = dataArea ? static_cast<TCustomLookupArea &>(data) : values;
    area.setLimitToLookup(limited);
    // An empty text is no value in both kinds of list.
    QVERIFY(area.locate(QString()));
    try {
        area.validate(text);
        QVERIFY(accepted);
    } catch (const Error &e) {
        QVERIFY(!accepted);
        QCOMPARE(e.message(), QStringLiteral("You Must choose value from list"));
    }
}

void TestLookupLogic::completeTyping_data()
{
    QTest::addColumn<EditorState>("typed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("masterText");
    QTest::addColumn<EditorState>("accepted");
    QTest::addColumn<RefusalStyle>("refusal");
    QTest::addColumn<EditorState>("result");

    const auto sel = RefusalStyle::SelectAll;
    const auto caret = RefusalStyle::CaretAtEnd;
    QTest::newRow("a completes") << EditorState{"a", 1, 0} << true << true << "abc"
                                 << EditorState{"", 0, 0} << sel << EditorState{"abc", 1, 2};
    QTest::newRow("ab completes") << EditorState{"ab", 2, 0} << true << true << "abc"
                                  << EditorState{"abc", 1, 2} << sel << EditorState{"abc", 2, 1};
    QTest::newRow("no match restores")
        << EditorState{"abx", 3, 0} << false << true << "abc" << EditorState{"abc", 2, 1} << sel
        << EditorState{"abc", 2, 1};
    QTest::newRow("no match, grid: caret at end")
        << EditorState{"abx", 3, 0} << false << true << "abc" << EditorState{"ab", 2, 0} << caret
        << EditorState{"abc", 3, 0};
    QTest::newRow("no match, edit: all selected")
        << EditorState{"abx", 3, 0} << false << true << "abc" << EditorState{"ab", 2, 0} << sel
        << EditorState{"abc", 0, 3};
    QTest::newRow("unlimited keeps text")
        << EditorState{"zz", 2, 0} << false << false << "abc" << EditorState{"z", 1, 0} << sel
        << EditorState{"zz", 2, 0};
    QTest::newRow("unlimited: no completion")
        << EditorState{"a", 1, 0} << true << false << "abc" << EditorState{"", 0, 0} << sel
        << EditorState{"a", 1, 0};
    QTest::newRow("already whole") << EditorState{"abc", 3, 0} << true << true << "abc"
                                   << EditorState{"ab", 2, 0} << sel << EditorState{"abc", 3, 0};
    QTest::newRow("empty text") << EditorState{"", 0, 0} << true << true << "abc"
                                << EditorState{"a", 1, 0} << sel << EditorState{"", 0, 0};
}

void TestLookupLogic::completeTyping()
{
    TypingInput in;
    QFETCH(EditorState, typed);
    QFETCH(bool, found);
    QFETCH(bool, limited);
    QFETCH(QString, masterText);
    QFETCH(EditorState, accepted);
    QFETCH(RefusalStyle, refusal);
    QFETCH(EditorState, result);
    in.typed = typed;
    in.found = found;
    in.limited = limited;
    in.masterText = masterText;
    in.accepted = accepted;
    in.refusal = refusal;
    const EditorState got = dorvane::completeTyping(in);
    QCOMPARE(got.text, result.text);
    QCOMPARE(got.selStart, result.selStart);
    QCOMPARE(got.selLength, result.selLength);
}

void TestLookupLogic::panelGeometry_data()
{
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("ownerIsForm");
    QTest::addColumn<QRect>("panel");

    // Cells 20 high; the list is 400 x 200; the form's frame adds 30.
    QTest::newRow("room below") << QPoint(10, 100) << QSize(800, 600) << true
                                << QRect(10, 120, 400, 200);
    QTest::newRow("lower half: above the cell")
        << QPoint(10, 500) << QSize(800, 600) << true << QRect(10, 300, 400, 199);
    QTest::newRow("lower half, short: from the top")
        << QPoint(10, 160) << QSize(800, 300) << true << QRect(10, 0, 400, 159);
    QTest::newRow("upper half of a short form")
        << QPoint(10, 50) << QSize(800, 250) << true << QRect(10, 70, 400, 180);
    QTest::newRow("same, area owned elsewhere")
        << QPoint(10, 50) << QSize(800, 250) << false << QRect(10, 70, 400, 205);
    QTest::newRow("right edge") << QPoint(600, 100) << QSize(800, 600) << true
                                << QRect(390, 120, 400, 200);
    QTest::newRow("form narrower than the list")
        << QPoint(50, 100) << QSize(300, 600) << true << QRect(0, 120, 300, 200);
}

void TestLookupLogic::panelGeometry()
{
    QFETCH(QPoint, cell);
    QFETCH(QSize, client);
    QFETCH(bool, ownerIsForm);
    PanelPlacementInput in;
    in.x = cell.x();
    in.y = cell.y();
    in.cellHeight = 20;
    in.clientWidth = client.width();
    in.clientHeight = client.height();
    in.formHeight = client.height() + 30;
    in.ownerIsForm = ownerIsForm;
    QTEST(lookupPanelGeometry(in), "panel");
}

DORVANE_TEST_MAIN(TestLookupLogic)
#include "tst_lookuplogic.moc"
