// The dictionaries: loaded at the start, the default language's menu, the choice of those
// loaded, each document's language.
#include "editor/Queltofrm.h"

#include "editor/Restart.h"
#include "editor/StartScreen.h"
#include "editor/SynEditSpell.h"
#include "foundation/GnuGetText.h"
#include "foundation/IniFileUtils.h"
#include "foundation/LangUtils.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/SelectListItems.h"
#include "platform/LanguageIds.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QMenu>

#include <algorithm>

namespace {

// How long the start screen shows each dictionary's name at least; QUELTO_START_PAUSE_MS
// changes it for measurements.
int dictionaryPauseMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUELTO_START_PAUSE_MS", &ok);
    return ok && ms >= 0 ? ms : 500;
}

// The ids of the dictionaries to load; none for all.
TIdArray dictionaryIds(const QList<int> &chosen)
{
    TIdArray ids;
    for (int id : chosen) {
        if (id > 0)
            ids.push_back(quint16(id));
    }
    return ids;
}

} // namespace

void THauptForm::StartDictionaries(const TUnicodeIniFile &ini)
{
    // Which dictionaries, and the language a new document checks in.
    ReadConfigSection(ini, m_settings.Config, LanguageIds::SystemLangId(), LangCode());
    ReadDictionariesSection(ini, m_settings);
    LoadDictionaryFolder();
}

void THauptForm::LoadDictionaryFolder()
{
    m_spellCheck->SetOptions(sscoAutoSpellCheck | sscoHourGlass | sscoIgnoreSingleChars | sscoSuggestWords);
    m_spellCheck->LoadDictionaries(m_paths.DictPath, dictionaryIds(m_settings.Dictionaries));
    // Built on a worker while the window is built, the names are shown and the rest of the
    // start goes on (Init waits for it at its end, WaitForStartScreen); every other language
    // when it is first chosen.
    m_spellCheck->PrepareDictionaries({quint16(m_settings.Config.DictionaryLanguage)});
}

void THauptForm::LoadDictionaries()
{
    // Another folder given after the window was made (SetDictPath) is loaded now.
    if (QDir(m_spellCheck->DictionaryPath()) != QDir(m_paths.DictPath))
        LoadDictionaryFolder();
    // The project's language too, when it is another one.
    m_spellCheck->PrepareDictionaries({DefaultTextLangId()});
    // Each dictionary of the folder that was to be loaded, in the order of loading.
    const TIdArray ids = dictionaryIds(m_settings.Dictionaries);
    QList<quint16> shown;
    for (const TDictionaryProps &d : m_spellCheck->AllDictionaries())
        if (ids.empty() || std::find(ids.begin(), ids.end(), d.Id) != ids.end())
            shown << d.Id;
    if (m_startScreen) {
        QStringList names;
        for (quint16 id : std::as_const(shown))
            names << TSynEditSpellCheck::LanguageNameOf(id);
        connect(m_spellCheck, &TSynEditSpellCheck::DictReady, m_startScreen, &TStartScreen::Recheck);
        const QPointer<TSynEditSpellCheck> checker = m_spellCheck;
        m_startScreen->ShowNames(names, dictionaryPauseMs(), [checker, shown](int index) {
            return !checker || checker->DictionaryReady(shown.at(index));
        });
    }
    QList<TDictLanguage> langs;
    m_spellCheck->GetDictLanguages(langs);
    m_dictLangList.clear();
    m_dictLangIds.clear();
    for (const TDictLanguage &l : std::as_const(langs)) {
        m_dictLangList << l.Name;
        m_dictLangIds << l.Id;
    }
    BuildDictionaryMenu();
}

void THauptForm::BuildDictionaryMenu()
{
    m_dictMenu->clear();
    auto add = [this](const QString &caption, int id) {
        QAction *a = m_dictMenu->addAction(caption);
        a->setCheckable(true);
        a->setData(id);
        a->setChecked(id == m_settings.Config.DictionaryLanguage);
        m_dictGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, id] {
            m_settings.Config.DictionaryLanguage = id;
            SettingsChanged();
        });
    };
    add(_("&None"), 0);
    m_dictMenu->addSeparator();
    for (int i = 0; i < m_dictLangList.size(); ++i)
        add(m_dictLangList.at(i), m_dictLangIds.at(i));
}

void THauptForm::SelectDictionaries()
{
    // Every installed dictionary, ticked when it is loaded at start (all when the list is empty).
    TEntryList entries;
    QList<quint16> ids;
    for (const TDictionaryProps &d : m_spellCheck->AllDictionaries()) {
        if (d.Id == 0 || ids.contains(d.Id))
            continue;
        const bool ticked = m_settings.Dictionaries.isEmpty() || m_settings.Dictionaries.contains(d.Id);
        entries.append(TListEntry{TSynEditSpellCheck::LanguageNameOf(d.Id), ticked ? 1 : 0});
        ids << d.Id;
    }
    if (!ExecuteSelectListItemsDialog(MainFormCenterPos, _("Dictionaries"), _("Select dictionaries to be loaded"),
                                      _("Languages"), entries))
        return;
    m_settings.Dictionaries.clear();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).object.toInt() & 1)
            m_settings.Dictionaries << ids.at(i);
    }
    // Kept whether or not the program restarts now.
    SettingsChanged();
    Restart::RequestRestart(_("To change the selection of dictionaries, the program must be restarted!"), this,
                            m_programArgs);
}

QList<QPair<QString, quint16>> THauptForm::DictLanguages() const
{
    QList<QPair<QString, quint16>> out;
    for (int i = 0; i < m_dictLangList.size(); ++i)
        out.append({m_dictLangList.at(i), m_dictLangIds.at(i)});
    return out;
}

void THauptForm::SelectDocumentDictionary(TMDIForm *form)
{
    if (form && (form->FileType() == ftHtml || form->FileType() == ftText))
        m_spellCheck->SelectDictionary(quint16(form->TextLangId()));
    else
        m_spellCheck->SelectDictionary(quint16(0));
    if (form)
        form->TextBuffer()->update();
}
