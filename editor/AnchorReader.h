#pragma once

#include "editor/QueltofrmTypes.h"

#include <QList>
#include <QString>

class TSynEdit;

// A local anchor: "|name| (line): link text" with the name's position and the character
// before the ">" of its tag.
struct TAnchorEntry {
    QString Text;
    TTextBlockPos Pos;
};
using TAnchorList = QList<TAnchorEntry>;

// Anchors are "<a" tags whose first attribute is name="...".
// "<a name=\"top\">Start</a>" on line 3 -> "|top| (3): Start"
bool ReadAnchorsInText(const QString &text, TAnchorList &anchors);
bool ReadAnchors(const TSynEdit &ed, TAnchorList &anchors);
// Loads the file (with encoding detection) into an editor of its own; false when unreadable.
bool ReadAnchorsFromFile(const QString &fileName, TAnchorList &anchors);
// The anchor name of an entry as a list shows it: "top (12): Start" -> "top"; "|" marks dropped.
QString AnchorNameOfEntry(const QString &entry);
