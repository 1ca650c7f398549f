#include "engine/drivers/sql/sqlitedirect.h"

#include "common/errors.h"
#include "engine/record.h"
#include "engine/sqlvalues.h"

#include <QDate>
#include <QSqlDriver>
#include <QStringDecoder>
#include <limits>
#include <sqlite3.h>

namespace dorvane {

// The functions of the system's libsqlite3, which this program links and
// which Qt's SQLite driver on Debian is linked with too, so that the
// driver's connection handle is one of this library's.
struct SqliteDirect::Api
{
    decltype(&sqlite3_prepare16_v2) prepare = &sqlite3_prepare16_v2;
    decltype(&sqlite3_step) step = &sqlite3_step;
    decltype(&sqlite3_finalize) finalize = &sqlite3_finalize;
    decltype(&sqlite3_errmsg16) errmsg = &sqlite3_errmsg16;
    decltype(&sqlite3_column_type) columnType = &sqlite3_column_type;
    decltype(&sqlite3_column_int64) columnInt64 = &sqlite3_column_int64;
    decltype(&sqlite3_column_double) columnDouble = &sqlite3_column_double;
    decltype(&sqlite3_column_text) columnText = &sqlite3_column_text;
    decltype(&sqlite3_column_blob) columnBlob = &sqlite3_column_blob;
    decltype(&sqlite3_column_bytes) columnBytes = &sqlite3_column_bytes;
    decltype(&sqlite3_bind_int64) bindInt64 = &sqlite3_bind_int64;
    decltype(&sqlite3_bind_double) bindDouble = &sqlite3_bind_double;
    decltype(&sqlite3_bind_text16) bindText16 = &sqlite3_bind_text16;
    decltype(&sqlite3_bind_blob) bindBlob = &sqlite3_bind_blob;
    decltype(&sqlite3_bind_null) bindNull = &sqlite3_bind_null;
};

namespace {

DatabaseError sqliteError(const SqliteDirect::Api &api, sqlite3 *db)
{
    return DatabaseError(QString::fromUtf16(static_cast<const char16_t *>(api.errmsg(db))));
}

// "YYYY-MM-DD" at the start of the text, as SQLite keeps dates.
bool isoDate(const unsigned char *s, int n, QDate &date)
{
    if (n < 10 || s[4] != '-' || s[7] != '-')
        return false;
    int v[8];
    const int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 8; ++i) {
        if (s[at[i]] < '0' || s[at[i]] > '9')
            return false;
        v[i] = s[at[i]] - '0';
    }
    if (n > 10 && s[10] != ' ' && s[10] != 'T')
        return false;
    date = QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
    return date.isValid();
}

// UTF-8 text into a slot, reusing the slot's string when nobody else holds
// it and it is large enough (UTF-16 never needs more units than UTF-8 has
// bytes).
void assignUtf8(QVariant &slot, const char *text, int bytes)
{
    if (slot.metaType().id() == QMetaType::QString) {
        auto *s = static_cast<QString *>(slot.data());
        if (s->isDetached() && s->capacity() >= bytes) {
            s->resize(bytes);
            char16_t *out = reinterpret_cast<char16_t *>(s->data());
            // Plain ASCII, the usual case, widens byte by byte.
            int i = 0;
            for (; i < bytes && static_cast<unsigned char>(text[i]) < 0x80; ++i)
                out[i] = char16_t(text[i]);
            if (i == bytes)
                return;
            QStringDecoder decoder(QStringDecoder::Utf8);
            QChar *end = decoder.appendToBuffer(s->data() + i, QByteArrayView(text + i, bytes - i));
            s->truncate(end - s->constData());
            return;
        }
    }
    slot = QString::fromUtf8(text, bytes);
}

} // namespace

std::unique_ptr<SqliteDirect> SqliteDirect::attach(QSqlDatabase &db)
{
    if (db.driverName() != u"QSQLITE")
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    std::unique_ptr<SqliteDirect> direct(new SqliteDirect);
    direct->m_db = *static_cast<sqlite3 *const *>(handle.constData());
    direct->m_api = std::make_unique<Api>();
    if (!direct->m_db)
        return nullptr;
    return direct;
}

SqliteDirect::~SqliteDirect() = default;

SqliteDirect::Cursor::Cursor(const SqliteDirect &direct, const QString &sql,
                             const QVariantList &binds)
    : m_api(*direct.m_api), m_db(direct.m_db)
{
    if (m_api.prepare(m_db, sql.utf16(), int(sql.size() * 2), &m_stmt, nullptr) != SQLITE_OK) {
        const DatabaseError error = sqliteError(m_api, m_db);
        m_api.finalize(m_stmt);
        throw error;
    }
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        const int at = i + 1;
        int rc = SQLITE_OK;
        switch (v.isNull() ? QMetaType::UnknownType : v.metaType().id()) {
        case QMetaType::UnknownType:
            rc = m_api.bindNull(m_stmt, at);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            rc = m_api.bindInt64(m_stmt, at, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = m_api.bindDouble(m_stmt, at, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            rc = m_api.bindBlob(m_stmt, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString text = v.toString();
            rc = m_api.bindText16(m_stmt, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            const DatabaseError error = sqliteError(m_api, m_db);
            m_api.finalize(m_stmt);
            throw error;
        }
    }
}

SqliteDirect::Cursor::~Cursor()
{
    m_api.finalize(m_stmt);
}

bool SqliteDirect::Cursor::next()
{
    const int rc = m_api.step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw sqliteError(m_api, m_db);
}

QVariant SqliteDirect::Cursor::raw(int column) const
{
    switch (m_api.columnType(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(m_api.columnInt64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(m_api.columnDouble(m_stmt, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(m_api.columnText(m_stmt, column));
        return QVariant(QString::fromUtf8(text, m_api.columnBytes(m_stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(m_api.columnBlob(m_stmt, column));
        return QVariant(QByteArray(data, m_api.columnBytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

void SqliteDirect::Cursor::read(int column, FieldType type, bool padded, QVariant &slot) const
{
    if (!padded && (type == FieldType::String || type == FieldType::Memo)) {
        // Text of any storage class (SQLite writes numbers out itself);
        // only NULL has no text.
        const auto *text = reinterpret_cast<const char *>(m_api.columnText(m_stmt, column));
        if (text)
            assignUtf8(slot, text, m_api.columnBytes(m_stmt, column));
        else
            assignNull(slot);
        return;
    }
    const int storage = m_api.columnType(m_stmt, column);
    if (storage == SQLITE_NULL) {
        assignNull(slot);
        return;
    }
    // The common cases without a variant in between; the rest as Qt would
    // hand them over.
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        if (storage == SQLITE_TEXT && !padded) {
            const auto *text = reinterpret_cast<const char *>(m_api.columnText(m_stmt, column));
            assignUtf8(slot, text, m_api.columnBytes(m_stmt, column));
            return;
        }
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        if (storage == SQLITE_INTEGER) {
            const qint64 v = m_api.columnInt64(m_stmt, column);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                assignValue(slot, int(v));
            else
                assignNull(slot);
            return;
        }
        break;
    case FieldType::Float:
    case FieldType::BCD:
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
            assignValue(slot, m_api.columnDouble(m_stmt, column));
            return;
        }
        break;
    case FieldType::Date:
        if (storage == SQLITE_TEXT) {
            QDate date;
            if (isoDate(m_api.columnText(m_stmt, column), m_api.columnBytes(m_stmt, column),
                        date)) {
                assignValue(slot, date);
                return;
            }
        }
        break;
    default:
        break;
    }
    readSqlValue(raw(column), type, padded, slot);
}

} // namespace dorvane
