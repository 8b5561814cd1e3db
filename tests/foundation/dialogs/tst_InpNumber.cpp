/*
 * Drives the modal number dialog the way a user would, by keys and mouse clicks, and checks what
 * comes back through the caller's variables. ShowDialog does not return until the dialog is
 * closed, so each test first hands whenModal a callback, which then types, clicks and closes the
 * dialog from inside that call. Checks in the callback see the open dialog; those after the call
 * see the result. The caller's number changes on acceptance and stays as it was on Escape.
 */
#include "foundation/dialogs/InpNumber.h"
#include "foundation/dialogs/NumberEd.h"
#include "support/DialogsTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_InpNumber : public QObject
{
    Q_OBJECT
private slots:
    void typedValueAccepted();
    void outOfRangeKeepsDialogOpen_data();
    void outOfRangeKeepsDialogOpen();
    void dualStepsAndCancelCaption();
    void escapeCancels();
};

void tst_InpNumber::typedValueAccepted()
{
    // The dialog is declared before the callback because the lambda holds it by reference and runs
    // later, inside ShowDialog.
    TInputNumberDialog dialog;
    whenModal([&](QWidget *) {
        QVERIFY(dialog.NumEdit2->isHidden());
        QCOMPARE(dialog.Units->text(), QStringLiteral("px"));
        // The unit label follows the edit's real width, with a gap of 5 pixels.
        QVERIFY(dialog.Units->x() == dialog.NumEdit->x() + dialog.NumEdit->width() + 5);
        QCOMPARE(dialog.NumEdit->text(), QStringLiteral(" 120")); // 4 digits wide
        dialog.NumEdit->selectAll();
        // The blank is a legal digit separator: "1 500" is read as 1500, well inside 0 .. 5000.
        QTest::keyClicks(dialog.NumEdit, QStringLiteral("1 500"));
        QTest::keyClick(dialog.NumEdit, Qt::Key_Return);
    });
    int value = 120;
    int unused = 0;
    QVERIFY(dialog.ShowDialog(QPoint(100, 100), false, false, QStringLiteral("Width"),
                              QStringLiteral("Width:"), QString(), QStringLiteral("px"), QString(),
                              QString(), 10, 4, 0, 5000, false, value, unused));
    QCOMPARE(value, 1500);
}

void tst_InpNumber::outOfRangeKeepsDialogOpen_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("message");
    // The value the field must hold after the refused text: a readable number is kept even when
    // out of range (700), an unreadable text leaves the last good value.
    QTest::addColumn<qint64>("kept");
    QTest::newRow("700 typed") << "700" << false << "Error: Out of range (0 .. 100)" << qint64(700);
    // Each key takes the text read so far; the digit that overflows is not taken.
    QTest::newRow("20 digits typed") << "99999999999999999999" << false
                                     << "'99999999999999999999' is not a valid integer value"
                                     << qint64(999999999999999999);
    // Pasted, because a typed letter would be refused key by key. The text arrives in one go and
    // cannot be read, so the starting 5 stays.
    QTest::newRow("12a pasted") << "12a" << true << "'12a' is not a valid integer value" << qint64(5);
    // The pasted text has to show up literally in the message, not act as a placeholder in it.
    QTest::newRow("a per cent sign pasted") << "%s" << true << "'%s' is not a valid integer value"
                                            << qint64(5);
}

// A text out of range, or no number at all, is said so; the dialog stays open, the field
// keeps the value it had, and a corrected text is taken.
void tst_InpNumber::outOfRangeKeepsDialogOpen()
{
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, message);
    QFETCH(qint64, kept);
    TInputNumberDialog dialog;
    QString shown;
    bool stillOpen = false;
    // No row expects -1, so a callback that did not get this far makes the comparison below fail.
    qint64 held = -1;
    whenModal([&](QWidget *) {
        dialog.NumEdit->selectAll();
        if (pasted) {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(dialog.NumEdit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(dialog.NumEdit, typed);
        }
        QCOMPARE(dialog.NumEdit->text(), typed);
        // Armed before Return is pressed: that key press comes back only after the message has
        // been answered.
        DialogsTestSupport::answerNextMessage(&shown);
        QTest::keyClick(dialog.NumEdit, Qt::Key_Return); // runs the message's own loop
        stillOpen = dialog.isVisible();
        QCOMPARE(dialog.focusWidget(), dialog.NumEdit);
        held = dialog.NumEdit->Value();
        dialog.NumEdit->selectAll();
        // 70 lies inside 0 .. 100, so this second Return closes the dialog and lets ShowDialog
        // return true.
        QTest::keyClicks(dialog.NumEdit, QStringLiteral("70"));
        QTest::keyClick(dialog.NumEdit, Qt::Key_Return);
    });
    int value = 5;
    int unused = 0;
    QVERIFY(dialog.ShowDialog(QPoint(100, 100), false, false, QStringLiteral("Border"),
                              QStringLiteral("Border:"), QString(), QString(), QString(),
                              QString(), 1, 3, 0, 100, false, value, unused));
    QCOMPARE(shown, message);
    QVERIFY(stillOpen);
    QCOMPARE(held, kept);
    QCOMPARE(value, 70);
}

void tst_InpNumber::dualStepsAndCancelCaption()
{
    TInputNumberDialog dialog;
    whenModal([&](QWidget *) {
        QVERIFY(!dialog.NumEdit2->isHidden());
        QCOMPARE(dialog.CancelBtn->text(), QStringLiteral("Skip"));
        // 10 is A in hex, filled up to four digits as 000A and then split from the right into "0"
        // and "00A".
        QCOMPARE(dialog.NumEdit->text(), QStringLiteral("$0 00A")); // digit groups of 3
        // The buttons stand on the left of their edits.
        QCOMPARE(dialog.NumUpDown2->x() + dialog.NumUpDown2->width(), dialog.NumEdit2->x());
        // One click adds the step of 2 given to ShowDialog, so the second value goes from 3 to 5
        // while the first stays 10.
        QTest::mouseClick(dialog.NumUpDown2, Qt::LeftButton, {}, dialog.NumUpDown2->UpRect().center());
        QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
    });
    int cols = 10;
    int rows = 3;
    QVERIFY(dialog.ShowDialog(QPoint(200, 300), true, true, QStringLiteral("Table"),
                              QStringLiteral("Columns"), QStringLiteral("Rows"), QString(),
                              QString(), QStringLiteral("Skip"), 2, 4, 1, 99, true, cols, rows));
    QCOMPARE(cols, 10);
    QCOMPARE(rows, 5);
}

void tst_InpNumber::escapeCancels()
{
    whenModal([](QWidget *w) {
        // Something is typed first, so that the unchanged 3 shows Escape dropping an edit and not
        // just an untouched field.
        QTest::keyClicks(w->focusWidget(), QStringLiteral("9"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    int value = 3;
    QVERIFY(!ExecuteInputNumberDialog(QPoint(10, 10), false, QStringLiteral("t"), QStringLiteral("d"),
                                      QString(), QString(), 1, 2, 0, 10, false, value));
    QCOMPARE(value, 3);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(tst_InpNumber)
#include "tst_InpNumber.moc"
