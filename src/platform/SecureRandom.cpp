#include "platform/SecureRandom.h"

#include <cerrno>
#include <sys/random.h>

namespace zered {

std::optional<QByteArray> secureRandomBytes(qsizetype count)
{
    QByteArray bytes(count, '\0');
    qsizetype filled = 0;
    while (filled < count) {
        const ssize_t n = getrandom(bytes.data() + filled, size_t(count - filled), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += n;
    }
    return bytes;
}

} // namespace zered
