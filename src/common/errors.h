#pragma once

#include <QString>
#include <exception>

namespace dorvane {

// Errors are exceptions whose text is exactly what the user reads.  The
// application object catches them at the event loop and shows them in the
// exception window; the program goes on.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A value or a text that cannot be converted or is out of range.
class ConvertError : public Error
{
public:
    using Error::Error;
};

// A binary record that cannot be read or written.
class StreamError : public Error
{
public:
    using Error::Error;
};

// What kind of failure a database error is, for callers that set rows
// aside rather than stop (a batch move): the driver decides it from the
// database's own error code, never from the message text.
enum class DatabaseErrorKind {
    General,
    KeyViolation, // a unique key or primary key already holds the value
    ValueTooLong, // a text or binary value longer than its field
    OutOfRange,   // a number that does not fit its field
    InvalidValue, // a value that cannot be converted to its field's type
};

// A failure reported by a database, a driver or a table file.
class DatabaseError : public Error
{
public:
    explicit DatabaseError(QString message, DatabaseErrorKind kind = DatabaseErrorKind::General)
        : Error(std::move(message)), m_kind(kind)
    {}
    DatabaseErrorKind kind() const noexcept { return m_kind; }

private:
    DatabaseErrorKind m_kind;
};

} // namespace dorvane
