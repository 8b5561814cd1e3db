#include "support/EditorDialogAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>

TEditorDialogAnswer::TEditorDialogAnswer()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &TEditorDialogAnswer::poll);
    m_timer.start();
}

void TEditorDialogAnswer::poll()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog->property("answeredByTest").toBool())
        return;
    dialog->setProperty("answeredByTest", true);
    const int wanted = m_answers.isEmpty() ? -1 : m_answers.takeFirst();
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        m_texts.append(box->text());
        for (QAbstractButton *b : box->buttons())
            if (b->property("modalResult").toInt() == wanted) {
                b->click();
                return;
            }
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
