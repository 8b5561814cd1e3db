#pragma once

#include "support/ModalWatch.h"
#include "support/TransferDialogDriver.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <functional>

// Helpers for driving modal dialogs while their exec() runs.
namespace DialogsTestSupport {

// Calls action with the next modal widget that becomes active (other than the one active now),
// from the event loop of its exec().
inline void whenModal(std::function<void(QWidget *)> action)
{
    TModalWatch::Instance().OnNext(std::move(action), QApplication::activeModalWidget());
}

// Drops every answer still waiting for a modal widget (those of whenModal and of
// TransferDialogDriver::OnNextModal), for a step where none came up.
inline void cancelPending()
{
    TModalWatch::Instance().CancelPending();
    TransferDialogDriver::CancelPending();
}

// Types any text, also characters that have no key of their own on a US keyboard.
void typeText(QWidget *widget, const QString &text);

// Answers the next message box: its default button when accept is set, else its escape
// button; its text goes to *text.
void answerNextMessage(QString *text, bool accept = true);

// While it lives, every modal widget that comes up above `under` is closed as soon as it takes
// the keys, its message (a message box's text, else its title) appended to *texts.
class TModalCloser
{
public:
    TModalCloser(QWidget *under, QStringList *texts);
    ~TModalCloser();
    TModalCloser(const TModalCloser &) = delete;
    TModalCloser &operator=(const TModalCloser &) = delete;

private:
    QMetaObject::Connection m_connection;
};

// Replaces the text of a field of the open dialog by keys (select all, Delete, then typed) and
// presses Enter in it: the texts of the messages that came up meanwhile (each closed). For a
// spin box the keys go to its text.
QStringList TypeAndEnter(QWidget *dialog, QWidget *field, const QString &typed);

} // namespace DialogsTestSupport
