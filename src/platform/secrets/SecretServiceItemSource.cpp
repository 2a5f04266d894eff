#include "platform/secrets/SecretServiceItemSource.h"
#include "platform/Workers.h"
#include "platform/secrets/LibSecret.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <optional>

namespace zered {

namespace {

struct SearchResult
{
    QList<QByteArray> secrets;
    std::optional<qint32> errorCode;
};

struct FoundItem
{
    guint64 created;
    QByteArray secret;
};

// Runs on a worker thread: libsecret's synchronous calls block on D-Bus and on unlock prompts.
SearchResult searchKeyring(const QByteArray& service)
{
    const libsecret::Api* api = libsecret::api();
    // Without libsecret no keyring can be asked: as when the Secret Service does not answer.
    if (!api)
        return {{}, qint32(SECRET_ERROR_PROTOCOL)};
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"),
                        const_cast<char*>(service.constData()));
    GError* error = nullptr;
    // No schema: items of every schema match on the attribute alone.
    GList* items = api->serviceSearchSync(
        nullptr, nullptr, attributes,
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) {
        const qint32 code = error->code;
        g_error_free(error);
        return {{}, code};
    }

    QList<FoundItem> found;
    bool locked = false;
    for (GList* node = items; node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (api->itemGetLocked(item)) {
            locked = true;
            continue;
        }
        SecretValue* value = api->itemGetSecret(item);
        if (!value)
            continue;
        gsize length = 0;
        const gchar* data = api->valueGet(value, &length);
        found.append({api->itemGetCreated(item), QByteArray(data, qsizetype(length))});
        api->valueUnref(value);
    }
    g_list_free_full(items, api->objectUnref);
    // A collection the user left locked (a dismissed prompt) hides what it holds: that is a
    // failure, not "nothing stored".
    if (locked)
        return {{}, qint32(SECRET_ERROR_IS_LOCKED)};

    // The Secret Service gives no order of its own; oldest first makes "the first item with this
    // key name" the same one on every call.
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundItem& a, const FoundItem& b) { return a.created < b.created; });
    SearchResult result;
    result.secrets.reserve(found.size());
    for (FoundItem& item : found)
        result.secrets.append(std::move(item.secret));
    return result;
}

} // namespace

QCoro::Task<QList<QByteArray>> SecretServiceItemSource::secrets(QString service)
{
    const QByteArray name = service.toUtf8();
    // A named local: GCC 12 mishandles temporaries that live across a co_await.
    const QFuture<SearchResult> future =
        QtConcurrent::run(Workers::pool(), [name] { return searchKeyring(name); });
    const SearchResult result = co_await future;
    if (result.errorCode)
        throw CoffreFortStore::KeychainError::unhandledError(*result.errorCode);
    QList<QByteArray> secrets = result.secrets;
    co_return secrets;
}

} // namespace zered
