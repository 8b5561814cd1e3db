#pragma once

#include <QObject>

#include <functional>

// Long work of the program: a transfer, deleting a server folder, search and replace in
// files, the anchor search. One runs at a time. While it runs the main window disables and
// refuses what must not run meanwhile, and the GUI thread runs its pending events only
// through ProcessEvents and WaitUntil below.
enum TLongWorkKind { lwNone, lwTransfer, lwClearServer, lwSearch, lwAnchors };

// Sends changed() at every start and end of long work, on the GUI thread.
class TLongWorkNotifier : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void changed(bool busy);
};

class TLongWork
{
public:
    // Marks the work as running for the object's life. When other long work runs nothing is
    // marked and Started() is false. cancel asks the work to stop; it runs on the GUI thread.
    TLongWork(TLongWorkKind kind, std::function<void()> cancel);
    ~TLongWork();
    TLongWork(const TLongWork &) = delete;
    TLongWork &operator=(const TLongWork &) = delete;
    bool Started() const { return m_started; }

    static bool Busy();
    static TLongWorkKind Running();
    // The program is to end: the running work was asked to stop and ends without a summary
    // or a question. Cleared when the work ends.
    static bool Ending();
    // Asks the running work to stop because the program ends; false when none runs.
    static bool CancelForEnd();
    static TLongWorkNotifier *Notifier();
    // ProcessEvents or WaitUntil runs on the GUI thread: a command below it is still on the stack.
    static bool Pumping();

    // The GUI thread's pending events (for up to maxMs), nothing on another thread. While
    // the program ends, user input waits: nothing new starts on a program that winds down.
    static void ProcessEvents(int maxMs = 0);
    // Runs the GUI thread's events until done() holds, tick every intervalMs meanwhile.
    // Unlike a nested event loop it keeps going while the application quits. On another
    // thread: short sleeps and the tick.
    static void WaitUntil(const std::function<bool()> &done, const std::function<void()> &tick = {},
                          int intervalMs = 10);

private:
    bool m_started = false;
};
