/*
 * Answers dialogs as they become active: each takes the next value from m_answers, and its message
 * is added to m_texts. The value is matched to a button of a message box or handed to done() of
 * another dialog; with no value left the dialog is rejected.
 */
#include "support/EditorDialogAnswer.h"

#include "support/ModalWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

TEditorDialogAnswer::TEditorDialogAnswer()
{
    connect(&TModalWatch::Instance(), &TModalWatch::modalActive, this, &TEditorDialogAnswer::answer);
    // a box that is up already
    if (QWidget *modal = QApplication::activeModalWidget())
        QMetaObject::invokeMethod(this, [this, modal = QPointer<QWidget>(modal)] {
            // The call is queued, so by now the box may be deleted or covered by another one.
            if (modal && modal == QApplication::activeModalWidget())
                answer(modal);
        }, Qt::QueuedConnection);
}

void TEditorDialogAnswer::answer(QWidget *modal)
{
    auto *dialog = qobject_cast<QDialog *>(modal);
    if (!dialog || !dialog->isVisible() || dialog->property("answeredByTest").toBool())
        return;
    // Marked before answering, so a dialog reported twice does not use up a second answer.
    dialog->setProperty("answeredByTest", true);
    // With one answer of 6 waiting, the first dialog gets 6 and the next one -1.
    const int wanted = m_answers.isEmpty() ? -1 : m_answers.takeFirst();
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        m_texts.append(box->text());
        for (QAbstractButton *b : box->buttons())
            if (b->property("modalResult").toInt() == wanted) {
                b->click();
                return;
            }
        // Reached when no button carries the wanted result.
        box->reject();
        return;
    }
    // The program's message form: its text label, and done() with the modal result
    // that the button would give.
    const QLabel *message = dialog->findChild<QLabel *>(QStringLiteral("Message"));
    m_texts.append(message ? message->text() : dialog->windowTitle());
    if (wanted < 0)
        dialog->reject();
    else
        dialog->done(wanted);
}
