// The main window's upper panel above the documents and its macro page.
#include "editor/Queltofrm.h"

#include "editor/MacroPage.h"
#include "editor/StartScreen.h"
#include "editor/UpperPanel.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"

#include <QAction>
#include <QIcon>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

void THauptForm::CreateUpperPanel(QWidget *docArea, QVBoxLayout *docLayout)
{
    m_upperPanel = new TUpperPanel(docArea);
    docLayout->addWidget(m_upperPanel);
    m_macroPage = new TMacroPage(m_upperPanel);
    m_upperPanel->AddPage(m_macroPage);
    connect(m_upperPanel, &TUpperPanel::heightDragged, this, [this](int h) { m_settings.Form.EditSplit = h; });
    connect(m_macroPage, &TMacroPage::listWidthChanged, this, [this](int w) { m_settings.Form.MacroSplit = w; });
    connect(m_macroPage, &TMacroPage::macrosChanged, this, [this] {
        if (const auto saved = SaveMacros(); !saved)
            ErrorDialog(TMsgText::Plain(saved.Message()));
    });
    CreateMacroCommands();

    m_showMacros = new QAction(QStringLiteral("&Text macros"), this);
    m_showMacros->setObjectName(QStringLiteral("ActionShowMacros"));
    m_showMacros->setCheckable(true);
    m_showMacros->setStatusTip(QStringLiteral("Show or hide text macros"));
    connect(m_showMacros, &QAction::triggered, this, [this](bool on) { ShowMacroPanel(on); });
    m_actions << m_showMacros;
    if (m_macroButton) {
        m_macroButton->setToolTip(QStringLiteral("Show or hide text macros"));
        m_macroButton->setAutoRaise(true);
        connect(m_macroButton, &QToolButton::clicked, this, [this] { ShowMacroPanel(!m_macrosShown); });
    }
    connect(m_pcLeft, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget *left = m_pcLeft->widget(index);
        for (const auto &link : std::as_const(m_upperLinks))
            if (link.first == left) {
                ShowUpperPage(link.second);
                return;
            }
        ShowMacroPage();
    });
    UpdateMacroButton();
}

void THauptForm::LinkUpperPage(QWidget *leftPage, QWidget *upperPage)
{
    if (m_upperPanel->Pages()->indexOf(upperPage) < 0)
        m_upperPanel->AddPage(upperPage);
    m_upperLinks.append(qMakePair(leftPage, upperPage));
    if (m_pcLeft->currentWidget() == leftPage)
        ShowUpperPage(upperPage);
}

void THauptForm::ShowUpperPage(QWidget *page)
{
    if (m_upperPanel->Pages()->indexOf(page) < 0)
        m_upperPanel->AddPage(page);
    EndMacroEdit();
    m_upperPanel->ShowPage(page);
    m_upperPanel->SetPagesHeight(m_settings.Form.EditSplit);
    m_macroButton->setEnabled(false);
    m_showMacros->setEnabled(false);
}

void THauptForm::ShowMacroPage()
{
    m_upperPanel->ShowPage(m_macroPage);
    m_upperPanel->SetPagesHeight(m_macrosShown ? m_settings.Form.EditSplit : 0);
    m_macroButton->setEnabled(true);
    m_showMacros->setEnabled(true);
    UpdateMacroButton();
}

void THauptForm::ShowMacroPanel(bool show)
{
    m_macrosShown = show;
    if (!show)
        EndMacroEdit();
    if (m_upperPanel->CurrentPage() == m_macroPage)
        ShowMacroPage();
    else
        UpdateMacroButton();
}

void THauptForm::UpdateMacroButton()
{
    // "UP" while the page is open, "DOWN" while it is closed.
    m_macroButton->setIcon(QIcon::fromTheme(m_macrosShown ? QStringLiteral("go-up") : QStringLiteral("go-down")));
    m_macroButton->setProperty("glyph", m_macrosShown ? QStringLiteral("UP") : QStringLiteral("DOWN"));
    m_showMacros->setChecked(m_macrosShown);
}

void THauptForm::EndMacroEdit()
{
    m_macroPage->EndEdit();
}

namespace {
// Key-table commands of the text macros.
enum : int {
    cmMacroNew = 3010, cmMacroDelete = 3011, cmMacroInsert = 3012, cmMacroUp = 3013,
    cmMacroDown = 3014, cmMacroRename = 3015, cmMacroReplace = 3016, cmMacroEdit = 3017,
};
constexpr quint16 kCtrlAltM = 0x4000 | 0x8000 | 'M';
constexpr quint16 kCtrlShiftM = 0x4000 | 0x2000 | 'M';
} // namespace

void THauptForm::CreateMacroCommands()
{
    auto add = [this](const char *name, const char *caption, int tag, quint16 key, const char *hint,
                      const char *icon) {
        auto *a = new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        QueltoAction::Setup(a, tag, key, QStringLiteral("Macros"), QString::fromUtf8(hint));
        a->setToolTip(a->statusTip());
        m_actions << a;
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
    m.Edit->setCheckable(true);
    connect(m.New, &QAction::triggered, m_macroPage, &TMacroPage::NewMacro);
    connect(m.Delete, &QAction::triggered, m_macroPage, &TMacroPage::DeleteMacro);
    connect(m.Insert, &QAction::triggered, m_macroPage, &TMacroPage::InsertMacro);
    connect(m.Up, &QAction::triggered, m_macroPage, &TMacroPage::MoveUp);
    connect(m.Down, &QAction::triggered, m_macroPage, &TMacroPage::MoveDown);
    connect(m.Rename, &QAction::triggered, m_macroPage, &TMacroPage::RenameMacro);
    connect(m.Replace, &QAction::triggered, m_macroPage, &TMacroPage::ReplaceMacro);
    connect(m.Edit, &QAction::triggered, m_macroPage, &TMacroPage::EditMacro);
    m_macroPage->SetActions(m);
    m_macroPage->ActiveEditor = [this]() -> TSynEdit * {
        TMDIForm *doc = ActiveDocument();
        return doc ? doc->TextBuffer() : nullptr;
    };
    m_macroPage->Caption = [this] { return _("Quelto") + m_progVersText; };
}

QString THauptForm::MacroFileName() const
{
    return ChangeExt(m_paths.IniName, QStringLiteral("mac"));
}

void THauptForm::LoadMacros()
{
    m_macroPage->Preview()->setFont(m_editorProps[ftHtml].Font);
    m_macroPage->SetListWidth(m_settings.Form.MacroSplit);
    QString error;
    if (!m_macroPage->LoadMacros(MacroFileName(), &error))
        ErrorDialog(TMsgText::Plain(TryFormat(_("Error reading \"%s\""), MacroFileName()) + QStringLiteral("\r\n") + error));
}

TResult<> THauptForm::SaveMacros()
{
    const auto saved = m_macroPage->SaveMacros(MacroFileName());
    if (saved)
        return saved;
    return TResult<>::Fail(saved.Code(),
                           TryFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\""),
                                     MacroFileName())
                               + QStringLiteral("\r\n") + saved.Message());
}
