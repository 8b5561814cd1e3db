#pragma once

#include <QStringList>

class QTreeView;

// What an accessibility client reads of a view: every cell's name is asked for, the first
// column's are returned, row by row.
QStringList AccessibleCellNames(QTreeView *view);

// The names of the rows the view shows: below its root and below every expanded row, in order.
QStringList ShownRows(QTreeView *view);
