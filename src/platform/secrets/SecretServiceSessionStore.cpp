#include "platform/secrets/SecretServiceSessionStore.h"

#include "model/Error.h"
#include "platform/Log.h"
#include "platform/secrets/MemorySessionStore.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <mutex>
#include <QCoro/QCoroFuture>

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace zered {

namespace {
const SecretSchema* sessionSchema()
{
    static const SecretSchema schema = {
        "org.zered.Session",
        SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

Error keyringError(const char* what, GError* error)
{
    const QString detail = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return Error(Error::Kind::Other,
                 QStringLiteral("The keyring could not %1 the session%2").arg(QLatin1String(what),
                     detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail));
}

// libsecret's calls block on D-Bus (and on an unlock prompt): they run on the pool.
template <typename T, typename Fn>
QFuture<T> onWorker(Fn fn)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                fn();
            } else {
                promise->addResult(fn());
            }
        } catch (const Error& error) {
            promise->setException(std::make_exception_ptr(error));
        }
        promise->finish();
    });
    return future;
}

bool busNameAvailable(const char* name)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error)
            g_error_free(error);
        return false;
    }
    bool found = false;
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (owned) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        found = has;
        g_variant_unref(owned);
    }
    if (!found) {
        GVariant* activatable = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, nullptr);
        if (activatable) {
            GVariantIter* iter = nullptr;
            g_variant_get(activatable, "(as)", &iter);
            const gchar* entry = nullptr;
            while (g_variant_iter_next(iter, "&s", &entry)) {
                if (g_strcmp0(entry, name) == 0)
                    found = true;
            }
            g_variant_iter_free(iter);
            g_variant_unref(activatable);
        }
    }
    g_object_unref(bus);
    return found;
}
} // namespace

bool SecretServiceSessionStore::isAvailable()
{
    static const bool available = busNameAvailable("org.freedesktop.secrets");
    return available;
}

QCoro::Task<std::optional<QByteArray>> SecretServiceSessionStore::load(QString key)
{
    const QByteArray k = key.toUtf8();
    // The future is a named local: GCC 12 mishandles temporaries that live across a co_await.
    const QFuture<std::optional<QByteArray>> future = onWorker<std::optional<QByteArray>>([k]() -> std::optional<QByteArray> {
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(sessionSchema(), nullptr, &error, "application",
                                                   "zered", "key", k.constData(), nullptr);
        if (error)
            throw keyringError("read", error);
        if (!value)
            return std::nullopt;
        QByteArray out(value);
        secret_password_free(value);
        return out;
    });
    std::optional<QByteArray> result = co_await future;
    co_return result;
}

QCoro::Task<void> SecretServiceSessionStore::save(QString key, QByteArray value)
{
    const QByteArray k = key.toUtf8();
    const QFuture<void> future = onWorker<void>([k, value]() {
        auto store = [&](const char* collection, GError** error) {
            return secret_password_store_sync(sessionSchema(), collection, "Zered session",
                                              value.constData(), nullptr, error, "application",
                                              "zered", "key", k.constData(), nullptr);
        };
        GError* error = nullptr;
        if (store(SECRET_COLLECTION_DEFAULT, &error) && !error)
            return;
        // A keyring without a default collection (a fresh or headless session) still has the
        // session collection, which lasts until the user logs out.
        GError* retryError = nullptr;
        if (!store(SECRET_COLLECTION_SESSION, &retryError) || retryError) {
            if (retryError)
                g_error_free(retryError);
            throw keyringError("store", error);
        }
        if (error)
            g_error_free(error);
        static std::once_flag warned;
        std::call_once(warned, []() {
            zlog(QStringLiteral("[SessionStore] The keyring has no default collection: the session "
                                "is kept until you log out."));
        });
    });
    co_await future;
}

QCoro::Task<void> SecretServiceSessionStore::remove(QString key)
{
    const QByteArray k = key.toUtf8();
    const QFuture<void> future = onWorker<void>([k]() {
        GError* error = nullptr;
        secret_password_clear_sync(sessionSchema(), nullptr, &error, "application", "zered", "key",
                                   k.constData(), nullptr);
        if (error)
            throw keyringError("remove", error);
    });
    co_await future;
}

std::unique_ptr<SessionStore> SessionStore::createDefault()
{
    if (SecretServiceSessionStore::isAvailable())
        return std::make_unique<SecretServiceSessionStore>();
    zlog(QStringLiteral("[SessionStore] No Secret Service is running: the session is kept in memory "
                        "only and ends when the app quits."));
    return std::make_unique<MemorySessionStore>();
}

} // namespace zered
