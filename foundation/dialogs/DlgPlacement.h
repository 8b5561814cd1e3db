#pragma once

#include <QPoint>

class QWidget;

// Places a dialog that has not been shown yet by SetFormPosition (WinUtils), after its layout
// has given it its size (SetFormPosition works with the form's current size).
void DlgSetPosition(QWidget *form, QPoint pos, bool above = false);

// Kept for callers written against the first version of this header: WinUtils' BottomLeftPos.
QPoint DlgBottomLeft(const QWidget *control, QPoint offset = {});
