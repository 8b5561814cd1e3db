#pragma once

#include "editor/HtmlEdKeyDlg.h"
#include "editor/insert/HtmlCommands.h"

class QMenu;
class TMDIForm;

namespace HtmlActions {
// Makes an action per HTML command (appended to actions, in table order, so that a later
// command takes a key an earlier one names), the "&Codes" submenus of the insert menu and the
// popup, and "Edit &tag" with the right-click tag mark.
void Install(TMDIForm &form, TActionList &actions, QMenu *insertMenu, QMenu *popup);
// A document window became the active one: an open find dialog now searches it, and
// "Find &next"/"Find &previous" follow whether the dialog has a search text.
void DocumentActivated(TMDIForm &form);
// The questions of the window's commands; nullptr restores the program's dialogs.
void SetDialogs(TMDIForm &form, THtmlCommandDialogs *dialogs);
THtmlCommandDialogs &Dialogs(TMDIForm &form);
} // namespace HtmlActions
