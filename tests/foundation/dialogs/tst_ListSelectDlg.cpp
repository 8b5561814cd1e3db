/*
 * Checks the pop-up selection list: the size worked out for it, the report of a clicked entry, and
 * its refusal to open when empty. ShowList returns while the list is still on screen, so the tests
 * wait for the window and click it directly, with no modal callback. Entries carry a number of
 * their own, and OnSelect delivers that number instead of the row.
 */
#include "foundation/dialogs/ListSelectDlg.h"

#include <QListWidget>
#include <QtTest>

class tst_ListSelectDlg : public QObject
{
    Q_OBJECT
private slots:
    void size_data();
    void size();
    void clickReportsObjectAndCloses();
    void emptyListNotShown();
};

void tst_ListSelectDlg::size_data()
{
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<QSize>("expected");
    // Width is 100 + 22 = 122; height is 2 lines of 17 plus 6, which makes 40. A maximum height of
    // 0 means no limit.
    QTest::newRow("two lines, width 50") << 100 << 50 << 2 << 0 << QSize(122, 40);
    QTest::newRow("narrow lines take the minimum") << 30 << 200 << 1 << 0 << QSize(200, 23);
    // Ten lines would need 10 * 17 + 6 = 176, so the limit of 100 applies.
    QTest::newRow("height limited") << 30 << 0 << 10 << 100 << QSize(52, 100);
    QTest::newRow("limit above the need") << 30 << 0 << 2 << 100 << QSize(52, 40);
}

void tst_ListSelectDlg::size()
{
    QFETCH(int, widest);
    QFETCH(int, minWidth);
    QFETCH(int, lines);
    QFETCH(int, maxHeight);
    QFETCH(QSize, expected);
    QCOMPARE(ListSelectSize(widest, minWidth, lines, maxHeight), expected);
}

void tst_ListSelectDlg::clickReportsObjectAndCloses()
{
    TListSelectDialog pick;
    // Set before Assign, so the entries keep their order and row 2 is the Cyrillic one.
    pick.SetSorted(false);
    pick.Assign({{"Automatic", 0}, {"Western European - (1252)", 1252}, {"Cyrillic - (1251)", 1251}}, 1);
    int chosen = -1;
    pick.OnSelect = [&](int index) { chosen = index; };
    pick.ShowList(QPoint(100, 100), 0);
    QVERIFY(QTest::qWaitForWindowExposed(&pick));
    QCOMPARE(pick.lbSelect->currentRow(), 1);
    const QRect line = pick.lbSelect->visualItemRect(pick.lbSelect->item(2));
    // The same 17 pixels a line that the size calculation counts with; if the two differ, the list
    // no longer fits its window.
    QCOMPARE(line.height(), 17);
    QTest::mouseClick(pick.lbSelect->viewport(), Qt::LeftButton, {}, line.center());
    // The entry's number, although the callback's parameter is called index; the row would have
    // been 2.
    QCOMPARE(chosen, 1251);
    QTRY_VERIFY(!pick.isVisible());
}

void tst_ListSelectDlg::emptyListNotShown()
{
    TListSelectDialog pick;
    pick.ShowList(QPoint(10, 10), 0);
    QVERIFY(!pick.isVisible());
    pick.Add(QStringLiteral("b"));
    pick.Add(QStringLiteral("a"));
    QCOMPARE(pick.GetItem(0), QStringLiteral("a")); // sorted at creation
    // Adds one entry to the two already there, hence 3.
    pick.AddList({"x"}, QStringLiteral("> "));
    QCOMPARE(pick.Count(), 3);
}

QTEST_MAIN(tst_ListSelectDlg)
#include "tst_ListSelectDlg.moc"
