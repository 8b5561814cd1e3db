/*
 * Drives a modal text entry dialog with one or two fields and an optional switch. Execute returns
 * only after the dialog has closed, so each test first registers a callback with whenModal, which
 * types and clicks in the open dialog. The texts and the switch state go in and come back through
 * references, and are checked afterwards.
 */
#include "foundation/dialogs/TextDlg.h"
#include "support/DialogsTestSupport.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_TextDlg : public QObject
{
    Q_OBJECT
private slots:
    void oneFieldTypedAndAccepted();
    void twoFieldsAndSwitch();
    void escapeKeepsTexts();
};

void tst_TextDlg::oneFieldTypedAndAccepted()
{
    TTextEingabe dialog;
    // Starting from false makes the later checks fail as well if the callback never ran.
    bool switchHidden = false;
    bool secondHidden = false;
    int widthGap = 0;
    whenModal([&](QWidget *) {
        switchHidden = dialog.Switch->isHidden();
        secondHidden = dialog.Textfeld2->isHidden();
        widthGap = dialog.Rahmen->width() - dialog.TextFeld1->width();
        // The whole text is selected: typing replaces it.
        QTest::keyClicks(dialog.TextFeld1, QStringLiteral("new name"));
        QTest::keyClick(dialog.TextFeld1, Qt::Key_Return);
    });
    QString a = QStringLiteral("old");
    QString b = QStringLiteral("untouched");
    TSwitchMode sw = tsNotVis;
    // With an empty second label and tsNotVis, the second field and the switch stay hidden, and
    // their variables must come back unchanged.
    QVERIFY(dialog.Execute(QPoint(50, 50), QStringLiteral("Rename"), QStringLiteral("Name:"),
                           QString(), QString(), a, b, sw));
    QCOMPARE(a, QStringLiteral("new name"));
    QCOMPARE(b, QStringLiteral("untouched"));
    QCOMPARE(sw, tsNotVis);
    QVERIFY(switchHidden);
    QVERIFY(secondHidden);
    QCOMPARE(widthGap, 20);
}

void tst_TextDlg::twoFieldsAndSwitch()
{
    TTextEingabe dialog;
    whenModal([&](QWidget *w) {
        QCOMPARE(dialog.TextFeld1->width(), 166);
        QCOMPARE(dialog.Textfeld2->width(), 166);
        QCOMPARE(dialog.Descriptor2->text(), QStringLiteral("Value"));
        // Typing goes to whichever widget Tab reached. The result is "42" and not "1042", so the
        // old text must be selected on arrival.
        QTest::keyClick(dialog.TextFeld1, Qt::Key_Tab);
        QTest::keyClicks(w->focusWidget(), QStringLiteral("42"));
        // The click is placed near the left edge because a check box reacts only on its indicator
        // and label, not on its whole width.
        QTest::mouseClick(dialog.Switch, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(dialog.Textfeld2, Qt::Key_Return);
    });
    QString a = QStringLiteral("width");
    QString b = QStringLiteral("10");
    TSwitchMode sw = tsOn;
    QVERIFY(dialog.Execute(QPoint(50, 50), QStringLiteral("Attribute"), QStringLiteral("Name"),
                           QStringLiteral("Value"), QStringLiteral("Quote"), a, b, sw));
    QCOMPARE(a, QStringLiteral("width"));
    QCOMPARE(b, QStringLiteral("42"));
    QCOMPARE(sw, tsOff);
}

void tst_TextDlg::escapeKeepsTexts()
{
    whenModal([](QWidget *w) {
        // Typing first makes the field differ from the caller's text, so an unchanged text proves
        // that Escape discards the entry.
        QTest::keyClicks(w->focusWidget(), QStringLiteral("zzz"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QString a = QStringLiteral("keep");
    QVERIFY(!ExecuteTextEingabe(QPoint(10, 10), QStringLiteral("t"), QStringLiteral("d"), a));
    QCOMPARE(a, QStringLiteral("keep"));
}

QTEST_MAIN(tst_TextDlg)
#include "tst_TextDlg.moc"
