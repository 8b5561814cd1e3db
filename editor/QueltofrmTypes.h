#pragma once

#include "editor/HtmlOptTypes.h"
#include "platform/SynEditTypes.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Most-recently-used order of document window ids; index 0 is the latest.
class TIdList
{
public:
    void Clear();
    int NewId();                 // ids start at 1
    int IndexOf(int id) const;
    void Add(int id);            // moves (or inserts) id to the front
    int Remove(int id);          // the new first id, 0 when empty
    int Next();                  // last id to the front; 0 with fewer than two
    int Previous();              // first id to the end; the new first; 0 with fewer than two
    int Count() const { return int(m_list.size()); }
    QList<int> Items() const { return m_list; }
    int IdNr() const { return m_idNr; }

private:
    QList<int> m_list;
    int m_idNr = 0;
};

// The object of one file tab.
struct TTabInfo {
    QString Filename;
    TFileTypes FileType = ftText;
};
Q_DECLARE_METATYPE(TTabInfo)

// A text carrier with its lines (macro body, search-file entry).
struct TTextInfo {
    QString FText;
    QStringList FLines;
};

// A block of text in an editor (search and anchor hits).
struct TTextBlockPos {
    TBufferCoord BBegin;
    TBufferCoord BEnd;
    int FSpaces = 0;
};

// The extension (without dot, as given) against the comma lists of the seven types
// in type order; exact comparison. "htm" with "html,htm,htt" -> ftHtml.
TFileTypes FileTypeOfExt(const QString &ext, const QStringList &typeLists, TFileTypes def);
