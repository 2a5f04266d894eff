// Tokens from any client of the gateway. As they come they are never accepted (a signature takes
// the secret); signed here, so the checks past the signature run too, a token is accepted only
// with an HS256 header, a JSON object for claims and no "exp" in the past, and never under
// another secret.
#include "FuzzCheck.h"
#include "Jwt.h"

#include <QMessageAuthenticationCode>

#include <cstddef>
#include <cstdint>

using namespace zered::localbackend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray secret("fuzz-secret");
    constexpr qint64 now = 1'700'000'000;
    FUZZ_CHECK(!Jwt::verify(input, secret, now).claims);

    const QByteArray signature =
        QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray token = input + '.' + signature;
    const Jwt::Verified verified = Jwt::verify(token, secret, now);
    FUZZ_CHECK(!Jwt::verify(token, "another-secret", now).claims);
    if (!verified.claims)
        return 0;
    FUZZ_CHECK(input.count('.') == 1);
    const QJsonValue exp = verified.claims->value(QStringLiteral("exp"));
    FUZZ_CHECK(!exp.isDouble() || exp.toDouble() > double(now));
    // What was accepted signs and verifies again to the same claims.
    FUZZ_CHECK(Jwt::verify(Jwt::sign(*verified.claims, secret), secret, now).claims ==
               verified.claims);
    return 0;
}
