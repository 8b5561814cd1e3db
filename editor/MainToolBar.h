#pragma once

#include <QString>

#include <vector>

class QAction;
class QIcon;
class QObject;
class QToolBar;

// The main tool bar of a document window (shown in the main window's tool-bar panel): one
// 26 x 26 icon button per row of its table, in table order.
namespace MainToolBar {

struct TButton {
    const char *Action; // object name of the document window's action
    const char *Icon;   // freedesktop icon name, looked up in the program's icon theme
};

// The rows in bar order. A command built later joins by adding its row in its place.
const std::vector<TButton> &Buttons();

// The program's icon theme, set once at start so that the look does not follow the desktop.
void UseProgramIconTheme();

// The icon of a table row's name; a null icon when the theme has none.
QIcon ThemeIcon(const char *name);

// The icon of a file type's tabs (HTML, CSS, JS, PHP, VBS, PL, Text by index); null when the
// theme has none.
QIcon FileTypeIcon(int fileType);

// Fills bar from the table with the actions found below owner by object name; rows whose
// action does not exist (yet) are skipped. Returns the number of buttons.
int Fill(QToolBar *bar, const QObject &owner);

// The tool tip of a button: the caption without "&", the key in brackets when there is one.
// "&Undo" with Alt+Backspace -> "Undo (Alt+Backspace)"
QString ToolTip(const QAction *action);

} // namespace MainToolBar
