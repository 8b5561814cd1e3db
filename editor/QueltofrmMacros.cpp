// The text macros: their page in the upper panel, its button, the commands and the macro file.
#include "editor/QueltofrmMacros.h"

#include "editor/HtmlEdKeyDlg.h"
#include "editor/HtmlOptDlg.h"
#include "editor/MacroPage.h"
#include "editor/MainWindowServices.h"
#include "editor/QueltoMDI.h"
#include "editor/QueltofrmSettings.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "platform/SynEdit.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// Key-table commands of the text macros.
enum : int {
    // These ids go to QueltoAction::Setup as the tag of each macro command, so two commands must
    // not share one. The view and file commands in the other files use 2001 to 2005.
    cmMacroNew = 3010, cmMacroDelete = 3011, cmMacroInsert = 3012, cmMacroUp = 3013,
    cmMacroDown = 3014, cmMacroRename = 3015, cmMacroReplace = 3016, cmMacroEdit = 3017,
};
// The low byte is the virtual key; the high bits are 0x2000 for Shift, 0x4000 for Ctrl and 0x8000
// for Alt. With 'M' = 0x4D this gives 0xC04D, and kCtrlShiftM below gives 0x604D.
constexpr quint16 kCtrlAltM = 0x4000 | 0x8000 | 'M';
constexpr quint16 kCtrlShiftM = 0x4000 | 0x2000 | 'M';
} // namespace

// The window becomes the QObject parent and so deletes this object. The services are kept by
// reference and must outlive it.
TMacroCommands::TMacroCommands(TMainWindowServices &services) : QObject(services.Window()), m_services(services)
{
}

TMacroCommands::~TMacroCommands() = default;

// The order matters: CreateMacroCommands uses m_macroPage, and the handlers connected at the end
// use the page, the button and the action without a null check, so all three are made first.
void TMacroCommands::Install()
{
    // Made before the window's translation pass, which translates the texts.
    QWidget *window = m_services.Window();
    m_macroPage = new TMacroPage(window); // the upper panel takes it
    m_services.AddUpperPage(m_macroPage);
    // The width goes only into the settings in memory; LoadMacros gives it back to the page at the
    // next start.
    connect(m_macroPage, &TMacroPage::listWidthChanged, this,
            [this](int w) { m_services.Settings().Form.MacroSplit = w; });
    // Each change in the page rewrites the macro file at once. SaveMacros only returns its
    // failure, so the message is shown here.
    connect(m_macroPage, &TMacroPage::macrosChanged, this, [this] {
        if (const auto saved = SaveMacros(); !saved)
            ErrorDialog(TMsgText::Plain(saved.Message()));
    });
    CreateMacroCommands();

    m_showMacros = new QAction(QStringLiteral("&Text macros"), window);
    m_showMacros->setObjectName(QStringLiteral("ActionShowMacros"));
    m_showMacros->setCheckable(true);
    m_showMacros->setStatusTip(QStringLiteral("Show or hide text macros"));
    // Listening to triggered and not to toggled lets UpdateMacroButton set the check mark without
    // calling ShowMacroPanel again, since setChecked does not emit triggered.
    connect(m_showMacros, &QAction::triggered, this, [this](bool on) { ShowMacroPanel(on); });
    m_services.AddActions({m_showMacros});
    QMenu *view = m_services.Menu(msView);
    view->addSeparator();
    view->addAction(m_showMacros);

    m_macroButton = new QToolButton(window);
    m_macroButton->setObjectName(QStringLiteral("btnMacros"));
    m_macroButton->setToolTip(QStringLiteral("Show or hide text macros"));
    m_macroButton->setAutoRaise(true);
    // The button is not checkable, so the new state is worked out as the opposite of
    // m_macrosShown.
    connect(m_macroButton, &QToolButton::clicked, this, [this] { ShowMacroPanel(!m_macrosShown); });
    m_services.AddViewButton(m_macroButton);

    connect(&m_services, &TMainWindowServices::upperPageChanged, this, &TMacroCommands::UpperPageChanged);
    // The page starts closed.
    connect(&m_services, &TMainWindowServices::windowShown, this, [this] { ShowMacroPanel(false); });
    UpdateMacroButton();
}

// Leaves m_macrosShown alone when another page takes the panel. When the panel is free again,
// ShowMacroPage restores the open or closed state from it.
void TMacroCommands::UpperPageChanged(QWidget *page)
{
    if (!page || page == m_macroPage) {
        ShowMacroPage();
        return;
    }
    // A running edit ends before the commands are disabled, as the macro page is no longer the one
    // in the panel.
    EndMacroEdit();
    m_macroButton->setEnabled(false);
    m_showMacros->setEnabled(false);
}

void TMacroCommands::ShowMacroPage()
{
    m_services.ShowUpperPage(m_macroPage, m_macrosShown);
    m_macroButton->setEnabled(true);
    m_showMacros->setEnabled(true);
    UpdateMacroButton();
}

// Setting m_macrosShown comes first because ShowMacroPage and UpdateMacroButton both read it.
void TMacroCommands::ShowMacroPanel(bool show)
{
    m_macrosShown = show;
    if (!show)
        EndMacroEdit();
    // While another page holds the panel, only the button and the check mark follow the new state;
    // the macro page does not push that page out.
    if (m_services.CurrentUpperPage() == m_macroPage)
        ShowMacroPage();
    else
        UpdateMacroButton();
}

void TMacroCommands::UpdateMacroButton()
{
    m_macroButton->setIcon(QIcon::fromTheme(m_macrosShown ? QStringLiteral("go-up") : QStringLiteral("go-down")));
    // The property repeats the state as text, so it can be read even if the icon theme lacks the
    // arrow.
    m_macroButton->setProperty("glyph", m_macrosShown ? QStringLiteral("UP") : QStringLiteral("DOWN"));
    m_showMacros->setChecked(m_macrosShown);
}

void TMacroCommands::EndMacroEdit()
{
    m_macroPage->EndEdit();
}

void TMacroCommands::CreateMacroCommands()
{
    QWidget *window = m_services.Window();
    QList<QAction *> actions;
    // Makes one action owned by the window and collects it in the list for AddActions. A key of 0
    // means the command starts without a shortcut.
    auto add = [window, &actions](const char *name, const char *caption, int tag, quint16 key, const char *hint,
                                  const char *icon) {
        auto *a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromUtf8(caption), window);
        a->setObjectName(QString::fromLatin1(name));
        QueltoAction::Setup(a, tag, key, QStringLiteral("Macros"), QString::fromUtf8(hint));
        // This has to follow Setup, which receives the hint; a new action has an empty status tip.
        a->setToolTip(a->statusTip());
        actions << a;
        return a;
    };
    TMacroActions m;
    m.New = add("ActionMacroNew", "&New text macro", cmMacroNew, kCtrlAltM, "Save selected text as macro",
                "document-new");
    m.Delete = add("ActionMacroDelete", "&Delete text macro", cmMacroDelete, 0, "Delete text macro", "edit-delete");
    m.Insert = add("ActionMacroInsert", "&Insert text macro", cmMacroInsert, kCtrlShiftM,
                   "Insert text macro to document", "insert-text");
    m.Up = add("ActionMacroUp", "Move text macro &up", cmMacroUp, 0, "Move text macro up in list", "go-up");
    m.Down = add("ActionMacroDown", "Move text macro &down", cmMacroDown, 0, "Move text macro down in list",
                 "go-down");
    m.Rename = add("ActionMacroRename", "&Rename text macro", cmMacroRename, 0, "Rename text macro", "edit-rename");
    m.Replace = add("ActionMacroReplace", "&Replace text macro with selection", cmMacroReplace, 0,
                    "Replace text macro with selection", "edit-find-replace");
    m.Edit = add("ActionMacroEdit", "&Edit text macro", cmMacroEdit, 0, "Enable text macro editing", "document-edit");
    // Being checkable, the action flips its mark before triggered reaches EditMacro.
    m.Edit->setCheckable(true);
    m_services.AddActions(actions);
    connect(m.New, &QAction::triggered, m_macroPage, &TMacroPage::NewMacro);
    connect(m.Delete, &QAction::triggered, m_macroPage, &TMacroPage::DeleteMacro);
    connect(m.Insert, &QAction::triggered, m_macroPage, &TMacroPage::InsertMacro);
    connect(m.Up, &QAction::triggered, m_macroPage, &TMacroPage::MoveUp);
    connect(m.Down, &QAction::triggered, m_macroPage, &TMacroPage::MoveDown);
    connect(m.Rename, &QAction::triggered, m_macroPage, &TMacroPage::RenameMacro);
    connect(m.Replace, &QAction::triggered, m_macroPage, &TMacroPage::ReplaceMacro);
    connect(m.Edit, &QAction::triggered, m_macroPage, &TMacroPage::EditMacro);
    m_macroPage->SetActions(m);
    // The page asks for the editor at the time of use, so it follows the active document. Without
    // an open document it gets nullptr and has to cope with that.
    m_macroPage->ActiveEditor = [this]() -> TSynEdit * {
        TMDIForm *doc = m_services.ActiveDocument();
        return doc ? doc->TextBuffer() : nullptr;
    };
    m_macroPage->Caption = [this] { return m_services.Caption(); };
}

// Worked out anew at each call from the settings file name, so settings.ini gives settings.mac in
// the same folder.
QString TMacroCommands::MacroFileName() const
{
    return ChangeExt(m_services.Paths().IniName, QStringLiteral("mac"));
}

void TMacroCommands::LoadMacros()
{
    // The preview uses the font of the HTML editor, so the settings must already be read when this
    // runs.
    m_macroPage->Preview()->setFont(m_services.EditorProps(ftHtml).Font);
    m_macroPage->SetListWidth(m_services.Settings().Form.MacroSplit);
    QString error;
    if (!m_macroPage->LoadMacros(MacroFileName(), &error))
        ErrorDialog(TMsgText::Plain(TryFormat(_("Error reading \"%s\""), MacroFileName()) + QStringLiteral("\r\n") + error));
}

TResult<> TMacroCommands::SaveMacros()
{
    // A success is passed through unchanged; only a failure gets a new text.
    const auto saved = m_macroPage->SaveMacros(MacroFileName());
    if (saved)
        return saved;
    // Keeps the original code but puts the file name in front of the reason, which follows on a
    // second line. The sentence is looked up in the "Units" text domain, not the default one.
    return TResult<>::Fail(saved.Code(),
                           TryFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\""),
                                     MacroFileName())
                               + QStringLiteral("\r\n") + saved.Message());
}
