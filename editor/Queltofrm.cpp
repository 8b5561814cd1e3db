// The main window: its making, start and end, title and activation.
#include "editor/Queltofrm.h"

#include "editor/QueltofrmKeys.h"
#include "editor/QueltofrmMacros.h"
#include "editor/QueltofrmPrefs.h"
#include "editor/QueltofrmPrint.h"
#include "editor/QueltofrmRemoveTags.h"
#include "editor/QueltofrmSearch.h"
#include "editor/QueltofrmTransfer.h"
#include "editor/ExplorerPane.h"
#include "editor/ProjectCommands.h"
#include "editor/Restart.h"
#include "editor/SaveRecovery.h"
#include "editor/StartScreen.h"
#include "editor/SynEditSpell.h"
#include "editor/FindReplDlg.h"
#include "editor/MacroPage.h"
#include "editor/insert/HtmlCharDlg.h"
#include "editor/insert/InsertDialogs.h"
#include "editor/insert/URLDialog.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/LongWork.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/StringUtils.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/SelectColorDlg.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "platform/LanguageIds.h"
#include "platform/SaveFile.h"
#include "publishing/TransferStat.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <utility>

THauptForm::THauptForm(const QStringList &args, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("HauptForm"));
    m_services = CreateServices(*this);
    FormCreate(args);
}

THauptForm::~THauptForm()
{
    qApp->removeEventFilter(this);
    // The document area outlives this part of the form: no activation may reach it any more.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    m_fileTabs->Detach();
    // The features hear their widgets die after this body: the services they ask go last.
    m_services->setParent(nullptr);
    m_services->setParent(this);
    InsertDialogs::SetUrlOptions(nullptr);
    TSettingsHub::Instance().SetFileName(QString());
}

TTransferDriver *THauptForm::Transfer() const
{
    return m_transferCommands ? m_transferCommands->Driver() : nullptr;
}

TTransferStatus *THauptForm::TransferStatus() const
{
    return m_transferCommands ? m_transferCommands->Status() : nullptr;
}

TStartScreen *THauptForm::StartScreen() const
{
    return m_startScreen;
}

QAction *THauptForm::Action(const QString &objectName) const
{
    for (QAction *a : m_actions) {
        if (a->objectName() == objectName)
            return a;
    }
    return nullptr;
}

void THauptForm::FormCreate(const QStringList &args)
{
    // A new settings file starts with [Config], then the projects', then the window's others.
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this, &THauptForm::WriteLeadingSection);
    // The settings file the command line names, and the dictionaries built while the window is.
    GetProgramPaths(m_paths.AppPath, m_paths.UserPath);
    m_paths.DictPath = PrgPath + QStringLiteral("dict/");
    m_comLineFiles.clear();
    ReadCommandLine(args);
    m_spellCheck = new TSynEditSpellCheck(this, caText);
    const auto ini = TUnicodeIniFile::CreateForRead(m_paths.IniName);
    StartDictionaries(*ini);

    CreateActions();
    // Features add to it while they are installed; the preview puts its commands first.
    m_viewMenu = new QMenu(QStringLiteral("&View"), this);
    m_viewMenu->setObjectName(QStringLiteral("mnView"));
    CreateLayout();
    CreateMenus();
    m_projects = new TProjectCommands(*m_services);
    m_projects->Install();
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this, &THauptForm::WriteSettingsSections);
    WatchLongWork();
    GnuGetText::TranslateComponent(this);

    SetMainForm(this);
    m_programArgs = args;
    InitProgramInfo(QStringLiteral("Lindaro"), QStringLiteral(" - Vers. 6.4"),
                    QStringLiteral(QUELTO_COPYRIGHT), 3, m_progVersName, m_progVersText, m_progVersDate);
    SetApplicationTitle(QStringLiteral("Lindaro"));

    m_idList.Clear();
    m_languages = new TLanguageList(PrgPath, QString(), this);
    m_languages->SetMenu(m_langMenu);
    m_languages->LoadLanguageNames(LangCode());
    m_languages->OnLanguageItemClick = [this](QObject *, const QString &code) {
        Restart::ChangeInterfaceLanguage(code, this, m_programArgs);
    };
    m_ideDecComma = LangCode().compare(QLatin1String("EN"), Qt::CaseInsensitive) != 0;
    m_paths.LogName = ChangeExt(m_paths.IniName, QStringLiteral("log"));
    SaveRecovery::SetNewDocumentList(ChangeExt(m_paths.IniName, QStringLiteral("kept")));
    ReadSettings(*ini);
    m_transferCommands = new TTransferCommands(*m_services);
    m_transferCommands->Install();
    // search in files and anchor list: pages, filter and the four search histories
    m_search = new TSearchPages(*m_services);
    m_search->Install();
    m_printing = new TPrintCommands(*m_services);
    m_printing->Install();
    m_removeTags = new TRemoveTagsCommand(*m_services);
    m_removeTags->Install();

    CreatePreview();
    TranslateLateTexts();

    m_recentFiles = std::make_unique<THistoryList>();
    m_recentFiles->SetMaxLen(10);
    m_recentFiles->LoadFromIni(m_paths.IniName, QStringLiteral("RecentFiles"));
    m_recentFiles->SetMenu(m_recentMenu);
    m_recentFiles->OnAutoItemClick = [this](QObject *, const QString &text) { OpenFile(text); };
    // The list writes its section with the settings, as long as its menu lives.
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, m_recentMenu,
            [this](TUnicodeIniFile &ini) { m_recentFiles->SaveToIni(ini, QStringLiteral("RecentFiles"), true); });

    for (int t = 0; t < FileTypeCount; ++t) {
        m_highlighters[t] = CreateHighlighter(TFileTypes(t));
        if (m_highlighters[t]) {
            HighlighterFiles::Load(*m_highlighters[t], TFileTypes(t), m_paths.IniName, PrgPath, PrgName);
        }
    }

    m_saveTimer = new QTimer(this);
    connect(m_saveTimer, &QTimer::timeout, this, &THauptForm::AutoSaveAll);
    if (m_settings.Config.AutoSave > 0)
        m_saveTimer->start(m_settings.Config.AutoSave * 60000);

    m_preferences = new TPreferenceCommands(*m_services);
    m_preferences->Install();
    // after every feature added its items
    m_preferences->OrderPreferenceMenu();
    qApp->installEventFilter(this);
}

void THauptForm::ReadCommandLine(const QStringList &args)
{
    m_paths.IniName = MakeFileName(m_paths.AppPath, PrgName, QStringLiteral("ini"));
    for (const QString &arg : args) {
        if (arg == QLatin1String("-") || arg == QLatin1String("--"))
            continue;
        if (arg.startsWith(QLatin1Char('-'))) {
            QString opt = arg.startsWith(QLatin1String("--")) ? arg.mid(2) : arg.mid(1);
            // The name is taken literally here; only the language file's folder expands it.
            if (MatchOptionKey(opt, QStringLiteral("ini")))
                m_paths.IniName = MakeFileName(m_paths.AppPath, opt, QStringLiteral("ini"));
            continue;
        }
        m_comLineFiles << arg;
    }
}

TFormDefaults THauptForm::FormDefaults() const
{
    TFormDefaults d;
    if (m_macros)
        d.MinMacroSplit = m_macros->MacroPage()->MinListWidth();
    return d;
}

void THauptForm::ReadSettings(const TUnicodeIniFile &ini)
{
    SetCustomColors(m_settings.Config.CustomColors);
    m_ideDecComma = m_settings.Config.DecimalComma;
    m_projects->ReadProjectsSection(ini);
    ReadFormSection(ini, m_settings.Form, FormDefaults());
    for (int t = 0; t < FileTypeCount; ++t) {
        m_editorProps[t] = DefaultSynEditProperties(TFileTypes(t));
        m_gutterProps[t] = TSynGutterProperties();
        ReadFileTypeSection(ini, FileTypeRow(TFileTypes(t)).Section, m_editorProps[t], m_gutterProps[t]);
    }
    ReadPrinterSection(ini, m_settings.Printer);
    ReadListSections(ini, m_settings);
}

bool THauptForm::Init()
{
    // Before the start screen shows: a window of the main window creates the main window's own,
    // which keeps the rule of its first place (the frame's corner) from then on.
    m_placed = true;
    RestoreWindowRect();
    m_startScreen = new TStartScreen(this);
    m_startScreen->ShowMsg(VersInfo);
    m_startScreen->ShowStatus(_("Loading dictionaries ..."));
    TLongWork::ProcessEvents();
    LoadDictionaries();
    m_preview->Init(m_paths.IniName);
    FindReplDialog()->LoadFromIni(m_paths.IniName);
    InsertDialogs::LoadFromIni(*TUnicodeIniFile::CreateForRead(m_paths.IniName));
    InsertDialogs::SetAppPath(m_paths.AppPath); // image downloads
    InsertDialogs::SetUrlOptions([this](TURLEingabeDialog &dlg) {
        dlg.DecComma = m_ideDecComma;
        dlg.SizeDec1000 = m_settings.Config.FileSizeFormat;
        const TProjectInfo *project = m_services->ActiveProject();
        dlg.LinkCase = project ? project->CaseMode : tcNone;
    });
    m_startScreen->ShowStatus(_("Loading project ..."));
    m_startScreen->ShowProject(QString());
    TLongWork::ProcessEvents();
    SetShellDirDialogIni(m_paths.IniName, QStringLiteral("RecentFolders"));

    // The HTML character list in the interface language.
    HtmlCharDialog()->LoadCharList(PrgPath, QStringLiteral("html-codes.txt"), HtmlCharListFileName(LangCode()));
    m_macros->LoadMacros();

    m_keyboard->LoadKeyLayout();

    // Projects root, default project, project choice and the command-line files.
    if (!m_projects->StartUp(m_comLineFiles)) {
        if (m_startScreen)
            m_startScreen->close();
        return false;
    }

    m_printing->SelectPrinter();
    WaitForStartScreen();
    if (m_startScreen) {
        m_startScreen->close();
        m_startScreen->deleteLater();
    }
    m_initDone = true;
    // From now on saves write the settings file: a start the user cancels leaves it as it was.
    TSettingsHub::Instance().SetFileName(m_paths.IniName);
    // What a killed writer left beside the files this program keeps.
    RemoveDeadTemporariesIn(m_paths.AppPath);
    for (TMDIForm *doc : Documents())
        if (!doc->TextName().isEmpty())
            RemoveDeadTemporaries(doc->TextName());
    emit m_services->started();
    return true;
}

void THauptForm::WaitForStartScreen()
{
    // The window shows with each name shown its time and the dictionaries being built ready to check.
    // A screen nobody sees any more needs no pauses.
    if (m_startScreen && !m_startScreen->isVisible())
        m_startScreen->SkipPauses();
    TLongWork::WaitUntil([this] {
        return m_spellCheck->AllDictionariesReady() && (!m_startScreen || m_startScreen->NamesShown());
    });
}

void THauptForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void THauptForm::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // Long work stops first (a search after its file, a transfer after its last reports);
    // the window closes when it has ended.
    if (CloseDuringLongWork()) {
        event->ignore();
        return;
    }
    StoreWindowRect();
    // Closing the window may be cancelled like File > Quit.
    if (!CloseAllDocuments(true)) {
        // The end did not come about (a copy could not be written): the next questions are
        // the user's again. A question the coming end cancelled leaves the end as it is.
        if (std::exchange(m_endRequested, false))
            SetProgramEnding(false);
        event->ignore();
        return;
    }
    FormClose();
    m_closed = true;
    event->accept();
}

void THauptForm::FormClose()
{
    const Qt::WindowStates st = windowState();
    m_settings.Form.State = st & Qt::WindowMinimized ? 1 : st & Qt::WindowMaximized ? 2 : 0;
    if (m_preview)
        m_preview->ClosePreview();
    // The windows it made end with it: the find dialog, the character list, ...
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w->isVisible())
            w->close();
    hide();
    // Every owner of a section still lives: the one rewrite of the settings file at the end.
    SaveSettings();
    // The browser cache goes with the preview windows.
    m_preview.reset();
}

void THauptForm::TranslateLateTexts()
{
    for (QMenu *menu : {m_viewMenu, m_engineMenu}) {
        if (!menu)
            continue;
        menu->setTitle(_(menu->title()));
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            // A hint made from the English caption follows it into the interface language.
            const QString caption = a->text().section(QLatin1Char('\t'), 0, 0);
            if (a->statusTip() == QString(caption).remove(QLatin1Char('&')))
                a->setStatusTip(_(caption).remove(QLatin1Char('&')));
            a->setText(_(a->text()));
        }
    }
}

void THauptForm::SetApplicationTitle(const QString &title)
{
    m_appTitle = title;
    QGuiApplication::setApplicationDisplayName(title);
    UpdateTitle();
}

void THauptForm::UpdateTitle()
{
    // Qt's MDI area writes the maximised child's title into ours and takes it out again when
    // windows change activation (after a dialog, at a restart): the title is ours alone.
    QString title = _("Quelto") + m_progVersText;
    if (const TMDIForm *doc = ActiveDocument(); doc && !doc->windowTitle().isEmpty())
        title += QStringLiteral(" - [") + doc->windowTitle() + u']';
    // The separator the platform puts before the display name, which it then does not repeat.
    title += QStringLiteral(" \u2014 ") + m_appTitle;
    if (title == windowTitle())
        return;
    m_settingTitle = true;
    setWindowTitle(title);
    m_settingTitle = false;
}

void THauptForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && !m_settingTitle)
        UpdateTitle();
    // The window manager has shown the window when it activates it: the first place is done.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_frameChecked) {
        FitFrameToScreen();
        m_frameChecked = true;
    }
}

void THauptForm::ShowAbout()
{
    InfoDialog(_("Quelto") + QLatin1Char('|') + m_progVersName + m_progVersText + QStringLiteral(" - ") + m_progVersDate +
               QStringLiteral("\r\n") + VersInfo.Copyright + QStringLiteral("\r\n") + _("E-Mail:") +
               QLatin1Char(' ') + QStringLiteral(QUELTO_CONTACT));
}

void THauptForm::ApplicationActivated()
{
    if (TMDIForm *doc = ActiveDocument())
        doc->Activate();
    QWidget *front = nullptr;
    if (TTransferStatus *status = TransferStatus(); status && status->isVisible())
        front = status;
    else
        front = QApplication::activeModalWidget();
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

QString THauptForm::HtmPath() const
{
    return m_projects ? m_projects->HtmPath() : QString();
}

bool THauptForm::LoadingProj() const
{
    return m_projects && m_projects->LoadingProj();
}

QString THauptForm::ExplorerFolder() const
{
    return m_explorer->ExplorerFolder();
}

void THauptForm::ShowFolderInTree(const QString &folder)
{
    m_explorer->ShowFolderInTree(folder);
}

void THauptForm::RefilterExplorer()
{
    m_explorer->RefilterExplorer();
}

void THauptForm::ShowFileInExplorer(const QString &fileName)
{
    m_explorer->ShowFileInExplorer(fileName);
}

QTreeView *THauptForm::FolderTree() const
{
    return m_explorer->FolderTree();
}

QTreeView *THauptForm::FileList() const
{
    return m_explorer->FileList();
}
