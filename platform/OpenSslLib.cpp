#include "platform/OpenSslLib.h"

#include <atomic>

#include <dlfcn.h>

namespace OpenSsl {

namespace {

std::atomic<const TApi *> g_loaded{nullptr};

struct TLoad
{
    TApi api;
    QString error;
};

TLoad load()
{
    TLoad out;
    // libssl brings libcrypto; a lookup through its handle finds the functions of both.
    void *module = dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        out.error = QString::fromLocal8Bit(dlerror());
        return out;
    }
#define QUELTO_OPENSSL_BIND(name)                                                              \
    out.api.name = reinterpret_cast<decltype(out.api.name)>(dlsym(module, #name));           \
    if (!out.api.name && out.error.isEmpty())                                                  \
        out.error = QStringLiteral("libssl.so.3: entry point %1 missing").arg(QLatin1String(#name));
    QUELTO_OPENSSL_FUNCTIONS(QUELTO_OPENSSL_BIND)
#undef QUELTO_OPENSSL_BIND
    // kept loaded for the rest of the run: OpenSSL's own clean-up runs at exit
    return out;
}

} // namespace

const TApi *Load(QString *error)
{
    static const TLoad loaded = load();
    if (!loaded.error.isEmpty()) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    g_loaded.store(&loaded.api, std::memory_order_release);
    return &loaded.api;
}

const TApi *Loaded()
{
    return g_loaded.load(std::memory_order_acquire);
}

} // namespace OpenSsl
