#pragma once

#include "engine/connection.h"

namespace dorvane {

class DriverRegistry;

// A driver of the engine over one Qt SQL driver.  Connection parameters:
//   SQLITE      DATABASE NAME= (or PATH=) the database file, which must exist;
//               OPEN MODE=READ ONLY opens it read-only
//   POSTGRESQL  SERVER NAME=host[:port], PORT=, DATABASE NAME=, USER NAME=
//   MYSQL       the same
//   INTRBASE    SERVER NAME= a local database file (opened by the embedded
//               engine) or host[/port]:path; USER NAME=
//   ODBC, MSSQL, SYBASE, ORACLE, INFORMIX, MSACCESS
//               ODBC DSN= or DATABASE NAME= a data source name or a whole
//               connection string (DRIVER={...};...); for MSACCESS also the
//               path of a database file; USER NAME=.  Parameters from
//               outside input (ParamsOrigin::Outside) name a configured data
//               source only (checkOutsideOdbcParams), checked at connect.
// The password comes from the login (ConnectParams::password), else from a
// PASSWORD= parameter; it is handed to the Qt driver for the connect and
// dropped afterwards.
class SqlDriver : public Driver
{
public:
    SqlDriver(QString name, QString qtDriver);

    QString name() const override { return m_name; }
    // Servers log in; a SQLite file has no users.
    bool usesLogin() const override { return m_qtDriver != u"QSQLITE"; }
    // The Qt driver behind it: QSQLITE, QPSQL, QIBASE, QMYSQL or QODBC.
    QString qtDriver() const { return m_qtDriver; }
    bool isAvailable() const;
    std::unique_ptr<Connection> connect(const ConnectParams &params) override;

private:
    QString m_name;
    QString m_qtDriver;
};

// Adds SQLITE, POSTGRESQL, INTRBASE, MYSQL, ODBC, MSSQL, SYBASE, ORACLE,
// INFORMIX and MSACCESS.  A driver whose Qt plugin is missing is still
// listed; connecting through it says what is missing.
void addSqlDrivers(DriverRegistry &registry);

} // namespace dorvane
