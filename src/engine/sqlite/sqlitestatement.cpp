#include "engine/sqlite/sqlitestatement.h"

#include "engine/currency.h"
#include "engine/record.h"
#include "engine/sqlvalues.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>
#include <sqlite3.h>

namespace dorvane {

namespace {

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

DatabaseError sqliteError(sqlite3 *db)
{
    if (!db)
        return DatabaseError(QStringLiteral("out of memory"));
    DatabaseErrorKind kind = DatabaseErrorKind::General;
    switch (sqlite3_extended_errcode(db)) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        kind = DatabaseErrorKind::KeyViolation;
        break;
    case SQLITE_TOOBIG:
        kind = DatabaseErrorKind::ValueTooLong;
        break;
    case SQLITE_CONSTRAINT_DATATYPE:
        kind = DatabaseErrorKind::InvalidValue;
        break;
    }
    return DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), kind);
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql, qsizetype *tail)
{
    int rc = SQLITE_OK;
    if (tail) {
        // Where the next statement begins is counted in the text's own
        // units.
        const auto *text = reinterpret_cast<const char16_t *>(sql.utf16());
        const void *rest = nullptr;
        rc = sqlite3_prepare16_v2(db, text, int(sql.size() * sizeof(char16_t)), &m_stmt, &rest);
        if (rc == SQLITE_OK)
            *tail = rest ? static_cast<const char16_t *>(rest) - text : sql.size();
    } else {
        // SQLite parses UTF-8: converted here, where plain ASCII goes
        // faster than SQLite's own conversion.  The terminating zero is
        // counted, which spares SQLite a copy.
        const QByteArray text = sql.toUtf8();
        rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()) + 1, &m_stmt, nullptr);
    }
    if (rc != SQLITE_OK) {
        const DatabaseError error = sqliteError(db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw error;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_text = std::move(other.m_text);
    }
    return *this;
}

char *SqliteStatement::textBuffer(int index, qsizetype size)
{
    if (m_text.size() < size_t(index))
        m_text.resize(size_t(index));
    QByteArray &buffer = m_text[size_t(index - 1)];
    buffer.resize(qMax<qsizetype>(1, size));
    return buffer.data();
}

int SqliteStatement::bindText(int index, const QString &text)
{
    if (index < 1)
        return SQLITE_RANGE;
    const qsizetype units = text.size();
    // At most three bytes of UTF-8 for each UTF-16 unit.
    char *out = textBuffer(index, units * 3);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype n = 0;
    // Plain ASCII, the usual case, narrows unit by unit.
    for (; n < units && in[n] < 0x80; ++n)
        out[n] = char(in[n]);
    if (n < units) {
        QStringEncoder encoder(QStringEncoder::Utf8);
        n = encoder.appendToBuffer(out + n, QStringView(text).mid(n)) - out;
    }
    return sqlite3_bind_text(m_stmt, index, out, int(n), SQLITE_STATIC);
}

int SqliteStatement::bindDate(int index, const QDate &date)
{
    if (index < 1)
        return SQLITE_RANGE;
    char *out = textBuffer(index, kIsoDateLength);
    if (!isoDateAscii(date, out))
        return bindText(index, sqliteDateText(date));
    return sqlite3_bind_text(m_stmt, index, out, kIsoDateLength, SQLITE_STATIC);
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

bool SqliteStatement::isReadOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // The common types are read from the variant's own storage: bulk writes
    // bind every value of every row here.  Rows hold nulls as invalid
    // variants, so isNull() is asked only of the others.
    const int type = value.isValid() && !value.isNull() ? value.typeId() : QMetaType::UnknownType;
    const void *data = value.constData();
    switch (type) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case QMetaType::Int:
        rc = sqlite3_bind_int64(m_stmt, index, *static_cast<const int *>(data));
        break;
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(m_stmt, index, *static_cast<const qlonglong *>(data));
        break;
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(m_stmt, index, *static_cast<const bool *>(data) ? 1 : 0);
        break;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_stmt, index, *static_cast<const double *>(data));
        break;
    case QMetaType::Float:
        rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case QMetaType::QString:
        rc = bindText(index, *static_cast<const QString *>(data));
        break;
    case QMetaType::QByteArray: {
        const auto &bytes = *static_cast<const QByteArray *>(data);
        rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()),
                               SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate:
        rc = bindDate(index, *static_cast<const QDate *>(data));
        break;
    case QMetaType::QTime:
        rc = bindText(index, sqliteTimeText(value.toTime()));
        break;
    case QMetaType::QDateTime:
        rc = bindText(index, sqliteDateTimeText(value.toDateTime()));
        break;
    default:
        if (value.metaType() == QMetaType::fromType<Currency>())
            rc = sqlite3_bind_double(m_stmt, index, value.value<Currency>().toDouble());
        else
            rc = bindText(index, value.toString());
        break;
    }
    if (rc != SQLITE_OK)
        throw sqliteError(sqlite3_db_handle(m_stmt));
}

void SqliteStatement::bindAll(const QVariantList &values)
{
    const int count = parameterCount();
    if (values.size() < count)
        throw DatabaseError(QStringLiteral("The statement needs %1 parameter values, %2 given.")
                                .arg(count)
                                .arg(values.size()));
    for (int i = 0; i < count; ++i)
        bind(i + 1, values[i]);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const DatabaseError error = sqliteError(sqlite3_db_handle(m_stmt));
    sqlite3_reset(m_stmt);
    throw error;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

std::optional<QString> SqliteStatement::declaredType(int column) const
{
    const char *declared = sqlite3_column_decltype(m_stmt, column);
    if (!declared)
        return std::nullopt;
    return QString::fromUtf8(declared);
}

int SqliteStatement::storage(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

void SqliteStatement::read(int column, FieldType type, bool padded, QVariant &slot) const
{
    const bool text = type == FieldType::String || isMemoType(type);
    if (text && !padded) {
        // Text of any storage class (SQLite writes numbers out itself);
        // only NULL has no text.
        const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        if (chars)
            assignUtf8(slot, chars, sqlite3_column_bytes(m_stmt, column));
        else
            assignNull(slot);
        return;
    }
    const int storage = sqlite3_column_type(m_stmt, column);
    if (storage == SQLITE_NULL) {
        assignNull(slot);
        return;
    }
    // The common cases without a variant in between; the rest as the
    // drivers convert what Qt SQL hands them.
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        if (storage == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(m_stmt, column);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                assignValue(slot, int(v));
            else
                assignNull(slot);
            return;
        }
        break;
    case FieldType::BCD:
        // Whole numbers of 64 bits stay exact (see toFieldValue).
        if (storage == SQLITE_INTEGER) {
            assignValue(slot, qlonglong(sqlite3_column_int64(m_stmt, column)));
            return;
        }
        [[fallthrough]];
    case FieldType::Float:
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
            assignValue(slot, sqlite3_column_double(m_stmt, column));
            return;
        }
        break;
    case FieldType::Date:
        if (storage == SQLITE_TEXT) {
            QDate date;
            if (isoDate(sqlite3_column_text(m_stmt, column), sqlite3_column_bytes(m_stmt, column),
                        date)) {
                assignValue(slot, date);
                return;
            }
        }
        break;
    default:
        break;
    }
    readSqlValue(value(column), type, padded, slot);
}

} // namespace dorvane
