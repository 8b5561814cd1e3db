/*
 * Presents a QTreeView to accessibility clients as a table of its shown rows, with the header as
 * an extra row of cells. The installed factory creates a TAccessibleTreeView for a view; it asks a
 * TTreeRows, a child object of the view, which numbers the shown rows and hands out cells on
 * request. Signals and repaints only mark that numbering as outdated, and the next query rebuilds
 * it. Cells ask back for their row instead of storing it. Cells whose item is gone or no longer
 * shown are freed later, from the event loop.
 */
#include "foundation/dialogs/AccessibleTree.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <vector>

namespace {

class TTreeRows;

// One cell of a tree view, or one cell of its header row.
class TTreeCell : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface
{
public:
    TTreeCell(QTreeView *view, TTreeRows *rows, const QModelIndex &index)
        : m_view(view), m_rows(rows), m_index(index), m_column(index.column())
    {
    }
    // A cell of the header row.
    TTreeCell(QTreeView *view, TTreeRows *rows, int column) : m_view(view), m_rows(rows), m_column(column), m_header(true) {}

    bool isValid() const override;
    // No QObject stands behind a cell; Qt knows it by the id it gets in cachedOrNew().
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return m_header ? QAccessible::ColumnHeader : QAccessible::TreeItem; }
    QAccessible::State state() const override;
    // Each base class sits at its own address in the object, and a void pointer carries no type,
    // so the cast to the requested interface must happen here. Header cells offer no actions.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface && !m_header)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // table cell
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // actions: select or unselect the cell, as Qt's cells do
    QStringList actionNames() const override { return m_header ? QStringList() : QStringList{toggleAction()}; }
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Both pointers turn null when their object is destroyed, and the methods test for that before
    // use.
    QPointer<QTreeView> m_view;
    QPointer<TTreeRows> m_rows;
    // Persistent, so the cell stays with its item when rows are inserted or moved. It turns
    // invalid when the item is removed and is never valid in a header cell.
    QPersistentModelIndex m_index;
    // Kept separately because a header cell has no index to take it from.
    int m_column;
    bool m_header = false;
};

// What the view's interface knows of the view: its shown rows and its cells. A child of the
// view, so it ends with it and frees its cells then.
class TTreeRows : public QObject
{
public:
    explicit TTreeRows(QTreeView *view);
    ~TTreeRows() override;

    int rowCount() { return int(rows().size()); }
    int columnCount()
    {
        // Called for its side effect: m_columns is set while the rows are rebuilt.
        rows();
        return m_columns;
    }
    bool hasHeader() const { return !m_view->isHeaderHidden(); }
    // The row of a column-0 index, -1 when not shown.
    int rowOf(const QModelIndex &index)
    {
        rows();
        // The map holds column-0 indexes, so a cell of another column is looked up through its
        // sibling there.
        return m_rowOf.value(index.siblingAtColumn(0), -1);
    }
    QModelIndex indexAt(int row, int column)
    {
        // Fetched before the range test, which needs the refreshed m_columns. A position outside
        // gives an invalid index, and cell() answers that with null.
        const std::vector<QModelIndex> &r = rows();
        if (row < 0 || row >= int(r.size()) || column < 0 || column >= m_columns)
            return {};
        return r[size_t(row)].siblingAtColumn(column);
    }
    QAccessibleInterface *cell(const QModelIndex &index);
    QAccessibleInterface *headerCell(int column);
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Brings the list up to date if needed. The reference shows new contents after a later
    // rebuild, so use it at once and do not keep its indexes.
    const std::vector<QModelIndex> &rows();
    void watch(QAbstractItemModel *model);
    void schedulePrune();
    void prune();

    // A plain pointer is enough, as the view is the parent and destroys this object.
    QTreeView *m_view;
    // The model the connections belong to; rows() compares it with the view's model.
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    // The shown rows (column 0) in order; plain indexes, never used after the model announced
    // a change (its mappings may be freed by then).
    std::vector<QModelIndex> m_rows;
    // The reverse of m_rows, from index to position; both are filled and cleared together.
    QHash<QModelIndex, int> m_rowOf;
    // Persistent, so that comparing it with the view's root stays valid after the model has
    // changed.
    QPersistentModelIndex m_root;
    int m_columns = 0;
    bool m_dirty = true;
    // True while a prune waits in the event loop; keeps a burst of signals down to one.
    bool m_pruneQueued = false;
    // Ids instead of pointers: Qt's cache owns the interfaces, and an id whose interface is gone
    // is answered with null. The persistent keys follow their items.
    QHash<QPersistentModelIndex, QAccessible::Id> m_cells;
    QHash<int, QAccessible::Id> m_headers;
};

// The interface of the view itself. Children are counted cell by cell along each row, the header
// row first when shown: with a header and 3 columns, children 0 to 2 are header cells and child 7
// is row 1, column 1. Rows of the table interface do not count the header, so there the same cell
// is cellAt(1, 1).
class TAccessibleTreeView : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TAccessibleTreeView(QTreeView *view) : QAccessibleWidget(view, QAccessible::Tree)
    {
        // An earlier interface of this view may have left its TTreeRows behind; using it again
        // keeps one set of cells and connections. dynamic_cast is needed because the class has no
        // Q_OBJECT.
        for (QObject *child : view->children())
            if (auto *rows = dynamic_cast<TTreeRows *>(child))
                m_rows = rows;
        if (!m_rows)
            m_rows = new TTreeRows(view);
    }

    QTreeView *view() const { return static_cast<QTreeView *>(widget()); }
    TTreeRows *rows() const { return m_rows; }
    int headerRows() const { return rows()->hasHeader() ? 1 : 0; }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    bool isValid() const override { return QAccessibleWidget::isValid() && rows(); }

    int childCount() const override
    {
        TTreeRows *r = rows();
        // The header counts as one more row: 10 rows of 3 columns with a header are 33 children.
        return r ? (r->rowCount() + headerRows()) * r->columnCount() : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        TTreeRows *r = rows();
        const int columns = r ? r->columnCount() : 0;
        // Zero columns must leave here, before the division below.
        if (index < 0 || columns == 0)
            return nullptr;
        if (headerRows()) {
            if (index < columns)
                return r->headerCell(index);
            // From here on index counts body cells alone: child 7 becomes 4, and 4 / 3 and 4 % 3
            // give row 1, column 1.
            index -= columns;
        }
        return r->cell(r->indexAt(index / columns, index % columns));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        TTreeRows *r = rows();
        auto *cell = child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr;
        // Turns away interfaces that are no table cells and cells of other views. Comparing with
        // this works because Qt caches one interface per object, which the cell's table() returns.
        if (!r || !cell || cell->table() != this)
            return -1;
        if (child->role() == QAccessible::ColumnHeader)
            return headerRows() ? cell->columnIndex() : -1;
        // The reverse of child(): row 1, column 1 gives (1 + 1) * 3 + 1 = 7. A cell whose row is
        // not shown has no place among the children.
        const int row = cell->rowIndex();
        return row < 0 ? -1 : (row + headerRows()) * r->columnCount() + cell->columnIndex();
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        TTreeRows *r = rows();
        if (!r)
            return nullptr;
        const QPoint global(x, y);
        if (headerRows()) {
            QHeaderView *header = view()->header();
            const QPoint p = header->mapFromGlobal(global);
            if (header->rect().contains(p)) {
                // The logical index is wanted, because headerCell() counts model columns even
                // after the user has moved sections.
                const int section = header->logicalIndexAt(p.x());
                return section >= 0 ? r->headerCell(section) : nullptr;
            }
        }
        // indexAt() expects viewport coordinates, which begin below the header, so the point is
        // not mapped to the view itself.
        const QPoint p = view()->viewport()->mapFromGlobal(global);
        const QModelIndex index = view()->indexAt(p);
        return index.isValid() ? r->cell(index) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        TTreeRows *r = rows();
        const QModelIndex current = view()->currentIndex();
        // The current item can lie in a collapsed branch; cell() then gives null.
        return r && current.isValid() ? r->cell(current) : nullptr;
    }

    // table
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        TTreeRows *r = rows();
        return r ? r->cell(r->indexAt(row, column)) : nullptr;
    }
    int columnCount() const override { return rows() ? rows()->columnCount() : 0; }
    int rowCount() const override { return rows() ? rows()->rowCount() : 0; }
    QString columnDescription(int column) const override
    {
        QAbstractItemModel *model = view()->model();
        return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        TTreeRows *r = rows();
        // selectedIndexes() is empty when there is no TTreeRows, so r is not used as null here.
        for (const QModelIndex &index : selectedIndexes())
            if (QAccessibleInterface *cell = r->cell(index))
                cells << cell;
        return cells;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        QItemSelectionModel *selection = view()->selectionModel();
        if (!selection)
            return columns;
        // Asks about the rows directly under the root; selected cells in deeper levels do not
        // matter.
        for (int c = 0; c < columnCount(); ++c)
            if (selection->isColumnSelected(c, view()->rootIndex()))
                columns << c;
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> result;
        QItemSelectionModel *selection = view()->selectionModel();
        TTreeRows *r = rows();
        if (!selection || !r)
            return result;
        // Covers rows selected over their whole width. Those in collapsed branches stay selected
        // in the model but have no row number, so they are left out.
        for (const QModelIndex &index : selection->selectedRows()) {
            const int row = r->rowOf(index);
            if (row >= 0)
                result << row;
        }
        // The selection model returns its ranges in no screen order, so the numbers are sorted for
        // the caller.
        std::sort(result.begin(), result.end());
        return result;
    }
    bool isColumnSelected(int column) const override
    {
        QItemSelectionModel *selection = view()->selectionModel();
        return selection && selection->isColumnSelected(column, view()->rootIndex());
    }
    bool isRowSelected(int row) const override
    {
        QItemSelectionModel *selection = view()->selectionModel();
        const QModelIndex index = rows() ? rows()->indexAt(row, 0) : QModelIndex();
        // The selection model wants the row within its parent, not the running number, hence both
        // come from the index.
        return selection && index.isValid() && selection->isRowSelected(index.row(), index.parent());
    }
    bool selectRow(int row) override { return selectRows(row, QItemSelectionModel::Select); }
    bool unselectRow(int row) override
    {
        return view()->selectionMode() != QAbstractItemView::NoSelection
               && selectRows(row, QItemSelectionModel::Deselect);
    }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // Changed data leaves the rows where they are; other changes can move or remove them.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            if (TTreeRows *r = rows())
                r->changed();
    }

private:
    // Owned by the view, not by this interface, so it can be gone first; rows() may therefore
    // return null.
    QPointer<TTreeRows> m_rows;

    QModelIndexList selectedIndexes() const
    {
        QItemSelectionModel *selection = view()->selectionModel();
        QModelIndexList shown;
        TTreeRows *r = rows();
        if (!selection || !r)
            return shown;
        // Filtered to shown rows, so that selectedCellCount() agrees with the cells
        // selectedCells() can return.
        for (const QModelIndex &index : selection->selectedIndexes())
            if (r->rowOf(index) >= 0)
                shown << index;
        return shown;
    }
    bool selectRows(int row, QItemSelectionModel::SelectionFlags how)
    {
        QItemSelectionModel *selection = view()->selectionModel();
        const QModelIndex index = rows() ? rows()->indexAt(row, 0) : QModelIndex();
        if (!selection || !index.isValid() || view()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // The selection model knows nothing of the view's selection mode, so the old selection has
        // to be cleared here to keep a single one.
        if (how & QItemSelectionModel::Select && view()->selectionMode() == QAbstractItemView::SingleSelection)
            view()->clearSelection();
        // The Rows flag extends the one index to its whole row.
        selection->select(index, how | QItemSelectionModel::Rows);
        return true;
    }
};

// ---- the rows ---------------------------------------------------------------------------------

TTreeRows::TTreeRows(QTreeView *view) : QObject(view), m_view(view)
{
    setObjectName(QStringLiteral("AccessibleTreeRows"));
    // Expanding and collapsing shift the numbers of the rows below without a signal from the
    // model.
    connect(view, &QTreeView::expanded, this, &TTreeRows::changed);
    connect(view, &QTreeView::collapsed, this, &TTreeRows::changed);
    // expandAll(), setRootIndex() and setRowHidden() tell nobody, but each repaints the view.
    view->viewport()->installEventFilter(this);
    watch(view->model());
}

TTreeRows::~TTreeRows()
{
    // The interfaces are registered with Qt's cache and would stay there after the view is gone,
    // so each is deleted by its id.
    for (QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    for (QAccessible::Id id : std::as_const(m_headers))
        QAccessible::deleteAccessibleInterface(id);
}

bool TTreeRows::eventFilter(QObject *watched, QEvent *event)
{
    // Just a mark, so repainting stays cheap when nobody asks for the rows. The event itself goes
    // on to the viewport unchanged.
    if (event->type() == QEvent::Paint)
        m_dirty = true;
    return QObject::eventFilter(watched, event);
}

void TTreeRows::watch(QAbstractItemModel *model)
{
    // The old model's signals must not reach this object any longer once another one is watched.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_model = model;
    m_dirty = true;
    if (!model)
        return;
    // Every announced change ends the use of the plain indexes at once, before the model
    // moves or frees anything.
    const auto dirty = [this] { m_dirty = true; };
    // For changes that can take items away: besides the mark it queues the freeing of cells.
    // Insertions free nothing, so they have no such handler.
    const auto gone = [this] { changed(); };
    using M = QAbstractItemModel;
    m_connections << connect(model, &M::rowsAboutToBeInserted, this, dirty)
                  << connect(model, &M::rowsAboutToBeRemoved, this, dirty)
                  << connect(model, &M::rowsAboutToBeMoved, this, dirty)
                  << connect(model, &M::columnsAboutToBeInserted, this, dirty)
                  << connect(model, &M::columnsAboutToBeRemoved, this, dirty)
                  << connect(model, &M::columnsAboutToBeMoved, this, dirty)
                  << connect(model, &M::layoutAboutToBeChanged, this, dirty)
                  << connect(model, &M::modelAboutToBeReset, this, dirty)
                  << connect(model, &M::rowsRemoved, this, gone)
                  << connect(model, &M::rowsMoved, this, gone)
                  << connect(model, &M::columnsRemoved, this, gone)
                  << connect(model, &M::layoutChanged, this, gone)
                  << connect(model, &M::modelReset, this, gone);
}

void TTreeRows::changed()
{
    m_dirty = true;
    schedulePrune();
}

void TTreeRows::schedulePrune()
{
    // One waiting prune serves all changes up to the moment it runs.
    if (m_pruneQueued)
        return;
    // Cells are freed between events, never under a caller that still holds one.
    m_pruneQueued = true;
    // With this as the context, the call is dropped if the view is destroyed before it runs.
    QTimer::singleShot(0, this, [this] {
        // Reset first, because rows() in prune() may rebuild and queue one more run; that one
        // finds the list current unless something changed again.
        m_pruneQueued = false;
        prune();
    });
}

const std::vector<QModelIndex> &TTreeRows::rows()
{
    QAbstractItemModel *model = m_view->model();
    // setModel() on the view sends no signal, so the model is compared at each query, and the root
    // index below likewise.
    if (model != m_model) {
        watch(model);
        m_dirty = true;
    }
    if (m_root != m_view->rootIndex())
        m_dirty = true;
    if (!m_dirty)
        return m_rows;
    // Cleared before the walk, so a change announced during it leaves the mark set for the next
    // query.
    m_dirty = false;
    m_rows.clear();
    m_rowOf.clear();
    m_root = m_view->rootIndex();
    m_columns = model ? model->columnCount(m_view->rootIndex()) : 0;
    if (!model)
        return m_rows;
    // Depth first, each parent's rows in order: the order the view shows them.
    const auto addChildren = [&](const QModelIndex &parent, auto &&self) -> void {
        const int n = model->rowCount(parent);
        for (int r = 0; r < n; ++r) {
            // Skips the row together with its whole branch, since the recursion below is not
            // reached.
            if (m_view->isRowHidden(r, parent))
                continue;
            const QModelIndex index = model->index(r, 0, parent);
            // The number is the position in m_rows before the row is added. With A expanded over
            // A1 and A2, followed by B, the rows are 0 to 3 and B is 3; with A collapsed B is 1.
            m_rowOf.insert(index, int(m_rows.size()));
            m_rows.push_back(index);
            // The lambda receives itself as an argument, since it cannot use its own auto name
            // inside its initializer.
            if (m_view->isExpanded(index))
                self(index, self);
        }
    };
    addChildren(m_view->rootIndex(), addChildren);
    // Rows may have gone without a signal (hidden, collapsed all): their cells go too.
    if (!m_cells.isEmpty())
        schedulePrune();
    return m_rows;
}

// The interface registered under id, or a new one (the cache owns it) registered in its place.
template <typename Make>
QAccessibleInterface *cachedOrNew(QAccessible::Id &id, Make make)
{
    // id refers to the entry in the caller's map, so the assignment below stores the new id there.
    // An entry just created holds 0 and goes straight on to make().
    if (id)
        if (QAccessibleInterface *cell = QAccessible::accessibleInterface(id))
            return cell;
    QAccessibleInterface *cell = make();
    id = QAccessible::registerAccessibleInterface(cell);
    return cell;
}

QAccessibleInterface *TTreeRows::cell(const QModelIndex &index)
{
    // The model is compared before rowOf(), so an index of another model is not looked up. Items
    // that are hidden or in a collapsed branch get no cell.
    if (!index.isValid() || index.model() != m_view->model() || rowOf(index) < 0)
        return nullptr;
    return cachedOrNew(m_cells[QPersistentModelIndex(index)], [&] { return new TTreeCell(m_view, this, index); });
}

QAccessibleInterface *TTreeRows::headerCell(int column)
{
    // columnCount() refreshes first, so a column the model has just lost is refused.
    if (column < 0 || column >= columnCount() || !hasHeader())
        return nullptr;
    return cachedOrNew(m_headers[column], [&] { return new TTreeCell(m_view, this, column); });
}

void TTreeRows::prune()
{
    // Refreshed first, since the tests below rely on m_rowOf and m_columns.
    rows();
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const QPersistentModelIndex &index = it.key();
        // A cell stays while its item exists in the current model, its row is shown and its column
        // is still there. Keys of removed items have turned invalid by themselves.
        if (index.isValid() && index.model() == m_view->model() && m_rowOf.contains(index.sibling(index.row(), 0))
            && index.column() < m_columns) {
            ++it;
            continue;
        }
        // The interface goes before the entry, which holds the only id to find it by. erase()
        // returns the next entry, so the loop steps forward itself only for cells it keeps.
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_cells.erase(it);
    }
    for (auto it = m_headers.begin(); it != m_headers.end();) {
        // Header cells depend on the number of columns alone; they are kept while the header is
        // hidden.
        if (it.key() < m_columns) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_headers.erase(it);
    }
}

// ---- the cells --------------------------------------------------------------------------------

bool TTreeCell::isValid() const
{
    // The other methods call isValid() first and then use m_view and its model without testing
    // them again. A cell in a collapsed branch still counts as valid until it is pruned.
    if (!m_view || !m_view->model())
        return false;
    if (m_header)
        return m_column >= 0 && m_column < m_view->model()->columnCount(m_view->rootIndex());
    return m_index.isValid() && m_index.model() == m_view->model();
}

QString TTreeCell::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    if (m_header) {
        if (t != QAccessible::Name)
            return {};
        return m_view->model()->headerData(m_column, Qt::Horizontal).toString();
    }
    switch (t) {
    case QAccessible::Name: {
        // A text the model gives for accessibility goes before the one shown.
        const QString text = m_index.data(Qt::AccessibleTextRole).toString();
        return text.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : text;
    }
    case QAccessible::Description:
        return m_index.data(Qt::AccessibleDescriptionRole).toString();
    default:
        return {};
    }
}

QRect TTreeCell::rect() const
{
    if (!isValid())
        return {};
    if (m_header) {
        QHeaderView *header = m_view->header();
        // The section position already allows for horizontal scrolling, so the rectangle can be
        // mapped from the header's viewport as it is.
        const QRect r(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column), header->height());
        return QRect(header->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    const QRect r = m_view->visualRect(m_index);
    // An item in a collapsed branch has an empty rectangle; mapping it would wrongly report a
    // point at the viewport's corner.
    return r.isEmpty() ? QRect() : QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State TTreeCell::state() const
{
    QAccessible::State st;
    if (!isValid()) {
        st.invalid = true;
        return st;
    }
    // An item scrolled out of the viewport does not meet it, nor does the empty rectangle of an
    // item in a collapsed branch; both are reported invisible.
    const QRect shown(m_view->viewport()->mapToGlobal(QPoint(0, 0)), m_view->viewport()->size());
    if (!shown.intersects(rect()))
        st.invisible = true;
    if (m_header)
        return st;
    QItemSelectionModel *selection = m_view->selectionModel();
    if (selection && selection->isSelected(m_index))
        st.selected = true;
    // Follows the view's current item, the one focusChild() returns, whether or not the view has
    // the keyboard focus.
    if (selection && selection->currentIndex() == m_index)
        st.focused = true;
    // Without a check state the variant is invalid and converts to 0, unchecked; isValid() below
    // then keeps checkable off too.
    const QVariant check = m_index.data(Qt::CheckStateRole);
    if (check.toInt() == Qt::Checked)
        st.checked = true;
    const Qt::ItemFlags flags = m_index.flags();
    if ((flags & Qt::ItemIsUserCheckable) && check.isValid())
        st.checkable = true;
    if (flags & Qt::ItemIsSelectable) {
        st.selectable = true;
        st.focusable = true;
        st.multiSelectable = m_view->selectionMode() == QAbstractItemView::MultiSelection;
        st.extSelectable = m_view->selectionMode() == QAbstractItemView::ExtendedSelection;
    }
    // Branches hang on column 0, so the other cells of the row report no expand state.
    if (m_index.column() == 0 && m_view->model()->hasChildren(m_index)) {
        st.expandable = true;
        st.expanded = m_view->isExpanded(m_index);
        st.collapsed = !st.expanded;
    }
    return st;
}

bool TTreeCell::isSelected() const
{
    return isValid() && !m_header && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
}

QList<QAccessibleInterface *> TTreeCell::columnHeaderCells() const
{
    // Taken from TTreeRows, so this is the same interface child() returns for that column. With
    // the header hidden the list is empty.
    QAccessibleInterface *header = m_rows && !m_header ? m_rows->headerCell(m_column) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>();
}

int TTreeCell::rowIndex() const
{
    if (m_header || !isValid())
        return -1;
    // Asked anew each time, as expanding a branch further up changes the number; -1 when the row
    // is not shown.
    return m_rows ? m_rows->rowOf(m_index) : -1;
}

void TTreeCell::doAction(const QString &name)
{
    if (name != toggleAction() || m_header || !isValid() || !m_view->selectionModel())
        return;
    if (m_view->selectionMode() == QAbstractItemView::NoSelection)
        return;
    // NoUpdate is 0, so outside row selection the combination below changes nothing and just this
    // cell is toggled.
    const QItemSelectionModel::SelectionFlags rows =
        m_view->selectionBehavior() == QAbstractItemView::SelectRows ? QItemSelectionModel::Rows
                                                                      : QItemSelectionModel::NoUpdate;
    if (isSelected()) {
        m_view->selectionModel()->select(m_index, QItemSelectionModel::Deselect | rows);
        return;
    }
    // As in selectRows(), the single selection has to be kept up here, before the new cell is
    // added.
    if (m_view->selectionMode() == QAbstractItemView::SingleSelection)
        m_view->clearSelection();
    m_view->selectionModel()->select(m_index, QItemSelectionModel::Select | rows);
}

// The class name is ignored and the object itself tested, so classes derived from QTreeView are
// served too. Null lets Qt go on to its other factories.
QAccessibleInterface *treeFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<QTreeView *>(object))
        return new TAccessibleTreeView(view);
    return nullptr;
}

} // namespace

// Call this before accessibility clients first ask for a view: Qt keeps an interface it has
// already created, and such a view would not get this one.
void InstallAccessibleTrees()
{
    // The initializer of a local static runs once, so repeated calls install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(treeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
