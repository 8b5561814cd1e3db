#pragma once

#include "platform/SynEdit.h"

#include <QColor>
#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QThread;
class THunspellLib;
class THunspellDict;
class TSynEdit;
class QMenu;
struct TBufferCoord;

// Highlighter attributes whose words are checked: "Text", "Comment", "String", "Documentation".
enum TCheckAttribute : int { caText = 0x1, caComment = 0x2, caString = 0x4, caDocumentation = 0x8 };
using TCheckAttributes = QFlags<TCheckAttribute>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TCheckAttributes)

enum TSynSpellCheckOption : int {
    sscoAutoSpellCheck = 0x01,
    sscoGoUp = 0x02,
    sscoHideCursor = 0x04,
    sscoHourGlass = 0x08,
    sscoIgnoreSingleChars = 0x10,
    sscoStartFromCursor = 0x20,
    sscoSuggestWords = 0x40,
};
using TSynSpellCheckOptions = QFlags<TSynSpellCheckOption>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TSynSpellCheckOptions)

enum TUnderlineStyle : int { usCorelWordPerfect = 0, usMicrosoftWord = 1 };

// One dictionary found in the dictionaries folder.
struct TDictionaryProps {
    quint16 Id = 0;    // Windows language id, 0 when the name is no known locale
    QString Shortname; // file base name ("de_DE")
};

// One dictionary chosen for loading; built when it is selected or by PrepareDictionaries.
struct TLoadedDict {
    quint32 Id = 0;
    QString Filename;  // base name without folder and extension
    QString Shortname; // the same base name
};

using TIdArray = std::vector<quint16>;

// One loaded dictionary language for the menus: display name and id.
struct TDictLanguage {
    QString Name;
    quint16 Id = 0;
};

// The one spell checker of the program, shared by all document windows. Each
// dictionary comes from "<name>.aff"/"<name>.dic" in the dictionaries folder; the
// user's own words live in "<name>.user.dic" (UTF-8, no BOM) in UserDirectory().
class TSynEditSpellCheck : public QObject
{
    Q_OBJECT

public:
    // lib: the Hunspell binding to use (the program's own by default); not owned.
    explicit TSynEditSpellCheck(QObject *parent, TCheckAttributes checkAttri = caText,
                                THunspellLib *lib = nullptr);
    ~TSynEditSpellCheck() override;

    // Finds the dictionaries of a folder and keeps those whose id is in dicts (all
    // when empty); signals DictLoad per dictionary. A pair that cannot be read is left
    // out (LoadErrors). False when no dictionary was loaded.
    bool LoadDictionaries(const QString &path, const TIdArray &dicts = {});
    // Builds the loaded dictionaries on a worker thread, one after another in load order,
    // while the caller goes on; each is handed over on this object's thread (DictReady).
    // A dictionary selected before it is there opens when it arrives. Built dictionaries
    // stay until the checker goes, so that switching the language reads no file again. A call
    // while the worker still builds adds to its work.
    void PrepareDictionaries();
    // The same for the languages given (the first dictionary of each); the others are built
    // when they are first selected, so that a language nobody checks in costs no memory.
    void PrepareDictionaries(const TIdArray &langIds);
    // No dictionary with that id is still being built.
    bool DictionaryReady(quint16 langId) const;
    bool AllDictionariesReady() const;
    // The dictionary of that id is built (and kept).
    bool DictionaryBuilt(quint16 langId) const;
    // Appends the .aff files of DictionaryPath() to AllDictionaries().
    bool GetDictionaryFiles();
    // Index of the first loaded dictionary with that id, -1 when none.
    int GetDictIndex(quint16 langId) const;

    // 0 switches checking off (true); another id opens its dictionary, building it first
    // when it is neither built nor being built. False, with checking off, when the id is not
    // loaded or its dictionary cannot be opened.
    bool SelectDictionary(quint16 langId);
    bool SelectDictionary(const QString &localeName);
    // Saves the user words and closes the open dictionary. False when saving failed.
    bool CloseDictionary();
    // Writes the user words when they changed. False (and still modified) on a write error.
    bool SaveUserDictionary();

    // Appends (display name, id) of each loaded dictionary in load order; true when the
    // list is not empty afterwards.
    bool GetDictLanguages(QList<TDictLanguage> &langList) const;

    // True = correct. Also true while checking is off, without a dictionary, for blank
    // words and (with sscoIgnoreSingleChars) for single characters.
    bool CheckWord(const QString &word) const;
    bool CheckHighlighterAttribute(const QString &attributeName) const;
    // Appends the suggestions for the untrimmed word; returns the list's count, 0 when
    // suggesting is off.
    int GetSuggestions(const QString &word, QStringList &suggestionList) const;
    void AddDictWord(const QString &word);
    void RemoveDictWord(const QString &word);
    // Moves the caret to the start of the next misspelled word (the previous one with
    // sscoGoUp), from the text's start unless sscoStartFromCursor; the caret stays
    // when there is none. Signals Start and Done; returns Enabled().
    bool SpellCheck(TSynEdit &editor);

    bool Busy() const { return m_busy; }
    bool Enabled() const { return m_enabled; }
    bool HasDictionary() const { return m_dict != nullptr; }
    // The selected dictionary is still being built; checking starts when it arrives.
    bool SelectionPending() const { return m_selectPending; }
    quint16 LangId() const { return m_langId; }
    // Display name of the selected language (translated), empty when none.
    QString LanguageName() const;
    // Translated display name of any language id ("German (Germany)" -> "Deutsch (Deutschland)").
    static QString LanguageNameOf(quint16 langId);
    QString DictionaryPath() const { return m_dictPath; }
    const std::vector<TDictionaryProps> &AllDictionaries() const { return m_dictionaries; }
    const std::vector<TLoadedDict> &LoadedDictionaries() const { return m_loadedDicts; }
    bool Modified() const { return m_modified; }
    TSynSpellCheckOptions Options() const { return m_options; }
    void SetOptions(TSynSpellCheckOptions options);
    QColor UnderlineColor() const { return m_underlineColor; }
    void SetUnderlineColor(const QColor &color);
    TUnderlineStyle UnderlineStyle() const { return m_underlineStyle; }
    void SetUnderlineStyle(TUnderlineStyle style);
    // Changes with everything that can change an answer or an underline, so that
    // painters know when to look again.
    quint64 Revision() const { return m_revision; }
    // The user word folder with trailing "/"; the roaming folder's "SynSpell/" while unset.
    QString UserDirectory() const;
    void SetUserDirectory(const QString &folder) { m_userDictPath = folder; }
    static QString DefaultUserDirectory();
    bool UseUserDictionary() const { return m_useUserDictionary; }
    void SetUseUserDictionary(bool use) { m_useUserDictionary = use; }
    // The user words of the open dictionary, sorted.
    const QStringList &UserDict() const { return m_userDict; }
    QString UserFileName() const { return m_userFileName; }
    // What went wrong last (translated): an unreadable dictionary, an unwritable word list.
    QString LastError() const { return m_lastError; }
    // The dictionaries left out by LoadDictionaries because a file was missing.
    const QStringList &LoadErrors() const { return m_loadErrors; }

signals:
    void DictLoad(quint16 langId);
    // A dictionary of PrepareDictionaries was handed over (or could not be built).
    void DictReady(quint16 langId);
    void DictSelect();
    void DictClose();
    void AddWord(const QString &word);
    void Start();
    void Done();

private:
    // A loaded dictionary's built object, kept while the checker lives.
    struct TDictSlot {
        std::unique_ptr<THunspellDict> Dict;
        QStringList Given; // user words handed to Dict, sorted
        bool Pending = false;
    };
    struct TLoadState;

    // Builds the slots of these loaded indexes on the worker.
    void prepare(const std::vector<int> &indexes);

    void setModified();
    // Hands a user word to the open dictionary once; false when its encoding cannot hold it.
    bool giveWord(const QString &word);
    // Opens the slot's dictionary (building it now when it is not there) and its user words.
    bool openSlot(int index, bool build);
    void takeBuilt(const std::shared_ptr<TLoadState> &state, int index);
    void stopLoading();
    // Adds to the sorted list; false when already there.
    bool insertUserWord(const QString &word);
    bool hasUserWord(const QString &word) const;
    void loadUserDictionary();

    THunspellLib *m_lib;
    THunspellDict *m_dict = nullptr; // the open dictionary, in its slot
    int m_openIndex = -1;             // its slot
    bool m_enabled = false;
    bool m_selectPending = false;
    bool m_enableWhenReady = false;
    quint16 m_langId = 0;
    bool m_busy = false;
    bool m_modified = false;
    bool m_useUserDictionary = true;
    bool m_userFileUnreadable = false;
    QString m_dictPath;
    QString m_userFileName;
    QString m_userDictPath;
    QColor m_underlineColor = QColor(255, 0, 0);
    TUnderlineStyle m_underlineStyle = usMicrosoftWord;
    QStringList m_userDict;
    std::vector<TDictionaryProps> m_dictionaries;
    std::vector<TLoadedDict> m_loadedDicts;
    std::vector<TDictSlot> m_slots; // one per loaded dictionary
    std::shared_ptr<TLoadState> m_loadState;
    std::unique_ptr<QThread> m_loader;
    QStringList m_checkAttribs;
    TSynSpellCheckOptions m_options;
    QString m_lastError;
    QStringList m_loadErrors;
    quint64 m_revision = 0;
};

// Underlines the misspelled words of an editor's visible lines with a wavy line: only words in checked highlighter attributes (in HTML the
// text, not tags, attribute values, comments or scripts); every word without a
// highlighter. Looks again after each paint when the text, the view or the
// checker changed. A child of the editor.
class TDrawAutoSpellCheckPlugin : public QObject
{
    Q_OBJECT

public:
    static constexpr int Layer = 0; // the editor's underline layer

    TDrawAutoSpellCheckPlugin(TSynEdit *editor, TSynEditSpellCheck *checker);

    // Marks the visible lines now (also called after every paint that needs it).
    void UpdateUnderlines();
    // The underlined ranges as 0-based UTF-16 offsets and lengths, in text order.
    QList<QPair<int, int>> UnderlinedRanges() const;

private:
    void applyStyle();
    bool checkWord(const TSynEditSpellCheck &checker, const QString &word);

    TSynEdit *m_editor;
    QPointer<TSynEditSpellCheck> m_checker;
    QHash<QString, bool> m_words; // answers of the checker at m_wordsRevision
    quint64 m_wordsRevision = 0;
    bool m_textChanged = true;
    // What the last update saw.
    bool m_updated = false;
    TSynViewState m_lastView;
    bool m_lastActive = false;
    qint64 m_lastRevision = -1;
};

// A word in a line of text for the spell checker: letters, digits and marks, with
// apostrophes inside ("don't") and entities of letters ("Caf&eacute;"); -1 start when there is none from `from` on.
struct TSpellWord {
    int Start = -1; // 0-based UTF-16 index in the line
    int Length = 0;
};
TSpellWord NextSpellWord(const QString &line, int from);
// The word that contains index (or ends at it); Start -1 when none.
TSpellWord SpellWordAt(const QString &line, int index);
// A word as the page shows it, its letter entities written out: "Caf&eacute;" -> "Café".
QString SpellWordText(const QString &word);

// Whether the word at pos is one the checker looks at and finds wrong: by the
// highlighter attribute there, or always without a highlighter.
bool IsMisspelledAt(const TSynEdit &editor, const TSynEditSpellCheck &checker, const TBufferCoord &pos,
                    const QString &word);

// The spelling word at the caret and where it starts; empty when the caret is at none.
QString SpellWordAtCaret(const TSynEdit &editor, TBufferCoord *start = nullptr);

// The first misspelled word that starts at or after `from` (a word that `from` lies
// inside is skipped), to the end of the text; false when there is none.
bool FindNextMisspelling(const TSynEdit &editor, const TSynEditSpellCheck &checker, const TBufferCoord &from,
                         TBufferCoord &wordStart, int &wordLength);

// "  word\t" -> "word": blanks and control characters off both ends.
QString TrimSpellWord(const QString &word);

// The spelling offer of an editor popup for the word at the caret.
struct TSpellMenuOffer {
    QString Word;            // the misspelled word at the caret; empty: no add item
    QString AddCaption;      // "&Add \"word\" to dictionary", translated
    QStringList Suggestions; // the checker's suggestions other than the word itself
    bool ShowAdd() const { return !Word.isEmpty(); }
};
TSpellMenuOffer GetSpellMenuOffer(const TSynEdit &editor, const TSynEditSpellCheck &checker);

// Replaces the spelling word at the caret by the text; false when the caret is at no word.
bool ReplaceWordAtCaret(TSynEdit &editor, const QString &replacement);

// Empties the menu and fills it with one item per suggestion, each replacing the word
// at the caret; the menu's action is hidden when there is none.
void FillSuggestionMenu(QMenu *menu, TSynEdit *editor, const QStringList &suggestions);

// Selects the next misspelled word from the caret on; false when there is none.
bool SelectNextMisspelling(TSynEdit &editor, const TSynEditSpellCheck &checker);
// The command "Find next misspelling": selects it, or beeps and says that there is none.
void NextMisspellingCommand(TSynEdit &editor, const TSynEditSpellCheck &checker);
