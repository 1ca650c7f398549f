// The text window's rules without the window: the "#code" notation of
// terminators and trim characters, a new column's values, the currency
// format choices and the toolbar.

#include "transfer/asciiformlogic.h"

#include <QtTest>

using namespace dorvane;

// Tests the window's rules as plain functions and static helpers, so no widget is created. QtTest
// runs each _data slot first to fill the rows of the slot with the same name.
class TestAsciiFormLogic : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the text typed, what fromHashNotation stores, and what toHashNotation shows
    // back. A "#" followed by digits up to 255 becomes that character; anything else stays as
    // typed.
    void hashNotation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tab") << "#9"
                             << "\t"
                             << "#9";
        // Here shown differs from typed: a printable character typed by its code comes back as
        // itself, while tab, space, CR and LF come back as codes.
        QTest::newRow("semicolon by code") << "#59"
                                           << ";"
                                           << ";";
        QTest::newRow("space") << "#32"
                               << " "
                               << "#32";
        QTest::newRow("CR LF") << "#13#10"
                               << "\r\n"
                               << "#13#10";
        QTest::newRow("plain") << ";;"
                               << ";;"
                               << ";;";
        QTest::newRow("hash alone") << "#"
                                    << "#"
                                    << "#";
        QTest::newRow("hash and letters") << "#ab"
                                          << "#ab"
                                          << "#ab";
        // A code above 255 is not converted, so the text passes both directions unchanged.
        QTest::newRow("code above 255 kept") << "#300"
                                             << "#300"
                                             << "#300";
        // The closing "#" has no digits after it and stays literal, while the tab inside is stored
        // as a tab and shown again as "#9".
        QTest::newRow("mixed") << "a#9b#"
                               << "a\tb#"
                               << "a#9b#";
    }
    // The two directions are checked separately because showing is not the inverse of storing in
    // every row: "#59" comes back as ";".
    void hashNotation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(fromHashNotation(typed), stored);
        QCOMPARE(toHashNotation(stored), shown);
    }

    // New-column values form a list parallel to fieldDefs. Looking each value up by name through
    // indexOfFieldDef keeps the test independent of column order. The terminator and trim
    // character stay in "#code" form.
    void newColumn()
    {
        const FieldDefs defs = AsciiColumnTable::fieldDefs();
        const QVariantList values = AsciiColumnTable::newColumnValues();
        // Equal sizes keep every index taken from defs inside values.
        QCOMPARE(values.size(), defs.size());
        auto value = [&](const char *name) {
            return values[indexOfFieldDef(defs, QString::fromLatin1(name))];
        };
        QCOMPARE(value("RemoveSpaces").toBool(), false);
        QCOMPARE(value("TrimLeft").toBool(), false);
        QCOMPARE(value("TrimRight").toBool(), true);
        QCOMPARE(value("TerminatedWith").toString(), QStringLiteral("#9"));
        QCOMPARE(value("DataType").toInt(), 1);
        QCOMPARE(value("ImportBy").toInt(), 0);
        QCOMPARE(value("Width").toInt(), 0);
        QCOMPARE(value("Alignment").toInt(), 0);
        QCOMPARE(value("StopOnError").toBool(), true);
        QCOMPARE(value("TrimChar").toString(), QStringLiteral("#32"));
    }

    // A drop-down choice back to its code: a choice as listed, a code
    // typed alone; anything else, or a code the list has not, is none.
    void currencyFormatCodes_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<int>("code");
        // The code is the number before the first space; "15" shows that two digits are read.
        QTest::newRow("listed") << "3 $1,234.50-" << true << 3;
        QTest::newRow("two digits") << "15 (1,234.50 $)" << true << 15;
        // A code typed alone may have spaces before it.
        QTest::newRow("typed") << " 2" << false << 2;
        // Positive formats are codes 0 to 3 and negative ones 0 to 15, so 4 and 16 fall outside
        // their lists and give -1.
        QTest::newRow("beyond the positive ones") << "4" << false << -1;
        QTest::newRow("beyond the negative ones") << "16" << true << -1;
        // Text with no leading number gives -1, as does the empty string.
        QTest::newRow("no code") << "$1,234.50" << false << -1;
        QTest::newRow("empty") << "" << false << -1;
    }

    void currencyFormatCodes()
    {
        QFETCH(QString, choice);
        QFETCH(bool, negative);
        QFETCH(int, code);
        QCOMPARE(currencyFormatCode(choice, negative), code);
    }

    // Every choice listed stands for its own code, with the layout's
    // symbol, separators and decimals.
    void currencyFormatChoicesRoundTrip()
    {
        // The test starts from the C locale and sets the symbol, separators and decimals, so the
        // choices must come from these layout fields. With one decimal, 1234.5 is written "1
        // 234,5".
        TGlobalAsciiPty layout{QLocale::c()};
        layout.CurrStr = QStringLiteral("Kč");
        layout.ThSep = u' ';
        layout.DecSep = u',';
        layout.Decimals = 1;
        for (const bool negative : {false, true}) {
            const QStringList choices = currencyFormatChoices(layout, negative);
            // There are four positive formats and sixteen negative ones, and position i in the
            // list must parse back to code i.
            QCOMPARE(choices.size(), negative ? 16 : 4);
            for (int i = 0; i < choices.size(); ++i) {
                QCOMPARE(currencyFormatCode(choices[i], negative), i);
                QVERIFY2(choices[i].contains(QStringLiteral("1 234,5")), qPrintable(choices[i]));
                QVERIFY2(choices[i].contains(QStringLiteral("Kč")), qPrintable(choices[i]));
            }
        }
    }

    // Without a symbol the formats would look alike: "$" stands in.
    void currencyFormatsWithoutSymbol()
    {
        TGlobalAsciiPty layout{QLocale::c()};
        layout.CurrStr.clear();
        layout.ThSep = u',';
        layout.DecSep = u'.';
        layout.Decimals = 2;
        // The four positive formats differ only in where "$" sits and whether a space separates it
        // from the number.
        QCOMPARE(currencyFormatChoices(layout, false),
                 (QStringList{"0 $1,234.50", "1 1,234.50$", "2 $ 1,234.50", "3 1,234.50 $"}));
        // Negative code 1 puts the minus before the symbol.
        QCOMPARE(currencyFormatChoices(layout, true).value(1), QStringLiteral("1 -$1,234.50"));
    }

    // The four flags go to AsciiButtonStates::compute in this order. With columns alone, both
    // imports are enabled. With preview alone, field-definition import and search are enabled.
    void buttons_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("memory");
        QTest::addColumn<bool>("dbTable");
        QTest::addColumn<bool>("columns");
        // defs, to memory, to database, search, export db, export ascii
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("nothing") << false << false << false << false
                                 << QList<bool>{false, false, false, false, false, false};
        QTest::newRow("layout only") << false << false << false << true
                                     << QList<bool>{false, true, true, false, false, false};
        QTest::newRow("data set, no layout") << true << false << false << false
                                             << QList<bool>{true, false, false, true, false, false};
        // A memory table turns search off and export to database on; the database table in the
        // next row is the reverse.
        QTest::newRow("memory table")
            << true << true << false << true << QList<bool>{true, true, true, false, true, true};
        QTest::newRow("database table")
            << true << false << true << true << QList<bool>{true, true, true, true, false, true};
    }
    void buttons()
    {
        QFETCH(bool, preview);
        QFETCH(bool, memory);
        QFETCH(bool, dbTable);
        QFETCH(bool, columns);
        QFETCH(QList<bool>, enabled);
        const auto s = AsciiButtonStates::compute(preview, memory, dbTable, columns);
        QCOMPARE((QList<bool>{s.importFieldDefinitions, s.importToMemory, s.importToDatabase,
                              s.search, s.exportToDatabase, s.exportToAscii}),
                 enabled);
        // The print-template and record-length states follow exportToAscii in every row.
        QCOMPARE(s.printTemplate, s.exportToAscii);
        QCOMPARE(s.recordLength, s.exportToAscii);
    }
};

// Runs the tests under a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAsciiFormLogic)
#include "tst_asciiformlogic.moc"
