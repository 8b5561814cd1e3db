#include "editor/SynEditSpell.h"

#include "foundation/GnuGetText.h"
#include "foundation/WinShell.h"
#include "platform/HunspellLib.h"
#include "platform/LanguageIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

// Sets the wait cursor for the life of the object when asked to.
class TWaitCursor
{
public:
    explicit TWaitCursor(bool on)
        : m_on(on && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~TWaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    bool m_on;
};

QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool fileReadable(const QString &fileName)
{
    QFile f(fileName);
    return QFileInfo(fileName).isFile() && f.open(QIODevice::ReadOnly);
}

} // namespace

QString TrimSpellWord(const QString &word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && word.at(start).unicode() <= ' ')
        ++start;
    while (end > start && word.at(end - 1).unicode() <= ' ')
        --end;
    return (start == 0 && end == word.size()) ? word : word.mid(start, end - start);
}

TSynEditSpellCheck::TSynEditSpellCheck(QObject *parent, TCheckAttributes checkAttri, THunspellLib *lib)
    : QObject(parent)
    , m_lib(lib ? lib : &THunspellLib::Instance())
{
    if (checkAttri & caText)
        m_checkAttribs << QStringLiteral("Text");
    if (checkAttri & caComment)
        m_checkAttribs << QStringLiteral("Comment");
    if (checkAttri & caString)
        m_checkAttribs << QStringLiteral("String");
    if (checkAttri & caDocumentation)
        m_checkAttribs << QStringLiteral("Documentation");
}

TSynEditSpellCheck::~TSynEditSpellCheck()
{
    CloseDictionary();
}

QString TSynEditSpellCheck::DefaultUserDirectory()
{
    return withSlash(GetRoamingAppDataFolder()) + QStringLiteral("SynSpell/");
}

QString TSynEditSpellCheck::UserDirectory() const
{
    return m_userDictPath.isEmpty() ? DefaultUserDirectory() : withSlash(m_userDictPath);
}

QString TSynEditSpellCheck::LanguageNameOf(quint16 langId)
{
    const QString name = LanguageIds::LangIdToLanguageName(langId);
    return name.isEmpty() ? name : GnuGetText::dgettext(QStringLiteral("languages"), name);
}

QString TSynEditSpellCheck::LanguageName() const
{
    return LanguageNameOf(m_langId);
}

bool TSynEditSpellCheck::GetDictionaryFiles()
{
    if (m_dictPath.isEmpty())
        return false;
    const QDir dir(m_dictPath);
    const QStringList affFiles = dir.entryList({QStringLiteral("*.aff")}, QDir::Files | QDir::Hidden | QDir::System,
                                               QDir::Name);
    for (const QString &file : affFiles) {
        const QString base = QFileInfo(file).completeBaseName();
        m_dictionaries.push_back(TDictionaryProps{LanguageIds::LocaleNameToLangId(base), base});
    }
    return !m_dictionaries.empty();
}

bool TSynEditSpellCheck::LoadDictionaries(const QString &path, const TIdArray &dicts)
{
    bool result = false;
    m_loadErrors.clear();
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        m_dictPath = withSlash(path);
        m_loadedDicts.clear();
        // A second load must not list every dictionary twice.
        m_dictionaries.clear();
        GetDictionaryFiles();
        std::vector<TLoadedDict> taken;
        for (const TDictionaryProps &props : m_dictionaries)
            if (dicts.empty() || std::find(dicts.begin(), dicts.end(), props.Id) != dicts.end())
                taken.push_back(TLoadedDict{props.Id, props.Shortname, props.Shortname});
        for (const TLoadedDict &dict : taken) {
            emit DictLoad(quint16(dict.Id));
            // Hunspell reads the files itself when the dictionary is selected; a pair
            // that cannot be read now is left out instead of failing later.
            const QString base = m_dictPath + dict.Filename;
            const QString aff = base + QStringLiteral(".aff");
            const QString dic = base + QStringLiteral(".dic");
            if (!fileReadable(aff) || !fileReadable(dic)) {
                m_loadErrors << _("Cannot read the dictionary file:") + QLatin1Char(' ')
                                    + (fileReadable(aff) ? dic : aff);
                continue;
            }
            m_loadedDicts.push_back(dict);
        }
        result = !m_loadedDicts.empty();
        if (!m_loadErrors.isEmpty())
            m_lastError = m_loadErrors.last();
    }
    if (m_userDictPath.isEmpty())
        m_userDictPath = DefaultUserDirectory();
    return result;
}

int TSynEditSpellCheck::GetDictIndex(quint16 langId) const
{
    for (size_t i = 0; i < m_loadedDicts.size(); ++i)
        if (m_loadedDicts[i].Id == langId)
            return int(i);
    return -1;
}

bool TSynEditSpellCheck::SelectDictionary(const QString &localeName)
{
    return SelectDictionary(LanguageIds::LocaleNameToLangId(localeName));
}

bool TSynEditSpellCheck::SelectDictionary(quint16 langId)
{
    if (langId == 0) {
        m_enabled = false;
        return true;
    }
    if (langId == m_langId) {
        // Only a dictionary that really opened turns checking on.
        m_enabled = m_dict != nullptr;
        return m_enabled;
    }
    const int index = GetDictIndex(langId);
    if (index < 0) {
        CloseDictionary();
        m_langId = 0;
        m_enabled = false;
        return false;
    }
    const TWaitCursor wait(m_options.testFlag(sscoHourGlass));
    if (m_dict) {
        CloseDictionary();
        if (m_useUserDictionary)
            SaveUserDictionary();
    }
    m_langId = langId;
    const TLoadedDict &dict = m_loadedDicts[size_t(index)];
    const QString base = m_dictPath + dict.Filename;
    QString error;
    m_dict = THunspellDict::Open(*m_lib, base + QStringLiteral(".aff"), base + QStringLiteral(".dic"), &error);
    m_userFileName = dict.Shortname + QStringLiteral(".user.dic");
    m_modified = false;
    if (m_dict) {
        if (m_useUserDictionary)
            loadUserDictionary();
    } else {
        // No handle: checking stays off and a later call with this id tries again.
        m_langId = 0;
        if (m_lib->Available())
            m_lastError = _("Cannot open the dictionary:") + QLatin1Char(' ') + base + QStringLiteral(".aff");
    }
    m_enabled = m_dict != nullptr;
    emit DictSelect();
    return m_enabled;
}

void TSynEditSpellCheck::loadUserDictionary()
{
    m_userDict.clear();
    setModified();
    QFile file(UserDirectory() + m_userFileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString word = TrimSpellWord(line);
        if (word.isEmpty())
            continue;
        // The BOM of a list written by another program is no part of its first word.
        const QString clean = word.startsWith(QChar(0xFEFF)) ? TrimSpellWord(word.mid(1)) : word;
        if (clean.isEmpty())
            continue;
        insertUserWord(clean);
        m_dict->Add(clean);
    }
    setModified();
}

bool TSynEditSpellCheck::CloseDictionary()
{
    bool saved = true;
    if (m_useUserDictionary)
        saved = SaveUserDictionary();
    emit DictClose();
    m_dict.reset();
    return saved;
}

bool TSynEditSpellCheck::SaveUserDictionary()
{
    if (!m_modified)
        return true;
    if (m_userFileName.isEmpty()) {
        m_modified = false;
        return true;
    }
    const QString folder = UserDirectory();
    const QString fileName = folder + m_userFileName;
    // An empty list is written only over a list that existed (the last word removed);
    // otherwise a file from an earlier run keeps its words.
    if (m_userDict.isEmpty() && !QFile::exists(fileName)) {
        m_modified = false;
        return true;
    }
    bool ok = QDir().mkpath(folder);
    if (ok) {
        QSaveFile file(fileName);
        QByteArray bytes;
        for (const QString &word : std::as_const(m_userDict))
            bytes += word.toUtf8() + "\r\n";
        ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    }
    if (!ok) {
        // Still modified, so the next close tries again.
        m_lastError = _("Cannot write the user dictionary:") + QLatin1Char(' ') + fileName;
        return false;
    }
    m_modified = false;
    return true;
}

bool TSynEditSpellCheck::GetDictLanguages(QList<TDictLanguage> &langList) const
{
    for (const TLoadedDict &dict : m_loadedDicts)
        langList.append(TDictLanguage{LanguageNameOf(quint16(dict.Id)), quint16(dict.Id)});
    return !langList.isEmpty();
}

bool TSynEditSpellCheck::CheckWord(const QString &word) const
{
    if (!m_enabled || !m_dict)
        return true;
    const QString trimmed = TrimSpellWord(word);
    if (trimmed.isEmpty() || (m_options.testFlag(sscoIgnoreSingleChars) && trimmed.size() == 1))
        return true;
    return m_dict->Spell(trimmed);
}

bool TSynEditSpellCheck::CheckHighlighterAttribute(const QString &attributeName) const
{
    return m_checkAttribs.contains(attributeName, Qt::CaseInsensitive);
}

int TSynEditSpellCheck::GetSuggestions(const QString &word, QStringList &suggestionList) const
{
    if (!m_options.testFlag(sscoSuggestWords) || !m_enabled || !m_dict)
        return 0;
    suggestionList.append(m_dict->Suggest(word));
    return int(suggestionList.size());
}

bool TSynEditSpellCheck::insertUserWord(const QString &word)
{
    const auto it = std::lower_bound(m_userDict.begin(), m_userDict.end(), word);
    if (it != m_userDict.end() && *it == word)
        return false;
    m_userDict.insert(it, word);
    setModified();
    return true;
}

bool TSynEditSpellCheck::hasUserWord(const QString &word) const
{
    return std::binary_search(m_userDict.begin(), m_userDict.end(), word);
}

void TSynEditSpellCheck::setModified()
{
    m_modified = true;
}

void TSynEditSpellCheck::AddDictWord(const QString &word)
{
    const QString trimmed = TrimSpellWord(word);
    if (!m_enabled || !m_dict || trimmed.isEmpty() || hasUserWord(trimmed))
        return;
    // A word the dictionary's encoding cannot hold would never be found again.
    if (!m_dict->Add(trimmed))
        return;
    insertUserWord(trimmed);
    emit AddWord(trimmed);
}

void TSynEditSpellCheck::RemoveDictWord(const QString &word)
{
    const QString trimmed = TrimSpellWord(word);
    if (!m_enabled || !m_dict)
        return;
    const auto it = std::lower_bound(m_userDict.begin(), m_userDict.end(), trimmed);
    if (it == m_userDict.end() || *it != trimmed)
        return;
    m_userDict.erase(it);
    m_dict->Remove(trimmed);
    setModified();
}
