#pragma once

#include <QString>

namespace dorvane {

// Passwords of the program's own users, kept only as Argon2id strings
// (libsodium's crypto_pwhash_str at its interactive limits).  The string
// carries the algorithm, its costs and the salt, so stronger costs can be
// taken later without losing the hashes already stored.  What is hashed is
// the password in capitals: logins compare without regard to letter case.
namespace passwordhash {

// The stored form of a password.  Throws Error when the hashing cannot run
// (out of memory).
QString hash(const QString &password);
// Whether password matches a stored form.  A damaged or empty form matches
// nothing.
bool verify(const QString &stored, const QString &password);
// Whether a stored form was made with other costs than the current ones.
bool needsRehash(const QString &stored);
// Random letters and digits, for the old password field of a table whose
// passwords are hashed: nobody knows them, so programs that still compare
// that field log nobody in.
QString randomText(int length);

} // namespace passwordhash
} // namespace dorvane
