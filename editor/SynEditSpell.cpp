#include "editor/SynEditSpell.h"

#include "editor/insert/HtmlCharDlg.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "platform/SynEdit.h"
#include "foundation/WinShell.h"
#include "platform/HunspellLib.h"
#include "platform/LanguageIds.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QHash>
#include <QThread>


#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>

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

// What the worker of PrepareDictionaries builds, taken over on the checker's thread.
struct TSynEditSpellCheck::TLoadState {
    struct TJob {
        int Index = -1;
        QString Aff, Dic;
    };
    std::mutex Lock;
    std::deque<TJob> Jobs;                              // still to build, under Lock
    bool Done = false;                                  // the worker takes no more jobs, under Lock
    std::vector<std::unique_ptr<THunspellDict>> Built; // by loaded index, under Lock
    std::atomic_bool Stop{false};
};

TSynEditSpellCheck::~TSynEditSpellCheck()
{
    CloseDictionary();
    // The worker holds no lock of ours and never waits for this thread, so this wait ends
    // with the dictionary it is building.
    stopLoading();
}

void TSynEditSpellCheck::stopLoading()
{
    if (m_loadState)
        m_loadState->Stop = true;
    if (m_loader)
        m_loader->wait();
    m_loader.reset();
    if (m_loadState) {
        // What it built and nobody took goes now, not with the last hand-over still queued.
        std::vector<std::unique_ptr<THunspellDict>> built;
        {
            const std::lock_guard<std::mutex> guard(m_loadState->Lock);
            built.swap(m_loadState->Built);
        }
    }
    // Hand-overs still queued belong to the old state and are ignored.
    m_loadState.reset();
    for (TDictSlot &slot : m_slots)
        slot.Pending = false;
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
        stopLoading();
        if (m_dict) {
            CloseDictionary();
            m_langId = 0;
            m_enabled = false;
        }
        m_selectPending = false;
        m_slots.clear();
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
        m_slots.resize(m_loadedDicts.size());
        if (!m_loadErrors.isEmpty())
            m_lastError = m_loadErrors.last();
    }
    if (m_userDictPath.isEmpty())
        m_userDictPath = DefaultUserDirectory();
    return result;
}

void TSynEditSpellCheck::PrepareDictionaries()
{
    std::vector<int> indexes;
    for (size_t i = 0; i < m_loadedDicts.size(); ++i)
        indexes.push_back(int(i));
    prepare(indexes);
}

void TSynEditSpellCheck::PrepareDictionaries(const TIdArray &langIds)
{
    std::vector<int> indexes;
    for (size_t i = 0; i < m_loadedDicts.size(); ++i) {
        const quint16 id = quint16(m_loadedDicts[i].Id);
        // The first of an id is the one a selection opens.
        if (id != 0 && GetDictIndex(id) == int(i) && std::find(langIds.begin(), langIds.end(), id) != langIds.end())
            indexes.push_back(int(i));
    }
    prepare(indexes);
}

void TSynEditSpellCheck::prepare(const std::vector<int> &indexes)
{
    if (!m_lib->Available())
        return;
    std::deque<TLoadState::TJob> jobs;
    for (const int i : indexes) {
        TDictSlot &slot = m_slots[size_t(i)];
        if (slot.Dict || slot.Pending)
            continue;
        const QString base = m_dictPath + m_loadedDicts[size_t(i)].Filename;
        jobs.push_back(TLoadState::TJob{i, base + QStringLiteral(".aff"), base + QStringLiteral(".dic")});
        slot.Pending = true;
    }
    if (jobs.empty())
        return;
    if (m_loadState) {
        const std::lock_guard<std::mutex> guard(m_loadState->Lock);
        m_loadState->Jobs.insert(m_loadState->Jobs.end(), jobs.begin(), jobs.end());
        // The worker still running takes them after its own.
        if (!m_loadState->Done)
            return;
        m_loadState->Done = false;
    } else {
        m_loadState = std::make_shared<TLoadState>();
        m_loadState->Jobs = std::move(jobs);
        m_loadState->Built.resize(m_loadedDicts.size());
    }
    if (m_loader) {
        // Through with its jobs; their hand-overs still queued belong to the same state.
        m_loader->wait();
        m_loader.reset();
    }
    const std::shared_ptr<TLoadState> state = m_loadState;
    const THunspellLib *lib = m_lib;
    m_loader.reset(QThread::create([this, state, lib] {
        // One after another: Hunspell builds one object at a time anyway (THunspellLib::BuildLock).
        for (;;) {
            TLoadState::TJob job;
            {
                const std::lock_guard<std::mutex> guard(state->Lock);
                if (state->Stop || state->Jobs.empty()) {
                    state->Done = true;
                    return;
                }
                job = std::move(state->Jobs.front());
                state->Jobs.pop_front();
            }
            std::unique_ptr<THunspellDict> dict;
            try {
                dict = THunspellDict::Open(*lib, job.Aff, job.Dic);
            } catch (...) {
                // Not built; its selection reports it as a dictionary that cannot be opened.
                dict.reset();
            }
            {
                const std::lock_guard<std::mutex> guard(state->Lock);
                state->Built[size_t(job.Index)] = std::move(dict);
            }
            // This object outlives the thread: its destructor waits for it.
            QMetaObject::invokeMethod(
                this, [this, state, index = job.Index] { takeBuilt(state, index); }, Qt::QueuedConnection);
        }
    }));
    m_loader->setObjectName(QStringLiteral("Dictionaries"));
    m_loader->start();
}

void TSynEditSpellCheck::takeBuilt(const std::shared_ptr<TLoadState> &state, int index)
{
    if (state != m_loadState || index < 0 || size_t(index) >= m_slots.size())
        return;
    TDictSlot &slot = m_slots[size_t(index)];
    {
        const std::lock_guard<std::mutex> guard(state->Lock);
        slot.Dict = std::move(state->Built[size_t(index)]);
    }
    slot.Pending = false;
    if (AllDictionariesReady()) {
        // Its last hand-over is posted: the thread is about to end.
        m_loader->wait();
        m_loader.reset();
        m_loadState.reset();
    }
    const quint16 id = quint16(m_loadedDicts[size_t(index)].Id);
    if (m_selectPending && GetDictIndex(m_langId) == index) {
        m_selectPending = false;
        // One that could not be built is not tried again now: that would read the files on
        // this thread. The next selection tries.
        openSlot(index, false);
        // Switched off (id 0) meanwhile: open, but not checking.
        if (!m_enableWhenReady)
            m_enabled = false;
    }
    emit DictReady(id);
}

bool TSynEditSpellCheck::DictionaryReady(quint16 langId) const
{
    for (size_t i = 0; i < m_loadedDicts.size(); ++i)
        if (m_loadedDicts[i].Id == langId && m_slots[i].Pending)
            return false;
    return true;
}

bool TSynEditSpellCheck::DictionaryBuilt(quint16 langId) const
{
    const int index = GetDictIndex(langId);
    return index >= 0 && m_slots[size_t(index)].Dict != nullptr;
}

bool TSynEditSpellCheck::AllDictionariesReady() const
{
    return std::none_of(m_slots.begin(), m_slots.end(), [](const TDictSlot &slot) { return slot.Pending; });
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

void TSynEditSpellCheck::SetOptions(TSynSpellCheckOptions options)
{
    m_options = options;
    ++m_revision;
}

void TSynEditSpellCheck::SetUnderlineColor(const QColor &color)
{
    m_underlineColor = color;
    ++m_revision;
}

void TSynEditSpellCheck::SetUnderlineStyle(TUnderlineStyle style)
{
    m_underlineStyle = style;
    ++m_revision;
}

bool TSynEditSpellCheck::SelectDictionary(quint16 langId)
{
    ++m_revision;
    if (langId == 0) {
        m_enabled = false;
        m_enableWhenReady = false;
        return true;
    }
    if (langId == m_langId) {
        // Only a dictionary that really opened turns checking on.
        m_enabled = m_dict != nullptr;
        m_enableWhenReady = m_selectPending;
        return m_enabled;
    }
    const int index = GetDictIndex(langId);
    if (index < 0) {
        CloseDictionary();
        m_langId = 0;
        m_enabled = false;
        m_selectPending = false;
        return false;
    }
    if (m_dict) {
        CloseDictionary();
        if (m_useUserDictionary)
            SaveUserDictionary();
    }
    m_langId = langId;
    m_selectPending = false;
    const TLoadedDict &dict = m_loadedDicts[size_t(index)];
    m_userFileName = dict.Shortname + QStringLiteral(".user.dic");
    m_modified = false;
    if (m_slots[size_t(index)].Pending) {
        // Still being built: it opens when it arrives, and checking waits until then.
        m_selectPending = true;
        m_enableWhenReady = true;
        m_enabled = false;
        return false;
    }
    return openSlot(index, true);
}

bool TSynEditSpellCheck::openSlot(int index, bool build)
{
    TDictSlot &slot = m_slots[size_t(index)];
    const QString base = m_dictPath + m_loadedDicts[size_t(index)].Filename;
    if (!slot.Dict && build) {
        const TWaitCursor wait(m_options.testFlag(sscoHourGlass));
        slot.Dict = THunspellDict::Open(*m_lib, base + QStringLiteral(".aff"), base + QStringLiteral(".dic"));
    }
    m_dict = slot.Dict.get();
    m_openIndex = m_dict ? index : -1;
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
    ++m_revision;
    emit DictSelect();
    return m_enabled;
}

void TSynEditSpellCheck::loadUserDictionary()
{
    m_userDict.clear();
    setModified();
    m_userFileUnreadable = false;
    QFile file(UserDirectory() + m_userFileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Its words are unknown, so the file must not be written over.
        m_userFileUnreadable = true;
        m_lastError = _("Cannot read the user dictionary:") + QLatin1Char(' ') + file.fileName();
        return;
    }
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
        giveWord(clean);
    }
    setModified();
}

bool TSynEditSpellCheck::CloseDictionary()
{
    bool saved = true;
    if (m_useUserDictionary)
        saved = SaveUserDictionary();
    emit DictClose();
    // The built dictionary stays in its slot for the next selection.
    m_dict = nullptr;
    m_openIndex = -1;
    ++m_revision;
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
    if (m_userFileUnreadable) {
        m_lastError = _("Cannot write the user dictionary:") + QLatin1Char(' ') + fileName;
        return false;
    }
    // An empty list is written only over a list that existed (the last word removed);
    // otherwise a file from an earlier run keeps its words.
    if (m_userDict.isEmpty() && !QFile::exists(fileName)) {
        m_modified = false;
        return true;
    }
    QString reason;
    bool ok = QDir().mkpath(folder);
    if (ok) {
        QByteArray bytes;
        for (const QString &word : std::as_const(m_userDict))
            bytes += word.toUtf8() + "\r\n";
        const auto written = WriteFileAtomic(fileName, bytes);
        ok = written.Ok();
        reason = written.Message();
    } else {
        reason = SystemErrorText(errno ? errno : EACCES);
    }
    if (!ok) {
        // Still modified, so the next close tries again.
        m_lastError = _("Cannot write the user dictionary:") + QLatin1Char(' ') + fileName;
        if (!reason.isEmpty())
            m_lastError += QStringLiteral("\r\n") + reason;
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

bool TSynEditSpellCheck::giveWord(const QString &word)
{
    // A kept dictionary knows the words it was given before.
    QStringList &given = m_slots[size_t(m_openIndex)].Given;
    const auto it = std::lower_bound(given.begin(), given.end(), word);
    if (it != given.end() && *it == word)
        return true;
    if (!m_dict->Add(word))
        return false;
    given.insert(it, word);
    return true;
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
    if (!giveWord(trimmed))
        return;
    insertUserWord(trimmed);
    ++m_revision;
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
    QStringList &given = m_slots[size_t(m_openIndex)].Given;
    if (const auto g = std::lower_bound(given.begin(), given.end(), trimmed); g != given.end() && *g == trimmed)
        given.erase(g);
    setModified();
    ++m_revision;
}

// ---- words -----------------------------------------------------------------

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// The character entity at i ("&eacute;", "&#233;", "&amp;"): its code and length; 0 when
// there is none that the character list or a number names.
char32_t entityAt(const QString &line, int i, int &length)
{
    const int n = int(line.size());
    if (i >= n || line.at(i) != QLatin1Char('&'))
        return 0;
    // As the conversions: the ";" within the next nine characters.
    const int semi = int(line.indexOf(QLatin1Char(';'), i + 1));
    if (semi < 0 || semi - i < 2 || semi - i > 9)
        return 0;
    const QString entity = line.mid(i, semi - i + 1);
    char32_t code = 0;
    if (entity.at(1) == QLatin1Char('#')) {
        bool ok = false;
        const bool hex = entity.size() > 3 && (entity.at(2) == QLatin1Char('x') || entity.at(2) == QLatin1Char('X'));
        const uint value = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        if (ok && value <= 0x10FFFF)
            code = value;
    } else {
        for (int k = 1; k < entity.size() - 1; ++k)
            if (!entity.at(k).isLetterOrNumber() || entity.at(k).unicode() > 127)
                return 0;
        if (THtmlCharDialog *chars = HtmlCharDialog())
            code = char32_t(qMax(0, chars->CharList().GetUnicodeChar(entity)));
    }
    if (code == 0)
        return 0;
    length = int(entity.size());
    return code;
}

// An entity at i that writes a letter: "Caf&eacute;" is the one word it shows.
char32_t letterEntityAt(const QString &line, int i, int &length)
{
    int l = 0;
    const char32_t code = entityAt(line, i, l);
    if (code == 0 || !(QChar::isLetterOrNumber(code) || QChar::isMark(code)))
        return 0;
    length = l;
    return code;
}

// Length of the word unit at i: a word character or a letter entity; 0 when none.
int wordUnitAt(const QString &line, int i)
{
    if (i >= int(line.size()))
        return 0;
    if (isWordChar(line.at(i)))
        return 1;
    int length = 0;
    return letterEntityAt(line, i, length) ? length : 0;
}

// End of the word that starts at start.
int wordEnd(const QString &line, int start)
{
    int i = start;
    const int n = int(line.size());
    while (i < n) {
        if (const int unit = wordUnitAt(line, i))
            i += unit;
        else if (isApostrophe(line.at(i)) && i + 1 < n && wordUnitAt(line, i + 1) && i > start)
            ++i;
        else
            break;
    }
    return i;
}

} // namespace

TSpellWord NextSpellWord(const QString &line, int from)
{
    int i = qMax(0, from);
    const int n = int(line.size());
    while (i < n && !wordUnitAt(line, i)) {
        // An entity of no letter ("&amp;", "&nbsp;") parts words; its name is none.
        int length = 0;
        i += entityAt(line, i, length) ? length : 1;
    }
    if (i >= n)
        return {};
    return TSpellWord{i, wordEnd(line, i) - i};
}

TSpellWord SpellWordAt(const QString &line, int index)
{
    const int n = int(line.size());
    if (index < 0 || index > n)
        return {};
    // From the line's start, so that an entity's name is never a word of its own.
    for (TSpellWord w = NextSpellWord(line, 0); w.Start >= 0 && w.Start <= index;
         w = NextSpellWord(line, w.Start + w.Length))
        if (index <= w.Start + w.Length)
            return w;
    return {};
}

QString SpellWordText(const QString &word)
{
    if (!word.contains(QLatin1Char('&')))
        return word;
    QString out;
    for (int i = 0; i < word.size();) {
        int length = 0;
        if (const char32_t code = letterEntityAt(word, i, length)) {
            out += QString::fromUcs4(&code, 1);
            i += length;
        } else {
            out += word.at(i++);
        }
    }
    return out;
}

bool IsMisspelledAt(const TSynEdit &editor, const TSynEditSpellCheck &checker, const TBufferCoord &pos,
                    const QString &word)
{
    if (editor.Highlighter() && !checker.CheckHighlighterAttribute(editor.AttributeNameAt(pos)))
        return false;
    return !checker.CheckWord(SpellWordText(word));
}

QString SpellWordAtCaret(const TSynEdit &editor, TBufferCoord *start)
{
    const TBufferCoord caret = editor.CaretXY();
    const QString line = editor.LineText(caret.Line);
    const TSpellWord w = SpellWordAt(line, caret.Char - 1);
    if (w.Start < 0)
        return {};
    if (start)
        *start = TBufferCoord{w.Start + 1, caret.Line};
    return line.mid(w.Start, w.Length);
}

bool FindNextMisspelling(const TSynEdit &editor, const TSynEditSpellCheck &checker, const TBufferCoord &from,
                         TBufferCoord &wordStart, int &wordLength)
{
    const int lines = editor.LineCount();
    for (int l = qMax(1, from.Line); l <= lines; ++l) {
        const QString line = editor.LineText(l);
        int i = 0;
        if (l == from.Line) {
            i = from.Char - 1;
            // A word the start lies inside was passed already.
            const TSpellWord inside = SpellWordAt(line, i);
            if (inside.Start >= 0 && inside.Start < i)
                i = inside.Start + inside.Length;
        }
        for (TSpellWord w = NextSpellWord(line, i); w.Start >= 0; w = NextSpellWord(line, w.Start + w.Length)) {
            const TBufferCoord pos{w.Start + 1, l};
            if (IsMisspelledAt(editor, checker, pos, line.mid(w.Start, w.Length))) {
                wordStart = pos;
                wordLength = w.Length;
                return true;
            }
        }
    }
    return false;
}

// ---- underline painter -----------------------------------------------------

TDrawAutoSpellCheckPlugin::TDrawAutoSpellCheckPlugin(TSynEdit *editor, TSynEditSpellCheck *checker)
    : QObject(editor)
    , m_editor(editor)
    , m_checker(checker)
{
    applyStyle();
    // After the paint, not inside it: marks changed while the editor paints make it throw
    // the paint away and repaint the whole window (after every key that changes a mark).
    connect(editor, &TSynEdit::Painted, this, &TDrawAutoSpellCheckPlugin::UpdateUnderlines, Qt::QueuedConnection);
    connect(editor, &TSynEdit::ContentChanged, this, [this] { m_textChanged = true; });
}

void TDrawAutoSpellCheckPlugin::applyStyle()
{
    const bool word = !m_checker || m_checker->UnderlineStyle() == usMicrosoftWord;
    m_editor->SetUnderlineLook(Layer, word ? ukSquiggle : ukSquiggleLow,
                               m_checker ? m_checker->UnderlineColor() : QColor(Qt::red));
}

void TDrawAutoSpellCheckPlugin::UpdateUnderlines()
{
    const TSynEditSpellCheck *checker = m_checker.data();
    const bool active = checker && checker->Enabled() && checker->HasDictionary()
                        && checker->Options().testFlag(sscoAutoSpellCheck);
    const TSynViewState view = m_editor->ViewState();
    const qint64 revision = checker ? qint64(checker->Revision()) : -1;
    if (!m_textChanged && m_updated && view == m_lastView && active == m_lastActive && revision == m_lastRevision)
        return;
    m_textChanged = false;
    if (!m_updated || revision != m_lastRevision)
        applyStyle();
    m_updated = true;
    m_lastView = view;
    m_lastActive = active;
    m_lastRevision = revision;

    if (!active) {
        m_editor->ClearUnderlines(Layer);
        return;
    }
    const TSynCustomHighlighter *hl = m_editor->Highlighter();
    QHash<int, bool> checkedStyle;
    for (int line = view.FirstLine; line <= view.LastLine; ++line) {
        // A line below an edit waits for Scintilla's highlighting, which follows in idle time:
        // highlighting it here repainted the whole window after every key. Its marks stay
        // (they move with the text), and the next paint looks again.
        if (hl && !m_editor->LineHighlighted(line)) {
            m_textChanged = true;
            continue;
        }
        const QString text = m_editor->LineText(line);
        const int limit = m_editor->VisibleLineChars(line);
        const QList<int> styles = hl ? m_editor->LineStyles(line) : QList<int>();
        QList<QPair<int, int>> wrong;
        for (TSpellWord w = NextSpellWord(text, 0); w.Start >= 0; w = NextSpellWord(text, w.Start + w.Length)) {
            // Nothing right of the window is looked at (without wrapping), nor a word that
            // starts at the last character of a line.
            if (w.Start >= limit || w.Start + 1 >= text.size())
                break;
            if (hl) {
                const int style = styles.value(w.Start, -1);
                auto it = checkedStyle.find(style);
                if (it == checkedStyle.end())
                    it = checkedStyle.insert(style, style >= 0 && checker->CheckHighlighterAttribute(
                                                                      hl->AttributeNameOfStyle(style)));
                if (!it.value())
                    continue;
            }
            if (!checkWord(*checker, SpellWordText(text.mid(w.Start, w.Length))))
                wrong.append({w.Start, w.Length});
        }
        m_editor->SetLineUnderlines(Layer, line, wrong);
    }
}

bool TDrawAutoSpellCheckPlugin::checkWord(const TSynEditSpellCheck &checker, const QString &word)
{
    // The visible lines are checked again after every key: the answers are kept while the
    // checker stays as it was (any change of it counts in its revision).
    if (m_wordsRevision != checker.Revision() || m_words.size() > 50000) {
        m_words.clear();
        m_wordsRevision = checker.Revision();
    }
    auto it = m_words.constFind(word);
    if (it == m_words.constEnd())
        it = m_words.insert(word, checker.CheckWord(word));
    return it.value();
}

QList<QPair<int, int>> TDrawAutoSpellCheckPlugin::UnderlinedRanges() const
{
    return m_editor->Underlines(Layer);
}

// ---- whole-text check ------------------------------------------------------

namespace {

// The last misspelled word that starts before `before`.
bool findPreviousMisspelling(const TSynEdit &editor, const TSynEditSpellCheck &checker, const TBufferCoord &before,
                             TBufferCoord &wordStart)
{
    for (int l = qMin(before.Line, editor.LineCount()); l >= 1; --l) {
        const QString line = editor.LineText(l);
        const int limit = l == before.Line ? before.Char - 1 : int(line.size()) + 1;
        QList<TSpellWord> words;
        for (TSpellWord w = NextSpellWord(line, 0); w.Start >= 0 && w.Start < limit;
             w = NextSpellWord(line, w.Start + w.Length))
            words.append(w);
        for (qsizetype i = words.size() - 1; i >= 0; --i) {
            const TBufferCoord pos{words[i].Start + 1, l};
            if (IsMisspelledAt(editor, checker, pos, line.mid(words[i].Start, words[i].Length))) {
                wordStart = pos;
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool TSynEditSpellCheck::SpellCheck(TSynEdit &editor)
{
    const bool enabled = m_enabled;
    if (!enabled)
        return false;
    m_busy = true;
    emit Start();
    const TWaitCursor wait(m_options.testFlag(sscoHourGlass));
    if (!editor.Text().trimmed().isEmpty()) {
        const bool fromCursor = m_options.testFlag(sscoStartFromCursor);
        const bool up = m_options.testFlag(sscoGoUp);
        const bool hide = m_options.testFlag(sscoHideCursor);
        if (hide)
            editor.BeginUpdate();
        TBufferCoord caret = editor.CaretXY();
        TBufferCoord found;
        bool hit = false;
        if (up) {
            if (!fromCursor) {
                const int last = editor.LineCount();
                caret = TBufferCoord{int(editor.LineText(last).size()) + 1, last};
            }
            hit = findPreviousMisspelling(editor, *this, caret, found);
        } else {
            int length = 0;
            // From the cursor the word there was seen already; from the start the first word counts.
            const TBufferCoord from = fromCursor ? TBufferCoord{caret.Char + 1, caret.Line} : TBufferCoord{1, 1};
            hit = FindNextMisspelling(editor, *this, from, found, length);
        }
        if (hide)
            editor.EndUpdate();
        editor.SetCaretXY(hit ? found : caret);
        if (hit)
            editor.EnsureCursorVisible();
    }
    emit Done();
    m_busy = false;
    return enabled;
}

// ---- popup and commands ----------------------------------------------------

TSpellMenuOffer GetSpellMenuOffer(const TSynEdit &editor, const TSynEditSpellCheck &checker)
{
    TSpellMenuOffer offer;
    // The word as the page shows it: "Caf&eacute;" is "Café".
    const QString word = SpellWordText(SpellWordAtCaret(editor));
    if (TrimSpellWord(word).isEmpty() || checker.CheckWord(word))
        return offer;
    offer.Word = word;
    // A "&" in the word is no accelerator.
    offer.AddCaption = TryFormat(_("&Add \"%s\" to dictionary"), QString(word).replace(QLatin1Char('&'), QStringLiteral("&&")));
    QStringList list;
    checker.GetSuggestions(word, list);
    for (const QString &s : std::as_const(list))
        if (s != word)
            offer.Suggestions << s;
    return offer;
}

bool ReplaceWordAtCaret(TSynEdit &editor, const QString &replacement)
{
    TBufferCoord start;
    const QString word = SpellWordAtCaret(editor, &start);
    if (word.isEmpty())
        return false;
    editor.SetBlock(start, TBufferCoord{start.Char + int(word.size()), start.Line});
    editor.SetSelText(replacement);
    return true;
}

void FillSuggestionMenu(QMenu *menu, TSynEdit *editor, const QStringList &suggestions)
{
    menu->clear();
    for (const QString &s : suggestions) {
        QAction *a = menu->addAction(QString(s).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setData(s);
        QObject::connect(a, &QAction::triggered, editor, [editor, s] { ReplaceWordAtCaret(*editor, s); });
    }
    menu->menuAction()->setVisible(!suggestions.isEmpty());
}

bool SelectNextMisspelling(TSynEdit &editor, const TSynEditSpellCheck &checker)
{
    TBufferCoord start;
    int length = 0;
    if (!FindNextMisspelling(editor, checker, editor.CaretXY(), start, length))
        return false;
    editor.SetBlock(start, TBufferCoord{start.Char + length, start.Line});
    editor.EnsureCursorVisible();
    return true;
}

void NextMisspellingCommand(TSynEdit &editor, const TSynEditSpellCheck &checker)
{
    if (SelectNextMisspelling(editor, checker))
        return;
    QApplication::beep();
    InfoDialog(_("No more misspellings found!"));
}
