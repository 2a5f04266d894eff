#include "platform/secrets/SecretServiceItemSource.h"
#include "platform/Workers.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <optional>

#include <libsecret/secret.h>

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
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"),
                        const_cast<char*>(service.constData()));
    GError* error = nullptr;
    // No schema: items of every schema match on the attribute alone.
    GList* items = secret_service_search_sync(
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
        if (secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        SecretValue* value = secret_item_get_secret(item);
        if (!value)
            continue;
        gsize length = 0;
        const gchar* data = secret_value_get(value, &length);
        found.append({secret_item_get_created(item), QByteArray(data, qsizetype(length))});
        secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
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
