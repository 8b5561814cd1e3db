#include "foundation/LongWork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

struct TState {
    TLongWorkKind kind = lwNone;
    std::function<void()> cancel;
    bool ending = false;
    int pumps = 0; // ProcessEvents and WaitUntil on the GUI thread's stack
};

TState &state()
{
    static TState s;
    return s;
}

struct TPump {
    TPump() { ++state().pumps; }
    ~TPump() { --state().pumps; }
    TPump(const TPump &) = delete;
    TPump &operator=(const TPump &) = delete;
};

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QEventLoop::ProcessEventsFlags pumpFlags()
{
    return state().ending ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
}

} // namespace

TLongWork::TLongWork(TLongWorkKind kind, std::function<void()> cancel)
{
    TState &s = state();
    if (s.kind != lwNone)
        return;
    s.kind = kind;
    s.cancel = std::move(cancel);
    s.ending = false;
    m_started = true;
    Q_EMIT Notifier()->changed(true);
}

TLongWork::~TLongWork()
{
    if (!m_started)
        return;
    TState &s = state();
    s.kind = lwNone;
    s.cancel = nullptr;
    s.ending = false;
    Q_EMIT Notifier()->changed(false);
}

bool TLongWork::Busy() { return state().kind != lwNone; }

TLongWorkKind TLongWork::Running() { return state().kind; }

bool TLongWork::Ending() { return state().ending; }

bool TLongWork::Pumping() { return state().pumps > 0; }

bool TLongWork::CancelForEnd()
{
    TState &s = state();
    if (s.kind == lwNone)
        return false;
    s.ending = true;
    // a copy: the work may end inside the call
    const std::function<void()> cancel = s.cancel;
    if (cancel)
        cancel();
    return true;
}

TLongWorkNotifier *TLongWork::Notifier()
{
    // owned by the application; a test without one keeps it to the end
    static QPointer<TLongWorkNotifier> notifier;
    if (!notifier)
        notifier = new TLongWorkNotifier();
    return notifier;
}

void TLongWork::ProcessEvents(int maxMs)
{
    if (!onGuiThread())
        return;
    const TPump pump;
    if (maxMs > 0)
        QCoreApplication::processEvents(pumpFlags(), maxMs);
    else
        QCoreApplication::processEvents(pumpFlags());
}

void TLongWork::WaitUntil(const std::function<bool()> &done, const std::function<void()> &tick, int intervalMs)
{
    if (!onGuiThread()) {
        while (!done()) {
            QThread::msleep(ulong(intervalMs));
            if (tick && !done())
                tick();
        }
        return;
    }
    // The timer wakes the waiting pump at least every interval, so done() is asked often
    // enough whoever posts the event that makes it true.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&tick] {
        if (tick)
            tick();
    });
    timer.start(intervalMs);
    const TPump pump;
    while (!done())
        QCoreApplication::processEvents(pumpFlags() | QEventLoop::WaitForMoreEvents);
}
