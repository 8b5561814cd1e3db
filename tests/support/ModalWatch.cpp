#include "support/ModalWatch.h"

#include <QApplication>
#include <QEvent>
#include <QTest>

namespace {

QByteArray currentTestFunction()
{
    const char *name = QTest::currentTestFunction();
    return name ? QByteArray(name) : QByteArray();
}

} // namespace

TModalWatch &TModalWatch::Instance()
{
    // owned by the application, like the widgets it watches
    static QPointer<TModalWatch> watch;
    if (!watch)
        watch = new TModalWatch();
    return *watch;
}

TModalWatch::TModalWatch() : QObject(QCoreApplication::instance())
{
    QCoreApplication::instance()->installEventFilter(this);
}

void TModalWatch::OnNext(std::function<void(QWidget *modal)> action, QWidget *except)
{
    m_pending.append({std::move(action), except, currentTestFunction()});
    // a modal widget that is up already gets it from the event loop, as a new one would
    queueCheck();
}

void TModalWatch::CancelPending()
{
    m_pending.clear();
}

bool TModalWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            // the same dialog shown again is news again
            if (event->type() == QEvent::Hide && watched == m_reported)
                m_reported = nullptr;
            queueCheck();
        }
        break;
    default:
        break;
    }
    return false;
}

void TModalWatch::queueCheck()
{
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    QMetaObject::invokeMethod(this, &TModalWatch::check, Qt::QueuedConnection);
}

void TModalWatch::check()
{
    m_checkQueued = false;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // Keys go to the active window: a dialog that is shown but not yet active waits for its
    // activation event. One that is left inactive when a box above it closed is activated.
    if (!modal->isActiveWindow()) {
        modal->activateWindow();
        return;
    }
    const QPointer<QWidget> guard = modal;
    const auto stillUp = [&guard] {
        return guard && guard == QApplication::activeModalWidget() && guard->isVisible();
    };
    if (m_reported != modal) {
        m_reported = modal;
        Q_EMIT modalActive(modal);
        if (!stillUp()) {
            queueCheck();
            return;
        }
    }
    const QByteArray test = currentTestFunction();
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].testFunction != test) {
            qWarning("a modal action of %s was never needed there; dropped",
                     m_pending[i].testFunction.constData());
            m_pending.removeAt(i--);
            continue;
        }
        if (m_pending[i].except && m_pending[i].except == modal)
            continue;
        const std::function<void(QWidget *)> action = std::move(m_pending[i].action);
        m_pending.removeAt(i);
        action(modal);
        if (QTest::currentTestFailed() && guard && guard->isVisible())
            guard->close();
        // the next action may be meant for this widget still, or for the one active now
        queueCheck();
        return;
    }
}
