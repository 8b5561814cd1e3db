// The settings file: the window's sections and the one save request of every change.
#include "editor/Queltofrm.h"

#include "editor/KeyFilePassword.h"
#include "editor/ProjectCommands.h"
#include "editor/QueltofrmKeys.h"
#include "editor/QueltofrmMacros.h"
#include "foundation/IniFileUtils.h"
#include "foundation/MsgDialogs.h"
#include "foundation/SettingsHub.h"
#include "foundation/dialogs/SelectColorDlg.h"

#include <QScopedValueRollback>

bool THauptForm::SaveSettings()
{
    if (!WriteSettingsFile())
        return false;
    // The macros are written even when the key file was not.
    const bool keys = m_keyboard->SaveKeyLayout();
    const auto macros = m_macros->SaveMacros();
    if (!macros)
        ErrorDialog(TMsgText::Plain(macros.Message()));
    return macros.Ok() && keys;
}

bool THauptForm::SettingsChanged()
{
    // A dialog that reports a change while the settings are being written waits for the end.
    if (m_writingSettings || m_closed || !m_initDone)
        return true;
    StoreWindowRect();
    return WriteSettingsFile();
}

void THauptForm::SetDynTB(bool on)
{
    if (m_settings.Config.Toolbar == on)
        return;
    m_settings.Config.Toolbar = on;
    SettingsChanged();
}

bool THauptForm::WriteSettingsFile()
{
    m_projects->WriteProjectFiles();
    if (const auto saved = TSettingsHub::Instance().Save(); !saved) {
        ErrorDialog(TMsgText::Plain(saved.Message()));
        return false;
    }
    return true;
}

void THauptForm::WriteLeadingSection(TUnicodeIniFile &ini)
{
    const QScopedValueRollback<bool> writing(m_writingSettings, true);
    // The colour pickers edit the shared list; an unchanged list keeps its stored text.
    TColorList stored{};
    SetCustomColors(stored, m_settings.Config.CustomColors);
    if (stored != CustomColorList())
        m_settings.Config.CustomColors = GetCustomColors();
    WriteConfigSection(ini, m_settings.Config);
}

void THauptForm::WriteSettingsSections(TUnicodeIniFile &ini)
{
    const QScopedValueRollback<bool> writing(m_writingSettings, true);
    WriteDictionariesSection(ini, m_settings);
    WriteFormSection(ini, m_settings.Form);
    for (int t = 0; t < FileTypeCount; ++t)
        WriteFileTypeSection(ini, FileTypeRow(TFileTypes(t)).Section, m_editorProps[t], m_gutterProps[t]);
    WritePrinterSection(ini, m_settings.Printer);
    WriteListSections(ini, m_settings);
    if (KeyFilePassword::IsStored(ini))
        ini.SetAccess(TFileAccess::Private);
}
