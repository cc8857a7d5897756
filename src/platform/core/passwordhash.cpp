#include "platform/core/passwordhash.h"

#include <sodium.h>

#include <stdexcept>

namespace core {

namespace {
bool sodiumReady() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}
}  // namespace

// Interactive limits: about a tenth of a second per hash on a small machine, so a
// login stays quick while a stolen catalogue still resists guessing.
QString hashPassword(const QString& password) {
    if (password.isEmpty()) return {};
    if (!sodiumReady()) throw std::runtime_error("libsodium could not be initialised");
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hash failed (out of memory)");
    return QString::fromLatin1(out);
}

bool passwordMatches(const QString& stored, const QString& typed) {
    if (stored.isEmpty()) return typed.isEmpty();
    if (typed.isEmpty() || !sodiumReady()) return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0;
}

}  // namespace core
