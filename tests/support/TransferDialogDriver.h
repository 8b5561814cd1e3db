#pragma once

#include <QString>

#include <functional>

class QWidget;

// Driving modal dialogs from a test: the action runs on the GUI thread as soon as a modal
// widget other than `except` is up (the application's window events tell; no polling), made
// the active window, from inside that widget's exec(). Several actions wait in the order
// given: each modal widget that comes up gets the next one, and so does a modal widget that
// is on top again once one above it closed.
namespace TransferDialogDriver {

// A failed check inside the action closes the widget, so its exec() does not keep running.
// Gives up after timeoutMs and rejects every open modal widget, so a test fails instead
// of hanging.
void OnNextModal(const std::function<void(QWidget *modal)> &action, QWidget *except = nullptr,
                 int timeoutMs = 10000);

// Drops the actions still waiting for a modal widget, for a step where none came up:
// a left-over action would act on the next test's dialog.
void CancelPending();

// Answers the folder picker: goes to path and presses OK (fails the test for any other widget).
void ChooseFolder(QWidget *modal, const QString &path);

// The text of a message dialog (the program's message form or a QMessageBox), else empty.
QString MessageText(QWidget *modal);

} // namespace TransferDialogDriver
