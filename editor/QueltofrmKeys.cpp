// The program's keyboard layout and Preferences > "&Editor" > "&Keyboard ..".
#include "editor/QueltofrmKeys.h"

#include "editor/HtmlEdKeyDlg.h"
#include "editor/MainWindowServices.h"
#include "editor/QueltoMDI.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"

#include <QAction>
#include <QMenu>

// The main window is the QObject parent and deletes this object with itself.
TKeyboardCommands::TKeyboardCommands(TMainWindowServices &services)
    : QObject(services.Window()), m_services(services)
{
}

TKeyboardCommands::~TKeyboardCommands() = default;

void TKeyboardCommands::Install()
{
    QWidget *window = m_services.Window();
    // Made before the window's translation pass, which translates the texts.
    QMenu *keys = m_services.Menu(msEditorPreferences)->addMenu(QStringLiteral("&Keyboard .."));
    keys->setObjectName(QStringLiteral("mnKeyboard"));
    auto *edit = new QAction(QStringLiteral("&Edit layout ..."), window);
    edit->setObjectName(QStringLiteral("ActionEditKeys"));
    connect(edit, &QAction::triggered, this, &TKeyboardCommands::EditKeyLayout);
    auto *reset = new QAction(QStringLiteral("&Default layout ..."), window);
    reset->setObjectName(QStringLiteral("ActionDefaultKeys"));
    connect(reset, &QAction::triggered, this, &TKeyboardCommands::DefaultKeyLayout);
    keys->addAction(edit);
    keys->addAction(reset);
    m_services.AddActions({edit, reset});
}

// Makes the dialog and its overview together on the first call; later calls return the same
// dialog, so a layout is always edited in one place.
TKeyboardDialog *TKeyboardCommands::KeyboardDialog()
{
    if (m_keyboardDialog)
        return m_keyboardDialog;
    // Made when first opened; both translate their texts themselves.
    QWidget *window = m_services.Window();
    m_keyboardDialog = new TKeyboardDialog(window);
    m_showKeyCodes = new TShowKeyCodes(window);
    m_keyboardDialog->Overview = m_showKeyCodes;
    m_keyboardDialog->CompleteLayout = [this](TSynEditKeyStrokes &ks) {
        // A loaded layout lacks nothing that the start would add.
        KeyLayout::AddMissingEditorCommands(ks);
        KeyLayout::AddMissingActionCommands(ks, m_services.Actions());
        if (TMDIForm *doc = m_services.ActiveDocument()) {
            KeyLayout::AddMissingActionCommands(ks, doc->ActionList());
        } else {
            // The probe lives only for this block and lends its action list. With no document
            // open, the document commands would otherwise be missing from the loaded layout.
            TMDIForm probe(nullptr, ftText, nullptr);
            KeyLayout::AddMissingActionCommands(ks, probe.ActionList());
        }
    };
    return m_keyboardDialog;
}

TShowKeyCodes *TKeyboardCommands::KeyCodesOverview()
{
    // Called for its side effect: the overview is made along with the dialog, and the pointer is
    // null before that.
    KeyboardDialog();
    return m_showKeyCodes;
}

QString TKeyboardCommands::KeyFileName() const
{
    return ChangeExt(m_services.Paths().IniName, QStringLiteral("key"));
}

// With no document open this only notes the wish; GiveKeyStrokes or KeyStrokes does the reading
// later, whichever comes first.
void TKeyboardCommands::LoadKeyLayout()
{
    m_layoutWanted = true;
    const QList<TMDIForm *> docs = m_services.Documents();
    if (!docs.isEmpty() && !m_layoutRead)
        readLayout(docs.front()->ActionList());
}

void TKeyboardCommands::GiveKeyStrokes(TMDIForm &doc)
{
    // Every document window has the same commands with the same keys until it takes a layout.
    if (m_layoutWanted && !m_layoutRead)
        readLayout(doc.ActionList());
    doc.SetKeyStrokes(m_actKeyStrokes);
}

// Hands out the layout itself, not a copy: the key dispatch looks strokes up in it and the layout
// dialog works on it.
TSynEditKeyStrokes &TKeyboardCommands::KeyStrokes()
{
    if (m_layoutWanted && !m_layoutRead) {
        const TMDIForm probe(nullptr, ftText, nullptr);
        readLayout(probe.ActionList());
    }
    return m_actKeyStrokes;
}

void TKeyboardCommands::readLayout(const QList<QAction *> &docActions)
{
    // Set before the work, so that a call coming back here during the reading does not start a
    // second one.
    m_layoutRead = true;
    const QList<QAction *> &actions = m_services.Actions();
    KeyLayout::RegisterActionCommands(QueltoCommands(), actions);
    KeyLayout::RegisterActionCommands(QueltoCommands(), docActions);
    KeyLayout::InitKeyStrokes(m_actKeyStrokes, KeyFileName(), actions, docActions);
    // Only the window's actions are brought up to date here; a document gets its keys through
    // SetKeyStrokes.
    KeyLayout::UpdateKeyStrokes(m_actKeyStrokes, actions);
}

bool TKeyboardCommands::SaveKeyLayout()
{
    // Never read, never changed: the key file stays as it is.
    if (m_layoutWanted && !m_layoutRead)
        return true;
    const auto saved = KeyLayout::SaveToFile(KeyFileName(), m_actKeyStrokes);
    if (!saved)
        ErrorDialog(TMsgText::Plain(saved.Message()));
    return saved.Ok();
}

// The layout takes effect before it is written. When writing fails, SaveKeyLayout has told the
// user and the new keys still hold for this session.
void TKeyboardCommands::ApplyLayout()
{
    KeyLayout::UpdateKeyStrokes(m_actKeyStrokes, m_services.Actions());
    for (TMDIForm *doc : m_services.Documents())
        doc->SetKeyStrokes(m_actKeyStrokes);
    SaveKeyLayout();
}

void TKeyboardCommands::EditKeyLayout()
{
    KeyboardDialog()->StartFolder = m_services.Paths().AppPath;
    // KeyStrokes() reads a layout that is still outstanding, so the dialog never opens on an
    // unread one. A cancelled dialog changes neither menus, documents nor the key file.
    if (!m_keyboardDialog->Execute(KeyStrokes()))
        return;
    ApplyLayout();
}

void TKeyboardCommands::DefaultKeyLayout()
{
    // The defaults need the document commands too, and these come from the active document's
    // action list; without a document the command does nothing.
    TMDIForm *active = m_services.ActiveDocument();
    if (!active || !ConfirmDialog(_("Reset keyboard layout to default?"), mbYes))
        return;
    KeyLayout::SetDefaultKeyStrokes(m_actKeyStrokes, m_services.Actions(), active->ActionList());
    // The menus show the keys that run their commands now.
    ApplyLayout();
}
