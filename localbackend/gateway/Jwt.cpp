#include "Jwt.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace zered::localbackend {

namespace {
constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray hmac(const QByteArray& data, const QByteArray& secret)
{
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}
} // namespace

QByteArray Jwt::sign(const QJsonObject& claims, const QByteArray& secret)
{
    const QByteArray header = QJsonDocument(QJsonObject{{"alg", "HS256"}, {"typ", "JWT"}})
                                  .toJson(QJsonDocument::Compact)
                                  .toBase64(kB64);
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kB64);
    const QByteArray input = header + '.' + payload;
    return input + '.' + hmac(input, secret).toBase64(kB64);
}

Jwt::Verified Jwt::verify(const QByteArray& token, const QByteArray& secret, qint64 nowSeconds)
{
    Verified result;
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return result;
    auto decode = [](const QByteArray& part) -> std::optional<QJsonObject> {
        auto decoded = QByteArray::fromBase64Encoding(
            part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return std::nullopt;
        return doc.object();
    };
    const auto header = decode(parts[0]);
    const auto claims = decode(parts[1]);
    if (!header || !claims || header->value("alg").toString() != QLatin1String("HS256"))
        return result;
    const QByteArray expected = hmac(parts[0] + '.' + parts[1], secret).toBase64(kB64);
    if (!constantTimeEquals(expected, parts[2])) {
        result.failure = Failure::BadSignature;
        return result;
    }
    const QJsonValue exp = claims->value("exp");
    if (exp.isDouble() && exp.toDouble() <= double(nowSeconds)) {
        result.failure = Failure::Expired;
        return result;
    }
    result.claims = *claims;
    return result;
}

QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    auto* gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(gen->bounded(256));
    return bytes;
}

QByteArray randomToken(int bytes)
{
    return randomBytes(bytes).toBase64(kB64);
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace zered::localbackend
