#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <functional>

// Helpers for driving modal dialogs while their exec() runs.
namespace DialogsTestSupport {

// Calls action with the next modal widget that becomes active (other than the one active now),
// from the event loop of its exec(). Gives up after about five seconds.
inline void whenModal(std::function<void(QWidget *)> action)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, before, action, tries]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> guard = modal;
            action(modal);
            // A failed check inside the action must not leave the dialog's exec() running.
            if (QTest::currentTestFailed() && guard && guard->isVisible())
                guard->close();
            return;
        }
        if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Types any text, also characters that have no key of their own on a US keyboard.
void typeText(QWidget *widget, const QString &text);

// Answers the next message box: its default button when accept is set, else its escape
// button; its text goes to *text.
void answerNextMessage(QString *text, bool accept = true);

} // namespace DialogsTestSupport
