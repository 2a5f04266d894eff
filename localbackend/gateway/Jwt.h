#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace zered::localbackend {

// HS256 JSON Web Tokens: the only algorithm issued or accepted here.
class Jwt
{
public:
    static QByteArray sign(const QJsonObject& claims, const QByteArray& secret);

    enum class Failure { Malformed, BadSignature, Expired };
    struct Verified
    {
        std::optional<QJsonObject> claims;
        Failure failure = Failure::Malformed;
    };
    // Checks the header ("alg" must be "HS256"), the signature (constant time) and "exp".
    static Verified verify(const QByteArray& token, const QByteArray& secret, qint64 nowSeconds);
};

QByteArray sha256Hex(const QByteArray& data);
QByteArray randomBytes(int count);
QByteArray randomToken(int bytes); // base64url, no padding
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace zered::localbackend
