// Errors raised in slots under the guard: shown in the exception window of
// the slot's window, and the program goes on.  The application here is a
// plain one, so an error that got past the guard would end the test.
#include "common/errors.h"
#include "dialogs/dialogtesting.h"
#include "widgets/errorguard.h"
#include "widgets/exceptiondlg.h"

#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

using namespace dorvane;
using dialogtesting::ExceptionWindows;

namespace {

enum class Thrown { Database, Convert, Standard, Other };

[[noreturn]] void throwError(Thrown kind)
{
    switch (kind) {
    case Thrown::Database:
        throw DatabaseError(QStringLiteral("Table is busy."));
    case Thrown::Convert:
        throw ConvertError(QStringLiteral("'x' is not a valid integer value"));
    case Thrown::Standard:
        throw std::runtime_error("disk full");
    case Thrown::Other:
        throw 42;
    }
    throw 0;
}

// A window with a spin box whose value a member function takes.
class ValueForm : public QWidget
{
public:
    ValueForm()
    {
        auto *layout = new QVBoxLayout(this);
        spin = new QSpinBox(this);
        spin->setRange(0, 100);
        layout->addWidget(spin);
    }

    void take(int value)
    {
        taken = value;
        if (value > 50)
            throw DatabaseError(QStringLiteral("%1 is more than the table allows").arg(value));
    }

    QSpinBox *spin;
    int taken = -1;
};

} // namespace

Q_DECLARE_METATYPE(Thrown)

class TestErrorGuard : public QObject
{
    Q_OBJECT

private slots:
    void slotErrorIsShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("message");
        QTest::newRow("database error") << Thrown::Database << QStringLiteral("Table is busy.");
        QTest::newRow("conversion error")
            << Thrown::Convert << QStringLiteral("'x' is not a valid integer value");
        QTest::newRow("standard exception") << Thrown::Standard << QStringLiteral("disk full");
        QTest::newRow("not an exception class") << Thrown::Other << QStringLiteral("Unknown error");
    }
    void slotErrorIsShownAndTheProgramGoesOn()
    {
        QFETCH(Thrown, thrown);
        QFETCH(QString, message);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *button = new QPushButton(QStringLiteral("Post"), &form);
        layout->addWidget(button);
        int runs = 0;
        connect(button, &QPushButton::clicked, &form, guarded(&form, [&] {
                    ++runs;
                    throwError(thrown);
                }));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExceptionWindows windows;

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(windows.shown.size(), 1);
        QCOMPARE(windows.shown[0].message, message);
        QCOMPARE(windows.shown[0].over, &form);

        // Again from the event loop itself: the error stops at the slot,
        // the loop runs on to its end, and the window works as before.
        QTimer::singleShot(0, button, [button] {
            button->click();
            QCoreApplication::exit(7);
        });
        QCOMPARE(QApplication::exec(), 7);
        QCOMPARE(runs, 2);
        QCOMPARE(windows.shown.size(), 2);
        QCOMPARE(windows.shown[1].message, message);
        QVERIFY(form.isVisible());
    }

    // The signal's value reaches the slot, a lambda's or a window's member
    // function, and no window comes up while nothing is thrown.
    void signalArgumentsReachTheSlot()
    {
        ValueForm form;
        QList<int> seen;
        connect(form.spin, &QSpinBox::valueChanged, &form, guarded(&form, [&](int value) {
                    seen.append(value);
                    if (value == 13)
                        throw ConvertError(QStringLiteral("13 is not allowed"));
                }));
        connect(form.spin, &QSpinBox::valueChanged, &form, guarded(&form, &ValueForm::take));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExceptionWindows windows;

        form.spin->setValue(5);
        QCOMPARE(seen, QList<int>{5});
        QCOMPARE(form.taken, 5);
        QVERIFY(windows.shown.isEmpty());

        form.spin->setValue(13);
        QCOMPARE(form.taken, 13);
        form.spin->setValue(60);
        QCOMPARE(seen, (QList<int>{5, 13, 60}));
        QCOMPARE(form.taken, 60);
        QCOMPARE(windows.shown.size(), 2);
        QCOMPARE(windows.shown[0].message, QStringLiteral("13 is not allowed"));
        QCOMPARE(windows.shown[1].message, QStringLiteral("60 is more than the table allows"));
    }

    // A dialog over a window shows its errors with the window's exception
    // component (its caption); without one the window is the program's.
    void windowOfTheComponent_data()
    {
        QTest::addColumn<bool>("component");
        QTest::addColumn<QString>("title");
        QTest::newRow("main window's component") << true << QStringLiteral("Ledger");
        QTest::newRow("no component") << false << QStringLiteral("Dorvane");
    }
    void windowOfTheComponent()
    {
        QFETCH(bool, component);
        QFETCH(QString, title);
        QWidget main;
        if (component) {
            auto *dlg = new TMyExceptionDlg(&main);
            dlg->FormCaption = QStringLiteral("Ledger");
        }
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QDialog dialog(&main);
        auto *layout = new QVBoxLayout(&dialog);
        auto *button = new QPushButton(QStringLiteral("Go"), &dialog);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, &dialog, guarded(button, [] {
                    throw DatabaseError(QStringLiteral("Index is out of date"));
                }));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ExceptionWindows windows;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(windows.shown.size(), 1);
        QCOMPARE(windows.shown[0].title, title);
        QCOMPARE(windows.shown[0].message, QStringLiteral("Index is out of date"));
        QCOMPARE(windows.shown[0].over, &dialog);
    }

    // An error raised while the exception window is up does not stack a
    // second window on it (it goes to stderr).
    void noWindowOverTheExceptionWindow()
    {
        QWidget form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ExceptionWindows windows;
        bool secondCaught = false;
        qsizetype stacked = -1;
        windows.whileUp = [&] {
            ExceptionWindows over; // closes a window stacked on the first
            secondCaught =
                !runGuarded(&form, [] { throw DatabaseError(QStringLiteral("second")); });
            stacked = over.shown.size();
        };
        QVERIFY(!runGuarded(&form, [] { throw DatabaseError(QStringLiteral("first")); }));
        QVERIFY(secondCaught);
        QCOMPARE(stacked, 0);
        QCOMPARE(windows.shown.size(), 1);
        QCOMPARE(windows.shown[0].message, QStringLiteral("first"));
        // Once it has closed, the next error has its window again.
        QVERIFY(!runGuarded(&form, [] { throw DatabaseError(QStringLiteral("third")); }));
        QCOMPARE(windows.shown.size(), 2);
        QCOMPARE(windows.shown[1].message, QStringLiteral("third"));
        QVERIFY(runGuarded(&form, [] {}));
        QCOMPARE(windows.shown.size(), 2);
    }
};

QTEST_MAIN(TestErrorGuard)
#include "tst_errorguard.moc"
