/*
 * Reads a tree view in two ways, through its accessible table and straight from model and view, so
 * that a test can compare both lists of first-column names.
 */
#include "support/AccessibleCells.h"

#include <QAccessible>
#include <QTreeView>

#include <functional>

QStringList AccessibleCellNames(QTreeView *view)
{
    QStringList names;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
    if (!table)
        return names;
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            QAccessibleInterface *cell = table->cellAt(r, c);
            // Asked for in every column, though only column 0 is kept, so that each cell's
            // interface is really used.
            const QString text = cell ? cell->text(QAccessible::Name) : QString();
            if (c == 0)
                names << text;
        }
    }
    return names;
}

QStringList ShownRows(QTreeView *view)
{
    QStringList names;
    const std::function<void(const QModelIndex &)> add = [&](const QModelIndex &parent) {
        for (int r = 0; r < view->model()->rowCount(parent); ++r) {
            const QModelIndex idx = view->model()->index(r, 0, parent);
            // Skipped before the descent, so the children of a hidden row are left out too, even
            // if it is expanded.
            if (view->isRowHidden(r, parent))
                continue;
            names << idx.data().toString();
            if (view->isExpanded(idx))
                add(idx);
        }
    };
    add(view->rootIndex());
    return names;
}
