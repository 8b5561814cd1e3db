/*
 * Lets the user choose a folder from a tree, with an optional file list beside it, and create or
 * delete folders on the way. The text of the path box is the answer: tree moves, typing and
 * history picks end up there, and SelectedDir() reads it. Navigate moves tree and text together
 * under m_navigating, which keeps selectionChanged from reacting to moves made by code. Folders
 * load in the background, so m_scrollPending keeps the chosen one in view until the user takes
 * over. One dialog object serves repeated calls, so SetShellDirDialogIni must run before the first
 * ExecuteShellDirDialog.
 */
#include "foundation/dialogs/ShellDirDlg.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/GnuGetTextForms.h"
#include "foundation/IniFileUtils.h"
#include "foundation/MsgDialogs.h"
#include "foundation/NumberUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/SettingsHub.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/DlgPlacement.h"
#include "foundation/dialogs/InputString.h"
#include "foundation/dialogs/SelectDlg.h"
#include "foundation/dialogs/ShellFileModel.h"
#include "foundation/dialogs/ViewRows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// For texts built while the dialog runs; the fixed captions are translated by TranslateComponent
// at the end of the constructor.
QString dialogsText(const char *text)
{
    return GnuGetText::dgettext(QStringLiteral("dialogs"), text);
}

// Read only when ExecuteShellDirDialog creates a dialog; a later change does not reach one that
// already exists.
QString g_iniName;
QString g_iniSection;
// A QPointer turns null when the parent window deletes the dialog, and the next call then creates
// a new one.
QPointer<TShellDirDialog> g_dialog;

const QString kHistory = QStringLiteral("History");

} // namespace

// Moves dir to the front and cuts the list to max entries. With {a, b, c}, dir "B" and max 3, the
// old "b" is dropped and the list becomes {B, a, c}. An empty dir changes nothing.
void AddRecentFolder(QStringList &list, const QString &dir, int max)
{
    if (dir.isEmpty())
        return;
    for (int i = 0; i < list.count(); ++i) {
        if (SameText(list.at(i), dir)) {
            list.removeAt(i);
            break;
        }
    }
    list.prepend(dir);
    while (list.count() > max)
        list.removeLast();
}

// Deletes depth first: subfolders, then the files and links of this folder, then the folder
// itself, which must be empty by then. The counts include the folder passed in: a folder with one
// subfolder and two files in each gives 2 folders, 4 files, 0 failures. It goes on after a
// failure, so part of the tree may be gone when failures is above 0.
TFolderDeleteResult DeleteFolderTree(const QString &dir)
{
    TFolderDeleteResult result;
    const QFileInfo root(dir);
    if (root.isSymLink()) {
        // The chosen folder itself is a link: remove the link, keep what it points to.
        if (QFile::remove(dir))
            ++result.folders;
        else
            ++result.failures;
        return result;
    }
    QDir folder(dir);
    bool fileFailed = false;
    // Hidden and system entries have to be listed too, as a single one left behind would make the
    // rmdir below fail.
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Links to folders are not entered, so nothing outside the tree is deleted.
        if (entry.isDir() && !entry.isSymLink()) {
            const TFolderDeleteResult sub = DeleteFolderTree(entry.absoluteFilePath());
            result.folders += sub.folders;
            result.files += sub.files;
            result.failures += sub.failures;
        }
    }
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            continue;
        // Files and links of any kind (a link to a folder too) go as themselves.
        QFile file(entry.absoluteFilePath());
        // A read-only file cannot be removed on Windows until it is made writable. Links are left
        // out because the permissions would be changed on their target.
        if (!entry.isSymLink())
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        if (file.remove()) {
            ++result.files;
        } else {
            ++result.failures;
            fileFailed = true;
        }
    }
    // With a file of its own left, rmdir is bound to fail and would count the same trouble twice.
    // A failure in a subfolder does not set fileFailed, so one locked file one level down gives 2
    // failures: the file and the rmdir of this folder.
    if (!fileFailed) {
        if (QDir().rmdir(dir))
            ++result.folders;
        else
            ++result.failures;
    }
    return result;
}

void SetShellDirDialogIni(const QString &iniName, const QString &section)
{
    g_iniName = iniName;
    g_iniSection = section;
}

TShellDirDialog::TShellDirDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ShellDirDialog"));
    setWindowTitle(QStringLiteral("Select directory"));
    ShellTreeView = new QTreeView(this);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    ShellTreeView->header()->hide();
    ShellTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filters set here are only a start; Execute sets them again according to its hidden
    // argument.
    Model = makeFolderModel(QDir::AllDirs | QDir::NoDotAndDotDot);
    ShellListView = new QTreeView(this);
    ShellListView->setObjectName(QStringLiteral("ShellListView"));
    ShellListView->setRootIsDecorated(false);
    ShellListView->setItemsExpandable(false);
    ShellListView->setSortingEnabled(true);
    ShellListView->sortByColumn(0, Qt::AscendingOrder);
    FileModel = makeFileModel(QDir::Files);
    Splitter = new QSplitter(this);
    Splitter->addWidget(ShellTreeView);
    Splitter->addWidget(ShellListView);
    // A wider window widens the file list; the folder panel keeps its width.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    ShellListView->hide();

    const auto rootButton = [this](const char *text) {
        auto *b = new QPushButton(QLatin1String(text), this);
        b->setFlat(true);
        b->setCheckable(true);
        // Auto-exclusive buttons with the same parent act like radio buttons: checking one
        // releases the others.
        b->setAutoExclusive(true);
        // Keeps Enter for the OK button, which is the default.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *desktop = rootButton("Desktop");
    QPushButton *documents = rootButton("Documents");
    QPushButton *computer = rootButton("Computer");
    computer->setChecked(true);
    // The root buttons only change which part of the tree is shown. The path box, and with it the
    // answer, stays as it is until another folder becomes current.
    connect(desktop, &QPushButton::clicked, this, [this]() {
        ShellTreeView->setRootIndex(Model->index(GetDesktopFolder()));
    });
    connect(documents, &QPushButton::clicked, this, [this]() {
        ShellTreeView->setRootIndex(Model->index(GetPersonalFolder()));
    });
    // An invalid index as root shows the whole model from its top.
    connect(computer, &QPushButton::clicked, this, [this]() { ShellTreeView->setRootIndex(QModelIndex()); });

    const auto toolButton = [this](const char *name, const char *hint, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(hint));
        b->setIcon(style()->standardIcon(icon));
        return b;
    };
    spbHome = toolButton("spbHome", "Go to default folder", QStyle::SP_DirHomeIcon);
    spbUp = toolButton("spbUp", "One folder up", QStyle::SP_FileDialogToParent);
    spbNew = toolButton("spbNew", "Create new folder", QStyle::SP_FileDialogNewFolder);
    connect(spbHome, &QToolButton::clicked, this, &TShellDirDialog::goHome);
    connect(spbUp, &QToolButton::clicked, this, &TShellDirDialog::goUp);
    connect(spbNew, &QToolButton::clicked, this, &TShellDirDialog::CreateFolder);

    auto *dirLabel = new QLabel(QStringLiteral("Directory:"), this);
    cbxSelectedDir = new QComboBox(this);
    cbxSelectedDir->setObjectName(QStringLiteral("cbxSelectedDir"));
    cbxSelectedDir->setEditable(true);
    // Typed text must not enter the drop-down by itself; the history is filled by AddRecentFolder
    // when the dialog is accepted.
    cbxSelectedDir->setInsertPolicy(QComboBox::NoInsert);
    cbxSelectedDir->setMaxVisibleItems(15);
    cbxSelectedDir->setToolTip(QStringLiteral("Directory"));
    dirLabel->setBuddy(cbxSelectedDir);
    // textEdited and activated fire only for actions of the user, so the setEditText and addItems
    // calls in this class do not lead back into pathEdited or Navigate.
    connect(cbxSelectedDir->lineEdit(), &QLineEdit::textEdited, this, &TShellDirDialog::pathEdited);
    connect(cbxSelectedDir, &QComboBox::activated, this,
            [this](int index) { Navigate(cbxSelectedDir->itemText(index)); });
    laVolHint = new QLabel(this);
    laVolHint->setObjectName(QStringLiteral("laVolHint"));
    cbxFiles = new QCheckBox(QStringLiteral("Show files"), this);
    cbxFiles->setObjectName(QStringLiteral("cbxFiles"));
    connect(cbxFiles, &QCheckBox::toggled, this, &TShellDirDialog::showFiles);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Create folder"), this, &TShellDirDialog::CreateFolder);
    menu->addAction(QStringLiteral("Delete folder"), this, &TShellDirDialog::DeleteFolder);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Update"), this, &TShellDirDialog::UpdateSelected);
    // Has no slot: choosing it just closes the menu.
    menu->addAction(QStringLiteral("Cancel"));
    // The folders are read anew before the menu opens. Its actions work on SelectedDir(), not on
    // the position of the click.
    connect(ShellTreeView, &QTreeView::customContextMenuRequested, this,
            [this, menu](const QPoint &p) {
                UpdateSelected();
                menu->popup(ShellTreeView->viewport()->mapToGlobal(p));
            });

    auto *roots = new QHBoxLayout;
    for (QPushButton *b : {desktop, documents, computer})
        roots->addWidget(b);
    roots->addStretch();
    auto *pathRow = new QHBoxLayout;
    for (QToolButton *b : {spbHome, spbUp, spbNew})
        pathRow->addWidget(b);
    pathRow->addWidget(dirLabel);
    pathRow->addWidget(cbxSelectedDir, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(laVolHint, 1);
    bottom->addWidget(cbxFiles);
    bottom->addWidget(btnOk);
    bottom->addWidget(cancel);
    // The question itself, not only in the title bar (window managers may cut or hide it).
    laPrompt = new QLabel(this);
    laPrompt->setObjectName(QStringLiteral("laPrompt"));
    laPrompt->setWordWrap(true);
    // A press in the tree or a move of its scroll bar means the user has taken over; scrolling on
    // to the chosen folder would pull the view away.
    connect(ShellTreeView, &QAbstractItemView::pressed, this, [this]() { m_scrollPending = false; });
    connect(ShellTreeView->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this]() { m_scrollPending = false; });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laPrompt);
    layout->addLayout(roots);
    layout->addWidget(Splitter, 1);
    layout->addLayout(pathRow);
    layout->addLayout(bottom);
    resize(520, 420);
    // Comes last, when all child widgets exist and have their texts.
    GnuGetText::TranslateComponent(this, QStringLiteral("dialogs"));
}

QString TShellDirDialog::SelectedDir() const
{
    return cbxSelectedDir->currentText();
}

// Makes path the current folder in tree and path box. An empty path stands for the default folder;
// if that is empty too, the tree shows the desktop with nothing chosen. A path that is no folder
// is replaced by the first that exists of documents folder, home folder and current directory.
void TShellDirDialog::Navigate(const QString &path)
{
    QString s = path.isEmpty() ? m_defaultDir : path;
    // Set while the current index moves, since selectionChanged would otherwise write its own text
    // into the path box. Each way out has to reset it, or later clicks in the tree would be
    // ignored.
    m_navigating = true;
    if (s.isEmpty()) {
        ShellTreeView->setRootIndex(Model->index(GetDesktopFolder()));
        ShellTreeView->setCurrentIndex(QModelIndex());
        cbxSelectedDir->setEditText(QString());
        m_navigating = false;
        updateVolume(QString());
        return;
    }
    if (!QFileInfo(s).isDir()) {
        s = GetPersonalFolder();
        // A documents folder that does not exist (yet) would show nothing.
        if (s.isEmpty() || !QFileInfo(s).isDir())
            s = QDir::homePath();
        if (!QFileInfo(s).isDir())
            s = QDir::currentPath();
    }
    // A root button may have narrowed the tree to the desktop or the documents folder; the target
    // can lie outside of that.
    ShellTreeView->setRootIndex(QModelIndex());
    const QModelIndex index = Model->index(QDir::cleanPath(s));
    ShellTreeView->setCurrentIndex(index);
    ShellTreeView->expand(index);
    ShellTreeView->scrollTo(index);
    cbxSelectedDir->setEditText(QDir::cleanPath(s));
    m_navigating = false;
    updateVolume(s);
    btnOk->setEnabled(true);
}

// Carries a move in the tree over to the path box, the OK button, the volume text and, if shown,
// the file list.
void TShellDirDialog::selectionChanged()
{
    if (m_navigating)
        return;
    const QString path = Model->filePath(ShellTreeView->currentIndex());
    btnOk->setEnabled(!path.isEmpty());
    cbxSelectedDir->setEditText(path);
    updateVolume(path);
    if (cbxFiles->isChecked())
        ShellListView->setRootIndex(FileModel->setRootPath(path));
}

// Follows the typing: OK is enabled only while the text names an existing folder, and the tree
// moves only then.
void TShellDirDialog::pathEdited(const QString &text)
{
    const bool exists = QFileInfo(text).isDir();
    btnOk->setEnabled(exists);
    if (exists) {
        // Without the flag selectionChanged would replace the text under the cursor with the
        // model's spelling; a separator just typed at the end would vanish.
        m_navigating = true;
        ShellTreeView->setCurrentIndex(Model->index(QDir::cleanPath(text)));
        m_navigating = false;
        updateVolume(text);
    }
}

// Shows free and total space of the volume that holds dir, or nothing if dir is empty or no valid
// volume is found for it.
void TShellDirDialog::updateVolume(const QString &dir)
{
    const QStorageInfo volume(dir);
    if (dir.isEmpty() || !volume.isValid()) {
        laVolHint->clear();
        return;
    }
    laVolHint->setText(FileSizeToStr(volume.bytesAvailable(), false, false) + dialogsText(" free of ")
                       + FileSizeToStr(volume.bytesTotal(), false, false));
}

void TShellDirDialog::goUp()
{
    // cleanPath drops a trailing separator; without it the parent of "/home/a/" would come out as
    // "/home/a". At the root the parent equals the folder itself, and no move is made.
    const QString current = QDir::cleanPath(SelectedDir());
    const QString parent = QFileInfo(current).path();
    if (!current.isEmpty() && parent != current)
        Navigate(parent);
    ShellTreeView->setFocus();
}

void TShellDirDialog::goHome()
{
    if (!QFileInfo(m_defaultDir).isDir()) {
        ErrorDialog(MsgFormat(dialogsText("Directory not found:\r\n%s!"), {m_defaultDir}));
        // A default folder that no longer exists is also taken out of the history.
        m_dirList.removeAll(m_defaultDir);
        return;
    }
    // Also changes the working directory of the whole process, so relative paths resolve from
    // there afterwards.
    QDir::setCurrent(m_defaultDir);
    Navigate(m_defaultDir);
}

void TShellDirDialog::CreateFolder()
{
    const QString base = SelectedDir();
    QString name;
    if (!ExecuteInputStringDialog(MainFormCenterPos, base, dialogsText("New subdirectory:"), name)
        || name.isEmpty())
        return;
    const QString path = AddPath(base, name);
    // mkpath creates missing parents as well, so a name such as "a/b" makes two levels, and it
    // succeeds if the folder is already there.
    if (!QDir().mkpath(path)) {
        ErrorDialog(MsgFormat(dialogsText("Could not create directory:\r\n%s!"), {path}));
        return;
    }
    Navigate(path);
}

void TShellDirDialog::DeleteFolder()
{
    // Taken before the tree moves up: only this folder and what lies below it go.
    const QString path = QDir::cleanPath(SelectedDir());
    // Nothing is asked or deleted for an empty or missing path, or for one equal to the root or
    // home path.
    if (path.isEmpty() || !QFileInfo(path).isDir() || path == QDir::rootPath()
        || path == QDir::homePath())
        return;
    TSelectDialog ask(this);
    const int choice = ask.Execute(MainFormCenterPos, dialogsText("Delete directory"),
                                   TryFormat(dialogsText("Delete \"%s\""), {path}), mtConfirmation,
                                   fsBold, {dialogsText("Definitely"), dialogsText("To recycle bin")},
                                   QString(), 0, 0, dialogsText("Cancel"));
    // A negative choice means that the question was cancelled.
    if (choice < 0)
        return;
    // Moves the dialog to the parent first, so that it does not stay on a folder that is about to
    // vanish. SelectedDir() names the parent from here on, which is why the code below uses path.
    goUp();
    bool failed = false;
    // The low byte is the index in the list of answers above: 0 is "Definitely", 1 is "To recycle
    // bin".
    if ((choice & 0xFF) == 1) {
        failed = ShellDeleteFolder(path, true) != 0;
        if (!failed)
            InfoDialog(MsgFormat(dialogsText("%s moved to Recycle Bin!"), {path}));
    } else {
        const TFolderDeleteResult r = DeleteFolderTree(path);
        failed = r.failures > 0;
        if (!failed)
            InfoDialog(MsgFormat(dialogsText("%u directories with %u files deleted!"), {r.folders, r.files}));
    }
    if (failed)
        ErrorDialog(MsgFormat(dialogsText("Error deleting directory:\r\n%s!"), {path}));
}

QFileSystemModel *TShellDirDialog::makeFolderModel(QDir::Filters filter)
{
    auto *model = new QFileSystemModel(this);
    model->setFilter(filter);
    model->setRootPath(QStringLiteral("/"));
    SetModelWithCurrentRows(ShellTreeView, model);
    for (int c = 1; c < model->columnCount(); ++c)
        ShellTreeView->hideColumn(c);
    // Must follow the setting of the model: a Qt view gets a new selection model with each new
    // model, so an earlier connection would hang on the old one.
    connect(ShellTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TShellDirDialog::selectionChanged);
    // The model reads folders in the background: the chosen one is scrolled to once it is there.
    // Folders read later insert rows above it, until the user takes over.
    connect(model, &QFileSystemModel::directoryLoaded, this, [this]() {
        if (m_scrollPending)
            showCurrentFolder();
    });
    // The model sorts a read folder a little later, which moves the rows again.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this]() {
        // Put off to the next turn of the event loop, so that the scrolling starts after the
        // layout change has been handled.
        if (m_scrollPending)
            QTimer::singleShot(0, this, &TShellDirDialog::showCurrentFolder);
    });
    return model;
}

QFileSystemModel *TShellDirDialog::makeFileModel(QDir::Filters filter)
{
    auto *model = new TShellFileModel(this);
    model->setFilter(filter);
    SetModelWithCurrentRows(ShellListView, model);
    return model;
}

// Reads the folders anew by replacing both models, with their filters kept, and then goes back to
// the folder chosen before. Called for F5 and before the context menu opens.
void TShellDirDialog::UpdateSelected()
{
    // Remembered first, because replacing the models makes the tree lose its current folder.
    const QString dir = SelectedDir();
    QFileSystemModel *oldFolders = Model;
    QFileSystemModel *oldFiles = FileModel;
    Model = makeFolderModel(oldFolders->filter());
    FileModel = makeFileModel(oldFiles->filter());
    // Deleted later rather than at once, since events or signals of the old models may still be
    // under way.
    oldFolders->deleteLater();
    oldFiles->deleteLater();
    // The new models read the folders again, row by row: the chosen folder is followed into
    // view as they come in, also after the user's clicks had ended the first following.
    m_scrollPending = isVisible();
    Navigate(dir);
    if (m_scrollPending)
        QTimer::singleShot(0, this, &TShellDirDialog::showCurrentFolder);
    // The new file model has no root path yet, and Navigate does not set one because
    // selectionChanged is muted during it.
    if (m_filesShown)
        ShellListView->setRootIndex(FileModel->setRootPath(SelectedDir()));
    setFileColumnWidths();
}

void TShellDirDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        UpdateSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TShellDirDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    setFileColumnWidths();
}

void TShellDirDialog::setFileColumnWidths()
{
    if (!m_filesShown)
        return;
    // Name, size, type, date in characters: (list width - 48), 12, 15, 17.
    const int ch = qMax(1, ShellListView->fontMetrics().averageCharWidth());
    const int chars = ShellListView->viewport()->width() / ch;
    const int widths[] = {qMax(8, chars - 48), 12, 15, 17};
    for (int c = 0; c < 4; ++c)
        ShellListView->setColumnWidth(c, widths[c] * ch);
}

// Opens all parents of the current folder and centres it. It can run many times while folders come
// in; with nothing current it does nothing.
void TShellDirDialog::showCurrentFolder()
{
    const QModelIndex current = ShellTreeView->currentIndex();
    if (!current.isValid())
        return;
    // A folder is in view only below expanded parents.
    for (QModelIndex p = current.parent(); p.isValid(); p = p.parent())
        ShellTreeView->expand(p);
    ShellTreeView->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

// Shows or hides the file list and changes the window width to match. The size changes only if the
// state differs from m_filesShown, so a repeated call just sets the list's root and the columns
// again.
void TShellDirDialog::showFiles(bool on)
{
    if (on != m_filesShown) {
        // The window grows by the file panel and shrinks back to the folder panel.
        if (on) {
            // Taken before the list appears, because the splitter then shares out the width anew.
            // With a window of 520, m_fileWidth 300 and a handle of 5, the window becomes 825 and
            // the tree keeps its width.
            const int treeWidth = ShellTreeView->width();
            ShellListView->setVisible(true);
            resize(width() + m_fileWidth + Splitter->handleWidth(), height());
            Splitter->setSizes({treeWidth, m_fileWidth});
        } else {
            // The list is measured before it is hidden, so that the next showing restores its
            // width. The window loses what the splitter holds beyond the tree, that is list and
            // handle: 825 - 305 = 520.
            m_fileWidth = qMax(80, ShellListView->width());
            const int narrow = width() - (Splitter->width() - ShellTreeView->width());
            ShellListView->setVisible(false);
            resize(qMax(minimumSizeHint().width(), narrow), height());
        }
        m_filesShown = on;
    }
    if (on)
        ShellListView->setRootIndex(FileModel->setRootPath(SelectedDir()));
    setFileColumnWidths();
}

bool TShellDirDialog::Execute(const QString &title, bool hidden, bool fileView, bool zipAsFiles,
                              const QString &homeDir, QString &dir)
{
    Q_UNUSED(zipAsFiles); // no archive folders here
    setWindowTitle(title);
    laPrompt->setText(title);
    laPrompt->setVisible(!title.isEmpty());
    // Set before Navigate, which falls back on it: an empty dir with homeDir "/data" opens at
    // "/data".
    m_defaultDir = homeDir;
    const QDir::Filters extra = hidden ? QDir::Hidden | QDir::System : QDir::Filters();
    Model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | extra);
    FileModel->setFilter(QDir::Files | extra);
    spbHome->setVisible(!homeDir.isEmpty());
    spbHome->setToolTip(dialogsText("Default: ") + homeDir);
    // Filled before Navigate writes the edit text; the other way round, clear() would wipe the
    // path.
    cbxSelectedDir->clear();
    cbxSelectedDir->addItems(m_dirList);
    Navigate(dir);
    cbxFiles->setVisible(fileView);
    showFiles(fileView && cbxFiles->isChecked());
    // A top of 0 counts as no stored position, as in LoadFromIni, so the dialog is centred.
    if (m_iniName.isEmpty() || y() == 0)
        DlgSetPosition(this, ScreenCenterPos);
    FitFormToWorkArea(this);
    ShellTreeView->setFocus();
    // The timer fires only once exec() runs the event loop; from then on the model's signals
    // repeat the scrolling as folders are read.
    m_scrollPending = true;
    QTimer::singleShot(0, this, &TShellDirDialog::showCurrentFolder);
    const int result = exec();
    m_scrollPending = false;
    if (result != QDialog::Accepted)
        return false;
    // On success dir ends with a path delimiter; on Cancel it keeps the caller's value.
    dir = AddPathDelimiter(SelectedDir());
    return true;
}

// Runs for OK and Cancel alike, so the settings are saved in both cases, but only OK adds to the
// history. A failed save is reported and the dialog still closes.
void TShellDirDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        AddRecentFolder(m_dirList, SelectedDir());
        // Emptying the box clears its text, but refilling it makes the first item current.
        // AddRecentFolder has just put the chosen path there, so Execute still reads it from
        // SelectedDir().
        cbxSelectedDir->clear();
        cbxSelectedDir->addItems(m_dirList);
    }
    if (!m_iniName.isEmpty() && !m_iniSection.isEmpty()) {
        if (const auto saved = TSettingsHub::Instance().Save(); !saved)
            ErrorDialog(TMsgText::Plain(saved.Message()));
    }
    QDialog::done(result);
}

void TShellDirDialog::LoadFromIni(const QString &iniName, const QString &section)
{
    // Both names are empty only before the first load with real names; a later load must not
    // connect again, or each write request would save twice.
    if (m_iniName.isEmpty() && m_iniSection.isEmpty())
        connect(&TSettingsHub::Instance(), &TSettingsHub::writeRequested, this,
                [this](TUnicodeIniFile &ini) { saveToIni(ini); });
    m_iniName = iniName;
    m_iniSection = section;
    if (!QFileInfo::exists(iniName) || section.isEmpty())
        return;
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    m_dirList.clear();
    for (int i = 0; i < 15; ++i) {
        const QString value = ini->ReadString(section, kHistory + QString::number(i), QString());
        if (!value.isEmpty())
            m_dirList << value;
    }
    const int top = ini->ReadInteger(section, QStringLiteral("Top"), 0);
    const int left = ini->ReadInteger(section, QStringLiteral("Left"), x());
    const int height = ini->ReadInteger(section, QStringLiteral("Height"), this->height());
    const int dirWidth = ini->ReadInteger(section, QStringLiteral("DirWidth"), ShellTreeView->width());
    const int fileWidth = ini->ReadInteger(section, QStringLiteral("FileWidth"), ShellListView->width());
    // Emits toggled if the state changes, which runs showFiles at once. m_filesShown is therefore
    // up to date when the splitter sizes are set below.
    cbxFiles->setChecked(ini->ReadBool(section, QStringLiteral("Fileview"), false));
    resize(width(), height);
    m_fileWidth = qMax(80, fileWidth);
    Splitter->setSizes({dirWidth, m_filesShown ? fileWidth : 0});
    if (top == 0)
        DlgSetPosition(this, ScreenCenterPos);
    else
        move(left, top);
}

void TShellDirDialog::saveToIni(TUnicodeIniFile &ini) const
{
    if (m_iniName.isEmpty() || m_iniSection.isEmpty())
        return;
    // Clears old keys first: if the history shrinks from five entries to three, History3 and
    // History4 would otherwise remain.
    ini.EraseSection(m_iniSection);
    for (int i = 0; i < m_dirList.count(); ++i)
        ini.WriteString(m_iniSection, kHistory + QString::number(i), m_dirList.at(i));
    ini.WriteInteger(m_iniSection, QStringLiteral("Top"), y());
    ini.WriteInteger(m_iniSection, QStringLiteral("Left"), x());
    ini.WriteInteger(m_iniSection, QStringLiteral("Height"), height());
    const QList<int> sizes = Splitter->sizes();
    ini.WriteInteger(m_iniSection, QStringLiteral("DirWidth"), sizes.value(0));
    // The splitter reports 0 for a hidden list, so the remembered width is written instead.
    ini.WriteInteger(m_iniSection, QStringLiteral("FileWidth"), m_filesShown ? sizes.value(1) : m_fileWidth);
    ini.WriteBool(m_iniSection, QStringLiteral("Fileview"), cbxFiles->isChecked());
}

void TShellDirDialog::ResetPosition()
{
    move(50, 50);
}

bool ExecuteShellDirDialog(const QString &title, bool hidden, bool fileView, bool zipAsFiles,
                           const QString &homeDir, QString &dir)
{
    if (!g_dialog) {
        // Kept for the rest of the program; freed when the application ends.
        g_dialog = new TShellDirDialog(QApplication::activeWindow());
        // Without a parent window nothing else would delete the dialog, so the end of the
        // application does.
        if (!g_dialog->parent())
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_dialog.data(), &QObject::deleteLater);
        g_dialog->LoadFromIni(g_iniName, g_iniSection);
    }
    return g_dialog->Execute(title, hidden, fileView, zipAsFiles, homeDir, dir);
}

bool ExecuteShellDirDialog(const QString &title, bool hidden, bool fileView,
                           const QString &homeDir, QString &dir)
{
    // The true for zipAsFiles has no effect, as Execute ignores that argument.
    return ExecuteShellDirDialog(title, hidden, fileView, true, homeDir, dir);
}
