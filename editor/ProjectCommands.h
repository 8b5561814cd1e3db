#pragma once

#include "editor/ProjectDlg.h"
#include "foundation/Crypt.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class TMainWindowServices;
class TSelectProjectDialog;
class TUnicodeIniFile;

inline constexpr int MaxListedProjects = 100;

// The stored project list: which names to load and which entry is active, with the
// positions of the entries whose file is missing taken out.
struct TProjectListEntries {
    QStringList FileNames;   // existing project files, in stored order
    QList<int> StoredIndex;  // their position in the settings file
    int Active = -1;         // index into FileNames, -1 when the stored entry is gone
};
TProjectListEntries ReadProjectListEntries(const TUnicodeIniFile &ini);

// True when fileName lies in the folder root (exact comparison; an empty root holds nothing).
bool ProjectRootHolds(const QString &root, const QString &fileName);

// The known projects of the main window and the project commands: the active project, its
// root, the project menu and the project choice above the explorer.
class TProjectCommands : public QObject
{
    Q_OBJECT

public:
    explicit TProjectCommands(TMainWindowServices &services);
    ~TProjectCommands() override;

    // The actions, the menu "&Project" before "&Help" and the project choice; the Projects
    // section is written with the settings, the active project follows the documents.
    void Install();

    // Settings file: the Projects section, and the key material of stored passwords.
    void ReadProjectsSection(const TUnicodeIniFile &ini);
    void WriteProjectsSection(TUnicodeIniFile &ini) const;
    // Writes every changed project file; false (after telling the user) on a failure.
    bool WriteProjectFiles();

    // Start-up: projects root, default project, project choice, command-line files.
    // False: the program ends.
    bool StartUp(const QStringList &comLineFiles);

    bool AskProjectsRoot();
    int CreateDefaultProject();
    // newDocument: an empty HTML document when the project opens no file.
    void OpenProject(int index, bool newDocument = true);
    bool NewProject(QPoint pos);
    bool LoadProject();
    int FindProjectOfFiles(const QStringList &files) const;
    bool EditProject(QPoint pos);
    void SaveProjectAs();
    void CloseProject();
    void ProjectOrder();
    void SwitchProject(int index);
    void ChangeRootDirectory();

    int Count() const { return int(m_projects.size()); }
    // The active project's position in the list, -1 when none is open.
    int ProjectIndex() const { return m_projectIndex; }
    // The root of the active project (else of the projects), with "/"; empty before the start.
    QString HtmPath() const { return m_htmPath; }
    // While a project opens its files: they are in its list already.
    bool LoadingProj() const { return m_loadingProj; }
    QComboBox *ProjectCombo() const { return m_projectCombo; }
    TProjectInfo *Project(int index) const;
    TProjectInfo *ActProject() const;
    int IndexOfFile(const QString &projFileName) const;
    QString ProjFilePath() const;
    const TCryptSettings &Crypt() const { return m_crypt; }
    TProjectDialog *ProjectDialog();
    TSelectProjectDialog *SelectDialog();

    // Replaceable choosers (tests answer them without modal file dialogs).
    std::function<QString(const QString &title, const QString &start)> ChooseFolder;
    std::function<QList<QPair<QString, quint16>>()> DictionaryLanguages;
    // Whether the FTP client can speak TLS.
    bool CanUseTls = true;

private:
    // The active project follows the documents: its open files, and at the end its state.
    void StoreState();
    void FileOpened(const QString &fileName);
    void FileClosed(const QString &fileName);
    // The start has ended: what a killed writer left beside the project files goes, and a
    // root chosen or a project made while starting is kept at once.
    void Started();
    void CreateActions();
    void AddProject(std::unique_ptr<TProjectInfo> project);
    void RefillCombo();
    void SelectInCombo(int index);
    void ComboActivated(int index);
    bool WriteProject(TProjectInfo &project);
    QString ProjectFileFilter() const;
    QString Caption() const;
    void SelectSpellLanguage(quint16 langId);

    TMainWindowServices &m_services;
    std::vector<std::unique_ptr<TProjectInfo>> m_projects;
    TCryptSettings m_crypt;
    QPointer<TProjectDialog> m_projectDialog;
    QPointer<TSelectProjectDialog> m_selectDialog;
    QMenu *m_menu = nullptr;
    QComboBox *m_projectCombo = nullptr;
    int m_projectIndex = -1;
    QString m_htmPath;
    bool m_loadingProj = false;
    QString m_rootAtStart;
    int m_countAtStart = 0;
};
