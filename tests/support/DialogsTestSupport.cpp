#include "support/DialogsTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace DialogsTestSupport {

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
