#pragma once

class QDialog;

// Keeps dialogs inside the work area of their screen: moved in with the margins of
// FitToWorkArea, and, when a dialog is taller or wider than the area, its body scrolls while
// its button row stays in view.
namespace ScreenFit {

// Watches every dialog of the application (when shown, and when its layout grows).
void KeepDialogsOnScreen();

// Fits one dialog now. True when its body scrolls (now or from an earlier call).
bool FitDialog(QDialog *dialog);

} // namespace ScreenFit
