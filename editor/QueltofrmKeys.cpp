// The main window's keyboard layout commands: Preferences > "&Editor" > "&Keyboard ..".
#include "editor/Queltofrm.h"

#include "editor/HtmlEdKeyDlg.h"
#include "editor/StartScreen.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"

#include <QAction>
#include <QMenu>

void THauptForm::CreateKeyboardCommands()
{
    // Both dialogs live as long as the main window.
    m_keyboardDialog = new TKeyboardDialog(this);
    m_showKeyCodes = new TShowKeyCodes(this);
    m_keyboardDialog->Overview = m_showKeyCodes;
    m_keyboardDialog->CompleteLayout = [this](TSynEditKeyStrokes &ks) {
        // A loaded layout lacks nothing that the start would add.
        KeyLayout::AddMissingEditorCommands(ks);
        KeyLayout::AddMissingActionCommands(ks, m_actions);
        if (TMDIForm *doc = ActiveDocument()) {
            KeyLayout::AddMissingActionCommands(ks, doc->ActionList());
        } else {
            TMDIForm probe(nullptr, ftText, nullptr);
            KeyLayout::AddMissingActionCommands(ks, probe.ActionList());
        }
    };

    QMenu *keys = m_editorPrefMenu->addMenu(QStringLiteral("&Keyboard .."));
    keys->setObjectName(QStringLiteral("mnKeyboard"));
    auto *edit = new QAction(QStringLiteral("&Edit layout ..."), this);
    edit->setObjectName(QStringLiteral("ActionEditKeys"));
    connect(edit, &QAction::triggered, this, &THauptForm::EditKeyLayout);
    auto *reset = new QAction(QStringLiteral("&Default layout ..."), this);
    reset->setObjectName(QStringLiteral("ActionDefaultKeys"));
    connect(reset, &QAction::triggered, this, &THauptForm::DefaultKeyLayout);
    keys->addAction(edit);
    keys->addAction(reset);
    m_actions << edit << reset;
}

void THauptForm::EditKeyLayout()
{
    m_keyboardDialog->StartFolder = m_paths.AppPath;
    if (!m_keyboardDialog->Execute(ActKeyStrokes))
        return;
    KeyLayout::UpdateKeyStrokes(ActKeyStrokes, m_actions);
    for (TMDIForm *doc : Documents())
        doc->SetKeyStrokes(ActKeyStrokes);
    SaveKeyLayout();
}

void THauptForm::DefaultKeyLayout()
{
    TMDIForm *active = ActiveDocument();
    if (!active || !ConfirmDialog(_("Reset keyboard layout to default?"), mbYes))
        return;
    KeyLayout::SetDefaultKeyStrokes(ActKeyStrokes, m_actions, active->ActionList());
    // The menus show the keys that run their commands now.
    KeyLayout::UpdateKeyStrokes(ActKeyStrokes, m_actions);
    for (TMDIForm *doc : Documents())
        doc->SetKeyStrokes(ActKeyStrokes);
    SaveKeyLayout();
}
