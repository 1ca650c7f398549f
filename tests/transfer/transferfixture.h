#pragma once

// What the transfer tests share: a SQLite file and a folder of dBASE tables
// in a temporary folder, opened through the engine as the program opens
// them, with a source and a destination table whose fields partly agree.

#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "support/connecteddatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace dorvane::test {

class TransferFixture
{
public:
    // The source CUSTOMER in SQLite: CustNo, Name String[20], city
    // String[15], Since, Notes (memo).  The numbers are Float, as that is
    // what a dBASE number reads as.
    static FieldDefs sourceDefs()
    {
        return {{QStringLiteral("CustNo"), FieldType::Float},
                {QStringLiteral("Name"), FieldType::String, 20},
                {QStringLiteral("city"), FieldType::String, 15},
                {QStringLiteral("Since"), FieldType::Date},
                {QStringLiteral("Notes"), FieldType::Memo}};
    }
    // The destination CLIENTS.DBF: the same fields but NAME is longer and
    // the memo is missing, plus a field of its own.
    static FieldDefs destDefs()
    {
        return {{QStringLiteral("CUSTNO"), FieldType::Float},
                {QStringLiteral("NAME"), FieldType::String, 30},
                {QStringLiteral("CITY"), FieldType::String, 15},
                {QStringLiteral("SINCE"), FieldType::Date},
                {QStringLiteral("REGION"), FieldType::String, 5}};
    }

    // Makes both databases and tables; the engine's errors are thrown.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_session = std::make_unique<Session>();
        registerBuiltinDrivers(m_session->drivers());
        const QString file = m_dir.filePath(QStringLiteral("source.sqlite"));
        QFile(file).open(QIODevice::WriteOnly); // an empty file is an empty database
        m_sqlite = connected(QStringLiteral("SQLITE"), QStringLiteral("DATABASE NAME=") + file);
        m_folder = connected(QStringLiteral("STANDARD"), QStringLiteral("PATH=") + m_dir.path());
        create(m_sqlite.get(), QStringLiteral("CUSTOMER"), sourceDefs());
        create(m_folder.get(), QStringLiteral("CLIENTS.DBF"), destDefs());
    }

    Database *sqlite() const { return m_sqlite.get(); }
    Database *folder() const { return m_folder.get(); }

    // A closed table of a database.
    static std::unique_ptr<Table> table(Database *db, const QString &name)
    {
        auto t = std::make_unique<Table>();
        t->setDatabase(db);
        t->setTableName(name);
        return t;
    }
    std::unique_ptr<Table> source() const { return table(sqlite(), QStringLiteral("CUSTOMER")); }
    std::unique_ptr<Table> dest() const { return table(folder(), QStringLiteral("CLIENTS.DBF")); }
    std::unique_ptr<Query> sourceQuery() const
    {
        auto q = std::make_unique<Query>();
        q->setDatabase(sqlite());
        q->setSqlText(QStringLiteral("SELECT * FROM CUSTOMER"));
        return q;
    }

private:
    std::unique_ptr<Database> connected(const QString &driver, const QString &param)
    {
        return support::connectedDatabase(m_session.get(), driver, param);
    }

    static void create(Database *db, const QString &name, const FieldDefs &defs)
    {
        auto t = table(db, name);
        t->setFieldDefs(defs);
        t->createTable();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_sqlite;
    std::unique_ptr<Database> m_folder;
};

} // namespace dorvane::test
