#pragma once

class QWidget;

// Dialogs and message boxes above the window they belong to. A window that stays on top (the
// find and replace dialog, the start screen) would cover a dialog of a window below it, and a
// click on it would bring it over the dialog again: a dialog that opens while such a window is
// shown belongs to it for the window manager (its transient parent), so it opens above it and
// stays there; without one it belongs to its own parent's window again.
namespace DialogStacking {

// Watches every dialog of the application as it opens.
void KeepDialogsAboveTheirWindows();

// The visible window kept on top that a dialog opening now belongs to; nullptr for none.
// The active one first, else the one that opened last.
QWidget *StayOnTopOwner(const QWidget *dialog);

} // namespace DialogStacking
