#include "platform/secrets/LibSecret.h"

#include <dlfcn.h>

#include <type_traits>

namespace zered::libsecret {

namespace {
const Api* load()
{
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static Api loaded;
    bool complete = true;
    // Looked up through the library's own dependencies, where gio and gobject are.
    const auto take = [&](auto& slot, const char* name) {
        void* function = dlsym(library, name);
        complete = complete && function;
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(function);
    };
#define ZERED_LIBSECRET_TAKE(member, function) take(loaded.member, #function);
    ZERED_LIBSECRET_FUNCTIONS(ZERED_LIBSECRET_TAKE)
#undef ZERED_LIBSECRET_TAKE
    // The library stays loaded either way: what it started (GIO's bus thread) may outlive us.
    return complete ? &loaded : nullptr;
}
} // namespace

const Api* api()
{
    static const Api* const loaded = load();
    return loaded;
}

} // namespace zered::libsecret
