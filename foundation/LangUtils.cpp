/*
 * Chooses the interface language at start-up, stores a new choice in the language file and offers
 * the languages as a radio menu. InitTranslation builds the default file path, lets the command
 * line move it or name a code, falls back to the file and then to the system, and activates the
 * result. The outcome is kept in a state shared by LangCode and SaveLanguageCode, and in CfgName,
 * the file that later saves go to. TLanguageList reads its entries from a resource or list file
 * and keeps its menu in step with them; a click is only reported to OnLanguageItemClick, which
 * decides what to do with the code.
 */
#include "foundation/LangUtils.h"

#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/InitProg.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/SaveFile.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QStringDecoder>
#include <QTranslator>

#include <algorithm>
#include <memory>

namespace {

struct TLanguageState {
    TLangCodeString langCode;
    bool fromCommandLine = false;
};

// Constructed on first use, so LangCode can be called before InitTranslation and then returns an
// empty code.
TLanguageState &state()
{
    static TLanguageState s;
    return s;
}

// The link target names the real program file even when the program was started through a symbolic
// link; Qt's own path serves when the link cannot be read.
QString programFileName()
{
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return target.isEmpty() ? QCoreApplication::applicationFilePath() : target;
}

QString withSlash(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// Lines of an INI text; the file is small and rewritten whole.
QStringList readLines(const QString &fileName, bool *exists)
{
    QFile f(fileName);
    *exists = f.open(QIODevice::ReadOnly);
    if (!*exists)
        return {};
    QString text = LangUtils::DecodeListText(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break makes split return an extra empty line. It is dropped because
    // SaveLanguageCode appends one break itself, and the file would otherwise grow by a line on
    // each save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

const char kSection[] = "Language";
const char kKey[] = "LangID";

} // namespace

namespace LangUtils {

// Searches the unchanged s while replacing in result, so the positions stay valid although values
// differ in length from their names. An empty name, as in "%%", is replaced by nothing.
QString ExpandEnvVars(const QString &s)
{
    QString result = s;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = s.indexOf(QLatin1Char('%'), pos);
        if (open < 0)
            break;
        const qsizetype close = s.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            break;
        const QString name = s.mid(open + 1, close - open - 1);
        QString value = name.isEmpty() ? QString() : qEnvironmentVariable(name.toLocal8Bit().constData());
        // The fallback lets "%APPDATA%" work on systems that do not define such a variable; the
        // name is compared without case here.
        if (value.isEmpty() && name.compare(QLatin1String("APPDATA"), Qt::CaseInsensitive) == 0)
            value = GetRoamingAppDataFolder();
        result.replace(QLatin1Char('%') + name + QLatin1Char('%'), value, Qt::CaseInsensitive);
        // The closing "%" is used up and cannot open the next name: in "%A%b%" only "%A%" is
        // replaced and "b%" stays.
        pos = close + 1;
    }
    return result;
}

// Returns the value of the first matching key, even when that value is empty. A missing file
// yields no lines and so an empty result, which InitTranslation takes as the system's language.
QString ReadLangId(const QString &fileName)
{
    bool exists = false;
    const QStringList lines = readLines(fileName, &exists);
    bool inSection = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QStringLiteral("[%1]").arg(QLatin1String(kSection)), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 demands a key name before the "=", so a line such as "=de" is passed over.
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String(kKey), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

TLanguageSettings ReadLanguageSettings(const QStringList &args, const QString &cfgName,
                                       const QString &programFolder, const QString &currentDir)
{
    // Goes through the arguments once, collecting a code and a location v, and only then works out
    // the file, so the order of the options hardly matters. When an option is repeated, the last
    // -lang or -ini counts.
    TLanguageSettings result;
    result.cfgName = cfgName;
    QString code;
    QString v;
    for (const QString &arg : args) {
        if (arg == QLatin1String("-") || arg == QLatin1String("--") || !arg.startsWith(QLatin1Char('-')))
            continue;
        const QString option = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype colon = option.indexOf(QLatin1Char(':'));
        if (colon >= 0 && IsAbbreviation(option.left(colon), QStringLiteral("lang"))) {
            // Two characters are kept, so "-lang:de-AT" gives "de".
            code = option.mid(colon + 1).left(2);
        } else if (colon >= 0 && IsAbbreviation(option.left(colon), QStringLiteral("ini"))) {
            v = ExpandEnvVars(option.mid(colon + 1));
        } else if (colon < 0 && IsAbbreviation(option, QStringLiteral("portable"))) {
            result.portable = true;
            // The program folder is only a default: a name given by -ini before is kept, and one
            // given after replaces it.
            if (v.isEmpty())
                v = withSlash(programFolder);
        }
    }
    if (!v.isEmpty()) {
        const QString cfgFile = QFileInfo(result.cfgName).fileName();
        // A trailing "/" means a folder, and the default file name is put into it: "-portable"
        // with the program in "/opt/app" gives "/opt/app/" plus that name.
        if (v.endsWith(QLatin1Char('/'))) {
            result.cfgName = v + cfgFile;
        } else {
            // Without -portable only the folder of v counts and the file keeps its default name:
            // "-ini:/data/my.ini" leads to "/data/" plus the default name. With -portable the name
            // comes from v, so "my.ini" becomes "my.cfg".
            const QString name = result.portable ? QFileInfo(v).completeBaseName() + QStringLiteral(".cfg")
                                                 : cfgFile;
            const bool hasFolder = v.contains(QLatin1Char('/'));
            QString folder;
            // An absolute v supplies its own folder. A relative one is resolved against the
            // program folder when portable, else against the current directory; a bare name
            // without -portable stays in the default file's folder.
            if (v.startsWith(QLatin1Char('/')))
                folder = QFileInfo(v).path();
            else if (result.portable)
                folder = hasFolder ? QFileInfo(withSlash(programFolder) + v).path() : programFolder;
            else if (hasFolder)
                folder = QFileInfo(withSlash(currentDir) + v).path();
            else
                folder = QFileInfo(result.cfgName).path();
            result.cfgName = withSlash(QDir::cleanPath(folder)) + name;
        }
    }
    if (!code.isEmpty()) {
        result.langCode = code;
        result.fromCommandLine = true;
    } else {
        // Reads the file at its final place, so this has to come after -ini and -portable have
        // moved cfgName.
        result.langCode = ReadLangId(result.cfgName).left(2);
    }
    return result;
}

QString LangIdToCode(int langId)
{
    static const struct {
        int id;
        const char *code;
    } table[] = {
        {1, "ar"},   {2, "bg"},   {3, "ca"},   {4, "zh"},   {5, "cs"},   {6, "da"},   {7, "de"},
        {8, "el"},   {9, "en"},   {10, "es"},  {11, "fi"},  {12, "fr"},  {14, "hu"},  {15, "is"},
        {16, "it"},  {17, "ja"},  {18, "ko"},  {19, "nl"},  {20, "no"},  {21, "pl"},  {22, "pt"},
        {23, "rm"},  {24, "ro"},  {25, "ru"},  {26, "hr"},  {27, "sk"},  {28, "sq"},  {29, "sv"},
        {30, "th"},  {31, "tr"},  {32, "ur"},  {33, "id"},  {34, "uk"},  {35, "be"},  {36, "sl"},
        {37, "et"},  {38, "lv"},  {39, "lt"},  {41, "fa"},  {42, "vi"},  {43, "hy"},  {47, "mk"},
        {48, "st"},  {51, "ve"},  {52, "xh"},  {53, "zu"},  {54, "af"},  {55, "ka"},  {56, "fo"},
        {57, "hi"},  {58, "mt"},  {59, "se"},  {60, "ga"},  {63, "kk"},  {64, "ky"},  {65, "sw"},
        {66, "tk"},  {67, "uz"},  {68, "tt"},  {70, "pa"},  {72, "or"},  {73, "ta"},  {79, "sa"},
        {80, "mn"},  {81, "bo"},  {82, "cy"},  {84, "lo"},  {86, "gl"},  {97, "ne"},  {98, "fy"},
        {99, "ps"},  {106, "yo"}, {110, "lb"}, {114, "om"}, {119, "so"}, {120, "ii"}, {128, "ug"},
        {129, "mi"}, {131, "co"}, {136, "wo"}, {145, "gd"}, {146, "ku"},
    };
    // The low ten bits hold the primary language and the bits above them the regional variant:
    // 3082 is 3 * 1024 + 10, so it gives 10 and "es".
    const int primary = langId & 0x3FF;
    for (const auto &e : table) {
        if (e.id == primary)
            return QString::fromLatin1(e.code);
    }
    return QStringLiteral("en");
}

QString SystemLanguageCode()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return QStringLiteral("en");
    // Only codes of the Windows table count, as they did with language ids.
    const QString code = system.name().left(2).toLower();
    // Tries each possible primary id, 1 to 0x3FF, to see whether the table holds the code. A code
    // it lacks, such as "eo", ends in "en".
    for (int id = 1; id < 0x400; ++id) {
        if (LangIdToCode(id) == code)
            return code;
    }
    return QStringLiteral("en");
}

QString DecodeListText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    // A mark left in front would belong to the first line, since trimmed does not remove it, and a
    // header or code there would no longer be recognized.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QList<TLanguageEntry> ParseLanguageList(const QString &text)
{
    QList<TLanguageEntry> result;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString &raw : t.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString code = line.left(eq).trimmed().left(2);
        // The name ends at the first "#", so "de = German # Deutsch" gives the code "de" and the
        // name "German". A name therefore cannot contain "#".
        const QString name = line.mid(eq + 1).section(QLatin1Char('#'), 0, 0).trimmed();
        if (code.isEmpty() || name.isEmpty())
            continue;
        result.append({name, code});
    }
    return result;
}

} // namespace LangUtils

// ------------------------------------------------------------------------ start-up

void InitTranslation(const QString &path, const QString &cfgName, const QStringList &domains,
                     const QStringList &args)
{
    TLanguageState &s = state();
    // PrgName supplies the default file name and PrgPath the folder for -portable, so both must be
    // known before the settings are read.
    if (PrgName.isEmpty())
        InitProgramPaths(programFileName());
    const QString cfg = cfgName.isEmpty() ? PrgName + QStringLiteral(".cfg") : cfgName;
    QString folder;
    // A relative path also becomes AppSubDir, so that GetProgramPaths leads to the same roaming
    // subfolder. An absolute path leaves AppSubDir as it was.
    if (!path.startsWith(QLatin1Char('/'))) {
        folder = GetRoamingAppDataFolder() + QLatin1Char('/') + path;
        AppSubDir = path;
    } else {
        folder = path;
    }
    CfgName = withSlash(folder) + cfg;
    for (const QString &d : domains)
        GnuGetText::AddResourceStringDomain(d);

    const LangUtils::TLanguageSettings settings =
        LangUtils::ReadLanguageSettings(args, CfgName, PrgPath, QDir::currentPath());
    // Takes over the place chosen by -ini or -portable, so that SaveLanguageCode writes to the
    // same file that was read here.
    CfgName = settings.cfgName;
    s.fromCommandLine = settings.fromCommandLine;
    s.langCode = settings.langCode.isEmpty() ? LangUtils::SystemLanguageCode() : settings.langCode;
    GnuGetText::UseLanguage(s.langCode);
}

void InitProgramTranslation()
{
    // Browser views hold pages, not texts of ours; document captions are file names.
    GnuGetText::TP_GlobalIgnoreClass("QWebEngineView");
    GnuGetText::TP_GlobalIgnoreClassProperty("QMdiSubWindow", QStringLiteral("windowTitle"));
    InitTranslation(QStringLiteral("Koltrane"), QString(),
                    {QStringLiteral("Runtime10"), QStringLiteral("Indy10"), QStringLiteral("Units")},
                    QCoreApplication::arguments().mid(1));
    // Must follow InitTranslation: before it LangCode is empty, and InstallQtTranslations loads
    // nothing for an empty code.
    InstallQtTranslations(LangCode());
}

bool InstallQtTranslations(const QString &langCode)
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString code = langCode.toLower();
    // Qt's built-in texts are English already, so "en" needs no catalogue and the result is false.
    if (!app || code.isEmpty() || code == QLatin1String("en"))
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // installTranslator does not take ownership. The application becomes the parent and deletes
    // the translator, while the early return above leaves that to the unique_ptr.
    translator->setParent(app);
    return QCoreApplication::installTranslator(translator.release());
}

TLangCodeString LangCode() { return state().langCode; }
bool LangCodeFromCommandLine() { return state().fromCommandLine; }

// Changes only the file; LangCode goes on returning the code of this run. The lines are read, one
// is replaced or added, and the whole text is written back.
bool SaveLanguageCode(const TLangCodeString &langCode, QString *error)
{
    const TLanguageState &s = state();
    // Having nothing to store counts as success, both for a code from the command line and when
    // InitTranslation has not set CfgName yet.
    if (s.fromCommandLine || CfgName.isEmpty())
        return true;
    bool exists = false;
    QStringList lines = readLines(CfgName, &exists);
    const QString header = QStringLiteral("[%1]").arg(QLatin1String(kSection));
    const QString entry = QStringLiteral("%1=%2").arg(QLatin1String(kKey), langCode);
    int sectionAt = -1;
    // end is the index just past the section: the next header after it, or the end of the file
    // when none follows.
    int end = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QLatin1Char('[')))
            continue;
        if (sectionAt >= 0) {
            end = i;
            break;
        }
        if (line.compare(header, Qt::CaseInsensitive) == 0)
            sectionAt = i;
    }
    bool written = false;
    if (sectionAt >= 0) {
        for (int i = sectionAt + 1; i < end; ++i) {
            const QString line = lines[i].trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String(kKey), Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                written = true;
                break;
            }
        }
        if (!written) {
            // Steps back over blank lines so that the entry joins its section and the gap to the
            // next one stays: "[Language]", "", "[View]" gets the entry at index 1, before the
            // blank line.
            while (end > sectionAt + 1 && lines[end - 1].trimmed().isEmpty())
                --end;
            lines.insert(end, entry);
        }
    } else {
        lines << header << entry;
    }
    // The folder may not exist yet at the first save. A failure here is not tested, since the
    // write below then fails and reports it.
    QDir().mkpath(QFileInfo(CfgName).absolutePath());
    // The output is UTF-8 with "\n" line ends, whatever encoding and line ends readLines found.
    const auto saved = WriteFileAtomic(CfgName, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!saved && error)
        *error = saved.Message();
    return saved.Ok();
}

QString RestartRequiredText()
{
    return GnuGetText::LoadResString("Changing language requires the program to be restarted!");
}

// ------------------------------------------------------------------------ TLanguageList

TLanguageList::TLanguageList(const QString &path, const QString &fileName, QObject *parent)
    : QObject(parent), m_path(path.isEmpty() ? QString() : withSlash(path)), m_langName(fileName)
{
    // No menu is set yet, so this fills the entries only; SetMenu builds the items later.
    load();
}

TLanguageList::~TLanguageList()
{
    // The menu may outlive this object, and without this it would keep items that no longer react.
    clearMenuItems();
}

bool TLanguageList::load()
{
    QFile f(m_langName.isEmpty() ? QStringLiteral(":/IDR_LANGUAGES") : m_path + m_langName);
    // The old entries are cleared only after the file has opened, so a failed reload keeps the
    // previous list.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    m_entries.clear();
    m_entries.append({GnuGetText::LoadResString("&System default"), QString()});
    m_entries.append(LangUtils::ParseLanguageList(LangUtils::DecodeListText(f.readAll())));
    sortEntries();
    rebuildMenu();
    return true;
}

// "&" sorts before digits and letters, so the system entry stays first as long as its translated
// text begins with it. Entries with equal names keep their order.
void TLanguageList::sortEntries()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const LangUtils::TLanguageEntry &a, const LangUtils::TLanguageEntry &b) {
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
}

bool TLanguageList::LoadLanguageNames(const TLangCodeString &langCode)
{
    if (langCode.isEmpty())
        return false;
    // Reloading first brings back the names as listed, so translations of a previously chosen
    // language do not remain.
    bool loaded = load();
    if (loaded && m_langName.isEmpty()) {
        // Starts at 1 because entry 0 is the system entry, whose text load has already translated.
        for (int i = 1; i < m_entries.size(); ++i)
            m_entries[i].name = GnuGetText::dgettext(QStringLiteral("languages"), m_entries[i].name);
    } else if (loaded) {
        // The language's own list only renames entries with the same code. Codes it lacks keep
        // their name, and codes found only there are not added. If the file is missing, the result
        // is false but the list stays usable.
        QFile f(m_path + QStringLiteral("locale/") + langCode + QStringLiteral("/LC_MESSAGES/") + m_langName);
        loaded = f.open(QIODevice::ReadOnly);
        if (loaded) {
            for (const LangUtils::TLanguageEntry &e : LangUtils::ParseLanguageList(LangUtils::DecodeListText(f.readAll()))) {
                for (LangUtils::TLanguageEntry &mine : m_entries) {
                    if (mine.code == e.code)
                        mine.name = e.name;
                }
            }
        }
    }
    // The new names change the order. Sorting must come before rebuildMenu, because items and
    // entries are matched by index.
    sortEntries();
    // The menu marks the code asked for: one that no entry holds exactly ("HU") marks none.
    m_langCode = langCode;
    // Cleared first, since SetSelectedLanguageCode sets it only when it finds the code; otherwise
    // the name of the former language would remain.
    m_currentLanguage.clear();
    rebuildMenu();
    SetSelectedLanguageCode(langCode);
    return loaded;
}

void TLanguageList::SetSelectedLanguageCode(const TLangCodeString &code)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].code != code)
            continue;
        // Without a menu there are no actions, and only the code and name are recorded. setChecked
        // does not emit triggered, so OnLanguageItemClick is not called from here.
        if (i < m_actions.size())
            m_actions[i]->setChecked(true);
        m_langCode = code;
        m_currentLanguage = m_entries[i].name;
        return;
    }
}

void TLanguageList::SetMenu(QMenu *menu)
{
    // Must run while m_menu still points to the former menu, from which the items are removed. A
    // null menu is allowed: the list then just has no items.
    clearMenuItems();
    m_menu = menu;
    rebuildMenu();
}

void TLanguageList::clearMenuItems()
{
    // The actions are children of the menu. Once it is destroyed, m_menu is null and the plain
    // pointers in m_actions are stale, so they are only dropped.
    if (m_menu) {
        for (QAction *a : std::as_const(m_actions)) {
            m_menu->removeAction(a);
            // Deletion is deferred because a click handler may reload the list while the clicked
            // action is still emitting its signal.
            a->deleteLater();
        }
    }
    m_actions.clear();
    if (m_menu && m_separator) {
        m_menu->removeAction(m_separator);
        m_separator->deleteLater();
    }
    if (m_group)
        m_group->deleteLater();
}

void TLanguageList::rebuildMenu()
{
    if (!m_menu)
        return;
    clearMenuItems();
    // Checked after our own items are gone, so only items of others call for a separator.
    if (!m_menu->actions().isEmpty()) {
        m_separator = m_menu->addSeparator();
        m_separator->setObjectName(QStringLiteral("LanguageSeparator"));
    }
    m_group = new QActionGroup(m_menu);
    m_group->setExclusive(true);
    for (int i = 0; i < m_entries.size(); ++i) {
        QAction *a = m_menu->addAction(m_entries[i].name);
        a->setCheckable(true);
        a->setActionGroup(m_group);
        a->setData(i + 1); // the tag: entry index + 1
        // m_langCode is empty until a language is selected, which marks the system entry, whose
        // code is empty too.
        a->setChecked(m_entries[i].code == m_langCode);
        // With this as context, the connection ends when the list is destroyed, even if the action
        // lives on.
        connect(a, &QAction::triggered, this, [this, a]() { LanguageItemClick(a); });
        m_actions.append(a);
    }
}

// Moves the mark and reports the code. The stored code and CurrentLanguage stay unchanged until
// SetSelectedLanguageCode or LoadLanguageNames is called.
void TLanguageList::LanguageItemClick(QAction *item)
{
    if (!OnLanguageItemClick || !item)
        return;
    item->setChecked(true);
    const int tag = item->data().toInt();
    // An action without data gives 0, which is why tags start at 1; such an action or a tag beyond
    // the list is ignored.
    if (tag > 0 && tag <= m_entries.size())
        OnLanguageItemClick(m_menu.data(), m_entries[tag - 1].code);
}
