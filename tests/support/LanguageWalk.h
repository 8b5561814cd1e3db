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

} // namespace LanguageWalk
