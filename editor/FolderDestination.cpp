/*
 * Publishes a project straight into a folder on disk: it copies files there, deletes those that
 * have no source any more, or empties the folder. Transfer turns the chosen scope into a
 * subfolder, a mask and a filter choice, runs the deleting pass first if asked, and then the
 * copying pass. Both passes walk the tree recursively and add to counters that end in the driver's
 * Summary, where a deletion count of -1 marks a failed or stopped run. The driver also holds the
 * stop state, the filter and the status window. Accepts checks that project and destination do not
 * overlap; Transfer and Clear do not repeat that check.
 */
#include "editor/FolderDestination.h"

#include "editor/ProjectDlg.h"
#include "editor/TransferDriver.h"
#include "editor/TransferLog.h"
#include "foundation/CBFunctions.h"
#include "foundation/FileUtils.h"
#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"
#include "foundation/PathUtils.h"
#include "foundation/WinUtils.h"
#include "platform/SaveFile.h"
#include "publishing/FtpCopyUtils.h"
#include "publishing/TransferDlg.h"
#include "publishing/TransferStat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Resolves links in a path whose last parts may not exist yet. Missing parts are cut off until an
// existing folder is left, then put back behind its real path: with /srv/link pointing to /data,
// /srv/link/new/x becomes /data/new/x. If nothing but the root or a bare name remains, the cleaned
// path is returned as it is.
QString resolvedFolder(const QString &path)
{
    QString head = QDir::cleanPath(path);
    QString tail;
    while (!head.isEmpty() && !QFileInfo(head).exists()) {
        const int cut = head.lastIndexOf(PathDelim);
        if (cut <= 0)
            return QDir::cleanPath(path);
        tail = head.mid(cut) + tail;
        head = head.left(cut);
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? head : canonical) + tail);
}

// Makes each missing level from the top down and returns 0 or the system's error number, which
// CopyLocalDir shows as the cause. For /a/b it handles /a and then /a/b. A link to a folder counts
// as a folder, since stat follows it.
int makeFolders(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    // Skips the leading separator, which would otherwise give an empty first level.
    int from = clean.startsWith(PathDelim) ? 1 : 0;
    for (;;) {
        const int cut = clean.indexOf(PathDelim, from);
        const QString level = cut < 0 ? clean : clean.left(cut);
        const QByteArray native = QFile::encodeName(level);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0) {
            // EEXIST is no error: something else may have made the folder between the two calls.
            if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
                return errno;
        } else if (!S_ISDIR(st.st_mode)) {
            // A file stands where a folder is needed; nothing below it can be made.
            return ENOTDIR;
        }
        if (cut < 0)
            return 0;
        from = cut + 1;
    }
}

} // namespace

// Copies one folder, its subfolders before its own files. subDir keeps the source spelling through
// the recursion, and the case rule is applied only when a destination path is built. Returns false
// on the first failure, which ends the outer levels too; a stop by itself does not make the result
// false.
bool TFolderDestination::CopyLocalDir(const QString &srcRoot, const QString &destRoot, int &count, TTextChange caseMode,
                                   bool overwrite, bool useFilter, bool recurse, const QString &mask,
                                   const QString &subDir)
{
    // The case rule turns the names below the destination folder, not the folder itself.
    const QString destDir = JoinTransferPath(destRoot, ChangeTextCase(subDir, caseMode));
    if (const int err = makeFolders(destDir); err != 0) {
        m_env.Log->WriteLogError(6, _("Error creating directory: ") + subDir);
        m_driver.NoteFailure(_("Error creating directory: ") + (subDir.isEmpty() ? destDir : subDir),
                    TryFormat(_("System error: %s"), SystemErrorText(err)));
        return false;
    }
    const QString srcDir = JoinTransferPath(srcRoot, subDir);
    bool ok = true;
    if (recurse) {
        for (const QFileInfo &fi : ListLocalFolders(srcDir)) {
            if (!ok || m_driver.Stopped())
                break;
            ok = CopyLocalDir(srcRoot, destRoot, count, caseMode, overwrite, useFilter, true, mask,
                              JoinTransferPath(subDir, fi.fileName()));
        }
        if (!ok)
            return false;
        // The recursion left the status and the log at the last subfolder, so both are set back to
        // this one before its files follow.
        m_driver.Status().SetDirectory(subDir);
        m_env.Log->WriteLogDir(6, true, subDir);
    }
    // The files go on one worker, split only where a template must be made on this thread
    // first: the log shows its lines where they always were.
    std::vector<TCopyThread::TJob> jobs;
    QStringList displays, names;
    QList<qint64> sizes;
    // Copies the collected batch on a worker and reports each file by its position i, so jobs,
    // displays, names and sizes must grow in step. The lists are emptied only after RunJobs
    // returns, as the callback reads them, and the next batch counts from 0 again.
    const auto sendJobs = [&] {
        if (jobs.empty())
            return;
        auto worker = std::make_unique<TCopyThread>(QString(), QString(), true, TTransferDriver::WorkerBufSize);
        worker->SetJobs(std::move(jobs), &m_driver.CancelFlag());
        m_driver.RunJobs(std::move(worker), displays, sizes, [&](int i, int code, const QString &cause) {
            if (code != 0) {
                m_driver.FileFailed(_("Error copying: "), names.at(i), displays.at(i), cause, code);
                ok = false;
            } else {
                ++count;
                m_env.Log->WriteLog(8, _("File copied: ") + names.at(i) + QStringLiteral(" - ") +
                                           TTransferDriver::TimeStampText(
                                               LongFileAge(JoinTransferPath(srcDir, names.at(i)), 0)));
            }
        });
        jobs.clear();
        displays.clear();
        names.clear();
        sizes.clear();
    };
    for (const QFileInfo &fi : ListLocalFiles(srcDir, true)) {
        if (IsTemplateName(fi.fileName()))
            sendJobs();
        // Checked after the batch before a template was sent, so a failed copy in it ends the loop
        // before the template is prepared.
        if (!ok || m_driver.Stopped())
            break;
        QString name = fi.fileName();
        QString display;
        if (!m_driver.PrepareFile(srcDir, mask, name, subDir, useFilter, display))
            continue;
        const QString srcFile = JoinTransferPath(srcDir, name);
        const QString destFile = JoinTransferPath(destDir, ChangeTextCase(name, caseMode));
        // Without overwrite, a file is skipped unless its source is more than two seconds newer:
        // against a destination time of 1000, a source of 1002 is skipped and 1003 is copied. The
        // margin absorbs file systems with coarse times. If either time cannot be read, the file
        // is copied.
        if (!overwrite && QFileInfo::exists(destFile)) {
            const auto src = FileTimeToUnixTime(GetFileWriteTime(srcFile));
            const auto dst = FileTimeToUnixTime(GetFileWriteTime(destFile));
            if (src && dst && *src <= *dst + 2)
                continue;
        }
        jobs.push_back({srcFile, destFile, QDateTime()});
        displays << display;
        names << name;
        sizes << FileSize64(srcFile);
    }
    // After a failure or a stop, files still waiting in the batch are not copied.
    if (ok && !m_driver.Stopped())
        sendJobs();
    // The folder was made before it was known whether any file would pass the mask and the filter.
    // One that received nothing goes away again, the destination root included.
    QDir().rmdir(destDir); // only when empty
    return ok;
}

// Deletes destination files that have no counterpart in the source. It walks the destination's
// folders, because a leftover cannot be found from the source side, and removes no folders itself.
// With a.htm and b.htm in the destination and only a.htm in the source, b.htm goes and count rises
// by 1. The result is false only after a stop.
bool TFolderDestination::SyncLocalDir(const QString &srcRoot, const QString &destRoot, int &count, TTextChange caseMode,
                                   bool useFilter, bool recurse, const QString &mask, const QString &subDir)
{
    const QString destDir = JoinTransferPath(destRoot, ChangeTextCase(subDir, caseMode));
    const QFileInfo destInfo(destDir);
    // A missing folder is logged but returns true, since there is simply nothing to delete in it.
    // The destination root may be a link, but a linked subfolder is not entered, so nothing
    // outside the destination tree is deleted through it.
    if (destRoot.isEmpty() || !destInfo.isDir() || (!subDir.isEmpty() && destInfo.isSymLink())) {
        m_env.Log->WriteLogError(6, _("Directory not found: ") + subDir);
        return true;
    }
    const QString srcDir = JoinTransferPath(srcRoot, subDir);
    if (recurse) {
        // Built once per folder and used for every entry, with the case rule taken into account,
        // so a renamed folder or file still finds its source.
        const TLocalCounterparts sourceFolders(srcDir, caseMode, true);
        for (const QFileInfo &fi : ListLocalFolders(destDir)) {
            if (m_driver.Stopped())
                break;
            // the source name of a destination folder (the case rule may have turned it)
            const QString srcName = sourceFolders.LocalName(fi.fileName());
            SyncLocalDir(srcRoot, destRoot, count, caseMode, useFilter, true, mask, JoinTransferPath(subDir, srcName));
        }
        m_driver.Status().SetDirectory(subDir);
        m_env.Log->WriteLogDir(6, true, subDir);
    }
    // An empty type list names no file that could be deleted.
    if (useFilter && m_driver.FilterEmpty())
        return !m_driver.Stopped();
    const TLocalCounterparts sourceFiles(srcDir, caseMode, false);
    for (const QFileInfo &fi : ListLocalFiles(destDir, true)) {
        if (m_driver.Stopped())
            break;
        const QString name = fi.fileName();
        // Files outside the mask or the filter, and names that begin with a tilde, stay even when
        // the source does not have them.
        if (!TransferMaskMatches(mask, name) || name.startsWith(QLatin1Char('~')) ||
            !m_driver.AcceptedByFilter(name, useFilter))
            continue;
        if (sourceFiles.Has(name))
            continue;
        // A dry run passes the same tests as the real one and counts what would go, so the two
        // numbers match as long as the folders do not change in between.
        if (m_driver.DryRun()) {
            ++count;
            continue;
        }
        const QString display = TransferDisplayName(subDir, name);
        m_driver.ShowStatus(display);
        // A link is removed itself, its target stays.
        removeFile(fi.filePath(), name, display, count);
    }
    return !m_driver.Stopped();
}

// Empties a folder from the deepest level up, since a folder can be removed only when nothing is
// left in it. The root folder itself is removed as well. Without delFiles only folders that are
// already empty disappear; the others stay and are logged as errors.
void TFolderDestination::ClearLocalDir(const QString &root, const QString &subDir, int &count, bool delFiles)
{
    if (root.isEmpty())
        return; // never the file system's root or the current folder
    const QString folder = subDir.isEmpty() ? root : JoinTransferPath(root, subDir);
    const QFileInfo info(folder);
    // The root may be a link to a folder, a subfolder may not: its contents would lie outside the
    // destination.
    if (!info.isDir() || (!subDir.isEmpty() && info.isSymLink())) {
        m_env.Log->WriteLogError(6, _("Directory not found: ") + subDir);
        return;
    }
    for (const QFileInfo &fi : ListLocalFolders(folder)) {
        if (m_driver.Stopped())
            break;
        ClearLocalDir(root, JoinTransferPath(subDir, fi.fileName()), count, delFiles);
        m_driver.Status().SetDirectory(subDir);
        m_env.Log->WriteLogDir(6, true, subDir);
    }
    if (delFiles && !m_driver.Stopped()) {
        // links to files and to folders alike are removed themselves, never followed
        QFileInfoList entries = ListLocalFiles(folder, true);
        // Links to folders are gathered separately, because they have to go as entries of this
        // folder; left in place, they would keep the removal below from succeeding.
        for (const QFileInfo &fi :
             QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (fi.isSymLink())
                entries << fi;
        for (const QFileInfo &fi : entries) {
            if (m_driver.Stopped())
                break;
            const QString name = fi.fileName();
            const QString display = TransferDisplayName(subDir, name);
            m_driver.ShowStatus(display);
            removeFile(fi.filePath(), name, display, count);
        }
    }
    // Fails while anything is left inside, for example after a stop or a file that could not be
    // deleted, so remaining content is never taken along.
    if (QDir().rmdir(folder))
        m_env.Log->WriteLog(6, _("Directory deleted: ") + subDir);
    else
        m_env.Log->WriteLogError(6, _("Error deleting: ") + subDir);
}

// Counts only files that are really gone. A failure goes to the driver with the system's reason,
// and the calling loops carry on with the next file unless the run was stopped.
void TFolderDestination::removeFile(const QString &path, const QString &name, const QString &display, int &count)
{
    QFile file(path);
    if (file.remove()) {
        ++count;
        m_env.Log->WriteLog(8, _("File deleted: ") + name);
    } else {
        m_driver.FileFailed(_("Error deleting: "), name, display, TryFormat(_("System error: %s"), file.errorString()));
    }
}

// Refuses a run when project and destination lie inside one another, in either direction. Links
// are resolved first, so a link cannot hide the overlap. For a project in /srv/site, /srv/site/out
// is refused and /srv/out is accepted. An empty path passes here; Transfer reports an empty
// destination itself.
bool TFolderDestination::Accepts()
{
    const QString destination = m_env.Project->RemotePath;
    const QString &project = m_driver.ProjectFolder();
    if (destination.isEmpty() || project.isEmpty())
        return true;
    const QString src = resolvedFolder(project);
    const QString dst = resolvedFolder(destination);
    if (!IsSubPath(src, dst) && !IsSubPath(dst, src))
        return true;
    // a copy into itself would nest without end; a deletion would take the project along
    return m_driver.RefuseRun(TryFormat(_("The destination folder:\r\n%s\r\nand the project folder:\r\n%s\r\n"
                                          "lie inside one another. Choose a destination outside the project folder."),
                                        destination, project));
}

// Deleting comes before copying in each scope that synchronizes, and a stop during it prevents the
// copy. Counts start at 0, and nDel turns to -1 when the run is stopped in the first pass or a
// copy fails, even if files were already deleted.
void TFolderDestination::Transfer(int scope, bool sync, bool overwrite, bool recurse, const QString &directory,
                                  const QString &mask, const std::vector<TTransferDoc> &docs)
{
    const TProjectInfo *project = m_env.Project;
    const QString remote = project->RemotePath;
    TRunStatus *status = &m_driver.Status();
    status->ShowWindow(_("Direct destination"), remote, QString());
    m_env.Log->WriteLog(2, _("Direct destination") + QStringLiteral(" ==> ") + remote);
    int nDel = 0;
    int nCop = 0;
    if (remote.isEmpty()) {
        // never the current folder or the file system's root
        m_env.Log->WriteLogError(4, _("Directory not found: "));
        m_driver.Summary(-1, 0);
        return;
    }
    const TTextChange caseMode = project->CaseMode;
    const QString &root = m_driver.ProjectFolder();
    if (scope == tmAllFiles) {
        if (sync) {
            status->StartSync();
            m_env.Log->WriteLog(4, _("Synchronize files"));
            // The callback lets the driver count the deletions into its own n before it answers;
            // the real pass then runs with the same arguments and nDel. When the answer is no,
            // only the deletion is left out and the copy still follows, unless the driver was
            // stopped.
            if (m_driver.SyncConfirmed(root, true, true, QStringLiteral("*.*"), [&](int &n) {
                    SyncLocalDir(root, remote, n, caseMode, true, true, QStringLiteral("*.*"), QString());
                }))
                SyncLocalDir(root, remote, nDel, caseMode, true, true, QStringLiteral("*.*"), QString());
        }
        if (m_driver.Stopped()) {
            nDel = -1;
        } else {
            status->StartCopy();
            m_env.Log->WriteLog(4, _("Copy files"));
            if (!CopyLocalDir(root, remote, nCop, caseMode, overwrite, true, true, QStringLiteral("*.*"),
                              QString()))
                nDel = -1;
        }
    } else if (scope == tmChanged) {
        status->StartCopy();
        m_env.Log->WriteLog(4, _("Copy files"));
        // Each modified document inside the project is copied alone, with its file name as the
        // mask, no recursion and no type filter: /srv/site/sub/a.htm in project /srv/site gives
        // the subfolder sub and the mask a.htm. This scope deletes nothing, whatever sync says,
        // and the first failure ends it.
        for (const TTransferDoc &doc : docs) {
            if (!doc.Modified || !TTransferDriver::FileInProject(root, doc.FileName))
                continue;
            const QFileInfo fi(doc.FileName);
            const QString rel = RelativePath(root, fi.path());
            m_env.Log->WriteLogDir(6, true, rel);
            if (!CopyLocalDir(root, remote, nCop, caseMode, overwrite, false, false, fi.fileName(), rel)) {
                nDel = -1;
                break;
            }
        }
    } else {
        // The remaining scopes start from the active file, except tmFolder, which brings its own
        // directory and so works without an open document.
        const QString active = m_driver.ActiveFile();
        if (!active.isEmpty() || scope == tmFolder) {
            const QString folder =
                QDir::cleanPath(scope == tmFolder ? directory : QFileInfo(QDir::cleanPath(active)).path());
            // A folder outside the project is left alone, and the run ends with both counts at 0.
            if (IsSubPath(root, folder)) {
                const QString rel = RelativePath(root, folder);
                // The current file uses its own name as the mask. The current folder, or an empty
                // mask, takes all files; otherwise the caller's mask holds.
                const QString fileMask = scope == tmCurrentFile ? QFileInfo(active).fileName()
                                         : scope == tmCurrentDir || mask.isEmpty() ? QStringLiteral("*.*")
                                                                                  : mask;
                // For a folder named by the caller, the mask alone decides; the project's type
                // filter applies to the other scopes of this branch.
                const bool useFilter = scope != tmFolder;
                status->SetDirectory(rel);
                if (sync) {
                    status->StartSync();
                    m_env.Log->WriteLog(4, _("Synchronize files"));
                    m_env.Log->WriteLogDir(6, true, rel);
                    if (m_driver.SyncConfirmed(folder, useFilter, recurse, fileMask, [&](int &n) {
                            SyncLocalDir(root, remote, n, caseMode, useFilter, recurse, fileMask, rel);
                        }))
                        SyncLocalDir(root, remote, nDel, caseMode, useFilter, recurse, fileMask, rel);
                }
                if (m_driver.Stopped()) {
                    nDel = -1;
                } else {
                    status->StartCopy();
                    m_env.Log->WriteLog(4, _("Copy files"));
                    m_env.Log->WriteLogDir(6, true, rel);
                    if (!CopyLocalDir(root, remote, nCop, caseMode, overwrite, useFilter, recurse, fileMask,
                                      rel))
                        nDel = -1;
                }
            }
        }
    }
    m_driver.Summary(nDel, nCop);
}

// Removes everything in the destination, without mask or filter, and then the folder itself. With
// an empty destination path ClearLocalDir returns at once and the summary shows 0.
void TFolderDestination::Clear()
{
    const QString remote = m_env.Project->RemotePath;
    m_driver.Status().ShowWindow(_("Direct destination"), remote, QString());
    m_env.Log->WriteLog(2, _("Direct destination") + QStringLiteral(" ==> ") + remote);
    m_driver.Status().StartDelete();
    int nDel = 0;
    ClearLocalDir(remote, QString(), nDel, true);
    m_driver.Summary(nDel, 0);
}
