#pragma once

// What the commander's window tests share: a session over the demo
// databases, and choosing a list entry as a user does.

#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "common/registrystore.h"
#include "engine/aliascatalog.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"

#include "controls/dblookupgrid.h"

#include <QBrush>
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

// The commander on a session and a registry file of its own, shown, and
// closed before the session goes.
struct CommanderWindow
{
    std::unique_ptr<Session> session;
    RegistryStore registry;
    TDorvaneForm form;

    CommanderWindow(std::unique_ptr<Session> s, const QString &registryFile)
        : session(std::move(s)), registry(registryFile), form(registry, session.get())
    {
        form.show();
    }
    ~CommanderWindow() { form.close(); }

    CommanderPane &pane() { return form.paneData(0); }
    PaneWidgets &widgets() { return form.pane(0); }
};

// Activates a list entry with the keyboard, as a user does: select, Enter.
inline void activate(QListWidget *list, const QString &text)
{
    const auto items = list->findItems(text, Qt::MatchFixedString);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    list->setFocus();
    list->setCurrentItem(items.first());
    QTest::keyClick(list, Qt::Key_Return);
}

// The column of a grid whose title is field (any letter case), or -1.
inline int columnOf(const TDBLookupGrid *grid, const QString &field)
{
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->model()
                ->headerData(c, Qt::Horizontal)
                .toString()
                .compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// The background colour of a grid's column title.
inline QColor titleColor(const TDBLookupGrid *grid, int column)
{
    return grid->model()
        ->headerData(column, Qt::Horizontal, Qt::BackgroundRole)
        .value<QBrush>()
        .color();
}

} // namespace dorvane::test
