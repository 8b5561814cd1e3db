/*
 * Drives the modal proxy dialog with key events and clicks and checks what it hands back.
 * Execute() blocks until the dialog closes, so a test first registers a handler with
 * OnNextModal(); the handler works on the dialog while Execute() runs and has to end by closing
 * it. Where a message box is expected, a nested handler answers the box and registers another one
 * that leaves the dialog still open behind it. Accepted input is found in the values struct
 * afterwards; after a cancel the struct holds what it held before.
 */
#include "publishing/FtpProxyDlg.h"

#include "support/TransferDialogDriver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using TransferDialogDriver::MessageText;
using TransferDialogDriver::OnNextModal;

namespace {

// Looks a child up by its object name and ends the test program when there is none, so callers may
// use the pointer unchecked.
template<typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no child %s", qPrintable(name));
    return c;
}

// Replaces the field's text by key events, so it passes the same input rules as typing. An empty
// text leaves the field cleared.
void retype(QWidget *dialog, const char *edit, const QString &text)
{
    auto *e = child<QLineEdit>(dialog, QLatin1String(edit));
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // Key events that carry their text, so that letters beyond ASCII can be typed too.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void clickIndicator(QWidget *w)
{
    // Aims 6 pixels from the left edge, at the indicator: a widget may be wider than its label,
    // and a click in its centre can miss.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

} // namespace

class tst_FtpProxyDlg : public QObject {
    Q_OBJECT

private slots:
    void editsAndReturnsTheValues();
    void cancelKeepsTheValues();
    void noProxySelectsTheFirstMethod();
    void portCheck_data();
    void portCheck();
    void passwordThatCannotBeStoredIsRefused_data();
    void passwordThatCannotBeStoredIsRefused();
    void showPassword();
};

void tst_FtpProxyDlg::editsAndReturnsTheValues()
{
    TFtpProxyDialog dlg;
    TFtpProxyDialogValues values {"proxy.local", "fwuser", "fwpass", 2121, 3};
    QString focused, shownPort;
    bool methodShown = false;
    OnNextModal([&](QWidget *d) {
        // The state is kept in variables and checked after Execute(): a failing check in here
        // would leave the handler before the key that closes the dialog.
        focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        shownPort = child<QLineEdit>(d, "edtPort")->text();
        methodShown = child<QRadioButton>(d, "rbMethod2")->isChecked();
        retype(d, "edProxy", "gate.example.org");
        retype(d, "edtPort", "8021");
        retype(d, "edUser", "anna");
        retype(d, "edProxyPwd", QString::fromUtf8("Grüße€"));
        clickIndicator(child<QRadioButton>(d, "rbMethod5"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    QVERIFY(dlg.Execute(values, true));
    QCOMPARE(focused, QString("edProxy"));
    QCOMPARE(shownPort, QString("2121"));
    QVERIFY(methodShown);
    QCOMPARE(values.Server, QString("gate.example.org"));
    QCOMPARE(values.Port, 8021);
    QCOMPARE(values.Username, QString("anna"));
    QCOMPARE(values.Password, QString::fromUtf8("Grüße€"));
    // Mode counts from 1 while the buttons count from 0: mode 3 showed rbMethod2, and rbMethod5
    // gives 6.
    QCOMPARE(values.Mode, 6);
}

void tst_FtpProxyDlg::cancelKeepsTheValues()
{
    TFtpProxyDialog dlg;
    TFtpProxyDialogValues values {"proxy.local", "u", "p", 21, 2};
    OnNextModal([&](QWidget *d) {
        retype(d, "edProxy", "changed");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(!dlg.Execute(values, false));
    QCOMPARE(values.Server, QString("proxy.local"));
    QCOMPARE(values.Mode, 2);
}

void tst_FtpProxyDlg::noProxySelectsTheFirstMethod()
{
    TFtpProxyDialog dlg;
    TFtpProxyDialogValues values;
    bool first = false;
    OnNextModal([&](QWidget *d) {
        first = child<QRadioButton>(d, "rbMethod0")->isChecked();
        QTest::keyClick(d, Qt::Key_Return);
    });
    QVERIFY(dlg.Execute(values, false));
    QVERIFY(first);
    // With default values to begin with, accepting the dialog yields mode 1 and port 2121.
    QCOMPARE(values.Mode, 1);
    QCOMPARE(values.Port, 2121);
}

void tst_FtpProxyDlg::portCheck_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("65535 is the largest port") << "65535" << true;
    QTest::newRow("0 is accepted") << "0" << true;
    QTest::newRow("65536 is too large") << "65536" << false;
    QTest::newRow("negative") << "-1" << false;
    QTest::newRow("not a number") << "abc" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_FtpProxyDlg::portCheck()
{
    QFETCH(QString, port);
    QFETCH(bool, accepted);
    TFtpProxyDialog dlg;
    TFtpProxyDialogValues values {"proxy.local", "u", "", 21, 1};
    QString message;
    // The handlers capture by copy, as an inner one may run when the outer one has returned; the
    // text comes out through this pointer.
    QString *pMessage = &message;
    OnNextModal([=](QWidget *d) {
        retype(d, "edtPort", port);
        if (!accepted) {
            // Registered before the Return below, which opens the message box; with no handler
            // waiting, nothing would close the box and Execute() would not return.
            OnNextModal([=](QWidget *box) {
                *pMessage = MessageText(box);
                QTest::keyClick(box, Qt::Key_Return);
                // The dialog stays open after the message; leave it with Cancel.
                OnNextModal([](QWidget *again) { QTest::keyClick(again, Qt::Key_Escape); }, box);
            }, d);
        }
        QTest::keyClick(d, Qt::Key_Return);
    });
    QCOMPARE(dlg.Execute(values, false), accepted);
    if (accepted) {
        QCOMPARE(values.Port, port.toInt());
        QVERIFY(message.isEmpty());
    } else {
        QCOMPARE(message, QString("Invalid port number (%1)").arg(port));
        QCOMPARE(values.Port, 21);
    }
}

void tst_FtpProxyDlg::passwordThatCannotBeStoredIsRefused_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("inMessage");
    // This letter has no place in Windows-1252, and the message must name it.
    QTest::newRow("beyond Windows-1252") << QString::fromUtf8("jelszó ő") << QString::fromUtf8("ő");
    QTest::newRow("longer than can be stored") << QString(65, 'x') << "64";
}

void tst_FtpProxyDlg::passwordThatCannotBeStoredIsRefused()
{
    QFETCH(QString, password);
    QFETCH(QString, inMessage);
    TFtpProxyDialog dlg;
    TFtpProxyDialogValues values {"proxy.local", "u", "old", 21, 1};
    QString message;
    QString *pMessage = &message;
    OnNextModal([=](QWidget *d) {
        retype(d, "edProxyPwd", password);
        OnNextModal([=](QWidget *box) {
            *pMessage = MessageText(box);
            QTest::keyClick(box, Qt::Key_Return);
            OnNextModal([](QWidget *again) { QTest::keyClick(again, Qt::Key_Escape); }, box);
        }, d);
        QTest::keyClick(d, Qt::Key_Return);
    });
    // False comes from the Escape after the message, and the old password stays.
    QVERIFY(!dlg.Execute(values, false));
    QVERIFY2(message.contains(inMessage), qPrintable(message));
    QCOMPARE(values.Password, QString("old"));
}

void tst_FtpProxyDlg::showPassword()
{
    TFtpProxyDialog dlg;
    TFtpProxyDialogValues values {"proxy.local", "u", "secret", 21, 1};
    bool visibleBox = false;
    // Both start with the opposite of what is expected, so a handler that did not run would fail
    // the checks.
    QLineEdit::EchoMode before = QLineEdit::Normal, after = QLineEdit::Password;
    OnNextModal([&](QWidget *d) {
        auto *box = child<QCheckBox>(d, "cbShowPwd");
        visibleBox = box->isVisible();
        before = child<QLineEdit>(d, "edProxyPwd")->echoMode();
        clickIndicator(box);
        after = child<QLineEdit>(d, "edProxyPwd")->echoMode();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // The second argument decides whether the box for showing the password is visible: it is here,
    // and not in the second run below.
    dlg.Execute(values, true);
    QVERIFY(visibleBox);
    QCOMPARE(before, QLineEdit::Password);
    QCOMPARE(after, QLineEdit::Normal);

    bool hidden = false;
    OnNextModal([&](QWidget *d) {
        hidden = !child<QCheckBox>(d, "cbShowPwd")->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    dlg.Execute(values, false);
    QVERIFY(hidden);
}

QTEST_MAIN(tst_FtpProxyDlg)
#include "tst_FtpProxyDlg.moc"
