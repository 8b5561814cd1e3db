/*
 * Forwards a GET to a network module that is loaded at run time, and keeps the counter by which
 * waiting GETs learn that they must end.
 */
#include "platform/HttpGet.h"

#include "platform/ProgramModules.h"

#include <QLibrary>

#include <atomic>

namespace {

std::atomic<quint64> g_cancelCount{0};

using THttpGetFn = void (*)(const QString &, int, qint64, THttpReply &);

} // namespace

THttpReply HttpGet(const QString &url, int timeoutMs, qint64 maxBytes)
{
    static QString loadError;
    // Runs once, so a failed load is not tried again. The QLibrary object may go: its destructor
    // does not unload the module, and the function stays callable.
    static const THttpGetFn get = [] {
        QLibrary lib(ModuleFolder() + QStringLiteral("/libquelto_network.so"));
        if (!lib.load()) {
            loadError = lib.errorString();
            return THttpGetFn(nullptr);
        }
        return reinterpret_cast<THttpGetFn>(lib.resolve("QueltoHttpGet"));
    }();
    THttpReply reply;
    if (!get) {
        reply.Reason = loadError;
        return reply;
    }
    get(url, timeoutMs, maxBytes, reply);
    return reply;
}

void CancelRunningHttpGets()
{
    ++g_cancelCount;
}

quint64 HttpGetCancelCount()
{
    return g_cancelCount.load();
}
