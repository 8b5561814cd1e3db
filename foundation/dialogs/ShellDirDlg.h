#pragma once

#include <QDialog>
#include <QDir>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeView;
class TUnicodeIniFile;

// Puts a folder at the top of the recent list: an entry that differs only in case moves up
// and takes the new spelling; the oldest goes beyond max.
void AddRecentFolder(QStringList &list, const QString &dir, int max = 15);

struct TFolderDeleteResult {
    int folders = 0;
    int files = 0;
    int failures = 0;
};
// Deletes a folder tree: subfolders first, then the files; a folder goes only when all of its
// content went. A symbolic link is removed as a link, never followed.
TFolderDeleteResult DeleteFolderTree(const QString &dir);

// Where ExecuteShellDirDialog keeps geometry and recent folders.
void SetShellDirDialogIni(const QString &iniName, const QString &section);

// Choose, create and delete folders in a folder tree with an optional file list.
class TShellDirDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TShellDirDialog(QWidget *parent = nullptr);

    // True for OK; then Dir is the chosen folder with a trailing "/".
    bool Execute(const QString &title, bool hidden, bool fileView, bool zipAsFiles,
                 const QString &homeDir, QString &dir);
    // Recent folders and geometry; from then on they go back with every save of the settings,
    // and closing the dialog saves them.
    void LoadFromIni(const QString &iniName, const QString &section);
    void ResetPosition();
    // Goes to a folder text: empty -> home folder; a missing folder -> the documents folder.
    void Navigate(const QString &path);
    QString SelectedDir() const;
    QStringList RecentFolders() const { return m_dirList; }
    // The commands of the popup menu.
    void CreateFolder();
    void DeleteFolder();
    // Reads the selected folder again ("Update", F5): the tree and the file list show what is
    // on disk now.
    void UpdateSelected();

    QTreeView *ShellTreeView = nullptr;
    QTreeView *ShellListView = nullptr; // the file list in detail columns
    QFileSystemModel *Model = nullptr;
    QFileSystemModel *FileModel = nullptr;
    QComboBox *cbxSelectedDir = nullptr;
    QLabel *laVolHint = nullptr;
    QLabel *laPrompt = nullptr; // the question of Execute
    QCheckBox *cbxFiles = nullptr;
    QToolButton *spbHome = nullptr;
    QToolButton *spbUp = nullptr;
    QToolButton *spbNew = nullptr;
    QPushButton *btnOk = nullptr;
    QSplitter *Splitter = nullptr;

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void selectionChanged();
    void pathEdited(const QString &text);
    void goUp();
    void goHome();
    void showFiles(bool on);
    void setFileColumnWidths();
    QFileSystemModel *makeFolderModel(QDir::Filters filter);
    QFileSystemModel *makeFileModel(QDir::Filters filter);
    void showCurrentFolder();
    void updateVolume(const QString &dir);
    void saveToIni(TUnicodeIniFile &ini) const;

    QString m_defaultDir;
    QString m_iniName;
    QString m_iniSection;
    QStringList m_dirList;
    bool m_filesShown = false;
    int m_fileWidth = 260;
    bool m_navigating = false;
    bool m_scrollPending = false; // scroll to the chosen folder as the model loads it
};

bool ExecuteShellDirDialog(const QString &title, bool hidden, bool fileView, bool zipAsFiles,
                           const QString &homeDir, QString &dir);
bool ExecuteShellDirDialog(const QString &title, bool hidden, bool fileView,
                           const QString &homeDir, QString &dir);
