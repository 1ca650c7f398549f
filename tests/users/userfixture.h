#pragma once

// Users tables on the three kinds of database the tests run on: a SQLite
// file, a folder of table files and a database of the test PostgreSQL
// server.

#include "dbaccess/userstore.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/rowwriter.h"
#include "engine/session.h"
#include "engine/table.h"
#include "sqldriver/sqltestdatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace usertest {

using namespace dorvane;

enum class Kind { Sqlite, Folder, Postgres };

// One database of a kind, with its session.  unavailable() is empty when it
// could be made.
class UserDatabase
{
public:
    explicit UserDatabase(Kind kind) : m_kind(kind)
    {
        registerBuiltinDrivers(m_session.drivers());
        m_db = std::make_unique<Database>(&m_session);
        m_db->setLoginPrompt(false);
        if (kind == Kind::Folder) {
            m_db->setDriverName(QStringLiteral("STANDARD"));
            m_db->setParams({QStringLiteral("PATH=") + m_dir.path()});
        } else {
            m_server = std::make_unique<sqltest::TestDatabase>(
                kind == Kind::Sqlite ? sqltest::Backend::Sqlite : sqltest::Backend::Postgres);
            if (!m_server->unavailable().isEmpty()) {
                m_unavailable = m_server->unavailable();
                return;
            }
            m_db->setDriverName(m_server->driverName());
            m_db->setParams(m_server->params().params);
        }
        m_db->connect();
    }

    Kind kind() const { return m_kind; }
    const QString &unavailable() const { return m_unavailable; }
    Database &db() { return *m_db; }
    Session &session() { return m_session; }
    QString folder() const { return m_dir.path(); }
    // The files whose bytes hold the database (none for a server).
    QStringList files() const
    {
        if (m_kind == Kind::Folder) {
            QStringList out;
            for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files))
                out << QDir(m_dir.path()).filePath(f);
            return out;
        }
        if (m_kind == Kind::Sqlite)
            return {m_server->filePath()};
        return {};
    }
    QStringList driverParams() const { return m_db->params(); }

    // A users table in the old form, passwords in Pass as typed: rows of
    // (ID, Name, Pass, Priority, TaskGroup), and no key.
    void makePlainTable(const QString &table, const QList<QVariantList> &rows)
    {
        FieldDefs defs = UserStore::newTableFields();
        defs.removeLast(); // PassHash
        // Old tables may have no key: IDs could repeat.
        m_db->connection()->createTable(table, defs, {});
        QStringList names;
        for (const FieldDef &f : defs)
            names << f.name;
        std::unique_ptr<RowWriter> writer = m_db->connection()->openRowWriter(table, names);
        std::vector<Record> records;
        for (const QVariantList &r : rows) {
            Record rec(int(defs.size()));
            for (int i = 0; i < 4; ++i)
                rec[i] = r[i];
            rec[4] = 0; // AccessRights
            rec[5] = 0; // TransferAR
            rec[6] = r[4];
            records.push_back(rec);
        }
        writer->writeRows(records, 0, records.size());
        writer->finish();
    }

    // Every field of every row of a table as text.
    QStringList allValues(const QString &table)
    {
        QStringList out;
        Table t;
        t.setDatabase(m_db.get());
        t.setTableName(table);
        t.open();
        for (t.first(); !t.eof(); t.next())
            for (int i = 0; i < t.fieldCount(); ++i)
                out << t.field(i)->asString();
        return out;
    }

private:
    Kind m_kind;
    QString m_unavailable;
    QTemporaryDir m_dir;
    Session m_session;
    std::unique_ptr<sqltest::TestDatabase> m_server;
    std::unique_ptr<Database> m_db;
};

inline const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Sqlite:
        return "sqlite";
    case Kind::Folder:
        return "folder";
    default:
        return "postgres";
    }
}

} // namespace usertest

Q_DECLARE_METATYPE(usertest::Kind)
