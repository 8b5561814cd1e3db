#pragma once

#include <QPoint>

class QWidget;

// Places a dialog that has not been shown yet by SetFormPosition, after its layout has given it
// its size (SetFormPosition works with the form's current size).
void DlgSetPosition(QWidget *form, QPoint pos, bool above = false);
