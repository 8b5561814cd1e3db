#include "foundation/dialogs/ViewRows.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QTreeView>

void SetModelWithCurrentRows(QTreeView *view, QAbstractItemModel *model)
{
    const auto layOut = [view] { view->doItemsLayout(); };
    // Before the view hears of a new layout or new rows itself (and tells the client) ...
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, layOut);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, layOut);
    view->setModel(model);
    // ... and after it emptied its rows on a removal or reset.
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, layOut);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, layOut);
}

void AnnounceNewRows(QTreeView *view)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}
