#pragma once

// Shared pieces of the data-control tests: in-memory tables filled with
// rows, and an application object that catches the errors raised while an
// event is handled, the way the program's own application object does.

#include "common/errors.h"
#include "engine/memory/memorytable.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <memory>

namespace dorvane::test {

// ID (key) and NAME columns, rows "Name 1".."Name n".
inline std::unique_ptr<MemoryTable> numberedTable(int rows, QObject *parent = nullptr)
{
    auto table = std::make_unique<MemoryTable>(parent);
    table->setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                         {QStringLiteral("NAME"), FieldType::String, 30}});
    table->setIndexDefs(
        {IndexDef{QString(), QStringLiteral("ID"), true, true, false, false, QString()}});
    table->createTable();
    table->open();
    for (int i = 1; i <= rows; ++i)
        table->appendRecord({i, QStringLiteral("Name %1").arg(i)});
    table->first();
    return table;
}

// The last error an event handler raised.
class CatchingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const Error &e) {
            lastError = e.message();
        }
        return false;
    }

    QString takeError() { return std::exchange(lastError, QString()); }

    QString lastError;
};

inline CatchingApplication *app()
{
    return static_cast<CatchingApplication *>(QCoreApplication::instance());
}

// Where GUI tests leave pictures for a person to look at.
inline QString screenshotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

} // namespace dorvane::test

#define DORVANE_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        dorvane::test::CatchingApplication app(argc, argv);                                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
