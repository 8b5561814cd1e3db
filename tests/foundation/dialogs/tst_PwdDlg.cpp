/*
 * Drives TPasswordDialog with simulated input and checks the result code, the password and the
 * encryption mode that Execute hands back. Execute does not return until the dialog closes, so
 * each test first registers a whenModal callback that works the controls and ends the dialog. The
 * returned values are compared after that.
 */
#include "foundation/dialogs/PwdDlg.h"
#include "support/DialogsTestSupport.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_PwdDlg : public QObject
{
    Q_OBJECT
private slots:
    void keepsEveryCharacter();
    void skipAndCancelLeavePassword_data();
    void skipAndCancelLeavePassword();
    void pasteReplacesField();
    void encryptionDepth_data();
    void encryptionDepth();
};

void tst_PwdDlg::keepsEveryCharacter()
{
    TPasswordDialog dialog;
    const QString typed = QStringLiteral("Pä$$wörd€ł✓");
    whenModal([&](QWidget *) {
        QVERIFY(dialog.btnSkip->isHidden());
        QVERIFY(dialog.gbEncrypt->isHidden());
        QCOMPARE(dialog.edtPwd->echoMode(), QLineEdit::Password);
        // QTest::keyClicks narrows characters to Latin-1, which lacks €, ł and ✓, so this text is
        // entered with typeText.
        DialogsTestSupport::typeText(dialog.edtPwd, typed);
        QTest::keyClick(dialog.edtPwd, Qt::Key_Return);
    });
    QString pwd;
    QCOMPARE(dialog.Execute(QPoint(40, 40), QStringLiteral("FTP"), QStringLiteral("Password for\r\nftp.example.org"), pwd),
             mrOk);
    QCOMPARE(pwd, typed);
    QVERIFY(dialog.edtPwd->text().isEmpty()); // not left in the kept dialog
}

void tst_PwdDlg::skipAndCancelLeavePassword_data()
{
    QTest::addColumn<bool>("skip");
    QTest::addColumn<int>("result");
    QTest::newRow("Skip gives Yes") << true << int(mrYes);
    QTest::newRow("Escape gives Cancel") << false << int(mrCancel);
}

void tst_PwdDlg::skipAndCancelLeavePassword()
{
    QFETCH(bool, skip);
    QFETCH(int, result);
    TPasswordDialog dialog;
    whenModal([&](QWidget *w) {
        // Text is in the field before either way out, so an unchanged "before" shows that the
        // field is not copied to the caller on these results.
        QTest::keyClicks(dialog.edtPwd, QStringLiteral("secret"));
        if (skip)
            QTest::mouseClick(dialog.btnSkip, Qt::LeftButton);
        else
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QString pwd = QStringLiteral("before");
    QCOMPARE(int(dialog.Execute(QPoint(40, 40), QStringLiteral("t"), QStringLiteral("p"), true, pwd)), result);
    QCOMPARE(pwd, QStringLiteral("before"));
}

void tst_PwdDlg::pasteReplacesField()
{
    QApplication::clipboard()->setText(QStringLiteral("from clipboard"));
    TPasswordDialog dialog;
    whenModal([&](QWidget *) {
        // The field is filled first, so a paste that only inserted its text would give a mixture
        // and fail.
        QTest::keyClicks(dialog.edtPwd, QStringLiteral("typed"));
        QTest::mouseClick(dialog.bbPaste, Qt::LeftButton);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QString pwd;
    QCOMPARE(dialog.Execute(QStringLiteral("t"), QStringLiteral("p"), pwd), mrOk);
    QCOMPARE(pwd, QStringLiteral("from clipboard"));
}

void tst_PwdDlg::encryptionDepth_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("returned");
    QTest::newRow("1 shows 128 bit") << 1 << "rbEnc128" << "" << 1;
    // Mode 2 selects the same button as 3, and the mode returned follows the button, so 2 comes
    // back as 3.
    QTest::newRow("2 shows 256 bit") << 2 << "rbEnc256" << "" << 3;
    QTest::newRow("3 shows 256 bit") << 3 << "rbEnc256" << "" << 3;
    QTest::newRow("0 shows automatic") << 0 << "rbEncAuto" << "" << 0;
    QTest::newRow("choosing 128 bit gives 1") << 0 << "rbEncAuto" << "rbEnc128" << 1;
}

void tst_PwdDlg::encryptionDepth()
{
    QFETCH(int, given);
    QFETCH(QString, checked);
    QFETCH(QString, click);
    QFETCH(int, returned);
    TPasswordDialog dialog;
    QString checkedName;
    whenModal([&](QWidget *) {
        QVERIFY(!dialog.gbEncrypt->isHidden());
        // The checked button is noted before the click below: in the last row it must be rbEncAuto
        // although the mode for rbEnc128 is returned.
        for (QRadioButton *b : dialog.gbEncrypt->findChildren<QRadioButton *>()) {
            if (b->isChecked())
                checkedName = b->objectName();
        }
        // The click goes to (4, 4), near the indicator, because a radio button wider than its text
        // ignores clicks in the empty part, where the centre may lie.
        if (!click.isEmpty())
            QTest::mouseClick(dialog.findChild<QRadioButton *>(click), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClicks(dialog.edtPwd, QStringLiteral("x"));
        QTest::keyClick(dialog.edtPwd, Qt::Key_Return);
    });
    QString pwd;
    // encMode goes in as the mode to show and comes out as the mode chosen.
    int encMode = given;
    QCOMPARE(dialog.Execute(QPoint(40, 40), QStringLiteral("t"), QStringLiteral("p"), false, true, pwd, encMode), mrOk);
    QCOMPARE(checkedName, checked);
    QCOMPARE(encMode, returned);
}

QTEST_MAIN(tst_PwdDlg)
#include "tst_PwdDlg.moc"
