#pragma once

#include "platform/SecureRandom.h"

#include <QString>

namespace zered {

// The raw nonce of a Sign in with Apple: `length` random bytes in lower-case hexadecimal (two
// digits a byte). Throws Error when the random source fails: a nonce of zeros would be
// guessable, so no flow starts without real random bytes.
QString randomNonceString(int length, const RandomSource& random = secureRandomBytes);

// The lower-case hexadecimal SHA-256 of the text's UTF-8 bytes: what Apple puts in the token.
QString sha256Hex(const QString& text);

} // namespace zered
