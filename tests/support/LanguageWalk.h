#pragma once

#include <QSet>
#include <QStringList>

class QObject;
class QWidget;

// Walks the visible texts of a window and tells which of them are still
// the English message id of a translation the catalogues hold.
namespace LanguageWalk {

// Captions, labels, items, column headers, tips and placeholder texts of w, its actions,
// menus and children.
void CollectTexts(QWidget *w, QStringList &out, QSet<const QObject *> &seen);

// The texts of `texts` that a catalogue domain translates but that are shown untranslated.
QStringList Untranslated(const QStringList &texts);

// Tool tips and status-bar hints of w, of the widgets below it, of their actions and of the
// menus these open.
void CollectTips(QWidget *w, QStringList &out, QSet<const QObject *> &seen);

// What CollectTexts leaves out: items of list and tree widgets, column headers of item views,
// placeholder texts, the texts of read-only line edits and the affixes of spin boxes, of w and
// every widget below it.
void CollectItemTexts(QWidget *w, QStringList &out);

// Texts made from captions ("Bold (Ctrl+B)" of "B&old", "Font style"): those that equal, without
// "&" and without a key in brackets at the end, a message id of the current language's
// catalogues whose translation differs.
QStringList UntranslatedCaptions(const QStringList &texts);

} // namespace LanguageWalk
