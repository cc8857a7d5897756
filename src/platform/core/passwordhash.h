#pragma once
// Passwords the program keeps (the administrator's, the data files' lock passwords)
// are stored as salted libsodium hashes, never in the clear. An empty stored value
// (Null or empty text) means "no password", and only an empty typed password
// matches it. Comparisons are exact: case and character width count.
#include <QString>

namespace core {

// The hash to store for a typed password; an empty password has no hash (returns
// an empty text, which the callers store as Null). Throws std::runtime_error when
// the hash cannot be made (out of memory).
QString hashPassword(const QString& password);

// True when `typed` is the password whose hash is `stored` (empty = no password).
bool passwordMatches(const QString& stored, const QString& typed);

// True when a password is set (the stored value is not empty).
inline bool hasPassword(const QString& stored) { return !stored.isEmpty(); }

}  // namespace core
