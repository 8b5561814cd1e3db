#include "support/TransferDialogDriver.h"

#include "foundation/dialogs/ShellDirDlg.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <list>
#include <memory>

namespace TransferDialogDriver {

namespace {

// The actions waiting for modal widgets, in the order they were asked for. The application's
// Show, Hide and WindowActivate events tell when the modal widget on top may have changed:
// the next action that does not skip it runs on it, active, from its own exec() loop.
class TModalWatcher : public QObject
{
public:
    static TModalWatcher &instance()
    {
        static QPointer<TModalWatcher> watcher;
        if (!watcher)
            watcher = new TModalWatcher(qApp);
        return *watcher;
    }

    void add(const std::function<void(QWidget *)> &action, QWidget *except, int timeoutMs)
    {
        auto pending = std::make_shared<TPending>();
        pending->action = action;
        pending->except = except;
        pending->timer = new QTimer(this);
        pending->timer->setSingleShot(true);
        connect(pending->timer, &QTimer::timeout, this, [this, pending] { giveUp(pending); });
        pending->timer->start(timeoutMs);
        m_pending.push_back(pending);
        serve(); // a modal widget may be up already
    }

    void cancelAll()
    {
        for (const auto &p : m_pending)
            p->timer->deleteLater();
        m_pending.clear();
    }

protected:
    // The event's type first: other events go to objects of any class, some half destroyed;
    // these three go to live widgets and windows, of which only the widget windows count.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        const QEvent::Type type = e->type();
        if (type != QEvent::Show && type != QEvent::WindowActivate && type != QEvent::Hide)
            return false;
        if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
            return false;
        // shown again later, it is a new appearance
        if (type == QEvent::Hide && watched == m_lastServed)
            m_lastServed = nullptr;
        // queued: a modal widget that shows enters the application's modal stack only after
        // its Show event
        if (!m_pending.empty())
            QMetaObject::invokeMethod(this, &TModalWatcher::serve, Qt::QueuedConnection);
        return false;
    }

private:
    struct TPending {
        std::function<void(QWidget *)> action;
        QPointer<QWidget> except;
        QTimer *timer = nullptr;
    };

    explicit TModalWatcher(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

    void serve()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // another modal widget above the served one: active again once that one closes, the
        // served one is a new appearance
        if (m_lastServed && m_lastServed != modal)
            m_lastServed = nullptr;
        if (modal == m_lastServed || m_pending.empty())
            return;
        // the modal widget takes the keys, as a desktop's window manager makes it (the
        // offscreen platform leaves that to the program once a widget above it closed)
        if (!modal->isActiveWindow())
            modal->activateWindow();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            const std::shared_ptr<TPending> pending = *it;
            if (pending->except.data() == modal)
                continue;
            m_pending.erase(it);
            pending->timer->deleteLater();
            m_lastServed = modal;
            QPointer<QWidget> guard = modal;
            // queued: the action runs inside the modal widget's exec(), which may not loop yet
            QMetaObject::invokeMethod(
                this,
                [pending, guard] {
                    if (!guard)
                        return;
                    pending->action(guard);
                    // a failed check inside the action: its exec() must not keep running
                    if (QTest::currentTestFailed() && guard && guard->isVisible())
                        guard->close();
                },
                Qt::QueuedConnection);
            return;
        }
    }

    void giveUp(const std::shared_ptr<TPending> &pending)
    {
        const auto it = std::find(m_pending.begin(), m_pending.end(), pending);
        if (it == m_pending.end())
            return;
        m_pending.erase(it);
        pending->timer->deleteLater();
        qWarning("no modal widget appeared in time");
        while (QWidget *open = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(open))
                dialog->reject();
            else
                open->close();
            if (open == QApplication::activeModalWidget())
                break;
        }
    }

    std::list<std::shared_ptr<TPending>> m_pending;
    // The modal widget the last action went to, until it hides or another modal widget comes
    // above it: its own later activations (focus moving inside it) are not new appearances.
    QPointer<QWidget> m_lastServed;
};

} // namespace

void OnNextModal(const std::function<void(QWidget *modal)> &action, QWidget *except, int timeoutMs)
{
    TModalWatcher::instance().add(action, except, timeoutMs);
}

void CancelPending() { TModalWatcher::instance().cancelAll(); }

void ChooseFolder(QWidget *modal, const QString &path)
{
    auto *picker = qobject_cast<TShellDirDialog *>(modal);
    QVERIFY2(picker, modal ? modal->metaObject()->className() : "no modal widget");
    picker->Navigate(path);
    QTest::mouseClick(picker->btnOk, Qt::LeftButton);
}

QString MessageText(QWidget *modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        return box->text();
    // The program's own message form shows its text in the label "Message".
    const auto *label = modal ? modal->findChild<QLabel *>(QStringLiteral("Message")) : nullptr;
    return label ? label->text() : QString();
}

} // namespace TransferDialogDriver
