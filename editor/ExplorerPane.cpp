/*
 * Builds the explorer page, a folder tree above a file list, and keeps the two in step. The tree
 * leads: a change of its current folder reaches ExplorerFolderSelected, which gives the list its
 * new root, and the buttons and double clicks on folders go through ShowFolderInTree. Both file
 * system models read folders in the background and may move or drop rows later, so the wanted tree
 * folder and the list's root are remembered as paths and applied again from zero-delay timers.
 * Mouse, wheel, key or scroll bar input in the tree ends this for the tree. Install must run
 * before the other methods, as it creates the models and views.
 */
#include "editor/ExplorerPane.h"

#include "editor/MainWindowServices.h"
#include "editor/HtmlOptDlg.h"
#include "editor/ProjectDlg.h"
#include "editor/QueltofrmSettings.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"
#include "foundation/dialogs/InputString.h"
#include "foundation/dialogs/ShellFileModel.h"
#include "foundation/dialogs/ViewRows.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Shows folders and files of the known types whose names do not begin with "~".
class TExplorerFilter : public QSortFilterProxyModel
{
public:
    TExplorerFilter(TMainWindowServices &services, QObject *parent) : QSortFilterProxyModel(parent), m_services(services) {}

protected:
    // The source model must be a QFileSystemModel, as the cast is unchecked. Folders pass before
    // the test for "~", so that rule hides only files. A file counts as known when the lookup
    // returns something other than the ftNone handed in as its default.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *model = static_cast<QFileSystemModel *>(sourceModel());
        const QModelIndex idx = model->index(row, 0, parent);
        const QFileInfo fi = model->fileInfo(idx);
        if (fi.filePath().isEmpty())
            return false;
        // Only the folder shown is filtered; its parents must stay for the view's root.
        if (model->filePath(parent) != m_root)
            return true;
        if (fi.isDir())
            return true;
        if (fi.fileName().startsWith(QLatin1Char('~')))
            return false;
        return m_services.FileTypeOfExt(fi.suffix().toLower(), ftNone) != ftNone;
    }

public:
    // Which rows pass depends on m_root, so the filter has to be run again with each new root.
    void setRoot(const QString &root)
    {
        m_root = root;
        invalidateFilter();
    }
    // For a change in the known file types while the folder shown stays the same.
    void refilter() { invalidateFilter(); }

private:
    TMainWindowServices &m_services;
    QString m_root;
};

} // namespace

TExplorerPane::TExplorerPane(TMainWindowServices &services) : QObject(services.Window()), m_services(services)
{
    setObjectName(QStringLiteral("ExplorerPane"));
    // A cancelled dialog and an empty input both give an empty string, which NewSubdirectory takes
    // as nothing to do.
    InputText = [](const QString &title, const QString &label) {
        QString text;
        return ExecuteInputStringDialog(QCursor::pos(), title, label, text) ? text : QString();
    };
}

TExplorerPane::~TExplorerPane() = default;

void TExplorerPane::Install()
{
    auto *page = new QWidget(m_services.Window()); // the left page control takes it
    page->setObjectName(QStringLiteral("tsProjects"));
    auto *v = new QVBoxLayout(page);
    m_layout = v;
    v->setContentsMargins(2, 2, 2, 2);
    m_laPath = new QLabel(page);
    m_laPath->setObjectName(QStringLiteral("laPath"));
    m_navSplitter = new QSplitter(Qt::Vertical, page);
    m_dirModel = new QFileSystemModel(this);
    // The tree's model leaves out files; the list's model below has folders and files, which the
    // filter then thins out.
    m_dirModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirModel->setRootPath(QStringLiteral("/"));
    m_folderTree = new QTreeView(m_navSplitter);
    m_folderTree->setObjectName(QStringLiteral("ShellTreeView"));
    SetModelWithCurrentRows(m_folderTree, m_dirModel);
    // Hides size, type and date, so that the tree shows names only. A new model needs this again,
    // see UpdateExplorerTree.
    for (int c = 1; c < m_dirModel->columnCount(); ++c)
        m_folderTree->hideColumn(c);
    m_folderTree->setHeaderHidden(true);
    m_fileModel = new TShellFileModel(this);
    m_fileModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    m_fileFilter = new TExplorerFilter(m_services, this);
    m_fileFilter->setSourceModel(m_fileModel);
    m_fileList = new QTreeView(m_navSplitter);
    m_fileList->setObjectName(QStringLiteral("ShellListView"));
    SetModelWithCurrentRows(m_fileList, m_fileFilter);
    m_fileList->setRootIsDecorated(false);
    m_fileList->setSortingEnabled(true);
    m_fileList->sortByColumn(0, Qt::AscendingOrder);
    m_fileList->setItemsExpandable(false);
    // Tells a width dragged by the user from one set by FitNameColumn, which raises m_fittingNames
    // while it works. Once the user has set a width, the column is no longer fitted.
    connect(m_fileList->header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section == 0 && !m_fittingNames)
            m_nameWidthByUser = true;
    });
    auto *buttons = new QWidget(page);
    auto *h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    auto *open = new QPushButton(QStringLiteral("Open file"), buttons);
    open->setObjectName(QStringLiteral("btnOpenFile"));
    h->addWidget(open);
    struct Btn {
        const char *name;
        const char *hint;
        const char *text;
        void (TExplorerPane::*run)();
    };
    const Btn btns[] = {
        {"btnDirUp", "Go one folder up", "..", &TExplorerPane::FolderUp},
        {"btnProjDir", "Goto project folder", "~", &TExplorerPane::GotoProjectFolder},
        {"btnNewDir", "New subdirectory", "+", &TExplorerPane::NewSubdirectory},
        {"btnDelFile", "Delete file", "x", &TExplorerPane::DeleteFile},
    };
    for (const Btn &b : btns) {
        auto *btn = new QToolButton(buttons);
        btn->setObjectName(QString::fromLatin1(b.name));
        btn->setText(QString::fromLatin1(b.text));
        btn->setToolTip(_(b.hint));
        btn->setAccessibleName(_(b.hint));
        connect(btn, &QToolButton::clicked, this, b.run);
        h->addWidget(btn);
    }
    h->addStretch(1);
    v->addWidget(m_laPath);
    v->addWidget(m_navSplitter, 1);
    v->addWidget(buttons);
    m_services.AddLeftPage(QStringLiteral("Explorer"), page);
    // The splitter between tree and list keeps its place in the settings.
    connect(m_navSplitter, &QSplitter::splitterMoved, this,
            [this](int pos) { m_services.Settings().Form.NavSplit = pos; });
    // The height is taken only when the window is shown. With a height of 700 and a stored split
    // of 200 the tree gets 200 and the list 500; the list's share never goes below 50.
    connect(&m_services, &TMainWindowServices::windowShown, this, [this] {
        const int split = m_services.Settings().Form.NavSplit;
        m_navSplitter->setSizes({split, qMax(50, m_services.Window()->height() - split)});
    });

    // The selection model comes with the model set on the view, so this connection can only be
    // made after that and must be made again for each new model.
    connect(m_folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TExplorerPane::ExplorerFolderSelected);
    WatchFolderModel();
    // A folder made while its parent was being read is dropped by the model and read again:
    // the list then shows it again instead of the top level.
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(m_fileFilter, signal, this, [this] { QueueListRoot(); });
    connect(m_fileFilter, &QAbstractItemModel::layoutChanged, this, [this] { QueueListRoot(); });
    // Setting another source model, as UpdateExplorerList does, resets the filter model, and the
    // view then loses its root index.
    connect(m_fileFilter, &QAbstractItemModel::modelReset, this, [this] { QueueListRoot(); });
    // The first layout of a hidden or half-read tree scrolls short of the folder: scroll again.
    m_folderTree->viewport()->installEventFilter(this);
    // Kept as a plain pointer so that eventFilter can compare it without asking the tree for its
    // viewport.
    m_treeViewport = m_folderTree->viewport();
    // Keys arrive at the tree itself, mouse and wheel events at its viewport, so both are watched.
    m_folderTree->installEventFilter(this);
    // This signal comes from actions on the scroll bar and not from scrollTo, so the pane's own
    // scrolling does not clear the target.
    connect(m_folderTree->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { m_treeTarget.clear(); });
    // "&Update view" reads the tree's selected folder or the file list again.
    const auto popup = [this](QTreeView *view, const char *name, void (TExplorerPane::*update)()) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        auto *menu = new QMenu(view);
        QAction *item = menu->addAction(_("&Update view"));
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, update);
        // A scroll area reports the position in the coordinates of its viewport, so the viewport
        // has to map it to the screen.
        connect(view, &QWidget::customContextMenuRequested, this,
                [view, menu](const QPoint &pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
    };
    popup(m_folderTree, "itmUpdateTree", &TExplorerPane::UpdateExplorerTree);
    popup(m_fileList, "itmUpdateList", &TExplorerPane::UpdateExplorerList);
    connect(m_fileList, &QAbstractItemView::doubleClicked, this, &TExplorerPane::ExplorerActivated);
    connect(m_fileList, &QAbstractItemView::activated, this, &TExplorerPane::ExplorerActivated);
    connect(open, &QPushButton::clicked, this, [this] { ExplorerActivated(m_fileList->currentIndex()); });
}

void TExplorerPane::ExplorerFolderSelected(const QModelIndex &current)
{
    const QString dir = m_dirModel->filePath(current);
    if (dir.isEmpty())
        return;
    // Another folder became current although the wanted one still exists on disk. A click or key
    // press does not end up here, because eventFilter has cleared the target by then. When the
    // wanted folder is gone, the neighbour is accepted and shown.
    if (!m_treeTarget.isEmpty() && dir != m_treeTarget && QFileInfo(m_treeTarget).isDir()) {
        // The model dropped the folder while reading its parent and moved to a neighbour.
        QTimer::singleShot(0, this, [this] {
            // By the time the timer fires, the user may have taken over or the folder may be
            // current again, so both are checked anew.
            if (m_treeTarget.isEmpty() || ExplorerFolder() == m_treeTarget)
                return;
            const QModelIndex idx = m_dirModel->index(m_treeTarget);
            if (idx.isValid()) {
                // This calls ExplorerFolderSelected again, now with the wanted folder, and so
                // brings the list along.
                m_folderTree->setCurrentIndex(idx);
                QueueTreeScroll();
            }
        });
        return;
    }
    ShowListRoot(dir);
    m_services.ShowStatus(true);
}

void TExplorerPane::UpdateExplorerTree()
{
    // Read first, since the current index belongs to the old model and is lost with it.
    const QString dir = ExplorerFolder();
    QFileSystemModel *old = m_dirModel;
    m_dirModel = new QFileSystemModel(this);
    m_dirModel->setFilter(old->filter());
    m_dirModel->setRootPath(QStringLiteral("/"));
    SetModelWithCurrentRows(m_folderTree, m_dirModel);
    for (int c = 1; c < m_dirModel->columnCount(); ++c)
        m_folderTree->hideColumn(c);
    connect(m_folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TExplorerPane::ExplorerFolderSelected);
    // The watching connections were made on the old model object, so the new one needs its own.
    WatchFolderModel();
    // The old model goes only after the view has let go of it, and not in the middle of its
    // pending signals.
    old->deleteLater();
    ShowFolderInTree(dir);
}

void TExplorerPane::UpdateExplorerList()
{
    // The folder comes from the tree, which this update does not touch. The filter model stays as
    // well, so the connections made on it in Install remain valid; only its source is exchanged.
    const QString dir = ExplorerFolder();
    QFileSystemModel *old = m_fileModel;
    m_fileModel = new TShellFileModel(this);
    m_fileModel->setFilter(old->filter());
    m_fileFilter->setSourceModel(m_fileModel);
    old->deleteLater();
    if (!dir.isEmpty())
        ShowListRoot(dir);
}

// The filter gets the folder before the model starts reading it, so that incoming rows are judged
// by the new root. If the folder has no valid index yet, the view falls back to the top level
// until QueueListRoot sets the root again from m_listRoot.
void TExplorerPane::ShowListRoot(const QString &dir)
{
    m_listRoot = dir;
    static_cast<TExplorerFilter *>(m_fileFilter)->setRoot(dir);
    m_fileModel->setRootPath(dir);
    m_fileList->setRootIndex(m_fileFilter->mapFromSource(m_fileModel->index(dir)));
    AnnounceNewRows(m_fileList);
}

void TExplorerPane::QueueListRoot()
{
    // A burst of row signals leads to one timer only. The work waits for the event loop, when the
    // model has finished the change it is reporting.
    if (m_listRootQueued || m_listRoot.isEmpty())
        return;
    m_listRootQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_listRootQueued = false;
        if (m_listRoot.isEmpty())
            return;
        // The index is looked up again from the path, because rows may have moved since the last
        // one was made.
        const QModelIndex idx = m_fileFilter->mapFromSource(m_fileModel->index(m_listRoot));
        if (idx.isValid() && m_fileList->rootIndex() != idx) {
            m_fileList->setRootIndex(idx);
            AnnounceNewRows(m_fileList);
        }
        // Runs even when the root was right, since the new rows may hold a longer name.
        FitNameColumn();
    });
}

void TExplorerPane::FitNameColumn()
{
    // The names are what the list is for: the first column holds the longest one shown,
    // the other columns are reached by scrolling.
    if (m_nameWidthByUser)
        return;
    // The resize signal arrives during the call below, while the flag is up; the flag gets its old
    // value back on return.
    const QScopedValueRollback<bool> fitting(m_fittingNames, true);
    m_fileList->resizeColumnToContents(0);
}

void TExplorerPane::ExplorerActivated(const QModelIndex &index)
{
    // The "Open file" button comes here with an invalid index when no row is current; the general
    // open action then takes its place.
    if (!index.isValid()) {
        if (QAction *open = m_services.Action(QStringLiteral("ActionOpen")))
            open->trigger();
        return;
    }
    // The view's indexes belong to the filter model and must be mapped before the file model can
    // use them.
    const QFileInfo fi = m_fileModel->fileInfo(m_fileFilter->mapToSource(index));
    if (fi.isDir())
        ShowFolderInTree(fi.filePath());
    else
        m_services.OpenFile(fi.filePath());
}

QString TExplorerPane::ExplorerFolder() const
{
    return m_dirModel->filePath(m_folderTree->currentIndex());
}

void TExplorerPane::ShowFolderInTree(const QString &folder)
{
    QString dir = folder;
    // The model's paths have no slash at the end, so "/home/user/" must become "/home/user" for
    // the comparisons with ExplorerFolder to work. The size test keeps "/" itself.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    if (ExplorerFolder() == dir)
        return;
    // Must be set before the current index: the change is signalled at once, and
    // ExplorerFolderSelected would otherwise hold the new folder against the old target and go
    // back to it.
    m_treeTarget = dir;
    const QModelIndex idx = m_dirModel->index(dir);
    m_folderTree->setCurrentIndex(idx);
    // Scrolls with the rows known so far; QueueTreeScroll repeats it as further folders are read.
    m_folderTree->scrollTo(idx, QAbstractItemView::PositionAtTop);
}

void TExplorerPane::WatchFolderModel()
{
    connect(m_dirModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        if (m_treeTarget.isEmpty())
            return;
        // The slash at the end keeps names with a common beginning apart: reading "/home/user"
        // says nothing about a target "/home/user2/x". The path "/" already has its slash.
        const QString parent = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        if (m_treeTarget == path || m_treeTarget.startsWith(parent))
            QueueTreeScroll();
    });
    // The model sorts a folder after reading it, which moves the rows again.
    connect(m_dirModel, &QAbstractItemModel::layoutChanged, this, [this] { QueueTreeScroll(); });
}

void TExplorerPane::QueueTreeScroll()
{
    if (m_treeScrollQueued || m_treeTarget.isEmpty())
        return;
    m_treeScrollQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_treeScrollQueued = false;
        // Scrolls only while the target is still the current folder, so a choice made since the
        // timer was started is left alone.
        if (m_treeTarget.isEmpty() || ExplorerFolder() != m_treeTarget)
            return;
        m_folderTree->scrollTo(m_folderTree->currentIndex(), QAbstractItemView::PositionAtTop);
    });
}

void TExplorerPane::RefilterExplorer()
{
    static_cast<TExplorerFilter *>(m_fileFilter)->refilter();
}

void TExplorerPane::ShowFileInExplorer(const QString &fileName)
{
    const QFileInfo fi(fileName);
    if (!fi.isFile())
        return;
    // The list follows within this call through ExplorerFolderSelected, so the lookup below
    // already works on the new folder.
    ShowFolderInTree(fi.absolutePath());
    const QModelIndex src = m_fileModel->index(fi.absoluteFilePath());
    const QModelIndex idx = m_fileFilter->mapFromSource(src);
    // A file that the filter hides has no index here: its folder is shown, but no row is selected.
    if (idx.isValid()) {
        m_fileList->setCurrentIndex(idx);
        m_fileList->scrollTo(idx);
    }
}

void TExplorerPane::AddHeader(QWidget *widget)
{
    m_layout->insertWidget(0, widget);
    // first in the page's tab order, as it is on the screen
    QWidget::setTabOrder(widget, m_folderTree);
}

void TExplorerPane::ShowPath(int width)
{
    // The width is in pixels. Shortening in the middle keeps both the start of the path and the
    // current folder readable.
    m_laPath->setText(m_laPath->fontMetrics().elidedText(ExplorerFolder(), Qt::ElideMiddle, width));
}

bool TExplorerPane::eventFilter(QObject *watched, QEvent *event)
{
    // No call on the tree: its filter sees the events of its own destruction.
    if (watched == m_folderTree || watched == m_treeViewport) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            // Only starts a timer and makes no call on the tree here.
            QueueTreeScroll();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            m_treeTarget.clear(); // the user takes over
            break;
        default:
            break;
        }
    }
    // The events are only observed; the tree still receives them.
    return QObject::eventFilter(watched, event);
}

// ---- the buttons ----------------------------------------------------------------------------

QString TExplorerPane::ProjectTitle() const
{
    const TProjectInfo *project = m_services.ActiveProject();
    // Without an active project the title is just the translated label.
    return _("Project: ") + (project ? project->ProjName : QString());
}

void TExplorerPane::FolderUp()
{
    const QString current = ExplorerFolder();
    if (current.isEmpty() || current == QLatin1String("/"))
        return;
    // From "/home/user" this leads to "/home", from "/home" to "/", where the test above stops
    // further steps.
    QString parent = ParentDir(current);
    // "/home" has no parent folder of its own: the next step up is the computer level.
    if (parent.isEmpty() || parent == current)
        parent = QStringLiteral("/");
    ShowFolderInTree(parent);
}

void TExplorerPane::GotoProjectFolder()
{
    // An empty path or a missing folder is ignored by ShowFolderInTree.
    ShowFolderInTree(m_services.HtmPath());
}

void TExplorerPane::NewSubdirectory()
{
    const QString base = ExplorerFolder();
    if (base.isEmpty())
        return;
    const QString name = InputText(base, _("New subdirectory"));
    if (name.trimmed().isEmpty())
        return;
    const QString dir = AddPath(base, name.trimmed());
    const QString title = ProjectTitle();
    // mkpath also succeeds for a folder that already exists, so that case is tested first to be
    // reported as an error. It creates missing folders in between as well.
    if (QFileInfo::exists(dir) || !QDir().mkpath(dir)) {
        ErrorDialogAt(QCursor::pos(), title, MsgFormat(_("Cannot create directory: %s!"), dir));
        return;
    }
    m_folderTree->setFocus();
}

void TExplorerPane::DeleteFile()
{
    const QModelIndex idx = m_fileList->currentIndex();
    if (!idx.isValid())
        return;
    // Taken before the question is asked, so the file deleted is the one named in it, even if the
    // current row changes meanwhile.
    const QFileInfo fi = m_fileModel->fileInfo(m_fileFilter->mapToSource(idx));
    // Folders in the list are left alone; only files can be deleted here.
    if (!fi.isFile())
        return;
    const QString title = ProjectTitle();
    if (!ConfirmDialog(title, MsgFormat(_("Delete file: %s?"), fi.fileName())))
        return;
    // The list is not updated by hand: the file system model watches the folder and drops the row
    // itself.
    if (!QFile::remove(fi.absoluteFilePath()))
        ErrorDialog(title, MsgFormat(_("Cannot delete file: %s!"), fi.absoluteFilePath()));
}
