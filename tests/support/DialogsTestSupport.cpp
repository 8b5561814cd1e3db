/*
 * Drives modal dialogs from a test while their exec() blocks the caller. The reactions hang on
 * TModalWatch: one is registered first, then the step that opens the dialog runs, and the reaction
 * reads the message and ends the dialog. TModalCloser reacts for as long as it lives,
 * answerNextMessage to one dialog.
 */
#include "support/DialogsTestSupport.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace DialogsTestSupport {

void typeText(QWidget *widget, const QString &text)
{
    // The character travels as the event's text with Key_unknown, so no key code is needed. A
    // character outside the BMP arrives as two events, one per surrogate.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

namespace {

QString messageOf(QWidget *modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        return box->text();
    // the program's own message form: a label "Message" and a row of buttons
    if (auto *label = modal->findChild<QLabel *>(QStringLiteral("Message")))
        return label->text();
    return modal->windowTitle();
}

} // namespace

TModalCloser::TModalCloser(QWidget *under, QStringList *texts)
{
    // Guarded, as the dialog below may be deleted while the closer lives; the pointer then
    // compares as null. texts is a plain pointer and must outlive the closer.
    const QPointer<QWidget> below = under;
    m_connection = QObject::connect(&TModalWatch::Instance(), &TModalWatch::modalActive,
                                    [below, texts](QWidget *modal) {
                                        if (modal == below)
                                            return;
                                        // Read before close(), which may delete the widget.
                                        texts->append(messageOf(modal));
                                        modal->close();
                                    });
}

TModalCloser::~TModalCloser()
{
    QObject::disconnect(m_connection);
}

QStringList TypeAndEnter(QWidget *dialog, QWidget *field, const QString &typed)
{
    QWidget *keys = field;
    // Enter and the typed keys go to the spin box's inner line edit, while the focus is set on the
    // box itself.
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        keys = box->findChild<QLineEdit *>();
    field->setFocus();
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_Delete);
    QTest::keyClicks(keys, typed);
    QStringList texts;
    // Lives only from here to the return, so it catches just the messages that Enter brings up.
    TModalCloser closer(dialog, &texts);
    QTest::keyClick(keys, Qt::Key_Return);
    return texts;
}

void answerNextMessage(QString *text, bool accept)
{
    whenModal([text, accept](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (text)
                *text = box->text();
            // Either button may be missing, for which the box gives null; it is then closed
            // instead.
            QAbstractButton *button = accept ? box->defaultButton() : box->escapeButton();
            if (button)
                button->click();
            else
                box->close();
            return;
        }
        // The program's own message form: a label "Message" and a row of buttons.
        if (text) {
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("Message")))
                *text = label->text();
        }
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!accept) {
            if (dialog)
                dialog->reject();
            else
                modal->close();
            return;
        }
        // Clicking the default button runs its own handlers; accept() below is only for a form
        // without one.
        for (QPushButton *b : modal->findChildren<QPushButton *>()) {
            if (b->isDefault()) {
                b->click();
                return;
            }
        }
        if (dialog)
            dialog->accept();
    });
}

} // namespace DialogsTestSupport
