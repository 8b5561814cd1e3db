/*
 * Checks a message dialog with choice buttons and one closing button: its layout, its first focus
 * and the result of Execute. The layout and preselection functions are tested with plain numbers,
 * the rest with a modal dialog operated from whenModal callbacks. Choices are numbered from 0 and
 * 256 is added for a checked option box; preselection and result share this coding. The closing
 * button comes last in the button lists.
 */
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/SelectDlg.h"
#include "support/DialogsTestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_SelectDlg : public QObject
{
    Q_OBJECT
private slots:
    void buttonColumns_data();
    void buttonColumns();
    void widthFollowsQuestion();
    void preSelection_data();
    void preSelection();
    void escapeGivesMinusOne();
    void fourthButtonWithOption();
    void preSelectedCheckAndFocus();
    void noButtonsCloseGivesZero();
};

void tst_SelectDlg::buttonColumns_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("columns"); // per button, closing last
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("no buttons: closing right") << 0 << QList<int>{2} << QList<int>{0};
    QTest::newRow("two buttons: left, middle, closing right")
        << 2 << QList<int>{0, 1, 2} << QList<int>{0, 0, 0};
    QTest::newRow("three buttons: full row, closing below right")
        << 3 << QList<int>{0, 1, 2, 2} << QList<int>{0, 0, 0, 1};
    // A row has three columns. Button 3 would start the second row at the left, but takes column 1
    // so that it stands next to the closing button in column 2.
    QTest::newRow("four buttons: button 3 and closing in the right columns")
        << 4 << QList<int>{0, 1, 2, 1, 2} << QList<int>{0, 0, 0, 1, 1};
}

void tst_SelectDlg::buttonColumns()
{
    QFETCH(int, count);
    QFETCH(QList<int>, columns);
    QFETCH(QList<int>, rows);
    TSelectLayoutInput in;
    in.fontHeight = 10;
    in.buttonCount = count;
    const TSelectLayout l = SelectDialogLayout(in);
    QCOMPARE(l.buttons.count(), count + 1);
    QCOMPARE(l.clientWidth, 70 + 3 * 105);
    // With font height 10 the client is 385 wide and x0 is 50, so the columns start at 50, 160 and
    // 270. The row step is 24 * 30 / 26 = 27 in integers; four buttons put the second row at 52 +
    // 27 = 79 and the client height at 79 + 27 + 5 = 111.
    const int x0 = l.clientWidth - (3 * 105 + 20);
    const int h = 24;                       // 2.4 * font height
    const int firstRow = 10 + 10 + 12 + 20; // question top + height (m + 1 line), then 2m
    for (int i = 0; i <= count; ++i) {
        QCOMPARE(l.buttons.at(i).x(), x0 + columns.at(i) * 110);
        QCOMPARE(l.buttons.at(i).y(), firstRow + rows.at(i) * (h * 30 / 26));
        QCOMPARE(l.buttons.at(i).size(), QSize(105, h));
    }
    QCOMPARE(l.clientHeight, l.buttons.last().y() + h * 30 / 26 + 5);
}

void tst_SelectDlg::widthFollowsQuestion()
{
    TSelectLayoutInput in;
    in.fontHeight = 10;
    in.textWidth = 100;
    TSelectLayout l = SelectDialogLayout(in);
    // A short question does not shrink the dialog: the three button columns keep it 385 wide,
    // which leaves 325 for the text.
    QCOMPARE(l.question.width(), 385 - 50 - 10);
    in.textWidth = 600;
    in.bold = true; // bold text counts 5/4
    l = SelectDialogLayout(in);
    QCOMPARE(l.question.width(), 750);
    QCOMPARE(l.clientWidth, 50 + 750 + 10);
    in.scale96 = 144; // s(x) scales every fixed measure
    in.textWidth = 10;
    in.bold = false;
    l = SelectDialogLayout(in);
    // 144 / 96 is 1.5, so 70 becomes 105, and 105 becomes 157.5, cut to 157 before it is
    // multiplied by 3. Scaling the sum of 385 would give 577 instead of 576.
    QCOMPARE(l.clientWidth, 105 + 3 * 157);
}

void tst_SelectDlg::preSelection_data()
{
    QTest::addColumn<int>("pre");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("focus");
    QTest::addColumn<bool>("checked");
    QTest::newRow("zero: first button") << 0 << 3 << 0 << false;
    // In two's complement -1 has the 256 bit set, so the sign must count first, or the option
    // would appear checked.
    QTest::newRow("negative: closing") << -1 << 3 << 3 << false;
    QTest::newRow("257: second button, checked") << 257 << 3 << 1 << true;
    QTest::newRow("above count: closing") << 7 << 3 << 3 << false;
}

void tst_SelectDlg::preSelection()
{
    QFETCH(int, pre);
    QFETCH(int, count);
    QFETCH(int, focus);
    QFETCH(bool, checked);
    QCOMPARE(SelectDialogFocus(pre, count), focus);
    QCOMPARE(SelectDialogPreChecked(pre), checked);
}

void tst_SelectDlg::escapeGivesMinusOne()
{
    TSelectDialog dialog;
    QStringList captions;
    whenModal([&](QWidget *w) {
        for (QPushButton *b : dialog.Buttons())
            captions << b->text();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    const int result = dialog.Execute(ScreenCenterPos, QString(), QStringLiteral("Delete?"),
                                      mtConfirmation, fsBold, {"Definitely", "To recycle bin"},
                                      QString(), 0, 0, QString());
    QCOMPARE(result, -1);
    // An empty closing caption becomes Cancel, and the empty title is filled in as Confirm for
    // mtConfirmation.
    QCOMPARE(captions, QStringList({"Definitely", "To recycle bin", "Cancel"}));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Confirm"));
}

void tst_SelectDlg::fourthButtonWithOption()
{
    TSelectDialog dialog;
    whenModal([&](QWidget *) {
        QVERIFY(dialog.OptionBox()->isVisible());
        QTest::mouseClick(dialog.OptionBox(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(dialog.Buttons().at(3), Qt::LeftButton);
    });
    const int result = dialog.Execute(QPoint(100, 100), QStringLiteral("Choose"),
                                      QStringLiteral("Which one?\r\nReally?"), mtWarning, 0,
                                      {"a", "b", "c", "d"}, QStringLiteral("Remember"), 0, 0,
                                      QStringLiteral("Close"));
    // Button 3 plus 256 for the checked option.
    QCOMPARE(result, 259);
}

void tst_SelectDlg::preSelectedCheckAndFocus()
{
    TSelectDialog dialog;
    bool checked = false;
    QString focused;
    whenModal([&](QWidget *w) {
        checked = dialog.OptionBox()->isChecked();
        // Focus is read while the dialog is open. If no widget has it, the name stays empty and
        // the comparison below fails without a null pointer being used.
        focused = w->focusWidget() ? w->focusWidget()->objectName() : QString();
        QTest::keyClick(w, Qt::Key_Return); // the focused, default button
    });
    const int result = dialog.Execute(QPoint(10, 10), QString(), QStringLiteral("?"), mtInformation,
                                      0, {"one", "two", "three"}, QStringLiteral("opt"), 80, 257,
                                      QString());
    QVERIFY(checked);
    QCOMPARE(focused, QStringLiteral("button1"));
    QCOMPARE(result, 257);
}

void tst_SelectDlg::noButtonsCloseGivesZero()
{
    TSelectDialog dialog;
    // With no choices the closing button is the only one, and it returns 0, not the -1 that Escape
    // gives when there are two choices.
    whenModal([&](QWidget *) { QTest::mouseClick(dialog.Buttons().last(), Qt::LeftButton); });
    QCOMPARE(dialog.Execute(QPoint(10, 10), QStringLiteral("t"), QStringLiteral("q"), mtCustom, 0,
                            {}, QString(), 0, 0, QStringLiteral("OK")),
             0);
}

QTEST_MAIN(tst_SelectDlg)
#include "tst_SelectDlg.moc"
