#include "editor/ProjectCommands.h"

#include "editor/PreviewControl.h"
#include "editor/QueltoMDI.h"
#include "editor/Queltofrm.h"
#include "editor/SelectProjectDlg.h"
#include "editor/StartScreen.h"
#include "editor/SynEditSpell.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/InputString.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "platform/LanguageIds.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString sProjects = QStringLiteral("Projects");
const QString sProjFolder = QStringLiteral("Quelto-Projects");

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The projects in their new order: move up/down and remove, no editing.
class TProjectOrderDialog : public QDialog
{
public:
    explicit TProjectOrderDialog(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ProjectOrderDialog"));
        auto *v = new QVBoxLayout(this);
        auto *label = new QLabel(QStringLiteral("Projects"), this);
        v->addWidget(label);
        auto *h = new QHBoxLayout;
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("lbxProjects"));
        label->setBuddy(m_list);
        h->addWidget(m_list, 1);
        auto *col = new QVBoxLayout;
        auto *up = new QPushButton(QStringLiteral("Up"), this);
        up->setObjectName(QStringLiteral("btnUp"));
        up->setToolTip(QStringLiteral("Move entry up"));
        auto *down = new QPushButton(QStringLiteral("Down"), this);
        down->setObjectName(QStringLiteral("btnDown"));
        down->setToolTip(QStringLiteral("Move entry down"));
        auto *remove = new QPushButton(QStringLiteral("Remove"), this);
        remove->setObjectName(QStringLiteral("btnRemove"));
        remove->setToolTip(QStringLiteral("Remove item"));
        col->addWidget(up);
        col->addWidget(down);
        col->addWidget(remove);
        col->addStretch(1);
        h->addLayout(col);
        v->addLayout(h);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        v->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
        connect(down, &QPushButton::clicked, this, [this] { Move(1); });
        connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
        GnuGetText::TranslateComponent(this);
    }

    // Items carry their old position; the active one cannot be removed.
    void Fill(const QStringList &names, int selected, int active)
    {
        m_active = active;
        m_list->clear();
        for (int i = 0; i < names.size(); ++i) {
            auto *item = new QListWidgetItem(names.at(i), m_list);
            item->setData(Qt::UserRole, i);
        }
        if (selected >= 0 && selected < m_list->count())
            m_list->setCurrentRow(selected);
    }
    QList<int> Order() const
    {
        QList<int> out;
        for (int i = 0; i < m_list->count(); ++i)
            out << m_list->item(i)->data(Qt::UserRole).toInt();
        return out;
    }
    QListWidget *List() const { return m_list; }

private:
    void Move(int delta)
    {
        const int row = m_list->currentRow();
        const int to = row + delta;
        if (row < 0 || to < 0 || to >= m_list->count())
            return;
        QListWidgetItem *item = m_list->takeItem(row);
        m_list->insertItem(to, item);
        m_list->setCurrentRow(to);
    }
    void Remove()
    {
        const int row = m_list->currentRow();
        if (row < 0)
            return;
        if (m_list->item(row)->data(Qt::UserRole).toInt() == m_active) {
            // Releasing the project in use would leave the window without one.
            ErrorDialogAt(QCursor::pos(), _("The active project cannot be removed from the list."));
            return;
        }
        delete m_list->takeItem(row);
        if (m_list->count() > 0)
            m_list->setCurrentRow(qMin(row, m_list->count() - 1));
    }

    QListWidget *m_list = nullptr;
    int m_active = -1;
};

} // namespace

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

TProjectCommands::TProjectCommands(THauptForm &form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("ProjectCommands"));
    ChooseFolder = [](const QString &title, const QString &start) {
        QString dir = start;
        return ExecuteShellDirDialog(title, false, true, QString(), dir) ? dir : QString();
    };
    InputText = [this](const QString &title, const QString &label) {
        QString text;
        return ExecuteInputStringDialog(QCursor::pos(), title, label, text) ? text : QString();
    };
    DictionaryLanguages = [this] { return m_form.DictLanguages(); };
    CreateActions();
    connect(m_form.m_projectCombo, &QComboBox::activated, this, &TProjectCommands::ComboActivated);
}

TProjectCommands::~TProjectCommands() = default;

void TProjectCommands::CreateActions()
{
    struct Row {
        const char *name;
        const char *caption;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"ActionProjectNew", "&New project", [this] { NewProject(QCursor::pos()); }},
        {"ActionProjectEdit", "&Edit project", [this] { EditProject(QCursor::pos()); }},
        {"ActionProjectLoad", "&Load project ..", [this] { LoadProject(); }},
        {"ActionProjectSaveAs", "Save project &as ..", [this] { SaveProjectAs(); }},
        {"ActionProjectClose", "&Close project", [this] { CloseProject(); }},
        {"ActionProjectManager", "&Project order ..", [this] { ProjectOrder(); }},
        {"ActionRootDir", "&Root directory ..", [this] { ChangeRootDirectory(); }},
    };
    m_menu = new QMenu(QStringLiteral("&Project"), &m_form);
    m_menu->setObjectName(QStringLiteral("mnProject"));
    for (const Row &r : rows) {
        auto *a = new QAction(QString::fromLatin1(r.caption), &m_form);
        a->setObjectName(QString::fromLatin1(r.name));
        connect(a, &QAction::triggered, this, r.run);
        m_form.m_actions << a;
        m_menu->addAction(a);
        if (QLatin1String(r.name) == QLatin1String("ActionProjectManager"))
            m_menu->addSeparator();
    }
    m_form.menuBar()->insertMenu(m_form.m_helpMenu->menuAction(), m_menu);

    // The explorer's project buttons join the row below the file list.
    if (auto *open = m_form.findChild<QPushButton *>(QStringLiteral("btnOpenFile"))) {
        if (auto *row = qobject_cast<QHBoxLayout *>(open->parentWidget()->layout())) {
            struct Btn {
                const char *name;
                const char *hint;
                const char *text;
                void (TProjectCommands::*run)();
            };
            const Btn btns[] = {
                {"btnDirUp", "Go one folder up", "..", &TProjectCommands::FolderUp},
                {"btnProjDir", "Goto project folder", "~", &TProjectCommands::GotoProjectFolder},
                {"btnNewDir", "New subdirectory", "+", &TProjectCommands::NewSubdirectory},
                {"btnDelFile", "Delete file", "x", &TProjectCommands::DeleteFile},
            };
            for (const Btn &b : btns) {
                auto *btn = new QToolButton(open->parentWidget());
                btn->setObjectName(QString::fromLatin1(b.name));
                btn->setText(QString::fromLatin1(b.text));
                btn->setToolTip(_(b.hint));
                btn->setAccessibleName(_(b.hint));
                connect(btn, &QToolButton::clicked, this, b.run);
                row->addWidget(btn);
            }
        }
    }
    GnuGetText::TranslateComponent(m_menu);
}

TProjectInfo *TProjectCommands::Project(int index) const
{
    return index >= 0 && index < Count() ? m_projects[size_t(index)].get() : nullptr;
}

TProjectInfo *TProjectCommands::ActProject() const
{
    return Project(m_form.ProjectIndex);
}

int TProjectCommands::IndexOfFile(const QString &projFileName) const
{
    const QString wanted = QFileInfo(projFileName).absoluteFilePath();
    for (int i = 0; i < Count(); ++i) {
        if (QFileInfo(m_projects[size_t(i)]->ProjFileName).absoluteFilePath() == wanted)
            return i;
    }
    return -1;
}

QString TProjectCommands::ProjFilePath() const
{
    const QString std = m_form.Settings.Config.StdPath;
    return std.isEmpty() ? QString() : AddPathDelimiter(std) + sProjFolder;
}

QString TProjectCommands::Caption() const
{
    return _("Quelto") + m_form.ProgVersText;
}

QString TProjectCommands::ProjectFileFilter() const
{
    return _("Projects") + QStringLiteral(" (*.prj)");
}

TProjectDialog *TProjectCommands::ProjectDialog()
{
    if (!m_projectDialog) {
        m_projectDialog = new TProjectDialog(&m_form);
        m_projectDialog->LoadFromIni(m_form.IniName);
    }
    return m_projectDialog;
}

TSelectProjectDialog *TProjectCommands::SelectDialog()
{
    if (!m_selectDialog)
        m_selectDialog = new TSelectProjectDialog(&m_form);
    return m_selectDialog;
}

// ---- settings -------------------------------------------------------------------------

void TProjectCommands::ReadProjectsSection(const TUnicodeIniFile &ini)
{
    QString error;
    m_crypt = LoadCryptSettings(ini, &error);
    m_projects.clear();
    const TProjectListEntries entries = ReadProjectListEntries(ini);
    for (int i = 0; i < entries.FileNames.size(); ++i) {
        if (IndexOfFile(entries.FileNames.at(i)) >= 0)
            continue;
        auto project = std::make_unique<TProjectInfo>(entries.FileNames.at(i));
        ReadProjectFile(entries.StoredIndex.at(i), *project, quint16(m_form.Settings.Config.DictionaryLanguage),
                        m_crypt);
        m_projects.push_back(std::move(project));
    }
    m_form.ProjectIndex = entries.Active;
    RefillCombo();
}

void TProjectCommands::WriteProjectsSection(TUnicodeIniFile &ini) const
{
    ini.EraseSectionValues(sProjects); // in its place, as the Config section
    ini.WriteInteger(sProjects, "Count", Count());
    ini.WriteInteger(sProjects, "Active", m_form.m_projectCombo->currentIndex());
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
    bool ok = true;
    for (auto &p : m_projects)
        ok = WriteProject(*p) && ok;
    return ok;
}

// ---- the list and its combo box ---------------------------------------------------------

void TProjectCommands::RefillCombo()
{
    QComboBox *combo = m_form.m_projectCombo;
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto &p : m_projects)
        combo->addItem(p->ProjName);
    combo->setMaxVisibleItems(15);
    combo->setCurrentIndex(m_form.ProjectIndex >= 0 && m_form.ProjectIndex < Count() ? m_form.ProjectIndex : -1);
}

void TProjectCommands::SelectInCombo(int index)
{
    const QSignalBlocker block(m_form.m_projectCombo);
    m_form.m_projectCombo->setCurrentIndex(index);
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
    const bool startScreen = m_form.m_startScreen && m_form.m_startScreen->isVisible();
    if (startScreen)
        m_form.m_startScreen->hide();
    const QString dir = ChooseFolder(_("Root directory for projects"), m_form.Settings.Config.StdPath);
    if (startScreen && m_form.m_startScreen)
        m_form.m_startScreen->show();
    if (dir.isEmpty())
        return false;
    m_form.Settings.Config.StdPath = AddPathDelimiter(QDir::cleanPath(dir));
    return true;
}

bool TProjectCommands::StartUp(const QStringList &comLineFiles)
{
    QString &stdPath = m_form.Settings.Config.StdPath;
    if (!stdPath.isEmpty()) {
        stdPath = AddPathDelimiter(stdPath);
    } else {
        stdPath = AddPathDelimiter(m_form.UserPath);
        if (!AskProjectsRoot())
            return false;
    }
    m_form.m_htmPath = stdPath;
    m_form.ShowFolderInTree(m_form.m_htmPath);

    if (Count() == 0)
        m_form.ProjectIndex = CreateDefaultProject();
    else if (m_form.ProjectIndex < 0 || m_form.ProjectIndex >= Count())
        m_form.ProjectIndex = 0;

    if (!comLineFiles.isEmpty()) {
        // The named files stand in for the empty document of a project without open files.
        bool anyFile = false;
        for (const QString &name : comLineFiles)
            anyFile = anyFile || QFileInfo(ExpandRelativePath(name)).isFile();
        OpenProject(FindProjectOfFiles(comLineFiles), !anyFile);
        for (const QString &name : comLineFiles) {
            const QString full = ExpandRelativePath(name);
            if (QFileInfo(full).isFile())
                m_form.OpenFile(full);
        }
        return true;
    }
    for (;;) {
        // A single project simply opens; the choice is only offered between several.
        if (Count() < 2) {
            OpenProject(m_form.ProjectIndex);
            return true;
        }
        QStringList names;
        for (const auto &p : m_projects)
            names << p->ProjName;
        int index = m_form.ProjectIndex;
        const TModalResult r = SelectDialog()->Execute(m_form.windowTitle(), names, index);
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
        return m_form.ProjectIndex;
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
    const int existing = IndexOfFile(fileName);
    if (existing >= 0)
        return existing;
    auto project = std::make_unique<TProjectInfo>(fileName);
    ReadProjectFile(Count(), *project, quint16(m_form.Settings.Config.DictionaryLanguage), m_crypt);
    project->ProjName = _("default");
    project->ProjPath = AddPathDelimiter(m_form.Settings.Config.StdPath + _("default"));
    QDir().mkpath(project->ProjPath);
    project->LangId = quint16(m_form.Settings.Config.DictionaryLanguage);
    project->Changed = true;
    m_form.m_htmPath = project->ProjPath;
    AddProject(std::move(project));
    m_form.ProjectIndex = Count() - 1;
    SelectInCombo(m_form.ProjectIndex);
    return m_form.ProjectIndex;
}

// ---- opening ------------------------------------------------------------------------------

void TProjectCommands::OpenProject(int index, bool newDocument)
{
    TProjectInfo *p = Project(index);
    if (!p) {
        m_form.ProjectIndex = -1;
        m_form.m_htmPath = AddPathDelimiter(m_form.Settings.Config.StdPath);
        if (newDocument)
            m_form.NewDocument(ftHtml, false);
        m_form.m_projectCombo->setToolTip(QString());
        return;
    }
    m_form.ProjectIndex = index;
    SelectInCombo(index);
    m_form.NewNr = 0;
    m_form.SetApplicationTitle(QStringLiteral("Lindaro - ") + p->ProjName);
    if (TStartScreen *s = m_form.StartScreen(); s && s->isVisible())
        s->ShowProject(p->ProjName);

    m_form.m_htmPath = p->ProjPath.isEmpty() ? AddPathDelimiter(m_form.Settings.Config.StdPath) : p->ProjPath;
    if (QFileInfo(m_form.m_htmPath).isDir())
        QDir::setCurrent(m_form.m_htmPath);
    // The explorer starts on the project's folder (the active file's folder follows below).
    m_form.ShowFolderInTree(m_form.m_htmPath);
    m_form.IdList.Clear();
    SelectSpellLanguage(p->LangId);

    if (!p->Reload || p->FileList.empty()) {
        if (newDocument)
            m_form.NewDocument(ftHtml, false);
    } else {
        m_form.m_loadingProj = true;
        for (size_t i = p->FileList.size(); i-- > 0;) {
            if (!QFileInfo(p->FullName(p->FileList[i].Name)).isFile()) {
                p->FileList.erase(p->FileList.begin() + qsizetype(i));
                p->Changed = true;
            }
        }
        for (size_t i = 0; i < p->FileList.size();) {
            const TProjectFileEntry &e = p->FileList[i];
            const QString full = QFileInfo(p->FullName(e.Name)).absoluteFilePath();
            if (TStartScreen *s = m_form.StartScreen(); s && s->isVisible())
                s->ShowFileName(full);
            const TTextProps &t = e.Info.TextProps;
            if (m_form.WindowIndexOf(full) < 0
                && !m_form.LoadFileWindow(full, t.CursorPos, t.TxtLangId, t.DateFormat)) {
                p->FileList.erase(p->FileList.begin() + qsizetype(i));
                p->Changed = true;
                continue;
            }
            ++i;
        }
        m_form.m_loadingProj = false;
        if (newDocument && m_form.Documents().isEmpty())
            m_form.NewDocument(ftHtml, false);
    }
    if (!p->ActiveFile.isEmpty()) {
        const QString active = QFileInfo(p->FullName(p->ActiveFile)).absoluteFilePath();
        const int w = m_form.WindowIndexOf(active);
        if (w >= 0)
            m_form.ActivateWindow(w);
    }
    if (TMDIForm *doc = m_form.ActiveDocument()) {
        m_form.IdList.Add(doc->DocId());
        doc->TextBuffer()->setFocus();
    }
    m_form.m_projectCombo->setToolTip(p->ProjFileName);
    if (TMDIForm *doc = m_form.ActiveDocument())
        m_form.ShowFileInExplorer(doc->TextName());
    m_form.UpdateSearchScope();
    m_form.ShowStatus(true);
}

void TProjectCommands::ShowBusy(bool on)
{
    if (on) {
        // The start screen shows project and files while the main window is away.
        m_busyHidMain = m_form.isVisible();
        if (m_busyHidMain) {
            m_form.StoreWindowRect();
            m_form.hide();
        }
        m_busyOwnScreen = !m_form.m_startScreen;
        if (m_busyOwnScreen) {
            m_form.m_startScreen = new TStartScreen(&m_form);
            m_form.m_startScreen->ShowMsg(VersInfo);
        }
        m_form.m_startScreen->ShowStatus(_("Loading project ..."));
    } else {
        if (m_busyOwnScreen && m_form.m_startScreen) {
            m_form.m_startScreen->close();
            m_form.m_startScreen->deleteLater();
            m_form.m_startScreen = nullptr;
        }
        m_busyOwnScreen = false;
        if (m_busyHidMain)
            m_form.show();
        m_busyHidMain = false;
    }
}

void TProjectCommands::SwitchProject(int index)
{
    if (index == m_form.ProjectIndex || !Project(index))
        return;
    if (m_form.RefusedWhileBusy()) {
        SelectInCombo(m_form.ProjectIndex);
        return;
    }
    const int old = m_form.ProjectIndex;
    if (!m_form.CloseAllDocuments(true)) {
        m_form.ProjectIndex = old;
        SelectInCombo(old);
        return;
    }
    if (m_form.Preview)
        m_form.Preview->ClosePreview();
    ShowBusy(true);
    OpenProject(index);
    ShowBusy(false);
    m_form.SettingsChanged();
}

void TProjectCommands::ComboActivated(int index)
{
    SwitchProject(index);
}

bool TProjectCommands::NewProject(QPoint pos)
{
    if (m_form.RefusedWhileBusy())
        return false;
    auto project = std::make_unique<TProjectInfo>();
    project->LangId = quint16(m_form.Settings.Config.DictionaryLanguage);
    if (!ProjectDialog()->Execute(pos, _("New project"), m_form.Settings.Config.StdPath, DictionaryLanguages(),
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
        fileName = m_form.SaveFileName(_("Save project to file"), ProjFilePath(), proposed, ProjectFileFilter(),
                                       QString::fromLatin1(ProjectExt));
        if (fileName.isEmpty())
            return false;
        existing = IndexOfFile(fileName);
        if (existing >= 0 && existing == m_form.ProjectIndex) {
            ErrorDialog(_("The project file is in use by the active project."));
            return false;
        }
        if (!QFileInfo::exists(fileName)
            || ConfirmDialog(Caption(), MsgFormat(_("File: \"%s\" already exists!\r\nOverwrite file?"), fileName)))
            break;
    }
    project->ProjFileName = fileName;
    project->Changed = true;
    if (!m_form.CloseAllDocuments(false))
        return false;
    if (existing >= 0) {
        // One object per project file: the new settings replace the listed ones.
        m_projects[size_t(existing)] = std::move(project);
        RefillCombo();
        m_form.ProjectIndex = existing;
    } else {
        AddProject(std::move(project));
        m_form.ProjectIndex = Count() - 1;
    }
    TProjectInfo *p = ActProject();
    SelectInCombo(m_form.ProjectIndex);
    m_form.SetApplicationTitle(QStringLiteral("Lindaro - ") + p->ProjName);
    m_form.m_htmPath = p->ProjPath.isEmpty() ? AddPathDelimiter(m_form.Settings.Config.StdPath) : p->ProjPath;
    if (QFileInfo(m_form.m_htmPath).isDir())
        QDir::setCurrent(m_form.m_htmPath);
    SelectSpellLanguage(p->LangId);
    WriteProject(*p);
    m_form.SettingsChanged();
    m_form.NewNr = 0;
    m_form.IdList.Clear();
    m_form.NewDocument(ftHtml, false);
    m_form.ShowFolderInTree(m_form.m_htmPath);
    m_form.m_projectCombo->setToolTip(p->ProjFileName);
    m_form.ShowStatus(true);
    return true;
}

bool TProjectCommands::LoadProject()
{
    if (m_form.RefusedWhileBusy())
        return false;
    const QString fileName = m_form.OpenFileName(_("Open project file"), ProjFilePath(), ProjectFileFilter());
    if (fileName.isEmpty())
        return false;
    if (!m_form.CloseAllDocuments(true))
        return false;
    int index = IndexOfFile(fileName);
    if (index < 0) {
        auto project = std::make_unique<TProjectInfo>(QFileInfo(fileName).absoluteFilePath());
        ReadProjectFile(Count(), *project, quint16(m_form.Settings.Config.DictionaryLanguage), m_crypt);
        AddProject(std::move(project));
        index = Count() - 1;
    }
    ShowBusy(true);
    OpenProject(index);
    ShowBusy(false);
    m_form.ShowFolderInTree(m_form.m_htmPath);
    m_form.ShowStatus(true);
    m_form.SettingsChanged();
    return true;
}

// ---- editing ------------------------------------------------------------------------------

bool TProjectCommands::EditProject(QPoint pos)
{
    if (m_form.RefusedWhileBusy())
        return false;
    TProjectInfo *p = ActProject();
    if (!p)
        return NewProject(pos);
    const quint16 oldLang = p->LangId;
    const TSynEncoding oldEnc = p->ProjEncoding;
    if (!ProjectDialog()->Execute(pos, _("Edit project settings"), m_form.Settings.Config.StdPath,
                                  DictionaryLanguages(), CanUseTls, *p))
        return false;
    m_form.m_projectCombo->setItemText(m_form.ProjectIndex, p->ProjName);
    m_form.SetApplicationTitle(QStringLiteral("Lindaro - ") + p->ProjName);
    p->Changed = true;
    const QList<TMDIForm *> docs = m_form.Documents();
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
            d->SetUseBom(p->UseBom);
        }
    }
    if (!p->ProjPath.isEmpty() && p->ProjPath != m_form.m_htmPath) {
        m_form.m_htmPath = p->ProjPath;
        if (QFileInfo(m_form.m_htmPath).isDir()) {
            QDir::setCurrent(m_form.m_htmPath);
            m_form.ShowFolderInTree(m_form.m_htmPath);
        }
    }
    m_form.ShowStatus(true);
    WriteProject(*p);
    m_form.SettingsChanged();
    return true;
}

void TProjectCommands::SaveProjectAs()
{
    if (m_form.RefusedWhileBusy())
        return;
    TProjectInfo *p = ActProject();
    if (!p)
        return;
    QDir().mkpath(ProjFilePath());
    const QString fileName = m_form.SaveFileName(_("Save project to file"), ProjFilePath(), p->ProjFileName,
                                                 ProjectFileFilter(), QString::fromLatin1(ProjectExt));
    if (fileName.isEmpty())
        return;
    const int other = IndexOfFile(fileName);
    if (other >= 0 && other != m_form.ProjectIndex) {
        ErrorDialog(_("The project file is in use by another project."));
        return;
    }
    if (other < 0 && QFileInfo::exists(fileName)
        && !ConfirmDialog(Caption(), MsgFormat(_("File: \"%s\" already exists!\r\nOverwrite file?"), fileName)))
        return;
    const QString oldName = p->ProjFileName;
    const bool oldChanged = p->Changed;
    p->ProjFileName = fileName;
    p->Changed = false;
    if (!EditProject(QCursor::pos())) {
        // Not confirmed: the project stays with its old file, which the list names.
        p->ProjFileName = oldName;
        p->Changed = oldChanged;
    }
    m_form.m_projectCombo->setToolTip(p->ProjFileName);
}

void TProjectCommands::CloseProject()
{
    if (m_form.RefusedWhileBusy())
        return;
    if (Count() == 0)
        return;
    if (!ConfirmDialogAt(MouseCursorPos(), Caption(), _("Close current project?")))
        return;
    const int index = m_form.ProjectIndex;
    if (!m_form.CloseAllDocuments(true))
        return;
    std::unique_ptr<TProjectInfo> closed;
    int next = 0;
    if (index >= 0 && index < Count()) {
        closed = std::move(m_projects[size_t(index)]);
        m_projects.erase(m_projects.begin() + index);
        next = qMin(index, Count() - 1);
    }
    m_form.ProjectIndex = -1;
    RefillCombo();
    if (Count() == 0)
        next = CreateDefaultProject();
    ShowBusy(true);
    OpenProject(next);
    ShowBusy(false);
    if (closed)
        WriteProject(*closed);
    m_form.SettingsChanged();
}

void TProjectCommands::ProjectOrder()
{
    if (m_form.RefusedWhileBusy())
        return;
    if (Count() == 0)
        return;
    TProjectOrderDialog dlg(&m_form);
    dlg.setWindowTitle(_("Order of Projects"));
    QStringList names;
    for (const auto &p : m_projects)
        names << p->ProjName;
    dlg.Fill(names, m_form.m_projectCombo->currentIndex(), m_form.ProjectIndex);
    dlg.move(QCursor::pos());
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QList<int> order = dlg.Order();
    std::vector<std::unique_ptr<TProjectInfo>> next;
    int active = -1;
    for (const int old : order) {
        if (old == m_form.ProjectIndex)
            active = int(next.size());
        next.push_back(std::move(m_projects[size_t(old)]));
    }
    // Projects taken out of the list are released without being written.
    m_projects = std::move(next);
    m_form.ProjectIndex = active;
    RefillCombo();
    m_form.SettingsChanged();
}

void TProjectCommands::ChangeRootDirectory()
{
    if (AskProjectsRoot())
        m_form.SettingsChanged();
    m_form.ShowStatus(true);
    if (TMDIForm *doc = m_form.ActiveDocument())
        doc->TextBuffer()->setFocus();
}

// ---- explorer buttons ---------------------------------------------------------------------

void TProjectCommands::FolderUp()
{
    const QString current = m_form.ExplorerFolder();
    if (current.isEmpty() || current == QLatin1String("/"))
        return;
    QString parent = ParentDir(current);
    // "/home" has no parent folder of its own: the next step up is the computer level.
    if (parent.isEmpty() || parent == current)
        parent = QStringLiteral("/");
    m_form.ShowFolderInTree(parent);
}

void TProjectCommands::GotoProjectFolder()
{
    m_form.ShowFolderInTree(m_form.m_htmPath);
}

void TProjectCommands::NewSubdirectory()
{
    const QString base = m_form.ExplorerFolder();
    if (base.isEmpty())
        return;
    const QString name = InputText(base, _("New subdirectory"));
    if (name.trimmed().isEmpty())
        return;
    const QString dir = AddPath(base, name.trimmed());
    const QString title = _("Project: ") + (ActProject() ? ActProject()->ProjName : QString());
    if (QFileInfo::exists(dir) || !QDir().mkpath(dir)) {
        ErrorDialogAt(QCursor::pos(), title, MsgFormat(_("Cannot create directory: %s!"), dir));
        return;
    }
    m_form.FolderTree()->setFocus();
}

void TProjectCommands::DeleteFile()
{
    const QModelIndex idx = m_form.FileList()->currentIndex();
    if (!idx.isValid())
        return;
    const QFileInfo fi = m_form.m_fileModel->fileInfo(m_form.m_fileFilter->mapToSource(idx));
    if (!fi.isFile())
        return;
    const QString title = _("Project: ") + (ActProject() ? ActProject()->ProjName : QString());
    if (!ConfirmDialog(title, MsgFormat(_("Delete file: %s?"), fi.fileName())))
        return;
    if (!QFile::remove(fi.absoluteFilePath()))
        ErrorDialog(title, MsgFormat(_("Cannot delete file: %s!"), fi.absoluteFilePath()));
}

// ---- hooks of the main window ---------------------------------------------------------------

void TProjectCommands::StoreState()
{
    TProjectInfo *p = ActProject();
    if (!p)
        return;
    const QList<TMDIForm *> docs = m_form.Documents();
    if (docs.isEmpty())
        return;
    TMDIForm *active = m_form.ActiveDocument();
    const QString activeName = active && !active->TextName().startsWith(QLatin1Char('*'))
                                   ? RelativePath(p->ProjPath, active->TextName())
                                   : QString();
    // Kept in tab order, so that the tabs come back in the order they had.
    std::vector<TProjectFileEntry> list;
    TFileTabBar *tabs = m_form.FileTabs();
    for (int t = 0; t < tabs->count(); ++t) {
        const QString name = tabs->Info(t).Filename;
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
    m_form.ProjectIndex = -1;
}

void TProjectCommands::FileOpened(const QString &fileName, const TTextProps &props)
{
    if (TProjectInfo *p = ActProject(); p && !m_form.m_loadingProj)
        p->Add(fileName, props);
}

void TProjectCommands::FileClosed(const QString &fileName)
{
    if (TProjectInfo *p = ActProject())
        p->Remove(fileName);
}

void TProjectCommands::ApplyToNewWindow(TMDIForm &form) const
{
    if (const TProjectInfo *p = ActProject()) {
        form.SetEncoding(p->ProjEncoding);
        form.SetUseBom(p->UseBom);
        form.SetTextLangId(p->LangId);
    }
}

void TProjectCommands::SelectSpellLanguage(quint16 langId)
{
    if (m_form.SynEditSpellCheck)
        m_form.SynEditSpellCheck->SelectDictionary(langId);
}

quint16 TProjectCommands::TextLangId() const
{
    if (const TProjectInfo *p = ActProject())
        return p->LangId;
    return quint16(m_form.Settings.Config.DictionaryLanguage);
}
