#include "support/TransferDialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace TransferDialogDriver {

void OnNextModal(const std::function<void(QWidget *modal)> &action, QWidget *except,
                 int timeoutMs)
{
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QPointer<QWidget> skip = except;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != skip.data() && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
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
    });
    timer->start(5);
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
