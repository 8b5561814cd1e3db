#pragma once

// Tree views (and tree widgets) as assistive clients read them: a table of the rows the view
// shows now (below its root and below every expanded row, hidden rows left out) and the
// model's columns, with a header row while the header is shown.
//
// Qt's own interface for tree views makes a new cell interface at every read of a cell and
// never frees it (a screen reader walking a tree leaks all its cells each time, and each
// keeps a persistent index in the model), and it answers from the view's delayed row list,
// so a client reading right after a change gets null children. This one keeps one cell per
// shown cell, frees the cells of rows that went away or are no longer shown, and builds its
// rows again from the model after every change of the model, the root or an expansion.
//
// Installed once for the whole program; a view whose interface was made before keeps Qt's.
void InstallAccessibleTrees();
