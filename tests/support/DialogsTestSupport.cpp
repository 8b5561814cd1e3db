#include "support/DialogsTestSupport.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace DialogsTestSupport {

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

void answerNextMessage(QString *text, bool accept)
{
    whenModal([text, accept](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        if (text)
            *text = box->text();
        QAbstractButton *button = accept ? box->defaultButton() : box->escapeButton();
        if (!button)
            button = box->buttons().value(0);
        if (button)
            button->click();
        else
            box->close();
    });
}

} // namespace DialogsTestSupport
