#include "editor/FileTabBar.h"

#include "support/AccessibleBridge.h"

#include <QAccessible>
#include <QtTest>

#include <functional>

class tst_FileTabBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void accessibleTabsAreTheTabsNow_data();
    void accessibleTabsAreTheTabsNow();
};

using TTabChange = std::function<void(TFileTabBar &)>;
Q_DECLARE_METATYPE(TTabChange)

void tst_FileTabBar::initTestCase()
{
    QVERIFY2(SwitchAccessibilityOn(), "the offscreen platform offers no accessibility");
}

void tst_FileTabBar::accessibleTabsAreTheTabsNow_data()
{
    QTest::addColumn<TTabChange>("change");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("all but the first closed") << TTabChange([](TFileTabBar &bar) {
        while (bar.count() > 1)
            bar.removeTab(bar.count() - 1);
    }) << QStringList{"p00.html"};
    QTest::newRow("the first ones closed") << TTabChange([](TFileTabBar &bar) {
        while (bar.count() > 2)
            bar.removeTab(0);
    }) << QStringList{"p18.html", "p19.html"};
    QTest::newRow("the last one moved to the front, one closed") << TTabChange([](TFileTabBar &bar) {
        bar.moveTab(19, 0);
        bar.removeTab(1);
        while (bar.count() > 3)
            bar.removeTab(bar.count() - 1);
    }) << QStringList{"p19.html", "p01.html", "p02.html"};
}

// A client reading the tab bar after pages were closed reads the tabs there are, then the
// scroll buttons: no child is one of a closed tab (the bridge shows such a child as null), and
// the closed tabs' interfaces are freed.
void tst_FileTabBar::accessibleTabsAreTheTabsNow()
{
    QFETCH(TTabChange, change);
    QFETCH(QStringList, tabs);
    TFileTabBar bar;
    bar.resize(300, 24);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&bar);
    QCOMPARE(iface->role(), QAccessible::PageTabList);
    // The tabs' names; a child the bar does not find at its place is named by that place.
    const auto read = [iface] {
        QStringList names;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *child = iface->child(i);
            if (!child || !child->isValid())
                names << QStringLiteral("<null>");
            else if (iface->indexOfChild(child) != i)
                names << QStringLiteral("<not at %1>").arg(i);
            else if (child->role() == QAccessible::PageTab)
                names << child->text(QAccessible::Name);
        }
        return names;
    };
    QCOMPARE(read(), QStringList());
    const int before = LiveAccessibleInterfaces(); // the bar's and its scroll buttons'
    for (int i = 0; i < 20; ++i)
        bar.InsertTab(i, QString::asprintf("p%02d.html", i), TTabInfo());
    QCOMPARE(read().size(), 20);
    QCOMPARE(LiveAccessibleInterfaces(), before + 20);

    change(bar);
    QCOMPARE(read(), tabs);
    QCOMPARE(iface->childCount(), tabs.size() + 2); // the scroll buttons
    QCOMPARE(iface->child(0)->state().selected, bar.currentIndex() == 0);
    QTRY_COMPARE(LiveAccessibleInterfaces(), before + int(tabs.size()));
    QCOMPARE(read(), tabs);
}

QTEST_MAIN(tst_FileTabBar)
#include "tst_FileTabBar.moc"
