#include "mainwindow/AppleNonce.h"

#include "model/Error.h"

#include <QCryptographicHash>

namespace zered {

QString randomNonceString(int length, const RandomSource& random)
{
    const std::optional<QByteArray> bytes = random(length);
    if (!bytes || bytes->size() != length)
        throw Error(
            Error::Kind::Other,
            QStringLiteral("The system's random source failed; no sign-in nonce was made."));
    return QString::fromLatin1(bytes->toHex());
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace zered
