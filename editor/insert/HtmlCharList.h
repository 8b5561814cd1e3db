#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// One entry of the character list: code point, description and the entity as written ("&auml;").
struct THtmlChar {
    int Value = 0;
    QString Desc;
    QString Name;
};
using THtmlChars = QList<THtmlChar>;

class THtmlCharGroup
{
public:
    explicit THtmlCharGroup(const QString &group) : FGroupName(group) {}
    void AddCommand(const QString &desc, const QString &name, int value) { FChars.append({value, desc, name}); }
    QString GroupName() const { return FGroupName; }
    int Count() const { return int(FChars.size()); }
    const THtmlChars &Chars() const { return FChars; }

private:
    QString FGroupName;
    THtmlChars FChars;
};

// The named HTML characters by group, read from list files:
//   "#Arrows"                     starts a group
//   "##Latin-1"                   starts the group the document conversions use (the ISO group)
//   "left arrow|&larr;|8592"      description|entity|code
// A file that begins with a UTF-8 byte-order mark is UTF-8, any other Windows-1252.
class THtmlCharList
{
public:
    // Appends the lines of the file; false when it cannot be read.
    bool LoadFromFile(const QString &fileName);
    void LoadFromBytes(const QByteArray &bytes);
    void LoadFromText(const QString &text);

    int GroupCount() const { return int(m_groups.size()); }
    const THtmlCharGroup &Group(int index) const { return *m_groups.at(size_t(index)); }
    // Index of the group with that name (case-insensitive), -1 when there is none.
    int GroupIndex(const QString &name) const;
    QString IsoName() const { return m_isoName; }

    // Entity of the first ISO-group entry with the code; empty when there is none.
    QString GetHtmlName(int value) const;
    // Code point of the ISO-group entry with exactly that entity; 0 when there is none.
    int GetIsoChar(const QString &name) const;
    // Code point of the entity among all entries (the first in file order wins); 0 when unknown.
    int GetUnicodeChar(const QString &name) const;

    // Decoded text of a list file's bytes.
    static QString DecodeListFile(const QByteArray &bytes);

private:
    THtmlCharGroup *groupFor(const QString &name);
    void buildIsoCache() const;

    std::vector<std::unique_ptr<THtmlCharGroup>> m_groups;
    QString m_isoName;
    QHash<QString, int> m_charList;
    mutable bool m_isoValid = false;
    mutable QHash<int, QString> m_isoByValue;
    mutable QHash<QString, int> m_isoByName;
};
