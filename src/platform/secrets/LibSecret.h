#pragma once

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace zered::libsecret {

// libsecret and the GIO calls made beside it, loaded when the keyring is first used rather than
// with the program: they bring gio, gobject and five more libraries, which a launch that never
// reaches the keyring (none is configured, or the keyring is read later on a worker) need not
// map. GLib itself is Qt's already and is linked as usual.

// Each function once: the member that holds it and the library's name for it.
#define ZERED_LIBSECRET_FUNCTIONS(X)                                                               \
    X(busGetSync, g_bus_get_sync)                                                                  \
    X(connectionCallSync, g_dbus_connection_call_sync)                                             \
    X(objectUnref, g_object_unref)                                                                 \
    X(passwordLookupSync, secret_password_lookup_sync)                                             \
    X(passwordStoreSync, secret_password_store_sync)                                               \
    X(passwordClearSync, secret_password_clear_sync)                                               \
    X(passwordFree, secret_password_free)                                                          \
    X(serviceSearchSync, secret_service_search_sync)                                               \
    X(itemGetLocked, secret_item_get_locked)                                                       \
    X(itemGetSecret, secret_item_get_secret)                                                       \
    X(itemGetCreated, secret_item_get_created)                                                     \
    X(valueGet, secret_value_get)                                                                  \
    X(valueUnref, secret_value_unref)

struct Api
{
#define ZERED_LIBSECRET_MEMBER(member, function) decltype(&::function) member;
    ZERED_LIBSECRET_FUNCTIONS(ZERED_LIBSECRET_MEMBER)
#undef ZERED_LIBSECRET_MEMBER
};

// Loaded at the first call, from any thread, and kept to the end; null when libsecret is not
// installed or lacks one of these functions (the keyring then counts as unavailable).
const Api* api();

} // namespace zered::libsecret
