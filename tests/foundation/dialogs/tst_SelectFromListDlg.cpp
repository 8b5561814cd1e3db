/*
 * Drives the list dialog through Execute and both forms of Select, and checks the helpers that
 * split and join delimited text. The callbacks given to whenModal act on the open dialog, and the
 * caller's list and text are compared once the call is back. With OK the edited list and the
 * selected entry are handed over; with Escape both stay as they were. Message boxes and the entry
 * box open on top of the dialog, so their answers are armed before the click that brings them up.
 */
#include "foundation/dialogs/SelectFromListDlg.h"
#include "support/DialogsTestSupport.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using DialogsTestSupport::answerNextMessage;
using DialogsTestSupport::whenModal;

class tst_SelectFromListDlg : public QObject
{
    Q_OBJECT
private slots:
    void delimited_data();
    void delimited();
    void multiSelectionJoined();
    void removeLastSelectsNewLast();
    void addRejectedByCheck();
    void addAcceptedAndConverted();
    void promptGivesYes();
    void cancelLeavesList();
    void delimitedSelectSortsAndHandsBack();
};

void tst_SelectFromListDlg::delimited_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("quoted with delimiter") << "\"x,y\",z" << QStringList{"x,y", "z"};
    // Inside quotes a doubled quote stands for one: the text "say ""hi""" is the single item say
    // "hi".
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"" << QStringList{"say \"hi\""};
    QTest::newRow("empty") << "" << QStringList{};
}

void tst_SelectFromListDlg::delimited()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(SplitDelimited(text, QLatin1Char(','), QLatin1Char('"')), items);
    // Joining need not give back the original spelling; it is enough that splitting the joined
    // text yields the same items, also for the empty list.
    QCOMPARE(SplitDelimited(JoinDelimited(items, QLatin1Char(','), QLatin1Char('"')), QLatin1Char(','), QLatin1Char('"')), items);
}

void tst_SelectFromListDlg::multiSelectionJoined()
{
    TSelectFromListDialog dialog;
    whenModal([&](QWidget *) {
        dialog.lbxStringList->selectAll();
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QStringList list{"a", "b", "c"};
    QString text;
    QCOMPARE(dialog.Execute(QPoint(50, 50), QStringLiteral("Anchors"), QStringLiteral("Anchor:"), QString(),
                            soMulti, 1, tcNone, QString(), list, text, true, {}),
             mrOk);
    QCOMPARE(text, QStringLiteral("a|b|c"));

    // The same dialog is run a second time. It is given "b" as its text, so an empty result shows
    // that OK with nothing selected clears the text instead of leaving the old one.
    whenModal([&](QWidget *) {
        dialog.lbxStringList->clearSelection();
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    text = QStringLiteral("b");
    dialog.Execute(QPoint(50, 50), QString(), QString(), QString(), soMulti, 1, tcNone, QString(),
                   list, text, true, {});
    QCOMPARE(text, QString());
}

void tst_SelectFromListDlg::removeLastSelectsNewLast()
{
    TSelectFromListDialog dialog;
    QString question;
    whenModal([&](QWidget *) {
        QCOMPARE(dialog.lbxStringList->currentRow(), 2); // the given text is selected
        // The question blocks the click on Remove, so the answer has to be waiting before it; the
        // text lands in question and is compared later.
        answerNextMessage(&question);
        QTest::mouseClick(dialog.btnRemove, Qt::LeftButton);
        // Row 2 of three is gone, so the selection falls back to row 1, the new last one. That is
        // why OK hands back "two" as the text.
        QCOMPARE(dialog.lbxStringList->currentItem()->text(), QStringLiteral("two"));
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QStringList list{"one", "two", "three"};
    QString text = QStringLiteral("three");
    QCOMPARE(dialog.Execute(QPoint(50, 50), QString(), QString(), QString(), soEdit, 1, tcNone,
                            QString(), list, text, true, {}),
             mrOk);
    QCOMPARE(question, QStringLiteral("Remove item: \"three\"?"));
    QCOMPARE(list, QStringList({"one", "two"}));
    QCOMPARE(text, QStringLiteral("two"));
}

void tst_SelectFromListDlg::addRejectedByCheck()
{
    TSelectFromListDialog dialog;
    QString error;
    whenModal([&](QWidget *) {
        whenModal([&](QWidget *input) {
            // The error message comes up during the Return key below, so its answer is armed
            // before anything is typed. Once the entry box is done, control returns to the click
            // on Add and the dialog can be closed with OK.
            answerNextMessage(&error);
            auto *edit = input->findChild<QLineEdit *>(QStringLiteral("TextFeld"));
            QTest::keyClicks(edit, QStringLiteral("bad name"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.btnAdd, Qt::LeftButton);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QStringList list{"ok"};
    QString text;
    // The check returns true for an entry that may be added; "bad name" contains a blank and is
    // refused, which leaves the list with "ok" alone.
    const TCheckEntry noBlanks = [](const QString &s) { return !s.contains(QLatin1Char(' ')); };
    dialog.Execute(QPoint(50, 50), QString(), QString(), QString(), soEdit, 1, tcNone, QString(),
                   list, text, true, noBlanks);
    QCOMPARE(error, QStringLiteral("Invalid entry: \"bad name\""));
    QCOMPARE(list, QStringList({"ok"}));
}

void tst_SelectFromListDlg::addAcceptedAndConverted()
{
    TSelectFromListDialog dialog;
    whenModal([&](QWidget *) {
        whenModal([&](QWidget *input) {
            auto *edit = input->findChild<QLineEdit *>(QStringLiteral("TextFeld"));
            QTest::keyClicks(edit, QStringLiteral("NewAnchor"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.btnAdd, Qt::LeftButton);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QStringList list{"Top"};
    QString text;
    QCOMPARE(dialog.Execute(QPoint(50, 50), QString(), QString(), QString(), soEdit, 1, tcLower,
                            QString(), list, text, true, {}),
             mrOk);
    // tcLower applies to the entries that were already there as well as to the new one: "Top"
    // comes back as "top" and "NewAnchor" as "newanchor".
    QCOMPARE(list, QStringList({"top", "newanchor"}));
    QCOMPARE(text, QStringLiteral("newanchor")); // the added entry is selected
}

void tst_SelectFromListDlg::promptGivesYes()
{
    TSelectFromListDialog dialog;
    whenModal([&](QWidget *) {
        QVERIFY(!dialog.btnPrompt->isHidden());
        QVERIFY(dialog.gbEdit->isHidden());
        // The prompt button closes the dialog by itself, with mrYes instead of mrOk; the text
        // given at the start is still handed back.
        QTest::mouseClick(dialog.btnPrompt, Qt::LeftButton);
    });
    QStringList list{"x", "y"};
    QString text = QStringLiteral("y");
    QCOMPARE(dialog.Select(QPoint(50, 50), QString(), QString(), QString(), true, list, text), mrYes);
    QCOMPARE(text, QStringLiteral("y"));
}

void tst_SelectFromListDlg::cancelLeavesList()
{
    TSelectFromListDialog dialog;
    whenModal([&](QWidget *w) {
        answerNextMessage(nullptr);
        QTest::mouseClick(dialog.btnRemoveAll, Qt::LeftButton);
        // The dialog's own list is empty at this point while the caller's list must still hold "a"
        // and "b" after Escape: edits are made on the widget and reach the caller only on
        // acceptance.
        QCOMPARE(dialog.lbxStringList->count(), 0);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QStringList list{"a", "b"};
    QString text = QStringLiteral("a");
    QCOMPARE(dialog.Execute(QPoint(50, 50), QString(), QString(), QString(), soEdit | soDelAll, 1,
                            tcNone, QString(), list, text, true, {}),
             mrCancel);
    QCOMPARE(list, QStringList({"a", "b"}));
    QCOMPARE(text, QStringLiteral("a"));
}

void tst_SelectFromListDlg::delimitedSelectSortsAndHandsBack()
{
    TSelectFromListDialog dialog;
    QStringList shown;
    whenModal([&](QWidget *) {
        // The entries are read while the dialog is open, to tell the order shown from the order
        // written back.
        shown = dialog.Entries();
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QString text = QStringLiteral("zeta;alpha;\"mid dle\"");
    QVERIFY(dialog.Select(QPoint(50, 50), QString(), QString(), QString(), 1, tcNone, QString(),
                          text, QLatin1Char(';'), QLatin1Char('"')));
    QCOMPARE(shown, QStringList({"alpha", "mid dle", "zeta"}));
    // The sorted entries are joined again with the given delimiter. The item with the blank gets
    // its quotes back, although it does not contain the semicolon.
    QCOMPARE(text, QStringLiteral("alpha;\"mid dle\";zeta"));
}

QTEST_MAIN(tst_SelectFromListDlg)
#include "tst_SelectFromListDlg.moc"
