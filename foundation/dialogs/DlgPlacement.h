#pragma once

#include <QPoint>

class QDialog;
class QDialogButtonBox;
class QWidget;

// Places a dialog that has not been shown yet by SetFormPosition (WinUtils), after its layout
// has given it its size (SetFormPosition works with the form's current size).
void DlgSetPosition(QWidget *form, QPoint pos, bool above = false);

// The OK ("OKBtn", default button) and Cancel ("CancelBtn") row of a dialog, bound to
// accept and reject.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);
