#pragma once

// One rule for what a test needs from the machine (a tool such as
// pdftotext or the sqlite3 shell, a database server): a test whose need is
// missing is skipped on a developer's machine, and fails where the test
// scripts install and start everything (CI=true), so that nothing is
// quietly left untested there.

#include <QStandardPaths>
#include <QString>
#include <QtTest>

namespace dorvane::test {

inline bool requiredEverywhere()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

inline bool hasTool(const char *name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

} // namespace dorvane::test

// Skips the calling test function when available is false, or fails it
// under CI=true; why says what is missing.
#define DORVANE_REQUIRE(available, why)                                                            \
    do {                                                                                           \
        if (!(available)) {                                                                        \
            const QString whyMissing = (why);                                                      \
            if (dorvane::test::requiredEverywhere())                                               \
                QFAIL(qPrintable(whyMissing));                                                     \
            QSKIP(qPrintable(whyMissing));                                                         \
        }                                                                                          \
    } while (false)

#define DORVANE_REQUIRE_TOOL(name)                                                                 \
    DORVANE_REQUIRE(dorvane::test::hasTool(name),                                                  \
                    QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")    \
                        .arg(QLatin1String(name)))
