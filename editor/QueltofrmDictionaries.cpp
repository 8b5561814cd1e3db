// The dictionaries: loaded at the start, the default language's menu, the choice of those
// loaded, each document's language.
#include "editor/Queltofrm.h"

#include "editor/Restart.h"
#include "editor/StartScreen.h"
#include "editor/SynEditSpell.h"
#include "foundation/GnuGetText.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/SelectListItems.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// How long the start screen shows each dictionary's name at least; QUELTO_START_PAUSE_MS
// changes it for measurements.
int dictionaryPauseMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUELTO_START_PAUSE_MS", &ok);
    return ok && ms >= 0 ? ms : 500;
}

} // namespace

void THauptForm::LoadDictionaries()
{
    QList<quint16> shown;
    connect(m_spellCheck, &TSynEditSpellCheck::DictLoad, this, [&shown](quint16 langId) { shown << langId; });
    m_spellCheck->SetOptions(sscoAutoSpellCheck | sscoHourGlass | sscoIgnoreSingleChars | sscoSuggestWords);
    TIdArray ids;
    for (int id : std::as_const(m_settings.Dictionaries)) {
        if (id > 0)
            ids.push_back(quint16(id));
    }
    m_spellCheck->LoadDictionaries(m_paths.DictPath, ids);
    disconnect(m_spellCheck, &TSynEditSpellCheck::DictLoad, this, nullptr);
    // Built on a worker while their names are shown and the rest of the start goes on;
    // Init waits for both at its end (WaitForStartScreen).
    m_spellCheck->PrepareDictionaries();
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
    if (!ExecuteSelectListItemsDialog(MainFormCenterPos, windowTitle(), _("Select dictionaries to be loaded"),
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
