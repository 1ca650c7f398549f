/*
 * Sets up a throwaway database for one backend and tells the SQL driver tests how to reach it.
 * SQLite files are made with Qt's own driver. Firebird files are made by piping a statement into
 * isql-fb. For PostgreSQL and MariaDB, a randomly named database is created over an admin
 * connection that stays open until the destructor drops it. Any failure leaves a reason in
 * m_unavailable instead of stopping. Afterwards params(), brokenParams(), connect() and
 * qtConnection() all reach the same data, and sql() adapts the suite's double-quoted names for
 * MariaDB.
 */
#include "sqldriver/sqltestdatabase.h"

#include "engine/driverregistry.h"
#include "engine/drivers/sql/sqldriver.h"
#include "sqltext/sqltokens.h"
#include "support/testservers.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace dorvane::sqltest {

namespace {

// Id128 yields hex digits only, so 12 of them make a suffix that fits unquoted identifiers and
// connection names alike.
QString uniqueSuffix()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Settings are read from the environment again on every call rather than stored, so params() and
// qtConnection() see the same server the constructor used.
test::PostgresServer postgres()
{
    return test::PostgresServer::fromEnvironment();
}

test::MySqlServer mySql()
{
    return test::MySqlServer::fromEnvironment();
}

} // namespace

// Each backend path records why it cannot run in m_unavailable rather than throwing, so a missing
// plugin or server skips the suite instead of failing it.
TestDatabase::TestDatabase(Backend backend) : m_backend(backend)
{
    if (!m_dir.isValid()) {
        m_unavailable = QStringLiteral("no temporary folder");
        return;
    }
    switch (backend) {
    case Backend::Sqlite:
    case Backend::OdbcSqlite: {
        m_file = m_dir.filePath(QStringLiteral("test.sqlite"));
        // The driver opens existing files only; an empty database is made
        // the way any other program would.
        const QString name = QStringLiteral("sqltest-create-") + uniqueSuffix();
        {
            // The inner block ends the QSqlDatabase handle before removeDatabase, since Qt removes
            // a named connection cleanly only when no handle to it is still alive.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_file);
            // Write-ahead logging (kept in the file) spares the tests a
            // journal file per commit.
            if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = WAL")))
                m_unavailable = db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // The ODBC variant still creates its file through QSQLITE; only opening it later goes
        // through ODBC, so the plugin check comes last.
        if (backend == Backend::OdbcSqlite && !QSqlDatabase::isDriverAvailable(u"QODBC"_qs))
            m_unavailable = QStringLiteral("the Qt ODBC plugin is not installed");
        break;
    }
    case Backend::Postgres:
    case Backend::OdbcPostgres:
        makePostgres();
        break;
    case Backend::Firebird:
        makeFirebird();
        break;
    case Backend::MySql:
        makeMySql();
        break;
    }
}

// Only the server backends set m_adminConnection; file backends have nothing to drop here.
TestDatabase::~TestDatabase()
{
    if (m_adminConnection.isEmpty())
        return;
    {
        QSqlDatabase admin = QSqlDatabase::database(m_adminConnection, false);
        // WITH (FORCE) makes PostgreSQL end sessions still attached to the database, for example a
        // connection a test left open; MariaDB's statement takes no such clause.
        const QString drop = isMySql() ? QStringLiteral("DROP DATABASE IF EXISTS %1")
                                       : QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)");
        QSqlQuery(admin).exec(drop.arg(m_serverDatabase));
        admin.close();
    }
    QSqlDatabase::removeDatabase(m_adminConnection);
}

void TestDatabase::makePostgres()
{
    const test::PostgresServer server = postgres();
    if (!server.configured()) {
        m_unavailable = server.missing();
        return;
    }
    // The name is stored before opening, so the destructor removes this connection even when the
    // open below fails.
    m_adminConnection = QStringLiteral("sqltest-admin-") + uniqueSuffix();
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_adminConnection);
    server.applyTo(admin);
    if (!admin.open()) {
        m_unavailable = QStringLiteral("PostgreSQL: ") + admin.lastError().text();
        return;
    }
    createServerDatabase(QStringLiteral("PostgreSQL"));
    // The server database is created with the native driver either way; ODBC availability decides
    // only whether the tests can run.
    if (m_backend == Backend::OdbcPostgres && !QSqlDatabase::isDriverAvailable(u"QODBC"_qs))
        m_unavailable = QStringLiteral("the Qt ODBC plugin is not installed");
}

void TestDatabase::makeMySql()
{
    if (!QSqlDatabase::isDriverAvailable(u"QMYSQL"_qs)) {
        m_unavailable = QStringLiteral("the Qt MySQL plugin (QMYSQL) is not installed");
        return;
    }
    const test::MySqlServer server = mySql();
    if (!server.configured()) {
        m_unavailable = server.missing();
        return;
    }
    m_adminConnection = QStringLiteral("sqltest-admin-") + uniqueSuffix();
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_adminConnection);
    server.applyTo(admin);
    // The result is taken before the password is cleared, so the error text below still describes
    // the real login attempt.
    const bool open = admin.open();
    // Needed for the login only, as in the driver.
    admin.setPassword(QString());
    if (!open) {
        m_unavailable = QStringLiteral("MariaDB: ") + admin.lastError().text();
        return;
    }
    createServerDatabase(QStringLiteral("MariaDB"));
}

void TestDatabase::createServerDatabase(const QString &server)
{
    QSqlDatabase admin = QSqlDatabase::database(m_adminConnection, false);
    // The database name goes unquoted into CREATE DATABASE and DROP DATABASE, so a lowercase name
    // of letters, digits and underscores is used.
    m_serverDatabase = QStringLiteral("dorvane_t_") + uniqueSuffix().toLower();
    QSqlQuery create(admin);
    if (!create.exec(QStringLiteral("CREATE DATABASE %1").arg(m_serverDatabase)))
        m_unavailable = server + QStringLiteral(": ") + create.lastError().text();
}

void TestDatabase::makeFirebird()
{
    if (!QSqlDatabase::isDriverAvailable(u"QIBASE"_qs)) {
        m_unavailable = QStringLiteral("the Qt Firebird plugin (QIBASE) is not installed");
        return;
    }
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) {
        m_unavailable = QStringLiteral("isql-fb (Firebird utilities) is not installed");
        return;
    }
    // The embedded engine creates the file; no server is involved.
    m_file = m_dir.filePath(QStringLiteral("test.fdb"));
    QString path = m_file;
    // Doubles single quotes so the path survives inside the SQL string literal: a folder named a'b
    // becomes 'a''b'.
    path.replace(u'\'', QStringLiteral("''"));
    QProcess p;
    p.start(isql, {QStringLiteral("-q")});
    p.write(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n")
                .arg(path)
                .toUtf8());
    // Closing stdin ends isql's input so it runs the one statement and exits; otherwise
    // waitForFinished would wait out its full 60 seconds.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0 || !QFile::exists(m_file)) {
        m_unavailable = QStringLiteral("isql-fb could not create a database: ") +
                        QString::fromLocal8Bit(p.readAllStandardError());
        return;
    }
    // A throwaway database need not wait for the disk at every commit.
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    // gfix is optional; without it the database keeps its default write mode and the tests only
    // run slower.
    if (!gfix.isEmpty())
        QProcess::execute(gfix, {QStringLiteral("-write"), QStringLiteral("async"),
                                 QStringLiteral("-user"), QStringLiteral("SYSDBA"), m_file});
}

// These are the names DriverRegistry looks drivers up by; both ODBC backends share one driver and
// differ only in the connection string params() builds.
QString TestDatabase::driverName() const
{
    switch (m_backend) {
    case Backend::Sqlite:
        return QStringLiteral("SQLITE");
    case Backend::Postgres:
        return QStringLiteral("POSTGRESQL");
    case Backend::Firebird:
        return QStringLiteral("INTRBASE");
    case Backend::MySql:
        return QStringLiteral("MYSQL");
    case Backend::OdbcSqlite:
    case Backend::OdbcPostgres:
        return QStringLiteral("ODBC");
    }
    return QString();
}

ConnectParams TestDatabase::params() const
{
    ConnectParams p;
    p.driverName = driverName();
    switch (m_backend) {
    case Backend::Sqlite:
        p.params = {QStringLiteral("DATABASE NAME=") + m_file};
        break;
    case Backend::Postgres: {
        const test::PostgresServer server = postgres();
        // For example, host localhost and port 5432 give "SERVER NAME=localhost:5432".
        p.params = {QStringLiteral("SERVER NAME=%1:%2").arg(server.host).arg(server.port),
                    QStringLiteral("DATABASE NAME=") + m_serverDatabase,
                    QStringLiteral("USER NAME=") + server.user};
        break;
    }
    case Backend::Firebird:
        p.params = {QStringLiteral("SERVER NAME=") + m_file, QStringLiteral("USER NAME=SYSDBA")};
        break;
    case Backend::MySql: {
        // The password as the login prompt gives it, not among the
        // parameters.
        const test::MySqlServer server = mySql();
        p.params = {QStringLiteral("SERVER NAME=%1:%2").arg(server.host).arg(server.port),
                    QStringLiteral("DATABASE NAME=") + m_serverDatabase,
                    QStringLiteral("USER NAME=") + server.user};
        p.userName = server.user;
        p.password = server.password;
        break;
    }
    case Backend::OdbcSqlite:
        // ODBC takes its whole connection string as the DATABASE NAME value.
        p.params = {QStringLiteral("DATABASE NAME=DRIVER={SQLite3};DATABASE=%1;").arg(m_file)};
        break;
    case Backend::OdbcPostgres: {
        const test::PostgresServer server = postgres();
        // The two-string arg fills %3 and %4 in one call, so a database or user name containing
        // "%" cannot be mistaken for a marker.
        p.params = {QStringLiteral("DATABASE NAME=DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;"
                                   "DATABASE=%3;UID=%4;")
                        .arg(server.host)
                        .arg(server.port)
                        .arg(m_serverDatabase, server.user)};
        break;
    }
    }
    return p;
}

// Changes one entry of params() so the connection fails while everything else stays valid; it
// relies on params() listing DATABASE NAME second for the server backends.
ConnectParams TestDatabase::brokenParams() const
{
    ConnectParams p = params();
    QString &first = p.params.first();
    switch (m_backend) {
    case Backend::Sqlite:
        first = QStringLiteral("DATABASE NAME=") + m_dir.filePath(QStringLiteral("missing.sqlite"));
        break;
    case Backend::Firebird:
        first = QStringLiteral("SERVER NAME=") + m_dir.filePath(QStringLiteral("missing.fdb"));
        break;
    case Backend::Postgres:
    case Backend::MySql:
        p.params[1] = QStringLiteral("DATABASE NAME=no_such_database");
        break;
    case Backend::OdbcSqlite:
    case Backend::OdbcPostgres:
        first = QStringLiteral("DATABASE NAME=DRIVER={No Such Driver};DATABASE=x;");
        break;
    }
    return p;
}

std::unique_ptr<Connection> TestDatabase::connect() const
{
    return connectWith(params());
}

// Builds a fresh registry per call; driverName must be one that addSqlDrivers registers.
std::unique_ptr<Connection> TestDatabase::connectWith(const ConnectParams &params)
{
    DriverRegistry registry;
    addSqlDrivers(registry);
    return registry.find(params.driverName)->connect(params);
}

// Opens the same data through Qt's native drivers, bypassing the driver under test, so tests can
// see what the server really stored. The open result is not checked here, and the connection stays
// registered under connectionName.
QSqlDatabase TestDatabase::qtConnection(const QString &connectionName) const
{
    QSqlDatabase db;
    switch (m_backend) {
    case Backend::Sqlite:
    case Backend::OdbcSqlite:
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(m_file);
        break;
    case Backend::Postgres:
    case Backend::OdbcPostgres:
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        postgres().applyTo(db, m_serverDatabase);
        break;
    case Backend::MySql:
        db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
        mySql().applyTo(db, m_serverDatabase);
        break;
    case Backend::Firebird:
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
        db.setDatabaseName(m_file);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        break;
    }
    db.open();
    return db;
}

// Only MariaDB needs rewriting; the other servers read "..." as quoted names already.
QString TestDatabase::sql(const QString &statement) const
{
    if (!isMySql())
        return statement;
    QString out;
    qsizetype copied = 0;
    for (const SqlToken &token : tokenizeSql(statement)) {
        // Only names quoted with '"' are rewritten, and everything between them, string literals
        // included, is copied unchanged.
        if (token.kind != SqlToken::QuotedName || statement[token.start] != u'"')
            continue;
        out += QStringView(statement).mid(copied, token.start - copied);
        // Backticks inside the name are doubled: "a`b" becomes `a``b`.
        out += u'`' + QString(token.text).replace(u'`', QStringLiteral("``")) + u'`';
        copied = token.start + token.length;
    }
    // Copies whatever follows the last quoted name, or the whole statement if it has none.
    out += QStringView(statement).mid(copied);
    return out;
}

} // namespace dorvane::sqltest
