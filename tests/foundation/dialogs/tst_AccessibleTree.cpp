#include "foundation/dialogs/AccessibleTree.h"

#include "support/AccessibleBridge.h"
#include "support/AccessibleCells.h"

#include <QAccessible>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is filled, so that a read of it inside Qt's own (uninstrumented) code crashes at
// once instead of finding the old bytes still there.
extern "C" const char *__asan_default_options()
{
    return "max_free_fill_size=4096:free_fill_byte=170";
}
#endif

class tst_AccessibleTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void readingAgainMakesNoCell_data();
    void readingAgainMakesNoCell();
    void cellsFollowAChange_data();
    void cellsFollowAChange();
    void headerRowComesFirst();
    void cellsKnowTheirPlace();
};

namespace {

// folder (expanded): c.html a.html d.html; second: x.html; readme.txt; 2 columns.
struct TFixture {
    QStandardItemModel source;
    QSortFilterProxyModel proxy;
    QTreeView view;
    QStandardItem *folder = nullptr;
    QStandardItem *second = nullptr;

    TFixture()
    {
        source.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
        folder = new QStandardItem(QStringLiteral("folder"));
        for (const char *name : {"c.html", "a.html", "d.html"})
            folder->appendRow({new QStandardItem(QString::fromLatin1(name)), new QStandardItem(QStringLiteral("1"))});
        second = new QStandardItem(QStringLiteral("second"));
        second->appendRow({new QStandardItem(QStringLiteral("x.html")), new QStandardItem(QStringLiteral("2"))});
        source.appendRow({folder, new QStandardItem()});
        source.appendRow({second, new QStandardItem()});
        source.appendRow({new QStandardItem(QStringLiteral("readme.txt")), new QStandardItem(QStringLiteral("3"))});
        proxy.setSourceModel(&source);
        view.setModel(&proxy);
        view.expand(proxy.mapFromSource(folder->index()));
        view.resize(300, 400);
        view.show();
    }
};

using TChange = std::function<void(TFixture &)>;

// Every child of the view's interface; null children are counted apart.
int readAll(QTreeView *view, int *nulls = nullptr)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    const int n = iface->childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (child)
            (void)child->text(QAccessible::Name);
        else if (nulls)
            ++*nulls;
    }
    return n;
}

// The queued work after a change done (the cells of gone rows are freed between events).
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

Q_DECLARE_METATYPE(TChange)

void tst_AccessibleTree::initTestCase()
{
    InstallAccessibleTrees();
    QVERIFY2(SwitchAccessibilityOn(), "the offscreen platform offers no accessibility");
}

void tst_AccessibleTree::init()
{
    // What Qt's own tree interface says when a client asks for a row its stale list lacks.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("invalid index|invalid tree cell")));
}

void tst_AccessibleTree::readingAgainMakesNoCell_data()
{
    QTest::addColumn<bool>("widget");
    QTest::newRow("tree view over a proxy") << false;
    QTest::newRow("tree widget") << true;
}

// A client reading every cell again and again (a screen reader's walks) makes no new interface
// after the first read, and gets the same cell for the same place.
void tst_AccessibleTree::readingAgainMakesNoCell()
{
    QFETCH(bool, widget);
    TFixture f;
    QTreeWidget tree;
    tree.setColumnCount(2);
    for (int i = 0; i < 5; ++i) {
        auto *item = new QTreeWidgetItem(&tree, {QStringLiteral("item %1").arg(i), QStringLiteral("x")});
        new QTreeWidgetItem(item, {QStringLiteral("child %1").arg(i), QStringLiteral("y")});
    }
    tree.expandAll();
    tree.show();
    QTreeView *view = widget ? static_cast<QTreeView *>(&tree) : &f.view;
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(iface->role(), QAccessible::Tree);
    const int children = readAll(view);
    QVERIFY(children > 0);
    QAccessibleInterface *first = iface->tableInterface()->cellAt(0, 0);
    const int live = LiveAccessibleInterfaces();
    for (int walk = 0; walk < 10; ++walk) {
        readAll(view);
        (void)AccessibleCellNames(view);
    }
    QCOMPARE(LiveAccessibleInterfaces(), live);
    QCOMPARE(iface->tableInterface()->cellAt(0, 0), first);
}

void tst_AccessibleTree::cellsFollowAChange_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<QStringList>("rows");
    // false: the view's rows follow at its next paint, not at once
    QTest::addColumn<bool>("atOnce");
    const QStringList folderRows{"folder", "c.html", "a.html", "d.html"};
    QTest::newRow("the last row removed: the list got shorter")
        << TChange([](TFixture &f) { f.source.removeRow(2); }) << folderRows + QStringList{"second"} << true;
    QTest::newRow("a row removed inside the open folder")
        << TChange([](TFixture &f) { f.folder->removeRow(0); })
        << QStringList{"folder", "a.html", "d.html", "second", "readme.txt"} << true;
    QTest::newRow("the source sorted behind the proxy")
        << TChange([](TFixture &f) { f.proxy.sort(0); })
        << QStringList{"folder", "a.html", "c.html", "d.html", "readme.txt", "second"} << true;
    QTest::newRow("the model reset") << TChange([](TFixture &f) {
        f.source.clear();
        f.source.appendRow(new QStandardItem(QStringLiteral("alone")));
    }) << QStringList{"alone"} << true;
    QTest::newRow("the open folder collapsed")
        << TChange([](TFixture &f) { f.view.collapse(f.proxy.mapFromSource(f.folder->index())); })
        << QStringList{"folder", "second", "readme.txt"} << true;
    QTest::newRow("everything expanded, which tells nobody")
        << TChange([](TFixture &f) { f.view.expandAll(); }) << folderRows + QStringList{"second", "x.html", "readme.txt"} << true;
    QTest::newRow("another root, which tells nobody")
        << TChange([](TFixture &f) { f.view.setRootIndex(f.proxy.mapFromSource(f.second->index())); })
        << QStringList{"x.html"} << true;
    QTest::newRow("a row hidden, which tells nobody")
        << TChange([](TFixture &f) { f.view.setRowHidden(1, QModelIndex(), true); })
        << folderRows + QStringList{"readme.txt"} << false;
    QTest::newRow("rows inserted first") << TChange([](TFixture &f) {
        f.source.insertRow(0, new QStandardItem(QStringLiteral("new")));
    }) << QStringList{"new"} + folderRows + QStringList{"second", "readme.txt"} << true;
    QTest::newRow("another model") << TChange([](TFixture &f) {
        auto *other = new QStandardItemModel(&f.view);
        other->appendRow(new QStandardItem(QStringLiteral("other")));
        f.view.setModel(other);
    }) << QStringList{"other"} << true;
}

// Right after a change a client reads the rows the view shows now, with no null child; once
// the change is done, the cells of rows that went away are freed and nothing else is kept.
void tst_AccessibleTree::cellsFollowAChange()
{
    QFETCH(TChange, change);
    QFETCH(QStringList, rows);
    QFETCH(bool, atOnce);
    TFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const int before = readAll(&f.view);
    QCOMPARE(AccessibleCellNames(&f.view), ShownRows(&f.view));
    settle();
    // Everything alive besides this view's cells (the view's own among them).
    const int others = LiveAccessibleInterfaces() - before;

    change(f);
    if (!atOnce)
        QTRY_COMPARE(AccessibleCellNames(&f.view), rows);
    int nulls = 0;
    const int after = readAll(&f.view, &nulls);
    QCOMPARE(nulls, 0);
    QCOMPARE(AccessibleCellNames(&f.view), rows);
    QCOMPARE(ShownRows(&f.view), rows);
    settle();
    readAll(&f.view);
    QCOMPARE(LiveAccessibleInterfaces() - after, others);
}

// With its header shown a tree's first row of children is the header's; without, the cells.
void tst_AccessibleTree::headerRowComesFirst()
{
    TFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&f.view);
    QAccessibleTableInterface *table = iface->tableInterface();
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(iface->childCount(), 14);
    QCOMPARE(iface->child(0)->role(), QAccessible::ColumnHeader);
    QCOMPARE(iface->child(1)->text(QAccessible::Name), QStringLiteral("Size"));
    QCOMPARE(iface->child(2)->text(QAccessible::Name), QStringLiteral("folder"));
    QCOMPARE(iface->child(2)->tableCellInterface()->columnHeaderCells(), QList<QAccessibleInterface *>{iface->child(0)});
    f.view.setHeaderHidden(true);
    QCOMPARE(iface->childCount(), 12);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("folder"));
    QCOMPARE(iface->child(0)->role(), QAccessible::TreeItem);
}

// A cell tells its row, column and index among the view's children; the cell under a point,
// the focused cell and the selected rows are the view's.
void tst_AccessibleTree::cellsKnowTheirPlace()
{
    TFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&f.view);
    QAccessibleTableInterface *table = iface->tableInterface();
    QAccessibleInterface *cell = table->cellAt(2, 1); // a.html, its size
    QVERIFY(cell);
    QCOMPARE(cell->tableCellInterface()->rowIndex(), 2);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), 1);
    QCOMPARE(iface->indexOfChild(cell), (2 + 1) * 2 + 1);
    QCOMPARE(iface->child(iface->indexOfChild(cell)), cell);
    QCOMPARE(cell->parent(), iface);
    QVERIFY(cell->rect().isValid());
    QCOMPARE(iface->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    QAccessibleInterface *folder = table->cellAt(0, 0);
    QVERIFY(folder->state().expandable);
    QVERIFY(folder->state().expanded);

    QVERIFY(table->selectRow(3));
    QCOMPARE(table->selectedRows(), QList<int>{3});
    QVERIFY(table->isRowSelected(3));
    QVERIFY(table->cellAt(3, 0)->state().selected);
    f.view.setCurrentIndex(f.proxy.mapFromSource(f.source.index(2, 0)));
    QCOMPARE(iface->focusChild()->text(QAccessible::Name), QStringLiteral("readme.txt"));
    QCOMPARE(iface->focusChild()->tableCellInterface()->rowIndex(), 5);
}

QTEST_MAIN(tst_AccessibleTree)
#include "tst_AccessibleTree.moc"
