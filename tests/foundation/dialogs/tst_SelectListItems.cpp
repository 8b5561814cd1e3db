/*
 * Checks how ticks in the list dialog are carried in the number that goes with each entry: bit 0
 * holds the tick and the rest of the number is kept. The rule is tested as a function first, then
 * through the dialog, where OK writes the numbers back and Escape leaves them.
 */
#include "foundation/dialogs/SelectListItems.h"
#include "support/DialogsTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_SelectListItems : public QObject
{
    Q_OBJECT
private slots:
    void ticked_data();
    void ticked();
    void tickAndAccept();
    void cancelKeepsObjects();
};

void tst_SelectListItems::ticked_data()
{
    QTest::addColumn<int>("object");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("expected");
    QTest::newRow("5 unticked becomes 4") << 5 << false << 4;
    // 4 | 1 is 5, and clearing bit 0 of 5 gives 4 again; ticking 1 changes nothing because the bit
    // is already set.
    QTest::newRow("4 ticked becomes 5") << 4 << true << 5;
    QTest::newRow("1 ticked stays") << 1 << true << 1;
}

void tst_SelectListItems::ticked()
{
    QFETCH(int, object);
    QFETCH(bool, tick);
    QFETCH(int, expected);
    QCOMPARE(TickedObject(object, tick), expected);
}

void tst_SelectListItems::tickAndAccept()
{
    TSelectListItemsDialog dialog;
    whenModal([&](QWidget *w) {
        QVERIFY(dialog.TopPanel->isHidden());
        QCOMPARE(dialog.clItems->item(0)->text(), QStringLiteral("de_DE")); // sorted
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnNone")), Qt::LeftButton);
        QListWidgetItem *hu = dialog.clItems->findItems(QStringLiteral("hu_HU"), Qt::MatchExactly).value(0);
        const QRect r = dialog.clItems->visualItemRect(hu);
        // The check box sits at the left of the line.
        QTest::mouseClick(dialog.clItems->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
        // Where a style draws the box elsewhere, the click misses it; the state is then set
        // directly, so that the result does not depend on the layout.
        if (hu->checkState() != Qt::Checked)
            hu->setCheckState(Qt::Checked);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    TEntryList list{{"hu_HU", 4}, {"en_US", 3}, {"de_DE", 1}};
    QVERIFY(dialog.Execute(QPoint(20, 20), QStringLiteral("Dictionaries"), QString(), QStringLiteral("Loaded:"), list));
    // The list keeps the caller's order although the dialog sorts its lines. "None" cleared bit 0
    // everywhere (3 to 2, 1 to 0), and the tick turned 4 into 5.
    QCOMPARE(list, (TEntryList{{"hu_HU", 5}, {"en_US", 2}, {"de_DE", 0}}));
}

void tst_SelectListItems::cancelKeepsObjects()
{
    // "All" would turn the 0 into 1, so an unchanged 0 shows that Escape discards the ticks.
    whenModal([](QWidget *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnAll")), Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TEntryList list{{"a", 0}};
    QVERIFY(!ExecuteSelectListItemsDialog(QPoint(20, 20), QString(), QStringLiteral("desc"), QString(), list));
    QCOMPARE(list, (TEntryList{{"a", 0}}));
}

QTEST_MAIN(tst_SelectListItems)
#include "tst_SelectListItems.moc"
