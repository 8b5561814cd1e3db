#include "editor/insert/NumDlg.h"
#include "foundation/dialogs/NumberEd.h"
#include "support/DialogsTestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <optional>

class tst_NumDlg : public QObject
{
    Q_OBJECT
private slots:
    void increment_data();
    void increment();
    void twoValuesTypedAndStepped();
    void oneValueHidesTheSecondField();
    void cancelKeepsTheValues();
    void outOfRangeKeepsTheDialog_data();
    void outOfRangeKeepsTheDialog();
};

void tst_NumDlg::increment_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("step");
    QTest::newRow("fixed keeps the given step") << int(imFixed) << qint64(5000) << 7;
    QTest::newRow("decimal below 10") << int(imDecAuto) << qint64(9) << 1;
    QTest::newRow("decimal 10") << int(imDecAuto) << qint64(10) << 5;
    QTest::newRow("decimal 150") << int(imDecAuto) << qint64(150) << 50;
    QTest::newRow("decimal 1000") << int(imDecAuto) << qint64(1000) << 500;
    QTest::newRow("decimal 10000 and more") << int(imDecAuto) << qint64(10000) << 5000;
    QTest::newRow("binary 7") << int(imBinAuto) << qint64(7) << 1;
    QTest::newRow("binary 8") << int(imBinAuto) << qint64(8) << 8;
    QTest::newRow("binary 64") << int(imBinAuto) << qint64(64) << 64;
    QTest::newRow("binary 600") << int(imBinAuto) << qint64(600) << 512;
    QTest::newRow("binary 4096 and more") << int(imBinAuto) << qint64(4096) << 4096;
    QTest::newRow("negative values step by 1") << int(imDecAuto) << qint64(-500) << 1;
}

void tst_NumDlg::increment()
{
    QFETCH(int, mode);
    QFETCH(qint64, value);
    QFETCH(int, step);
    QCOMPARE(IncrementFor(TIncrMode(mode), value, 7), step);
}

namespace {
void clickUp(TNumUpDown *ud)
{
    QTest::mouseClick(ud, Qt::LeftButton, {}, QPoint(ud->width() / 2, 2));
}
} // namespace

void tst_NumDlg::twoValuesTypedAndStepped()
{
    int a = 2, b = 2;
    QString shown1, shown2, caption;
    int stepAt150 = 0;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TInputNumber *>(modal);
        QVERIFY(dlg);
        caption = dlg->windowTitle();
        shown1 = dlg->Descriptor1->text();
        shown2 = dlg->Descriptor2->text();
        QVERIFY(dlg->reNum2->isVisible());
        QTRY_VERIFY(dlg->reNum1->hasFocus());
        QTest::keyClick(dlg->reNum1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg->reNum1, QStringLiteral("150"));
        stepAt150 = int(dlg->udNum1->Increment());
        clickUp(dlg->udNum1); // 150 + 50
        QTest::keyClick(dlg->reNum1, Qt::Key_Tab);
        QTest::keyClick(dlg->reNum2, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg->reNum2, QStringLiteral("3"));
        QTest::keyClick(dlg->reNum2, Qt::Key_Return);
    });
    QVERIFY(ExecuteInputNumber(QPoint(40, 40), QStringLiteral("Table"), QStringLiteral("Number of rows:"),
                               QStringLiteral("Number of columns:"), 1, 1000, 1, imDecAuto, 1, 1000, 1, imDecAuto, a,
                               b));
    QCOMPARE(caption, QStringLiteral("Table"));
    QCOMPARE(shown1, QStringLiteral("Number of rows:"));
    QCOMPARE(shown2, QStringLiteral("Number of columns:"));
    QCOMPARE(stepAt150, 50);
    QCOMPARE(a, 200);
    QCOMPARE(b, 3);
}

void tst_NumDlg::oneValueHidesTheSecondField()
{
    int a = 5, b = 9;
    bool secondShown = true;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TInputNumber *>(modal);
        QVERIFY(dlg);
        secondShown = dlg->reNum2->isVisible();
        QTest::keyClick(dlg->reNum1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg->reNum1, QStringLiteral("500"));
        dlg->OKBtn->click();
    });
    QVERIFY(ExecuteInputNumber(QPoint(40, 40), QStringLiteral("N"), QStringLiteral("Value:"), QString(), 1, 1000, 1,
                               imFixed, 1, 1000, 1, imFixed, a, b));
    QVERIFY(!secondShown);
    QCOMPARE(a, 500);
    QCOMPARE(b, 9);
}

void tst_NumDlg::cancelKeepsTheValues()
{
    int a = 4, b = 6;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TInputNumber *>(modal);
        QVERIFY(dlg);
        QTest::keyClicks(dlg->reNum1, QStringLiteral("77"));
        QTest::keyClick(dlg->reNum1, Qt::Key_Escape);
    });
    QVERIFY(!ExecuteInputNumber(QPoint(40, 40), QStringLiteral("Table"), QStringLiteral("Rows:"),
                                QStringLiteral("Columns:"), 1, 1000, 1, imDecAuto, 1, 1000, 1, imDecAuto, a, b));
    QCOMPARE(a, 4);
    QCOMPARE(b, 6);
}

void tst_NumDlg::outOfRangeKeepsTheDialog_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("message");
    const QString range = QStringLiteral("Range check error (1 .. 1000)");
    QTest::newRow("rows 5000, OK clicked") << 0 << "5000" << true << range;
    QTest::newRow("rows 5000, Enter") << 0 << "5000" << false << range;
    QTest::newRow("columns 0, OK clicked") << 1 << "0" << true << range;
    QTest::newRow("rows of 20 digits, OK clicked")
        << 0 << "12345678901234567890" << true << "'12345678901234567890' is not a valid integer value";
    QTest::newRow("columns of 20 digits, Enter")
        << 1 << "99999999999999999999" << false << "'99999999999999999999' is not a valid integer value";
}

// A value beyond 1 .. 1000, or a text that is no number, is never taken silently: one error,
// the dialog stays open with the focus on that field, and a corrected value is taken.
void tst_NumDlg::outOfRangeKeepsTheDialog()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(bool, click);
    QFETCH(QString, message);
    int a = 2, b = 2;
    QStringList messages;
    bool keptOpen = false;
    bool focusBack = false;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TInputNumber *>(modal);
        QVERIFY(dlg);
        TRangeEdit *edit = field == 0 ? dlg->reNum1 : dlg->reNum2;
        edit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        std::optional<DialogsTestSupport::TModalCloser> answer(std::in_place, dlg, &messages);
        if (click)
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        else
            QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!messages.isEmpty());
        QCoreApplication::processEvents(); // a late second report would come up here
        answer.reset();
        keptOpen = dlg->isVisible();
        dlg->activateWindow();
        focusBack = dlg->focusWidget() == edit;
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7"));
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    QVERIFY(ExecuteInputNumber(QPoint(40, 40), QStringLiteral("Table"), QStringLiteral("Rows:"),
                               QStringLiteral("Columns:"), 1, 1000, 1, imDecAuto, 1, 1000, 1, imDecAuto, a, b));
    QCOMPARE(messages, QStringList{message});
    QVERIFY(keptOpen);
    QVERIFY(focusBack);
    QCOMPARE(field == 0 ? a : b, 7);
}

QTEST_MAIN(tst_NumDlg)
#include "tst_NumDlg.moc"
