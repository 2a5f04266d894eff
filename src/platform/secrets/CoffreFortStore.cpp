#include "platform/secrets/CoffreFortStore.h"

#include "model/JsonDecoder.h"
#include "platform/secrets/SecretServiceItemSource.h"

#include <QJsonObject>

namespace zered {

CoffreFortStore::KeychainError::KeychainError(qint32 status)
    : Error(Kind::Other, QStringLiteral("unhandledError(status: %1)").arg(status), 0,
            QStringLiteral("unhandledError"))
    , status_(status)
{}

CoffreFortStore::KeychainError CoffreFortStore::KeychainError::unhandledError(qint32 status)
{
    return KeychainError(status);
}

CoffreFortStore::CoffreFortStore(QString service, SecretItemSource& source)
    : service_(std::move(service))
    , source_(source)
{}

CoffreFortStore& CoffreFortStore::shared()
{
    static SecretServiceItemSource source;
    static CoffreFortStore store(defaultService, source);
    return store;
}

QCoro::Task<QList<SensitiveMemoryItem>> CoffreFortStore::loadAll()
{
    const QList<QByteArray> secrets = co_await source_.secrets(service_);
    QList<SensitiveMemoryItem> items;
    items.reserve(secrets.size());
    for (const QByteArray& data : secrets) {
        const std::optional<QJsonObject> object = json::parseObject(data);
        if (!object)
            continue;
        if (auto item = SensitiveMemoryItem::fromJson(*object))
            items.append(std::move(*item));
    }
    co_return items;
}

} // namespace zered
