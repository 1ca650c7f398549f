#include "engine/drivers/sql/sqllink.h"

#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqlitedirect.h"

#include "sqltext/sqltokens.h"

#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <utility>

namespace dorvane {

namespace {
// The savepoint that keeps a write inside a transaction undoable alone.
const QString kSavepoint = QStringLiteral("SAVEPOINT dorvane_write");
const QString kRelease = QStringLiteral("RELEASE SAVEPOINT dorvane_write");
const QString kRollbackTo = QStringLiteral("ROLLBACK TO SAVEPOINT dorvane_write");

// Whether Qt's own reading of a prepared statement could misread the text:
// it looks for :name and ? placeholders itself, knowing quotes but neither
// comments nor dollar-quoted strings.
bool misleadsQt(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u':' || c == u'?' || c == u'\'' || c == u'"' || c == u'`' || c == u'[';
    });
}

// The statement as it goes to Qt's prepare: a comment Qt could misread is
// left out, and a dollar-quoted string it could misread is written as an
// E'...' string of the same value (dollar quotes exist on PostgreSQL only,
// where E'...' reads the same whatever the server's string settings), so
// that the only placeholders Qt finds are the engine's own.
QString forQtPrepare(const QString &sql)
{
    // Most statements (every row a write sends) hold neither: no need to
    // take them apart.
    if (!sql.contains(u"--") && !sql.contains(u"/*") && !sql.contains(u'$'))
        return sql;
    QString out;
    qsizetype copied = 0;
    for (const SqlToken &t : tokenizeSql(sql, SqlTokenize::KeepComments)) {
        const QStringView body = QStringView(sql).mid(t.start, t.length);
        QString replacement;
        if (t.kind == SqlToken::Comment && misleadsQt(body)) {
            replacement = QStringLiteral(" ");
        } else if (t.kind == SqlToken::String && body.startsWith(u'$')) {
            const qsizetype tag = body.indexOf(u'$', 1) + 1;
            if (tag <= 0 || body.size() < 2 * tag || !body.endsWith(body.left(tag)) ||
                !misleadsQt(body))
                continue;
            QString value = body.mid(tag, body.size() - 2 * tag).toString();
            value.replace(u'\\', QStringLiteral("\\\\"));
            value.replace(u'\'', QStringLiteral("''"));
            replacement = QStringLiteral("E'") + value + u'\'';
        } else {
            continue;
        }
        out += QStringView(sql).mid(copied, t.start - copied);
        out += replacement;
        copied = t.start + t.length;
    }
    if (copied == 0)
        return sql;
    out += QStringView(sql).mid(copied);
    return out;
}
} // namespace

DatabaseErrorKind sqlErrorKind(const QString &code)
{
    static const QHash<QString, DatabaseErrorKind> kinds = {
        // SQLSTATE: unique violation, string data right truncation, numeric
        // value out of range, invalid text representation.
        {QStringLiteral("23505"), DatabaseErrorKind::KeyViolation},
        {QStringLiteral("22001"), DatabaseErrorKind::ValueTooLong},
        {QStringLiteral("22003"), DatabaseErrorKind::OutOfRange},
        {QStringLiteral("22P02"), DatabaseErrorKind::InvalidValue},
        {QStringLiteral("22007"), DatabaseErrorKind::InvalidValue},
        {QStringLiteral("22008"), DatabaseErrorKind::OutOfRange},
        // MySQL: duplicate entry, data too long, out of range, bad value.
        {QStringLiteral("1062"), DatabaseErrorKind::KeyViolation},
        {QStringLiteral("1406"), DatabaseErrorKind::ValueTooLong},
        {QStringLiteral("1264"), DatabaseErrorKind::OutOfRange},
        {QStringLiteral("1366"), DatabaseErrorKind::InvalidValue},
        // Firebird: unique key violation; numeric overflow or string
        // truncation.
        {QStringLiteral("-803"), DatabaseErrorKind::KeyViolation},
        {QStringLiteral("-802"), DatabaseErrorKind::OutOfRange},
        // SQLite: unique, primary key and rowid constraints.
        {QStringLiteral("2067"), DatabaseErrorKind::KeyViolation},
        {QStringLiteral("1555"), DatabaseErrorKind::KeyViolation},
        {QStringLiteral("2579"), DatabaseErrorKind::KeyViolation},
    };
    return kinds.value(code.trimmed(), DatabaseErrorKind::General);
}

SqlLink::SqlLink(QString connectionName, std::unique_ptr<SqlDialect> dialect)
    : m_name(std::move(connectionName)), m_db(QSqlDatabase::database(m_name, false)),
      m_dialect(std::move(dialect)), m_sqlite(SqliteDirect::attach(m_db))
{}

SqlLink::~SqlLink()
{
    m_sqlite.reset();
    if (m_inTransaction)
        m_db.rollback();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

DatabaseError SqlLink::error(const QSqlError &error)
{
    // The server's own words; the driver's text only when the server said
    // nothing (a lost connection, a driver limitation).
    QString text = error.databaseText().trimmed();
    // Qt's PostgreSQL driver appends the SQLSTATE in brackets, "()" when
    // there is none; the code is kept apart, as the error's kind.
    const QString code = QLatin1Char('(') + error.nativeErrorCode() + QLatin1Char(')');
    if (text.endsWith(code))
        text = text.chopped(code.size()).trimmed();
    if (text.isEmpty()) {
        text = error.driverText().trimmed();
        if (text.startsWith(QLatin1String("QPSQL: ")))
            text = text.mid(7);
    }
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error");
    return DatabaseError(text, sqlErrorKind(error.nativeErrorCode()));
}

void SqlLink::finishPendingWrite()
{
    if (m_pendingWrite)
        std::exchange(m_pendingWrite, {})();
}

QSqlQuery SqlLink::run(const QString &sql, const QVariantList &values)
{
    finishPendingWrite();
    // Servers that run one statement at a time on a connection.
    if (!m_dialect->concurrentCursors())
        releaseCursors();
    if (!m_inTransaction)
        m_failed.reset();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = false;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else if (query.prepare(forQtPrepare(sql))) {
        for (const QVariant &v : values)
            query.addBindValue(m_dialect->toBindValue(v));
        ok = query.exec();
    }
    if (!ok) {
        DatabaseError failure = error(query.lastError());
        if (m_inTransaction)
            m_failed.emplace(std::move(query));
        throw failure;
    }
    return query;
}

QVariant SqlLink::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = run(sql, values);
    if (!query.next())
        return QVariant();
    return query.value(0);
}

qint64 SqlLink::execute(const QString &sql, const QVariantList &values, QVariantList *returned)
{
    if (m_sqlite) {
        QVariantList binds = values;
        for (QVariant &v : binds)
            v = m_dialect->toBindValue(v);
        return m_sqlite->runReused(sql, binds, returned);
    }
    QSqlQuery query = run(sql, values);
    if (returned && query.next()) {
        returned->clear();
        for (int c = 0; c < query.record().count(); ++c)
            returned->append(query.value(c));
    }
    return query.numRowsAffected();
}

void SqlLink::begin()
{
    finishPendingWrite();
    if (m_inTransaction)
        throw DatabaseError(QStringLiteral("A transaction is already active"));
    if (!m_db.transaction())
        throw error(m_db.lastError());
    m_inTransaction = true;
}

void SqlLink::commit()
{
    finishPendingWrite();
    if (!m_inTransaction)
        throw DatabaseError(QStringLiteral("No transaction is active"));
    releaseCursors();
    if (!m_db.commit())
        throw error(m_db.lastError());
    m_inTransaction = false;
    m_failed.reset();
}

void SqlLink::rollback()
{
    finishPendingWrite();
    if (!m_inTransaction)
        throw DatabaseError(QStringLiteral("No transaction is active"));
    releaseCursors();
    m_inTransaction = false;
    const bool ok = m_db.rollback();
    m_failed.reset();
    if (!ok)
        throw error(m_db.lastError());
}

void SqlLink::addCursorHolder(SqlCursorHolder *holder)
{
    m_holders.push_back(holder);
}

void SqlLink::removeCursorHolder(SqlCursorHolder *holder)
{
    m_holders.erase(std::remove(m_holders.begin(), m_holders.end(), holder), m_holders.end());
}

void SqlLink::releaseCursors()
{
    for (SqlCursorHolder *holder : m_holders)
        holder->releaseCursor();
}

SqlLink::Scope::Scope(SqlLink &link) : m_link(link)
{
    if (!link.m_inTransaction) {
        link.begin();
        m_ownTransaction = true;
    } else if (link.dialect().supportsSavepoints()) {
        link.execute(kSavepoint);
        m_savepoint = true;
    }
}

void SqlLink::Scope::done()
{
    if (m_ownTransaction)
        m_link.commit();
    else if (m_savepoint)
        m_link.execute(kRelease);
    m_done = true;
}

SqlLink::Scope::~Scope()
{
    if (m_done)
        return;
    // Undoing must not throw over the error that brought us here.
    try {
        if (m_ownTransaction) {
            m_link.rollback();
        } else if (m_savepoint) {
            m_link.execute(kRollbackTo);
            m_link.m_failed.reset();
            m_link.execute(kRelease);
        }
    } catch (const Error &) {
    }
}

} // namespace dorvane
