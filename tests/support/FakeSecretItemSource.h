#pragma once

#include "platform/secrets/CoffreFortStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <optional>

namespace zered::testsupport {

// Keyring items of one service, as raw secret data in the keyring's order, or a failure.
class FakeSecretItemSource final : public SecretItemSource
{
public:
    QCoro::Task<QList<QByteArray>> secrets(QString service) override
    {
        ++reads;
        askedService = service;
        if (errorCode)
            throw CoffreFortStore::KeychainError::unhandledError(*errorCode);
        QList<QByteArray> copy = items;
        co_return copy;
    }

    // A well-formed item's JSON ("createdAt" 0 when not given).
    static QJsonObject item(const QString& keyName, const QString& value)
    {
        return QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                           {"keyName", keyName},
                           {"category", "api"},
                           {"description", "a key"},
                           {"secureValue", value},
                           {"createdAt", 0},
                           {"isSyncedToIndex", false}};
    }
    void add(const QJsonObject& json)
    {
        items.append(QJsonDocument(json).toJson(QJsonDocument::Compact));
    }
    void add(const QString& keyName, const QString& value) { add(item(keyName, value)); }

    QList<QByteArray> items;
    std::optional<qint32> errorCode;
    int reads = 0;
    QString askedService;
};

} // namespace zered::testsupport
