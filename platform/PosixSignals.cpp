/*
 * Turns a signal into an event-loop call: the signal handler writes one byte into a socket pair,
 * and a notifier on the other end reads it and runs the callback as ordinary code.
 */
#include "platform/PosixSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fds[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // Only async-signal-safe calls here.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &c, 1);
}

} // namespace

void OnTerminationSignal(std::function<void()> handler)
{
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)]() {
        char c = 0;
        // Takes off the byte of this signal; left unread, it would make the notifier fire again
        // and again.
        [[maybe_unused]] const ssize_t n = ::read(g_fds[1], &c, 1);
        handler();
    });
    // Installed last, so the socket pair is ready before onSignal can run; when socketpair fails,
    // the signals keep their previous handling.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

void IgnoreWriteSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
    });
}
