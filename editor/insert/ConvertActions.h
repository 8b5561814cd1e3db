#pragma once

#include "editor/HtmlEdKeyDlg.h"

#include <QString>

class QMenu;
class THtmlCharList;
class TMDIForm;
class TSynEdit;

// The document window's conversion commands: entities, tag case, re-wrap, the JavaScript
// helpers, the encoded mail address's script, the character entity picker and "Remove tags".
namespace ConvertActions {

// Makes the actions (appended to actions) and puts them into the window's menus and popup.
void Install(TMDIForm &form, TActionList &actions, QMenu *editMenu, QMenu *insertMenu, QMenu *popup);

// The editor side of each conversion; a whole-text rewrite is one undo step.
void CharsToEntities(TSynEdit &ed, const THtmlCharList &list);
void EntitiesToChars(TSynEdit &ed, const THtmlCharList &list);
void EntityAtCaret(TSynEdit &ed, const THtmlCharList &list);
void ChangeTagCase(TSynEdit &ed, bool upper);
void WrapParagraph(TSynEdit &ed);
void TextAsJsArgument(TSynEdit &ed, const QString &clipboardText);
// The script that writes the mail link; an empty address gives the plain mailto link.
void InsertEncodedMail(TSynEdit &ed, const QString &address, int key);
void InsertDecodeFunction(TSynEdit &ed);
// A key for the mail code: 128..255.
int NewMailKey();

} // namespace ConvertActions
