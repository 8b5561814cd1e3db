/*
 * Keeps the list of projects, the active one and the combo box that shows them, and carries out
 * the project commands from start-up to close. ReadProjectsSection fills the list, StartUp picks a
 * project and OpenProject makes it current: root folder, spell language and documents. A change of
 * project first closes the documents; the documentsClosing signal then reaches StoreState, which
 * saves the open files into the project and sets m_projectIndex to -1. Code that closes documents
 * must therefore keep the index itself. Install must run before the list is read or written,
 * because both use the combo box.
 */
#include "editor/ProjectCommands.h"

#include "editor/QueltoMDI.h"
#include "editor/MainWindowServices.h"
#include "editor/ProjectOrderDlg.h"
#include "editor/QueltofrmSettings.h"
#include "editor/SelectProjectDlg.h"
#include "editor/StartScreen.h"
#include "editor/SynEditSpell.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "platform/LanguageIds.h"
#include "platform/SaveFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QFileInfo>

namespace {

const QString sProjects = QStringLiteral("Projects");
const QString sProjFolder = QStringLiteral("Quelto-Projects");

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Reads only the file names; ReadProjectsSection loads the projects behind them. Entries that are
// empty or whose file is gone are left out, and StoredIndex keeps the stored position of each one
// kept. With Count 3, Active 2 and the file of Name01 missing, FileNames holds two names,
// StoredIndex is 0 and 2, and Active becomes 1.
TProjectListEntries ReadProjectListEntries(const TUnicodeIniFile &ini)
{
    TProjectListEntries out;
    const int count = qBound(0, ini.ReadInteger(sProjects, "Count", 0), MaxListedProjects);
    const int active = ini.ReadInteger(sProjects, "Active", -1);
    for (int i = 0; i < count; ++i) {
        const QString name = ini.ReadString(sProjects, QStringLiteral("Name") + twoDigits(i), QString());
        if (name.isEmpty() || !QFileInfo(name).isFile())
            continue;
        // The active entry is the one stored at that position, whatever was skipped before it.
        if (i == active)
            out.Active = int(out.FileNames.size());
        out.FileNames << name;
        out.StoredIndex << i;
    }
    return out;
}

bool ProjectRootHolds(const QString &root, const QString &fileName)
{
    if (root.isEmpty())
        return false;
    return IsSubPath(root, QFileInfo(fileName).absolutePath());
}

TProjectCommands::TProjectCommands(TMainWindowServices &services)
    : QObject(services.Window()), m_services(services)
{
    setObjectName(QStringLiteral("ProjectCommands"));
    ChooseFolder = [](const QString &title, const QString &start) {
        QString dir = start;
        return ExecuteShellDirDialog(title, false, true, QString(), dir) ? dir : QString();
    };
    DictionaryLanguages = [this] { return m_services.DictLanguages(); };
}

TProjectCommands::~TProjectCommands() = default;

void TProjectCommands::Install()
{
    m_projectCombo = new QComboBox(m_services.Window());
    m_projectCombo->setObjectName(QStringLiteral("cbProjects"));
    m_projectCombo->setAccessibleName(QStringLiteral("Project"));
    m_services.AddExplorerHeader(m_projectCombo);
    connect(m_projectCombo, &QComboBox::activated, this, &TProjectCommands::ComboActivated);
    // Long work holds the active project: nothing may change it meanwhile.
    connect(&m_services, &TMainWindowServices::longWorkChanged, m_projectCombo,
            [this](bool busy) { m_projectCombo->setEnabled(!busy); });
    CreateActions();
    connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this, &TProjectCommands::WriteProjectsSection);
    connect(&m_services, &TMainWindowServices::started, this, &TProjectCommands::Started);
    connect(&m_services, &TMainWindowServices::documentOpened, this, &TProjectCommands::FileOpened);
    connect(&m_services, &TMainWindowServices::documentClosed, this, &TProjectCommands::FileClosed);
    // This must come before the documents are gone, since StoreState reads their carets and names
    // from them.
    connect(&m_services, &TMainWindowServices::documentsClosing, this, &TProjectCommands::StoreState);
}

void TProjectCommands::CreateActions()
{
    struct Row {
        const char *name;
        const char *caption;
        std::function<void()> run;
    };
    // The order here is the order in the menu and the one AddActions gets, which decides who keeps
    // a key that two commands share. The captions stay untranslated until TranslateComponent runs
    // over the finished menu.
    const Row rows[] = {
        {"ActionProjectNew", "&New project", [this] { NewProject(QCursor::pos()); }},
        {"ActionProjectEdit", "&Edit project", [this] { EditProject(QCursor::pos()); }},
        {"ActionProjectLoad", "&Load project ..", [this] { LoadProject(); }},
        {"ActionProjectSaveAs", "Save project &as ..", [this] { SaveProjectAs(); }},
        {"ActionProjectClose", "&Close project", [this] { CloseProject(); }},
        {"ActionProjectManager", "&Project order ..", [this] { ProjectOrder(); }},
        {"ActionRootDir", "&Root directory ..", [this] { ChangeRootDirectory(); }},
    };
    m_menu = new QMenu(QStringLiteral("&Project"), m_services.Window());
    m_menu->setObjectName(QStringLiteral("mnProject"));
    QList<QAction *> actions;
    for (const Row &r : rows) {
        auto *a = new QAction(QString::fromLatin1(r.caption), m_services.Window());
        a->setObjectName(QString::fromLatin1(r.name));
        connect(a, &QAction::triggered, this, r.run);
        actions << a;
        m_menu->addAction(a);
        if (QLatin1String(r.name) == QLatin1String("ActionProjectManager"))
            m_menu->addSeparator();
    }
    m_services.AddActions(actions);
    m_services.InsertMenu(m_menu, msHelp);
    GnuGetText::TranslateComponent(m_menu);
}

// Any index outside the list gives nullptr, also the -1 that means no active project, so
// ActProject needs no test of its own. The pointer is borrowed and dies when its project is
// closed, replaced or taken out of the list.
TProjectInfo *TProjectCommands::Project(int index) const
{
    return index >= 0 && index < Count() ? m_projects[size_t(index)].get() : nullptr;
}

TProjectInfo *TProjectCommands::ActProject() const
{
    return Project(m_projectIndex);
}

int TProjectCommands::IndexOfFile(const QString &projFileName) const
{
    // Both names are made absolute, but links are not resolved and case counts. The result keeps
    // one object per project file: callers use it before they add a project.
    const QString wanted = QFileInfo(projFileName).absoluteFilePath();
    for (int i = 0; i < Count(); ++i) {
        if (QFileInfo(m_projects[size_t(i)]->ProjFileName).absoluteFilePath() == wanted)
            return i;
    }
    return -1;
}

QString TProjectCommands::ProjFilePath() const
{
    // Empty without a projects root; "/home/x/web/" gives "/home/x/web/Quelto-Projects", without a
    // closing delimiter.
    const QString std = m_services.Settings().Config.StdPath;
    return std.isEmpty() ? QString() : AddPathDelimiter(std) + sProjFolder;
}

QString TProjectCommands::Caption() const
{
    return m_services.Caption();
}

QString TProjectCommands::ProjectFileFilter() const
{
    return _("Projects") + QStringLiteral(" (*.prj)");
}

TProjectDialog *TProjectCommands::ProjectDialog()
{
    if (!m_projectDialog) {
        m_projectDialog = new TProjectDialog(m_services.Window());
        m_projectDialog->LoadFromIni(m_services.Paths().IniName);
    }
    return m_projectDialog;
}

TSelectProjectDialog *TProjectCommands::SelectDialog()
{
    if (!m_selectDialog)
        m_selectDialog = new TSelectProjectDialog(m_services.Window());
    return m_selectDialog;
}

// ---- settings -------------------------------------------------------------------------

void TProjectCommands::ReadProjectsSection(const TUnicodeIniFile &ini)
{
    // m_crypt must be loaded first, as ReadProjectFile gets it for the passwords stored in a
    // project.
    QString error;
    m_crypt = LoadCryptSettings(ini, &error);
    m_projects.clear();
    const TProjectListEntries entries = ReadProjectListEntries(ini);
    for (int i = 0; i < entries.FileNames.size(); ++i) {
        if (IndexOfFile(entries.FileNames.at(i)) >= 0)
            continue;
        auto project = std::make_unique<TProjectInfo>(entries.FileNames.at(i));
        ReadProjectFile(entries.StoredIndex.at(i), *project, quint16(m_services.Settings().Config.DictionaryLanguage),
                        m_crypt);
        m_projects.push_back(std::move(project));
    }
    m_projectIndex = entries.Active;
    RefillCombo();
}

void TProjectCommands::WriteProjectsSection(TUnicodeIniFile &ini) const
{
    ini.EraseSectionValues(sProjects); // in its place, as the Config section
    ini.WriteInteger(sProjects, "Count", Count());
    // Taken from the combo box, not from m_projectIndex: StoreState sets that to -1 when all
    // documents close, while the box still shows the project.
    ini.WriteInteger(sProjects, "Active", m_projectCombo->currentIndex());
    for (int i = 0; i < qMin(Count(), MaxListedProjects); ++i)
        ini.WriteString(sProjects, QStringLiteral("Name") + twoDigits(i), m_projects[size_t(i)]->ProjFileName);
}

bool TProjectCommands::WriteProject(TProjectInfo &project)
{
    QString error;
    if (WriteProjectFile(project, m_crypt, &error))
        return true;
    ErrorDialog(TMsgText::Plain(error));
    return false;
}

bool TProjectCommands::WriteProjectFiles()
{
    // WriteProject stands left of the && below, so one failed file does not keep the ones after it
    // from being written.
    bool ok = true;
    for (auto &p : m_projects)
        ok = WriteProject(*p) && ok;
    return ok;
}

// ---- the list and its combo box ---------------------------------------------------------

void TProjectCommands::RefillCombo()
{
    // Rebuilds the box from m_projects, so position in the box and index in the list are one
    // number; ComboActivated relies on that. An index outside the list shows no selection. Callers
    // that change m_projectIndex afterwards must also call SelectInCombo.
    QComboBox *combo = m_projectCombo;
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto &p : m_projects)
        combo->addItem(p->ProjName);
    combo->setMaxVisibleItems(15);
    combo->setCurrentIndex(m_projectIndex >= 0 && m_projectIndex < Count() ? m_projectIndex : -1);
}

void TProjectCommands::SelectInCombo(int index)
{
    // Changes the display alone; m_projectIndex stays as it is. SwitchProject uses this to undo a
    // choice it could not carry out.
    const QSignalBlocker block(m_projectCombo);
    m_projectCombo->setCurrentIndex(index);
}

void TProjectCommands::AddProject(std::unique_ptr<TProjectInfo> project)
{
    m_projects.push_back(std::move(project));
    RefillCombo();
}

// ---- start-up ---------------------------------------------------------------------------

bool TProjectCommands::AskProjectsRoot()
{
    // The start screen stays on top of every window: it steps back while the picker is open.
    QPointer<TStartScreen> screen = m_services.StartScreen();
    // Remembers whether the screen was up, so a hidden one is not brought back. screen is a
    // guarded pointer and is tested again afterwards, since the screen may be deleted while the
    // dialog runs.
    const bool startScreen = screen && screen->isVisible();
    if (startScreen)
        screen->hide();
    const QString dir = ChooseFolder(_("Root directory for projects"), m_services.Settings().Config.StdPath);
    if (startScreen && screen)
        screen->show();
    if (dir.isEmpty())
        return false;
    // cleanPath drops a closing slash and AddPathDelimiter puts one back, so StdPath ends with
    // exactly one; CreateDefaultProject appends to it directly. Nothing is saved here:
    // ChangeRootDirectory asks for that itself, and after a start Started does.
    m_services.Settings().Config.StdPath = AddPathDelimiter(QDir::cleanPath(dir));
    return true;
}

// Returns false when the user chose no root or left the project choice, and no project is open
// then. Named files decide the project by themselves and skip the choice.
bool TProjectCommands::StartUp(const QStringList &comLineNames)
{
    // Relative names count from the folder the program was started in: opening a project
    // makes its folder the current one.
    QStringList comLineFiles;
    for (const QString &name : comLineNames)
        comLineFiles << ExpandRelativePath(name);
    // A reference, so each assignment below changes the settings at once. The old root and count
    // are kept for Started, which compares them to see whether the start changed anything worth
    // saving; a root that only gained its delimiter counts as changed.
    QString &stdPath = m_services.Settings().Config.StdPath;
    m_rootAtStart = stdPath;
    m_countAtStart = Count();
    if (!stdPath.isEmpty()) {
        stdPath = AddPathDelimiter(stdPath);
    } else {
        stdPath = AddPathDelimiter(m_services.Paths().UserPath);
        if (!AskProjectsRoot())
            return false;
    }
    m_htmPath = stdPath;
    m_services.ShowFolderInTree(m_htmPath);

    if (Count() == 0)
        m_projectIndex = CreateDefaultProject();
    else if (m_projectIndex < 0 || m_projectIndex >= Count())
        m_projectIndex = 0;

    if (!comLineFiles.isEmpty()) {
        // The named files stand in for the empty document of a project without open files.
        bool anyFile = false;
        for (const QString &name : comLineFiles)
            anyFile = anyFile || QFileInfo(name).isFile();
        OpenProject(FindProjectOfFiles(comLineFiles), !anyFile);
        for (const QString &name : comLineFiles) {
            if (QFileInfo(name).isFile())
                m_services.OpenFile(name);
        }
        return true;
    }
    for (;;) {
        // A single project simply opens; the choice is only offered between several.
        if (Count() < 2) {
            OpenProject(m_projectIndex);
            return true;
        }
        QStringList names;
        for (const auto &p : m_projects)
            names << p->ProjName;
        // A copy, so that leaving the dialog does not move the active index. mrRetry stands for
        // loading a project file and mrYes for a new project; when either is cancelled, break
        // leaves only the switch and the choice is offered again.
        int index = m_projectIndex;
        const TModalResult r = SelectDialog()->Execute(m_services.Window()->windowTitle(), names, index);
        switch (r) {
        case mrOk:
            OpenProject(index);
            return true;
        case mrRetry:
            if (LoadProject())
                return true;
            break;
        case mrYes:
            if (NewProject(MainFormCenterPos))
                return true;
            break;
        default:
            return false;
        }
    }
}

// The first named file that exists decides; the others have no say. Without one the current index
// is returned. The first project whose root holds the file wins, so with "/w/" listed before
// "/w/site/" a file in "/w/site/" goes to the former. Next comes the project whose file is called
// Default, and last a newly made one: this call can lengthen the list.
int TProjectCommands::FindProjectOfFiles(const QStringList &files) const
{
    QString first;
    for (const QString &name : files) {
        const QString full = ExpandRelativePath(name);
        if (QFileInfo(full).isFile()) {
            first = QFileInfo(full).absoluteFilePath();
            break;
        }
    }
    if (first.isEmpty())
        return m_projectIndex;
    for (int i = 0; i < Count(); ++i) {
        if (ProjectRootHolds(m_projects[size_t(i)]->ProjPath, first))
            return i;
    }
    for (int i = 0; i < Count(); ++i) {
        if (QFileInfo(m_projects[size_t(i)]->ProjFileName).completeBaseName().compare(QLatin1String("Default"),
                                                                                      Qt::CaseInsensitive) == 0)
            return i;
    }
    return const_cast<TProjectCommands *>(this)->CreateDefaultProject();
}

int TProjectCommands::CreateDefaultProject()
{
    QDir().mkpath(ProjFilePath());
    const QString fileName = MakeFileName(ProjFilePath(), QStringLiteral("Default"), QString::fromLatin1(ProjectExt));
    // A listed default project is returned as it is, and m_projectIndex is not touched in that
    // case; otherwise the new project also becomes the active index.
    const int existing = IndexOfFile(fileName);
    if (existing >= 0)
        return existing;
    auto project = std::make_unique<TProjectInfo>(fileName);
    ReadProjectFile(Count(), *project, quint16(m_services.Settings().Config.DictionaryLanguage), m_crypt);
    project->ProjName = _("default");
    // StdPath must already end with its delimiter, as StartUp and AskProjectsRoot see to:
    // "/home/x/web/" plus the translated name gives the project's folder.
    project->ProjPath = AddPathDelimiter(m_services.Settings().Config.StdPath + _("default"));
    QDir().mkpath(project->ProjPath);
    project->LangId = quint16(m_services.Settings().Config.DictionaryLanguage);
    project->Changed = true;
    m_htmPath = project->ProjPath;
    AddProject(std::move(project));
    m_projectIndex = Count() - 1;
    SelectInCombo(m_projectIndex);
    return m_projectIndex;
}

// ---- opening ------------------------------------------------------------------------------

void TProjectCommands::OpenProject(int index, bool newDocument)
{
    // Expects that the documents of the former project are closed already. newDocument says
    // whether an empty document may stand in when no file is opened; StartUp passes false if it
    // opens named files next.
    TProjectInfo *p = Project(index);
    if (!p) {
        m_projectIndex = -1;
        m_htmPath = AddPathDelimiter(m_services.Settings().Config.StdPath);
        if (newDocument)
            m_services.NewDocument(ftHtml, false);
        m_projectCombo->setToolTip(QString());
        return;
    }
    m_projectIndex = index;
    SelectInCombo(index);
    m_services.SetApplicationTitle(QStringLiteral("Lindaro - ") + p->ProjName);
    if (TStartScreen *s = m_services.StartScreen(); s && s->isVisible())
        s->ShowProject(p->ProjName);

    m_htmPath = p->ProjPath.isEmpty() ? AddPathDelimiter(m_services.Settings().Config.StdPath) : p->ProjPath;
    if (QFileInfo(m_htmPath).isDir())
        QDir::setCurrent(m_htmPath);
    // The explorer starts on the project's folder (the active file's folder follows below).
    m_services.ShowFolderInTree(m_htmPath);
    m_services.RestartDocumentIds();
    SelectSpellLanguage(p->LangId);

    if (!p->Reload || p->FileList.empty()) {
        if (newDocument)
            m_services.NewDocument(ftHtml, false);
    } else {
        // FileOpened must not add files to the list while the loop below walks it.
        m_loadingProj = true;
        // Counts down, so an erase shifts only entries already seen. i-- > 0 tests before it
        // lowers i: a size of 3 visits 2, 1 and 0, and the loop ends before a wrapped index is
        // used.
        for (size_t i = p->FileList.size(); i-- > 0;) {
            if (!QFileInfo(p->FullName(p->FileList[i].Name)).isFile()) {
                p->FileList.erase(p->FileList.begin() + qsizetype(i));
                p->Changed = true;
            }
        }
        for (size_t i = 0; i < p->FileList.size();) {
            const TProjectFileEntry &e = p->FileList[i];
            const QString full = QFileInfo(p->FullName(e.Name)).absoluteFilePath();
            if (TStartScreen *s = m_services.StartScreen(); s && s->isVisible())
                s->ShowFileName(full);
            const TTextProps &t = e.Info.TextProps;
            // A file listed twice is opened once and its second entry stays, since HasDocument is
            // asked first. An entry that fails to open is erased and i stays put, because the next
            // one has moved into its place.
            if (!m_services.HasDocument(full) && !m_services.OpenFileAt(full, t.CursorPos, t.TxtLangId, t.DateFormat)) {
                p->FileList.erase(p->FileList.begin() + qsizetype(i));
                p->Changed = true;
                continue;
            }
            ++i;
        }
        m_loadingProj = false;
        if (newDocument && m_services.Documents().isEmpty())
            m_services.NewDocument(ftHtml, false);
    }
    if (!p->ActiveFile.isEmpty()) {
        const QString active = QFileInfo(p->FullName(p->ActiveFile)).absoluteFilePath();
        m_services.ActivateDocument(active);
    }
    if (TMDIForm *doc = m_services.ActiveDocument()) {
        m_services.RegisterDocumentId(doc->DocId());
        doc->TextBuffer()->setFocus();
    }
    m_projectCombo->setToolTip(p->ProjFileName);
    if (TMDIForm *doc = m_services.ActiveDocument())
        m_services.ShowFileInExplorer(doc->TextName());
    // The signal belongs to the window services, not to this class. It is sent near the end, so
    // that a listener finds the documents and paths of the new project in place.
    emit m_services.activeProjectChanged();
    m_services.ShowStatus(true);
}

void TProjectCommands::SwitchProject(int index)
{
    if (index == m_projectIndex || !Project(index))
        return;
    if (m_services.RefusedWhileBusy()) {
        // The box already shows the user's choice and must go back to the project that stays open.
        SelectInCombo(m_projectIndex);
        return;
    }
    // Kept because StoreState clears m_projectIndex while the documents close; a cancel puts it
    // back.
    const int old = m_projectIndex;
    if (!m_services.CloseAllDocuments(true)) {
        m_projectIndex = old;
        SelectInCombo(old);
        return;
    }
    m_services.ClosePreview();
    m_services.FreezeWindow(true);
    OpenProject(index);
    m_services.FreezeWindow(false);
    m_services.SettingsChanged();
}

void TProjectCommands::ComboActivated(int index)
{
    SwitchProject(index);
}

bool TProjectCommands::NewProject(QPoint pos)
{
    // The list and the open documents stay untouched until the settings are confirmed, a file is
    // chosen and CloseAllDocuments succeeds; folders may have been created by then. OpenProject is
    // not used, as a new project has no files to open, so the steps it needs are done here.
    if (m_services.RefusedWhileBusy())
        return false;
    auto project = std::make_unique<TProjectInfo>();
    project->LangId = quint16(m_services.Settings().Config.DictionaryLanguage);
    if (!ProjectDialog()->Execute(pos, _("New project"), m_services.Settings().Config.StdPath, DictionaryLanguages(),
                                  CanUseTls, *project))
        return false;
    if (!project->ProjPath.isEmpty())
        QDir().mkpath(project->ProjPath);
    QDir().mkpath(ProjFilePath());
    const QString proposed = MakeFileName(ProjFilePath(), QStringLiteral("Projekt") + twoDigits(Count() + 1),
                                          QString::fromLatin1(ProjectExt));
    // The file dialog asks before any existing file is replaced, a listed project's too;
    // No goes back to the file dialog.
    QString fileName;
    int existing = -1;
    for (;;) {
        fileName = m_services.SaveFileName(_("Save project to file"), ProjFilePath(), proposed, ProjectFileFilter(),
                                       QString::fromLatin1(ProjectExt));
        if (fileName.isEmpty())
            return false;
        existing = IndexOfFile(fileName);
        // Tested while m_projectIndex is still valid; after CloseAllDocuments it may be -1.
        if (existing >= 0 && existing == m_projectIndex) {
            ErrorDialog(_("The project file is in use by the active project."));
            return false;
        }
        if (!QFileInfo::exists(fileName)
            || ConfirmDialog(Caption(), MsgFormat(_("File: \"%s\" already exists!\r\nOverwrite file?"), fileName)))
            break;
    }
    project->ProjFileName = fileName;
    project->Changed = true;
    if (!m_services.CloseAllDocuments(false))
        return false;
    if (existing >= 0) {
        // One object per project file: the new settings replace the listed ones.
        m_projects[size_t(existing)] = std::move(project);
        RefillCombo();
        m_projectIndex = existing;
    } else {
        AddProject(std::move(project));
        m_projectIndex = Count() - 1;
    }
    TProjectInfo *p = ActProject();
    SelectInCombo(m_projectIndex);
    m_services.SetApplicationTitle(QStringLiteral("Lindaro - ") + p->ProjName);
    m_htmPath = p->ProjPath.isEmpty() ? AddPathDelimiter(m_services.Settings().Config.StdPath) : p->ProjPath;
    if (QFileInfo(m_htmPath).isDir())
        QDir::setCurrent(m_htmPath);
    SelectSpellLanguage(p->LangId);
    // The project file is written before the settings are saved: ReadProjectListEntries drops a
    // name whose file does not exist.
    WriteProject(*p);
    m_services.SettingsChanged();
    m_services.RestartDocumentIds();
    m_services.NewDocument(ftHtml, false);
    m_services.ShowFolderInTree(m_htmPath);
    m_projectCombo->setToolTip(p->ProjFileName);
    m_services.ShowStatus(true);
    return true;
}

bool TProjectCommands::LoadProject()
{
    if (m_services.RefusedWhileBusy())
        return false;
    const QString fileName = m_services.OpenFileName(_("Open project file"), ProjFilePath(), ProjectFileFilter());
    if (fileName.isEmpty())
        return false;
    if (!m_services.CloseAllDocuments(true))
        return false;
    // A project already in the list is opened from there with its object in memory, not read from
    // the file a second time.
    int index = IndexOfFile(fileName);
    if (index < 0) {
        auto project = std::make_unique<TProjectInfo>(QFileInfo(fileName).absoluteFilePath());
        ReadProjectFile(Count(), *project, quint16(m_services.Settings().Config.DictionaryLanguage), m_crypt);
        AddProject(std::move(project));
        index = Count() - 1;
    }
    m_services.FreezeWindow(true);
    OpenProject(index);
    m_services.FreezeWindow(false);
    m_services.ShowFolderInTree(m_htmPath);
    m_services.ShowStatus(true);
    m_services.SettingsChanged();
    return true;
}

// ---- editing ------------------------------------------------------------------------------

bool TProjectCommands::EditProject(QPoint pos)
{
    if (m_services.RefusedWhileBusy())
        return false;
    TProjectInfo *p = ActProject();
    if (!p)
        return NewProject(pos);
    // The dialog writes straight into *p, so the old values are copied first to tell what changed.
    const quint16 oldLang = p->LangId;
    const TSynEncoding oldEnc = p->ProjEncoding;
    if (!ProjectDialog()->Execute(pos, _("Edit project settings"), m_services.Settings().Config.StdPath,
                                  DictionaryLanguages(), CanUseTls, *p))
        return false;
    m_projectCombo->setItemText(m_projectIndex, p->ProjName);
    m_services.SetApplicationTitle(QStringLiteral("Lindaro - ") + p->ProjName);
    p->Changed = true;
    const QList<TMDIForm *> docs = m_services.Documents();
    if (p->LangId != oldLang && !docs.isEmpty()
        && ConfirmDialog(Caption(), _("Change language for all opened documents?"))) {
        SelectSpellLanguage(p->LangId);
        for (TMDIForm *d : docs)
            d->SetTextLangId(p->LangId);
    }
    if (p->ProjEncoding != oldEnc && !docs.isEmpty()
        && ConfirmDialog(Caption(), _("Change encoding for all opened documents?"))) {
        for (TMDIForm *d : docs) {
            d->ChangeEncoding(p->ProjEncoding);
            d->ChangeUseBom(p->UseBom);
        }
    }
    // m_htmPath follows the new root even if that folder does not exist; the current directory and
    // the tree then stay.
    if (!p->ProjPath.isEmpty() && p->ProjPath != m_htmPath) {
        m_htmPath = p->ProjPath;
        if (QFileInfo(m_htmPath).isDir()) {
            QDir::setCurrent(m_htmPath);
            m_services.ShowFolderInTree(m_htmPath);
        }
    }
    m_services.ShowStatus(true);
    WriteProject(*p);
    m_services.SettingsChanged();
    return true;
}

void TProjectCommands::SaveProjectAs()
{
    if (m_services.RefusedWhileBusy())
        return;
    TProjectInfo *p = ActProject();
    if (!p)
        return;
    QDir().mkpath(ProjFilePath());
    const QString fileName = m_services.SaveFileName(_("Save project to file"), ProjFilePath(), p->ProjFileName,
                                                 ProjectFileFilter(), QString::fromLatin1(ProjectExt));
    if (fileName.isEmpty())
        return;
    // Saving to the project's own file is allowed and asks nothing here; another listed project's
    // file is refused, because two objects would then write to one file.
    const int other = IndexOfFile(fileName);
    if (other >= 0 && other != m_projectIndex) {
        ErrorDialog(_("The project file is in use by another project."));
        return;
    }
    if (other < 0 && QFileInfo::exists(fileName)
        && !ConfirmDialog(Caption(), MsgFormat(_("File: \"%s\" already exists!\r\nOverwrite file?"), fileName)))
        return;
    const QString oldName = p->ProjFileName;
    const bool oldChanged = p->Changed;
    // The new name goes in first because EditProject writes to ProjFileName once its dialog is
    // confirmed. The old file stays on disk.
    p->ProjFileName = fileName;
    p->Changed = false;
    if (!EditProject(QCursor::pos())) {
        // Not confirmed: the project stays with its old file, which the list names.
        p->ProjFileName = oldName;
        p->Changed = oldChanged;
    }
    m_projectCombo->setToolTip(p->ProjFileName);
}

void TProjectCommands::CloseProject()
{
    if (m_services.RefusedWhileBusy())
        return;
    if (Count() == 0)
        return;
    if (!ConfirmDialogAt(MouseCursorPos(), Caption(), _("Close current project?")))
        return;
    // StoreState clears m_projectIndex while the documents close, so the position is taken before.
    const int index = m_projectIndex;
    if (!m_services.CloseAllDocuments(true))
        return;
    std::unique_ptr<TProjectInfo> closed;
    int next = 0;
    if (index >= 0 && index < Count()) {
        // Moved out of the list and kept alive, so that it can be written after the next project
        // is open, with the file list StoreState left in it.
        closed = std::move(m_projects[size_t(index)]);
        m_projects.erase(m_projects.begin() + index);
        // The neighbour that moves into the gap comes next: of three projects, closing 0 leads to
        // the new 0, closing 2 leads to 1. With the last project gone this gives -1, which
        // CreateDefaultProject replaces below.
        next = qMin(index, Count() - 1);
    }
    m_projectIndex = -1;
    RefillCombo();
    if (Count() == 0)
        next = CreateDefaultProject();
    m_services.FreezeWindow(true);
    OpenProject(next);
    m_services.FreezeWindow(false);
    if (closed)
        WriteProject(*closed);
    m_services.SettingsChanged();
}

void TProjectCommands::ProjectOrder()
{
    if (m_services.RefusedWhileBusy())
        return;
    if (Count() == 0)
        return;
    TProjectOrderDialog dlg(m_services.Window());
    dlg.setWindowTitle(_("Order of Projects"));
    QStringList names;
    for (const auto &p : m_projects)
        names << p->ProjName;
    dlg.Fill(names, m_projectCombo->currentIndex(), m_projectIndex);
    dlg.move(QCursor::pos());
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QList<int> order = dlg.Order();
    std::vector<std::unique_ptr<TProjectInfo>> next;
    // Stays -1 when the active project was taken out. order holds old positions: with 2, 0 and
    // project 0 active, the active index becomes 1.
    int active = -1;
    for (const int old : order) {
        if (old == m_projectIndex)
            active = int(next.size());
        next.push_back(std::move(m_projects[size_t(old)]));
    }
    // Projects taken out of the list are released without being written.
    m_projects = std::move(next);
    m_projectIndex = active;
    RefillCombo();
    m_services.SettingsChanged();
}

void TProjectCommands::ChangeRootDirectory()
{
    // Only StdPath changes; the open project keeps its own root in m_htmPath.
    if (AskProjectsRoot())
        m_services.SettingsChanged();
    m_services.ShowStatus(true);
    if (TMDIForm *doc = m_services.ActiveDocument())
        doc->TextBuffer()->setFocus();
}

// ---- hooks of the main window ---------------------------------------------------------------

void TProjectCommands::StoreState()
{
    // Runs from documentsClosing. Without an open document it returns early and leaves both the
    // stored list and the active index alone.
    TProjectInfo *p = ActProject();
    if (!p)
        return;
    const QList<TMDIForm *> docs = m_services.Documents();
    if (docs.isEmpty())
        return;
    TMDIForm *active = m_services.ActiveDocument();
    // A name that starts with * is not stored, neither here nor in the list below; with such a
    // document in front ActiveFile becomes empty and OpenProject activates none.
    const QString activeName = active && !active->TextName().startsWith(QLatin1Char('*'))
                                   ? RelativePath(p->ProjPath, active->TextName())
                                   : QString();
    // Kept in tab order, so that the tabs come back in the order they had.
    std::vector<TProjectFileEntry> list;
    for (const QString &name : m_services.FilesInTabOrder()) {
        if (name.isEmpty() || name.startsWith(QLatin1Char('*')))
            continue;
        TTextProps props{{1, 1}, p->LangId, 0};
        for (TMDIForm *d : docs) {
            if (d->TextName() == name) {
                props = {d->TextBuffer()->CaretXY(), quint16(d->TextLangId()), d->TextDateFormat()};
                break;
            }
        }
        list.push_back({RelativePath(p->ProjPath, name), TTextFileInfo(props)});
    }
    bool same = activeName == p->ActiveFile && list.size() == p->FileList.size();
    for (size_t i = 0; same && i < list.size(); ++i)
        same = list[i].Name == p->FileList[i].Name && list[i].Info.TextProps == p->FileList[i].Info.TextProps;
    if (!same) {
        p->FileList = std::move(list);
        p->ActiveFile = activeName;
        p->Changed = true;
    }
    // From here ActProject returns nullptr, so FileClosed cannot strip the stored list while the
    // documents go. SwitchProject and CloseProject keep their own copy of the index for this
    // reason.
    m_projectIndex = -1;
}

void TProjectCommands::FileOpened(const QString &fileName)
{
    // Files that OpenProject opens are in the list already and are not added again. The caret
    // entry is a placeholder that StoreState replaces on closing.
    if (TProjectInfo *p = ActProject(); p && !m_loadingProj)
        p->Add(fileName, TTextProps{{1, 1}, p->LangId, 0});
}

void TProjectCommands::FileClosed(const QString &fileName)
{
    if (TProjectInfo *p = ActProject())
        p->Remove(fileName);
}

void TProjectCommands::SelectSpellLanguage(quint16 langId)
{
    if (TSynEditSpellCheck *spell = m_services.SpellChecker())
        spell->SelectDictionary(langId);
}

void TProjectCommands::Started()
{
    RemoveDeadTemporariesIn(ProjFilePath());
    for (const auto &p : m_projects)
        RemoveDeadTemporaries(p->ProjFileName);
    // Saves only when the start changed something: a root chosen or completed, or a default, new
    // or loaded project added.
    if (m_services.Settings().Config.StdPath != m_rootAtStart || Count() != m_countAtStart)
        m_services.SettingsChanged();
}
