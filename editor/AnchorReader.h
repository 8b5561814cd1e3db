#pragma once

#include "editor/QueltofrmTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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
// Reads the file with encoding detection; false when it is missing, unreadable or not text.
bool ReadAnchorsFromFile(const QString &fileName, TAnchorList &anchors);
// The anchor name of an entry as a list shows it: "top (12): Start" -> "top"; "|" marks dropped.
QString AnchorNameOfEntry(const QString &entry);

// One node of the anchor tree as the export writes it: a file node's text or an anchor entry.
struct TAnchorExportNode {
    bool IsFile = false;
    QString Text;
};
// The lines of the exported anchor list; underlines as long as their titles.
QStringList AnchorExportLines(const QString &projectName, const QString &projectDir,
                              const QList<TAnchorExportNode> &nodes, const QString &projectLabel,
                              const QString &directoryLabel, const QString &fileLabel, const QString &anchorsTitle);
// Windows-1252 with CR LF; UTF-8 with byte-order mark when a character has no Windows-1252 byte.
QByteArray AnchorExportBytes(const QStringList &lines);
