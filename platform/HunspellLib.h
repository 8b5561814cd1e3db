#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

struct Hunhandle;

// Run-time binding of the Hunspell library (dlopen), so that the program runs
// without it: every dictionary then fails to open and no word is ever wrong.
class THunspellLib
{
public:
    static constexpr const char *DefaultLibraryName = "libhunspell-1.7.so.0";

    struct TEntryPoints {
        Hunhandle *(*Create)(const char *affPath, const char *dicPath) = nullptr;
        void (*Destroy)(Hunhandle *) = nullptr;
        int (*Spell)(Hunhandle *, const char *word) = nullptr;
        int (*Suggest)(Hunhandle *, char ***list, const char *word) = nullptr;
        void (*FreeList)(Hunhandle *, char ***list, int n) = nullptr;
        int (*Add)(Hunhandle *, const char *word) = nullptr;
        int (*Remove)(Hunhandle *, const char *word) = nullptr;
        char *(*GetDicEncoding)(Hunhandle *) = nullptr;
    };

    // Nothing is loaded before Load().
    explicit THunspellLib(QString libraryName = QString::fromLatin1(DefaultLibraryName));
    ~THunspellLib();
    THunspellLib(const THunspellLib &) = delete;
    THunspellLib &operator=(const THunspellLib &) = delete;

    // The program's binding, loaded on first use.
    static THunspellLib &Instance();

    // Loads the library and looks up every entry point; true at once when loaded.
    // False (and nothing bound) when the library or one entry point is missing.
    bool Load();
    bool Available() const { return m_available; }
    QString LibraryName() const { return m_libraryName; }
    // Why Load failed (dlerror text), empty otherwise.
    QString ErrorString() const { return m_error; }
    const TEntryPoints &EntryPoints() const { return m_entry; }

    // Hunspell keeps one Unicode table for all its objects and counts its users without a
    // lock: whoever makes or frees a dictionary holds this lock meanwhile (Open and the
    // dictionary's end take it).
    static std::mutex &BuildLock();

private:
    struct TModuleCloser {
        void operator()(void *module) const;
    };

    QString m_libraryName;
    QString m_error;
    std::unique_ptr<void, TModuleCloser> m_module;
    TEntryPoints m_entry;
    bool m_available = false;
};

// One open dictionary. Words are passed in the dictionary's own encoding (SET of
// the .aff file). The library object must outlive its dictionaries. Dictionaries may be
// opened and freed on any thread; each one is used by one thread at a time.
class THunspellDict
{
public:
    // Opens the pair; null with a message when the binding is unavailable or a file
    // is missing or unreadable (the library itself never reports that).
    static std::unique_ptr<THunspellDict> Open(const THunspellLib &lib, const QString &affFile,
                                               const QString &dicFile, QString *error = nullptr);

    // True when the word is correct; a word that the encoding cannot hold is wrong.
    bool Spell(const QString &word) const;
    QStringList Suggest(const QString &word) const;
    // Adds a word for the life of this object; false when it cannot be encoded.
    bool Add(const QString &word);
    bool Remove(const QString &word);
    // "UTF-8", "ISO8859-2", ... as the .aff file names it.
    QString Encoding() const { return m_encodingName; }

private:
    struct THandleDeleter {
        void (*destroy)(Hunhandle *) = nullptr;
        void operator()(Hunhandle *h) const;
    };

    THunspellDict(const THunspellLib::TEntryPoints &entry, Hunhandle *handle);
    // False when the word holds a character the dictionary's encoding lacks.
    bool encode(const QString &word, QByteArray &out) const;
    QString decode(const char *text) const;

    const THunspellLib::TEntryPoints &m_entry;
    std::unique_ptr<Hunhandle, THandleDeleter> m_handle;
    QString m_encodingName;
    bool m_utf8 = true;
    QByteArray m_codecName; // for the 8-bit encodings
};
