/*
 * Checks that an accessibility client reading a tree view from inside a model's change signal gets
 * the rows the model has at that moment. An item model feeds a sorting and filtering proxy, and
 * SetModelWithCurrentRows attaches the proxy to the view. Each table row supplies a change to the
 * source and the proxy signal during which the client reads.
 */
#include "foundation/dialogs/ViewRows.h"

#include "support/AccessibleCells.h"

#include <QAccessible>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
// Freed memory is filled, so that a read of it inside Qt's own (uninstrumented) code crashes at
// once instead of finding the old bytes still there.
extern "C" const char *__asan_default_options()
{
    // The sanitizer runtime asks this function for its options at start. Up to 4096 bytes of a
    // freed block are overwritten with 170 (0xAA), so a pointer read from there leads nowhere
    // usable.
    return "max_free_fill_size=4096:free_fill_byte=170";
}
#endif

class tst_ViewRows : public QObject
{
    Q_OBJECT
private slots:
    void cellsReadRightAfterAChange_data();
    void cellsReadRightAfterAChange();
};

namespace {

// Hides names beginning with "~", as the explorer hides temporary files.
class THideTilde : public QSortFilterProxyModel
{
protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        return !sourceModel()->index(row, 0, parent).data().toString().startsWith(QLatin1Char('~'));
    }
};

} // namespace

using TChange = std::function<void(QStandardItemModel &, QStandardItem &)>;
// QTest keeps table cells as meta types, so the function type must be declared before it can be a
// column.
Q_DECLARE_METATYPE(TChange)

void tst_ViewRows::cellsReadRightAfterAChange_data()
{
    QTest::addColumn<TChange>("change");
    QTest::addColumn<QString>("signal");
    // Only the source order changes, from c, a, ~b, d to a, c, d, ~b. The proxy sorts for itself
    // and still shows a, c, d.
    QTest::newRow("the source sorts: the proxy frees its mappings")
        << TChange([](QStandardItemModel &source, QStandardItem &) { source.sort(0); }) << "layoutChanged";
    QTest::newRow("a hidden row comes, the source sorts")
        << TChange([](QStandardItemModel &source, QStandardItem &folder) {
               folder.appendRow(new QStandardItem(QStringLiteral("~tmp")));
               source.sort(0, Qt::DescendingOrder);
           })
        << "layoutChanged";
    // Row 0 in the source is not row 0 in the view: the proxy sorts "new" behind "d.html".
    QTest::newRow("a row inserted first")
        << TChange([](QStandardItemModel &, QStandardItem &folder) {
               folder.insertRow(0, new QStandardItem(QStringLiteral("new")));
           })
        << "rowsInserted";
    QTest::newRow("the first row removed")
        << TChange([](QStandardItemModel &, QStandardItem &folder) { folder.removeRow(0); }) << "rowsRemoved";
}

// An accessibility client reading the view's cells right after its model told of a change reads
// the rows the model has now.
void tst_ViewRows::cellsReadRightAfterAChange()
{
    QFETCH(TChange, change);
    QFETCH(QString, signal);
    QStandardItemModel source;
    auto *folder = new QStandardItem(QStringLiteral("folder"));
    for (const char *name : {"c.html", "a.html", "~b.html", "d.html"})
        folder->appendRow(new QStandardItem(QString::fromLatin1(name)));
    source.appendRow(folder);
    THideTilde proxy;
    proxy.setSourceModel(&source);
    proxy.sort(0);
    QTreeView view;
    SetModelWithCurrentRows(&view, &proxy);
    view.expandAll();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Reading once before the change lets cells for the old rows come into being, which the second
    // read must not return.
    QCOMPARE(AccessibleCellNames(&view), (QStringList{"folder", "a.html", "c.html", "d.html"}));

    // Collects the expected names straight from the model, top down and entering expanded rows
    // only, so hidden children are left out.
    const auto rowsNow = [&view] {
        QStringList names;
        const std::function<void(const QModelIndex &)> add = [&](const QModelIndex &parent) {
            for (int r = 0; r < view.model()->rowCount(parent); ++r) {
                const QModelIndex idx = view.model()->index(r, 0, parent);
                names << idx.data().toString();
                if (view.isExpanded(idx))
                    add(idx);
            }
        };
        add(view.rootIndex());
        return names;
    };
    QStringList read;
    QStringList expected;
    // Both lists are taken inside the signal. The connection is made after the view got its model,
    // and slots run in the order of connection, so the view's own direct handlers come first.
    const auto client = [&] {
        read = AccessibleCellNames(&view);
        expected = rowsNow();
    };
    if (signal == "layoutChanged")
        connect(&proxy, &QAbstractItemModel::layoutChanged, this, client);
    else if (signal == "rowsInserted")
        connect(&proxy, &QAbstractItemModel::rowsInserted, this, client);
    else
        connect(&proxy, &QAbstractItemModel::rowsRemoved, this, client);
    change(source, *folder);
    // The lambda refers to local lists that are destroyed before the proxy, so no later signal may
    // reach it.
    disconnect(&proxy, nullptr, this, nullptr);
    // Without this, a signal that never came would leave two empty lists, which compare equal.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(read, expected);
}

QTEST_MAIN(tst_ViewRows)
#include "tst_ViewRows.moc"
