#include "support/EditorDialogAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

TEditorDialogAnswer::TEditorDialogAnswer()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &TEditorDialogAnswer::poll);
    m_timer.start();
}

void TEditorDialogAnswer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("answeredByTest").toBool())
        return;
    box->setProperty("answeredByTest", true);
    m_texts.append(box->text());
    const int wanted = m_answers.isEmpty() ? -1 : m_answers.takeFirst();
    for (QAbstractButton *b : box->buttons()) {
        if (wanted < 0 || b->property("modalResult").toInt() == wanted) {
            b->click();
            return;
        }
    }
    box->reject();
}
