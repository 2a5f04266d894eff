#include "platform/secrets/SecretServiceSessionStore.h"

#include "model/Error.h"
#include "platform/Log.h"
#include "platform/secrets/LibSecret.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QStringList>
#include <QThreadPool>
#include <mutex>

namespace zered {

namespace {
const SecretSchema* sessionSchema()
{
    static const SecretSchema schema = {"org.zered.Session",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

Error keyringError(const char* what, GError* error)
{
    const QString detail = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return Error(Error::Kind::Other,
                 QStringLiteral("The keyring could not %1 the session%2")
                     .arg(QLatin1String(what),
                          detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail));
}

// The library, or the error of a keyring call without it.
const libsecret::Api& requireLibsecret(const char* what)
{
    if (const libsecret::Api* api = libsecret::api())
        return *api;
    throw Error(Error::Kind::Other,
                QStringLiteral("The keyring could not %1 the session: libsecret is not installed.")
                    .arg(QLatin1String(what)));
}

// Runs fn on the store's single worker thread: tasks run in the order they were queued.
template <typename T, typename Fn>
QFuture<T> onWorker(QThreadPool& worker, Fn fn)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    worker.start([promise, fn = std::move(fn)]() mutable {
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
    const libsecret::Api* api = libsecret::api();
    if (!api)
        return false;
    GError* error = nullptr;
    GDBusConnection* bus = api->busGetSync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error)
            g_error_free(error);
        return false;
    }
    bool found = false;
    GVariant* owned = api->connectionCallSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner",
                                              g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
                                              G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (owned) {
        gboolean has = FALSE;
        g_variant_get(owned, "(b)", &has);
        found = has;
        g_variant_unref(owned);
    }
    if (!found) {
        GVariant* activatable = api->connectionCallSync(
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
    api->objectUnref(bus);
    return found;
}
} // namespace

// What the worker and the store share. Touched on the worker only, but for the notices, which
// the worker leaves for the caller's thread to log (the log is not the worker's to write).
struct SecretServiceSessionStore::Shared
{
    bool memoryFallback = false;
    bool probed = false;
    bool inMemory = false;
    QHash<QByteArray, QByteArray> memory;

    std::mutex noticesMutex;
    QStringList notices;

    void notice(const QString& line)
    {
        const std::lock_guard lock(noticesMutex);
        notices.append(line);
    }
    // On the worker, before any keyring call.
    bool useMemory()
    {
        if (!memoryFallback)
            return false;
        if (!probed) {
            probed = true;
            inMemory = !SecretServiceSessionStore::isAvailable();
            if (inMemory)
                notice(QStringLiteral("[SessionStore] No Secret Service is running: the session is "
                                      "kept in memory only and ends when the app quits."));
        }
        return inMemory;
    }
};

SecretServiceSessionStore::SecretServiceSessionStore(bool memoryFallback)
    : shared_(std::make_shared<Shared>())
    , worker_(std::make_unique<QThreadPool>())
{
    shared_->memoryFallback = memoryFallback;
    worker_->setMaxThreadCount(1);
    // The worker stays: a keyring call must not pay for a new thread each time.
    worker_->setExpiryTimeout(-1);
    // Found out now, off the caller's thread, so the first operation rarely waits for it.
    if (memoryFallback) {
        std::shared_ptr<Shared> shared = shared_;
        onWorker<void>(*worker_, [shared]() { shared->useMemory(); });
    }
}

SecretServiceSessionStore::~SecretServiceSessionStore() = default;

void SecretServiceSessionStore::reportNotices()
{
    QStringList lines;
    {
        const std::lock_guard lock(shared_->noticesMutex);
        lines.swap(shared_->notices);
    }
    for (const QString& line : lines)
        zlog(line);
}

bool SecretServiceSessionStore::isAvailable()
{
    static const bool available = busNameAvailable("org.freedesktop.secrets");
    return available;
}

QCoro::Task<std::optional<QByteArray>> SecretServiceSessionStore::load(QString key)
{
    const QByteArray k = key.toUtf8();
    std::shared_ptr<Shared> shared = shared_;
    // The future is a named local: GCC 12 mishandles temporaries that live across a co_await.
    const QFuture<std::optional<QByteArray>> future =
        onWorker<std::optional<QByteArray>>(*worker_, [k, shared]() -> std::optional<QByteArray> {
            if (shared->useMemory()) {
                const auto it = shared->memory.constFind(k);
                return it == shared->memory.cend() ? std::nullopt : std::optional<QByteArray>(*it);
            }
            const libsecret::Api& api = requireLibsecret("read");
            GError* error = nullptr;
            gchar* value = api.passwordLookupSync(sessionSchema(), nullptr, &error, "application",
                                                  "zered", "key", k.constData(), nullptr);
            if (error)
                throw keyringError("read", error);
            if (!value)
                return std::nullopt;
            QByteArray out(value);
            api.passwordFree(value);
            return out;
        });
    std::optional<QByteArray> result;
    try {
        result = co_await future;
    } catch (const Error&) {
        reportNotices();
        throw;
    }
    reportNotices();
    co_return result;
}

QCoro::Task<void> SecretServiceSessionStore::save(QString key, QByteArray value)
{
    const QByteArray k = key.toUtf8();
    std::shared_ptr<Shared> shared = shared_;
    const QFuture<void> future = onWorker<void>(*worker_, [k, value, shared]() {
        if (shared->useMemory()) {
            shared->memory.insert(k, value);
            return;
        }
        const libsecret::Api& api = requireLibsecret("store");
        auto store = [&](const char* collection, GError** error) {
            return api.passwordStoreSync(sessionSchema(), collection, "Zered session",
                                         value.constData(), nullptr, error, "application", "zered",
                                         "key", k.constData(), nullptr);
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
        std::call_once(warned, [&shared]() {
            shared->notice(QStringLiteral("[SessionStore] The keyring has no default collection: "
                                          "the session is kept until you log out."));
        });
    });
    try {
        co_await future;
    } catch (const Error&) {
        reportNotices();
        throw;
    }
    reportNotices();
}

QCoro::Task<void> SecretServiceSessionStore::remove(QString key)
{
    const QByteArray k = key.toUtf8();
    std::shared_ptr<Shared> shared = shared_;
    const QFuture<void> future = onWorker<void>(*worker_, [k, shared]() {
        if (shared->useMemory()) {
            shared->memory.remove(k);
            return;
        }
        const libsecret::Api& api = requireLibsecret("remove");
        GError* error = nullptr;
        api.passwordClearSync(sessionSchema(), nullptr, &error, "application", "zered", "key",
                              k.constData(), nullptr);
        if (error)
            throw keyringError("remove", error);
    });
    try {
        co_await future;
    } catch (const Error&) {
        reportNotices();
        throw;
    }
    reportNotices();
}

std::unique_ptr<SessionStore> SessionStore::createDefault()
{
    // Whether a keyring runs is found out on the store's worker: the D-Bus calls must not hold
    // up the GUI thread while the first windows are built.
    return std::make_unique<SecretServiceSessionStore>(true);
}

} // namespace zered
