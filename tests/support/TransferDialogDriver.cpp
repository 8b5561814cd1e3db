#include "support/TransferDialogDriver.h"

#include "foundation/dialogs/ShellDirDlg.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <QWidget>

#include <memory>

namespace TransferDialogDriver {

namespace {
constexpr const char *kPendingTimer = "TransferDialogDriverPending";
}

void OnNextModal(const std::function<void(QWidget *modal)> &action, QWidget *except,
                 int timeoutMs)
{
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QString::fromLatin1(kPendingTimer));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto seen = std::make_shared<QElapsedTimer>();
    QPointer<QWidget> skip = except;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != skip.data() && modal->isVisible() && !seen->isValid())
            seen->start();
        // Keys go to the focus widget: wait for the window to become active (briefly).
        if (modal && modal != skip.data() && modal->isVisible()
            && (modal->isActiveWindow() || seen->elapsed() > 200)) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> guard = modal;
            action(modal);
            if (QTest::currentTestFailed() && guard && guard->isVisible())
                guard->close();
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

void CancelPending()
{
    const auto timers = qApp->findChildren<QTimer *>(QString::fromLatin1(kPendingTimer), Qt::FindDirectChildrenOnly);
    for (QTimer *timer : timers)
        if (timer->isActive()) {
            timer->stop();
            timer->deleteLater();
        }
}

void ChooseFolder(QWidget *modal, const QString &path)
{
    auto *picker = qobject_cast<TShellDirDialog *>(modal);
    QVERIFY2(picker, modal ? modal->metaObject()->className() : "no modal widget");
    picker->Navigate(path);
    QTest::mouseClick(picker->btnOk, Qt::LeftButton);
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
