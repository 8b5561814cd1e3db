/*
 * Checks the moving of selected rows in a plain list, then the modal dialog that removes, moves
 * and edits history entries. The dialog tests queue their input with whenModal before the blocking
 * Execute. The caller's list, index and removed entries are compared afterwards, as they change
 * only when the dialog is accepted.
 */
#include "foundation/dialogs/EditHistListDlg.h"
#include "support/DialogsTestSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_EditHistListDlg : public QObject
{
    Q_OBJECT
private slots:
    void moveRows_data();
    void moveRows();
    void removeAndAccept();
    void cancelAfterRemoveTouchesNothing();
    void editRefusesDuplicate();

private:
    static TEntryList entries(const QStringList &texts);
};

TEntryList tst_EditHistListDlg::entries(const QStringList &texts)
{
    TEntryList list;
    // The number is ten times the starting row, so a comparison shows whether it travelled with
    // its text.
    for (int i = 0; i < texts.count(); ++i)
        list.append({texts.at(i), i * 10});
    return list;
}

void tst_EditHistListDlg::moveRows_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("after");
    // Row 0 has nowhere to go and row 1 may not jump over it, so both stay; only "d" in row 3
    // changes places with "c", giving "abdce" and the selection 0, 1, 2.
    QTest::newRow("up, top row stays, the next stays below it") << QList<int>{0, 1, 3} << -1 << "abdce" << QList<int>{0, 1, 2};
    // Row 4 is already last and blocks the selected row 3 above it, so nothing moves.
    QTest::newRow("down from the bottom") << QList<int>{3, 4} << 1 << "abcde" << QList<int>{3, 4};
    QTest::newRow("down one") << QList<int>{1} << 1 << "acbde" << QList<int>{2};
}

void tst_EditHistListDlg::moveRows()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, delta);
    QFETCH(QString, order);
    QFETCH(QList<int>, after);
    TEntryList list = entries({"a", "b", "c", "d", "e"});
    QCOMPARE(MoveSelectedRows(list, selected, delta), after);
    QString texts;
    for (const TListEntry &e : list)
        texts += e.text;
    QCOMPARE(texts, order);
}

void tst_EditHistListDlg::removeAndAccept()
{
    TEditHistListDialog dialog;
    whenModal([&](QWidget *) {
        QVERIFY(dialog.lbList->item(1)->isSelected()); // the given index
        dialog.lbList->clearSelection();
        dialog.lbList->item(0)->setSelected(true);
        QTest::mouseClick(dialog.btnRemove, Qt::LeftButton);
        // With "a" gone the rows are "b", "c". Moving row 1 up gives "c", "b", the order expected
        // after Execute with the numbers 20 and 10.
        dialog.lbList->clearSelection();
        dialog.lbList->item(1)->setSelected(true); // "c"
        QTest::mouseClick(dialog.btnUp, Qt::LeftButton);
        QTest::keyClick(dialog.lbList, Qt::Key_Return);
    });
    TEntryList list = entries({"a", "b", "c"});
    int index = 1;
    TEntryList removed;
    QVERIFY(dialog.Execute(QPoint(-1, 5), QStringLiteral("Projects"), QString(), list, true, false, index, &removed));
    QCOMPARE(list, (TEntryList{{"c", 20}, {"b", 10}}));
    QCOMPARE(removed, (TEntryList{{"a", 0}}));
    // The index follows its entry, not its row: "b" went from 1 to 0 by the removal and back to 1
    // when "c" passed it.
    QCOMPARE(index, 1); // "b" moved down one place
}

void tst_EditHistListDlg::cancelAfterRemoveTouchesNothing()
{
    TEditHistListDialog dialog;
    whenModal([&](QWidget *w) {
        dialog.lbList->selectAll();
        QTest::mouseClick(dialog.btnRemove, Qt::LeftButton);
        QCOMPARE(dialog.lbList->count(), 0);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TEntryList list = entries({"a", "b"});
    int index = 0;
    TEntryList removed;
    QVERIFY(!dialog.Execute(QPoint(10, 10), QString(), QString(), list, true, true, index, &removed));
    QCOMPARE(list, entries({"a", "b"}));
    QVERIFY(removed.isEmpty());
}

void tst_EditHistListDlg::editRefusesDuplicate()
{
    TEditHistListDialog dialog;
    QString error;
    whenModal([&](QWidget *) {
        // The click on the edit button opens a second modal dialog and returns only after that one
        // closes, so its input must be queued before the click; likewise the answer to the message
        // before the Return that raises it.
        whenModal([&](QWidget *input) {
            DialogsTestSupport::answerNextMessage(&error);
            auto *edit = input->findChild<QLineEdit *>(QStringLiteral("TextFeld"));
            // Differs from entry 0, "alpha", only in case, which still counts as a duplicate.
            edit->setText(QStringLiteral("ALPHA"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.btnEdit, Qt::LeftButton);
        QCOMPARE(dialog.lbList->item(1)->text(), QStringLiteral("beta"));
        QTest::keyClick(dialog.lbList, Qt::Key_Return);
    });
    TEntryList list = entries({"alpha", "beta"});
    int index = 1;
    QVERIFY(dialog.Execute(QPoint(10, 10), QString(), QString(), list, false, true, index));
    QCOMPARE(error, QStringLiteral("Item \"ALPHA\" already exists!"));
    QCOMPARE(index, 1);
}

QTEST_MAIN(tst_EditHistListDlg)
#include "tst_EditHistListDlg.moc"
