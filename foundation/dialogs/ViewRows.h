#pragma once

class QAbstractItemModel;
class QTreeView;

// Gives the view its model so that the view's rows are laid out at once on every change of the
// model's rows or layout, instead of at the view's delayed layout.
//
// Until then a tree view keeps plain indexes of its rows; an accessibility client asking in
// between (a D-Bus call is a posted event) reads rows that moved, and behind a sort filter proxy,
// which frees its row mappings whenever its source sorts, freed memory.
void SetModelWithCurrentRows(QTreeView *view, QAbstractItemModel *model);

// Tells the accessibility bridge that the view shows other rows now, as a model reset: after a
// change no model signal announces (another root).
void AnnounceNewRows(QTreeView *view);
