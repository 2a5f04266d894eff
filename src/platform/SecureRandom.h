#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

namespace zered {

// Bytes from the kernel's random source (getrandom(2)); nothing when it could not deliver them
// all. Callers that build a nonce or a state must stop on nothing rather than go on with zeros.
std::optional<QByteArray> secureRandomBytes(qsizetype count);

// Where nonces and states get their bytes; tests pass a source that fails or repeats.
using RandomSource = std::function<std::optional<QByteArray>(qsizetype count)>;

} // namespace zered
