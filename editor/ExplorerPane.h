#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFileSystemModel;
class QLabel;
class QModelIndex;
class QSortFilterProxyModel;
class QSplitter;
class QTreeView;
class QVBoxLayout;
class TMainWindowServices;

// The explorer page of the main window: the folder tree, the files of the known types in the
// folder shown, the path above them and the buttons below.
class TExplorerPane : public QObject
{
    Q_OBJECT

public:
    explicit TExplorerPane(TMainWindowServices &services);
    ~TExplorerPane() override;

    // The page "Explorer" as the first of the left pages.
    void Install();

    QString ExplorerFolder() const;
    void ShowFolderInTree(const QString &folder);
    void ShowFileInExplorer(const QString &fileName);
    // The explorer lists the files of the known types: after the types' extensions changed.
    void RefilterExplorer();
    // Puts a widget above the path (the project choice).
    void AddHeader(QWidget *widget);
    // The path above the tree, shortened to width.
    void ShowPath(int width);

    // The buttons below the file list.
    void FolderUp();
    void GotoProjectFolder();
    void NewSubdirectory();
    void DeleteFile();

    QTreeView *FolderTree() const { return m_folderTree; }
    QTreeView *FileList() const { return m_fileList; }
    QSplitter *NavSplitter() const { return m_navSplitter; }

    // The name of a new subdirectory (title: the folder, label); replaceable. Empty on cancel.
    std::function<QString(const QString &title, const QString &label)> InputText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ExplorerActivated(const QModelIndex &index);
    void ExplorerFolderSelected(const QModelIndex &current);
    // "&Update view" of the folder tree and of the file list.
    void UpdateExplorerTree();
    void UpdateExplorerList();
    void WatchFolderModel();
    void QueueTreeScroll();
    void ShowListRoot(const QString &dir);
    void QueueListRoot();
    void FitNameColumn();
    QString ProjectTitle() const;

    TMainWindowServices &m_services;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_laPath = nullptr;
    QSplitter *m_navSplitter = nullptr;
    QTreeView *m_folderTree = nullptr;
    const QObject *m_treeViewport = nullptr; // compared only
    QTreeView *m_fileList = nullptr;
    QFileSystemModel *m_dirModel = nullptr;
    // Folder the tree keeps in view while its parents are still being read.
    QString m_treeTarget;
    bool m_treeScrollQueued = false;
    // Folder the file list shows, kept when the model drops and reads it again.
    QString m_listRoot;
    bool m_listRootQueued = false;
    bool m_fittingNames = false;
    bool m_nameWidthByUser = false; // a width the user gave the name column stays
    QFileSystemModel *m_fileModel = nullptr;
    QSortFilterProxyModel *m_fileFilter = nullptr;
};
