#pragma once

#include <QAction>
#include <QActionGroup>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

// An interface language code of at most two characters ("de", "en", "hu");
// empty means the system's language.
using TLangCodeString = QString;

// ---- the language choice at start-up ----

// Program body: the whole-run ignores of the form translation, InitTranslation("Koltrane",
// "", {"Runtime10", "Indy10", "Units"}) with the program's arguments, and Qt's own
// catalogues for the chosen language. Call it once, after QApplication exists and before
// the first form is created.
void InitProgramTranslation();

// Chooses and activates the language: command line, else the language file, else the
// system's language. A relative path lies below the roaming application-data folder.
// args are the program's arguments without the program name.
void InitTranslation(const QString &path, const QString &cfgName, const QStringList &domains,
                     const QStringList &args);

// The code chosen by InitTranslation (empty before it ran); never empty after it.
// InitTranslation also sets CfgName (the language file) and AppSubDir of InitProg.
TLangCodeString LangCode();
// True when the code came from the command line: the language file is then left alone.
bool LangCodeFromCommandLine();

// Stores the code in the language file (keeping its other lines), unless the code of
// this run came from the command line. False with *error when the file cannot be written.
bool SaveLanguageCode(const TLangCodeString &langCode, QString *error = nullptr);
// "Changing language requires the program to be restarted!", translated.
QString RestartRequiredText();
// Loads Qt's own catalogue (qtbase_<code>.qm) for the standard dialogs; false when none.
bool InstallQtTranslations(const QString &langCode);

namespace LangUtils {

// What the command line and the language file say.
struct TLanguageSettings {
    TLangCodeString langCode;  // from the command line, else from the language file
    QString cfgName;           // the language file, moved by -ini and -portable
    bool fromCommandLine = false;
    bool portable = false;
};

// Options begin with "-" or "--"; "/" begins a path. -lang:de, -ini:NAME, -portable, each
// by any abbreviation without case (-l:hu, -:de, -p). cfgName is the default language file.
// Reads "LangID" of section "Language" only when the command line names no language.
TLanguageSettings ReadLanguageSettings(const QStringList &args, const QString &cfgName,
                                       const QString &programFolder, const QString &currentDir);
// "%APPDATA%/x" -> "/home/u/.config/x"; an unknown variable becomes empty, a lone "%" stays.
QString ExpandEnvVars(const QString &s);
// A Windows language id to a code by its primary language: 1031 -> "de", else "en".
QString LangIdToCode(int langId);
// The two-letter code of the system's language (QLocale::system()), "en" when unknown.
QString SystemLanguageCode();
// "LangID" of section "Language" in an INI text, empty when missing.
QString ReadLangId(const QString &fileName);

struct TLanguageEntry {
    QString name;
    TLangCodeString code;
};
// Lines "code=name # comment"; "#" lines, empty lines and incomplete entries are skipped.
QList<TLanguageEntry> ParseLanguageList(const QString &text);
// The text of a list file or resource: UTF-16 with byte-order mark, else UTF-8.
QString DecodeListText(const QByteArray &bytes);

} // namespace LangUtils

// The interface languages with their radio menu. Entries are sorted by name; the first is
// "&System default" with the empty code.
class TLanguageList : public QObject
{
    Q_OBJECT
public:
    // An empty fileName takes the embedded list IDR_LANGUAGES, else path/fileName.
    TLanguageList(const QString &path, const QString &fileName, QObject *parent = nullptr);
    ~TLanguageList() override;

    // Reloads the list with names in the given language; false for an empty code or
    // when neither the resource nor the language's list file exists.
    bool LoadLanguageNames(const TLangCodeString &langCode);

    int count() const { return int(m_entries.size()); }
    QString name(int index) const { return m_entries.value(index).name; }
    TLangCodeString GetLangCode(int index) const { return m_entries.value(index).code; }
    TLangCodeString LanguageCode(int index) const { return GetLangCode(index); }
    QString CurrentLanguage() const { return m_currentLanguage; }
    // Checks the entry with exactly this code; an unknown code changes nothing.
    void SetSelectedLanguageCode(const TLangCodeString &code);

    // The menu that receives one radio item per language (after a separator when the
    // menu has items already); items added to a former menu are removed.
    QMenu *Menu() const { return m_menu.data(); }
    void SetMenu(QMenu *menu);
    QList<QAction *> languageActions() const { return m_actions; }

    // Called on a click on a language item, with the menu and the entry's code.
    std::function<void(QObject *sender, const TLangCodeString &code)> OnLanguageItemClick;

protected:
    virtual void LanguageItemClick(QAction *item);

private:
    bool load();
    void sortEntries();
    void rebuildMenu();
    void clearMenuItems();

    QList<LangUtils::TLanguageEntry> m_entries;
    QPointer<QMenu> m_menu;
    QList<QAction *> m_actions; // one per entry, owned by the menu
    QPointer<QAction> m_separator;
    QPointer<QActionGroup> m_group;
    TLangCodeString m_langCode;
    QString m_currentLanguage;
    QString m_path;
    QString m_langName;
};
