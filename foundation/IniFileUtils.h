#pragma once

#include "platform/Result.h"
#include "platform/SaveFile.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <memory>

// The INI store of the settings and project files: the whole file in memory,
// section and key names without regard to case in creation order, written as
// UTF-16LE with byte-order mark and the marker section "Unicode".
class TUnicodeIniFile
{
public:
    // Loads the file (missing = empty); a read-only object never writes.
    static std::unique_ptr<TUnicodeIniFile> CreateForRead(const QString &fileName);
    // Loads the file if it exists; ClearEntries drops every section first.
    static std::unique_ptr<TUnicodeIniFile> CreateForWrite(const QString &fileName,
                                                           bool clearEntries = false);

    TUnicodeIniFile(const QString &fileName, bool readOnly, bool clearEntries);
    ~TUnicodeIniFile();
    TUnicodeIniFile(const TUnicodeIniFile &) = delete;
    TUnicodeIniFile &operator=(const TUnicodeIniFile &) = delete;

    QString FileName() const { return m_fileName; }
    bool ReadOnly() const { return m_readOnly; }

    // Writes the whole memory copy through a temporary file renamed over the old one.
    // A failure carries errno and the translated text "Error writing to \"%s\"", a line
    // break and the system's reason; the old file then stays as it was.
    // A read-only object writes nothing and succeeds.
    TResult<> Save();
    // True when a write happened since the file was loaded or saved.
    bool Modified() const { return m_modified; }
    // Private: the content holds a secret (owner only, a looser mode is tightened on Save).
    void SetAccess(TFileAccess access) { m_access = access; }

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    // "0x1F", "0X1f" and "$1F" are hexadecimal; text that does not convert gives def.
    qint64 ReadInt64(const QString &section, const QString &ident, qint64 def) const;
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    double ReadFloat(const QString &section, const QString &ident, double def) const;

    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteInt64(const QString &section, const QString &ident, qint64 value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteFloat(const QString &section, const QString &ident, double value);
    void WriteProgramInfo(const QString &ident, const QString &value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;          // key names
    QStringList ReadSectionValues(const QString &section) const;    // "key=value"
    void EraseSection(const QString &section);
    void EraseSectionValues(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);

    // The bytes Save would write.
    QByteArray ToBytes() const;
    // Replaces the memory copy by the content of a file's bytes (any supported encoding).
    void LoadFromBytes(const QByteArray &bytes);

private:
    struct Entry {
        QString key;
        QString value;
    };
    // Creation order in the lists, look-up by the case-folded name in the hashes.
    struct Section {
        QString name;
        std::list<Entry> entries;
        QHash<QString, std::list<Entry>::iterator> index;

        Entry *find(const QString &ident);
        const Entry *find(const QString &ident) const;
        Entry &add(const QString &ident, const QString &value);
        // Replaces the value of the key of that name, else appends the key.
        void set(const QString &ident, const QString &value);
        bool remove(const QString &ident);
        void clear();
    };

    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    Section &sectionForWrite(const QString &name);
    Section &addSection(const QString &name, bool first = false);
    const Entry *findEntry(const QString &section, const QString &ident) const;
    void ensureMarker(bool cleared);
    void clearSections();

    QString m_fileName;
    bool m_readOnly = true;
    bool m_modified = false;
    TFileAccess m_access = TFileAccess::Keep;
    std::list<Section> m_sections;
    QHash<QString, std::list<Section>::iterator> m_sectionIndex;
};

// Decodes a text file by its byte-order mark: UTF-8, UTF-16LE/BE, else Windows-1252.
QString DecodeTextWithBom(const QByteArray &bytes);
