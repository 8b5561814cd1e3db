/*
 * Moves an entry down through a modal list dialog and checks that, on acceptance, both the new
 * order and the entry's new position reach the caller.
 */
#include "foundation/dialogs/MoveListDlg.h"
#include "support/DialogsTestSupport.h"

#include <QListWidget>
#include <QToolButton>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_MoveListDlg : public QObject
{
    Q_OBJECT
private slots:
    void moveDownAndAccept();
};

void tst_MoveListDlg::moveDownAndAccept()
{
    TMoveListDialog dialog;
    whenModal([&](QWidget *) {
        QTest::mouseClick(dialog.btnDown, Qt::LeftButton);
        QTest::mouseClick(dialog.btnDown, Qt::LeftButton);
        QTest::mouseClick(dialog.btnDown, Qt::LeftButton); // at the end: nothing
        QTest::keyClick(dialog.lbList, Qt::Key_Return);
    });
    TEntryList list{{"a", 1}, {"b", 2}, {"c", 3}};
    int index = 0;
    QVERIFY(dialog.Execute(QPoint(10, 10), QStringLiteral("Order"), QString(), list, index));
    // "a" went from 0 to 1 to 2 and the third click changed nothing; its number 1 moved along with
    // it.
    QCOMPARE(list, (TEntryList{{"b", 2}, {"c", 3}, {"a", 1}}));
    QCOMPARE(index, 2);
}

QTEST_MAIN(tst_MoveListDlg)
#include "tst_MoveListDlg.moc"
