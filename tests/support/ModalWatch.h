#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Modal widgets as a test meets them. Each time a modal widget becomes the one that takes the
// keys (shown and active; also a dialog that is active again once the one above it has
// closed), modalActive() is sent from the event loop that runs it, so a slot can drive it
// while its exec() runs. The application's own show and activation events drive it: nothing
// polls, nothing waits for a guessed time.
class TModalWatch : public QObject
{
    Q_OBJECT
public:
    static TModalWatch &Instance();

    // Runs action once, on the next modal widget other than except that takes the keys; one
    // already open counts too. Actions queued together go to the widgets one each, in order.
    // A failed check inside the action closes its widget, so that exec() returns. An action
    // still waiting when another test function runs is dropped with a warning.
    void OnNext(std::function<void(QWidget *modal)> action, QWidget *except = nullptr);
    // Drops the actions still waiting, for a step where no modal widget came up.
    void CancelPending();
    int Pending() const { return int(m_pending.size()); }

Q_SIGNALS:
    void modalActive(QWidget *modal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TModalWatch();
    void queueCheck();
    void check();

    struct TPending {
        std::function<void(QWidget *)> action;
        QPointer<QWidget> except;
        QByteArray testFunction;
    };
    QList<TPending> m_pending;
    QPointer<QWidget> m_reported; // the modal widget last announced, while it stays up
    bool m_checkQueued = false;
};
