#pragma once

// What the commander's window tests share: a session over the demo
// databases, and choosing a list entry as a user does.

#include "engine/aliascatalog.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"

#include <QListWidget>
#include <QtTest>
#include <memory>

namespace dorvane::test {

// Aliases DEMO_SQLITE (sqliteFile), GONE (a SQLite file that does not
// exist) and, when folder is given, DEMO_FOLDER (a folder of tables).
inline std::unique_ptr<Session> demoSession(const QString &sqliteFile,
                                            const QString &folder = QString())
{
    AliasCatalog catalog;
    if (!folder.isEmpty())
        catalog.set({QStringLiteral("DEMO_FOLDER"),
                     QStringLiteral("STANDARD"),
                     {QStringLiteral("PATH=") + folder}});
    catalog.set({QStringLiteral("DEMO_SQLITE"),
                 QStringLiteral("SQLITE"),
                 {QStringLiteral("DATABASE NAME=") + sqliteFile}});
    catalog.set({QStringLiteral("GONE"),
                 QStringLiteral("SQLITE"),
                 {QStringLiteral("DATABASE NAME=/nonexistent/gone.sqlite")}});
    auto session = std::make_unique<Session>(catalog);
    registerBuiltinDrivers(session->drivers());
    return session;
}

// Activates a list entry with the keyboard, as a user does: select, Enter.
inline void activate(QListWidget *list, const QString &text)
{
    const auto items = list->findItems(text, Qt::MatchFixedString);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    list->setFocus();
    list->setCurrentItem(items.first());
    QTest::keyClick(list, Qt::Key_Return);
}

} // namespace dorvane::test
