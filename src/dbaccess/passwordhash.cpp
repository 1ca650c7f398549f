/*
 * Wraps libsodium's Argon2id string hashing for the program's user passwords: making a stored
 * form, checking a password against one, and testing its costs against the interactive limits,
 * plus filler text from the same random source. Every entry point first runs ensureSodium. The
 * password only reaches libsodium through Secret, which upper-cases it and wipes its bytes on
 * destruction.
 */
#include "dbaccess/passwordhash.h"

#include "common/errors.h"

#include <QByteArray>
#include <sodium.h>

namespace dorvane::passwordhash {

namespace {

void ensureSodium()
{
    // The function-local static is initialised once, so sodium_init runs only on the first call; a
    // failure is remembered, and every later call throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("The password library cannot start."));
}

// The password in capitals as UTF-8, wiped when it goes.
class Secret
{
public:
    explicit Secret(const QString &password) : m_bytes(password.toUpper().toUtf8()) {}
    ~Secret() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return (unsigned long long)m_bytes.size(); }

private:
    QByteArray m_bytes;
};

} // namespace

QString hash(const QString &password)
{
    ensureSodium();
    Secret secret(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("Not enough memory to store the password."));
    const QString result = QString::fromLatin1(out);
    sodium_memzero(out, sizeof out);
    return result;
}

bool verify(const QString &stored, const QString &password)
{
    ensureSodium();
    const QByteArray form = stored.trimmed().toLatin1();
    // A form of crypto_pwhash_STRBYTES characters or more cannot be a terminated string of that
    // buffer size, so it is refused before libsodium reads it.
    if (form.isEmpty() || form.size() >= crypto_pwhash_STRBYTES)
        return false;
    Secret secret(password);
    return crypto_pwhash_str_verify(form.constData(), secret.data(), secret.size()) == 0;
}

bool needsRehash(const QString &stored)
{
    ensureSodium();
    const QByteArray form = stored.trimmed().toLatin1();
    return crypto_pwhash_str_needs_rehash(form.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

QString randomText(int length)
{
    ensureSodium();
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)]));
    return out;
}

} // namespace dorvane::passwordhash
