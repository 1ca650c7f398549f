// Edit masks in the classic form, translated for Qt line edits, and what a
// line edit then accepts.
#include "widgets/editmask.h"

#include <QLineEdit>
#include <QtTest>

using namespace dorvane;

class TestEditMask : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a classic mask, the Qt mask it should become and whether literals are saved;
    // in the date row 99 becomes 00 and 0000 becomes 9999, since the two forms give '0' and '9'
    // opposite roles, '/' becomes the date separator and the ';1' field sets save.
    void translation_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("qt");
        QTest::addColumn<bool>("save");
        QTest::newRow("date") << QStringLiteral("!99/99/0000;1;_") << QStringLiteral("00.00.9999;_")
                              << true;
        QTest::newRow("phone, literals not saved") << QStringLiteral("!\\(999\\)000-0000;0;_")
                                                   << QStringLiteral("(000)999-9999;_") << false;
        QTest::newRow("letters and case")
            << QStringLiteral(">LL<ll<>Aa") << QStringLiteral(">AA<aa!Nn;_") << true;
        QTest::newRow("any characters, blank char")
            << QStringLiteral("CCcc;1;*") << QStringLiteral("XXxx;*") << true;
        // 'A' is special in Qt masks, so it stays escaped, while 'M' is not and loses its
        // backslash; ':' becomes the time separator.
        QTest::newRow("time, Qt specials escaped")
            << QStringLiteral("90:00 \\A\\M") << QStringLiteral("09-99 \\AM;_") << true;
        QTest::newRow("blank literal") << QStringLiteral("0_0") << QStringLiteral("9 9;_") << true;
        QTest::newRow("no mask") << QString() << QString() << true;
    }
    void translation()
    {
        QFETCH(QString, mask);
        // Dates with '.' and times with '-' show that the separators come
        // from the settings, not from the mask.
        const EditMask m = translateEditMask(mask, QLatin1Char('.'), QLatin1Char('-'));
        QTEST(m.qtMask, "qt");
        QTEST(m.saveLiterals, "save");
    }

    void lineEditAcceptsWhatTheMaskAllows()
    {
        QLineEdit edit;
        edit.setInputMask(translateEditMask(QStringLiteral("!99/99/0000;1;_")).qtMask);
        // The 'x' is refused at a digit place and the '/' literals are stepped over, so the nine
        // keys give a full date.
        QTest::keyClicks(&edit, QStringLiteral("0503x2026"));
        QCOMPARE(edit.text(), QStringLiteral("05/03/2026"));
        QVERIFY(edit.hasAcceptableInput());
        edit.clear();
        edit.setInputMask(translateEditMask(QStringLiteral(">LL;1;_")).qtMask);
        // The '1' is refused at a letter place and '>' upper-cases the two letters.
        QTest::keyClicks(&edit, QStringLiteral("a1b"));
        QCOMPARE(edit.text(), QStringLiteral("AB"));
    }
};

QTEST_MAIN(TestEditMask)
#include "tst_editmask.moc"
