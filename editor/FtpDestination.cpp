/*
 * Sends project files to an FTP server, deletes remote files that have no local counterpart, and
 * empties the remote folder. A run sets up the connection, logs in, enters the project's remote
 * path and then walks folders recursively. The walks work relative to the connection's current
 * directory, so each level enters one folder and has to leave it again before its caller goes on.
 * Synchronization comes before copying, and both share the listings kept in TFtpRunState, so a
 * folder with a known path is listed once a run. Failed uploads are remembered across runs in
 * m_failedUploads, because a broken remote file can look current. A cancel shows in
 * m_driver.Stopped(), which the walks ask between steps, while Cancel() aborts the connection
 * itself.
 */
#include "editor/FtpDestination.h"

#include "editor/ProjectDlg.h"
#include "editor/TransferDriver.h"
#include "editor/TransferLog.h"
#include "foundation/CBFunctions.h"
#include "foundation/FileUtils.h"
#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"
#include "foundation/MsgDialogs.h"
#include "foundation/NumberUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/dialogs/PwdDlg.h"
#include "publishing/FtpCopyUtils.h"
#include "publishing/FtpUtils.h"
#include "publishing/TransferDlg.h"
#include "publishing/TransferStat.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QThread>

TFtpDestination::TFtpDestination(TTransferDriver &driver) : TTransferDestination(driver) {}

TFtpDestination::~TFtpDestination() = default;

// Copies the sub-folders first and then the files of this folder. subDir is relative to srcRoot;
// when it is empty, the caller has already entered the remote folder and this call neither enters
// nor leaves one. The result is false after a failure and after a cancel alike; failures are noted
// on the way, so callers only pass the false on.
bool TFtpDestination::CopyFtpDir(TFtpRunState &run, const QString &srcRoot, const QString &subDir, int &count,
                                 bool overwrite, bool useFilter, bool recurse, const QString &mask, bool knownMissing)
{
    TExtFtp *ftp = m_env.Ftp;
    if (!ftp->Connected())
        return failed(_("FTP connection lost!"));
    const QString srcDir = JoinTransferPath(srcRoot, subDir);
    if (!subDir.isEmpty()) {
        if (m_driver.Stopped())
            return false;
        // a folder the parent's listing does not show is made at once, without trying to enter it
        ftp->ClearLastFailure();
        // Both calls get the last level alone, e.g. "b" for "a/b", because the connection already
        // stands in "a". The code below counts on being inside the folder after either call: file
        // names are sent relative to it and ChangeDirUp at the end leaves it.
        const bool entered = knownMissing ? ftp->CreateDir(LastPathLevel(subDir)) : ftp->ForceDir(LastPathLevel(subDir));
        if (!entered)
            return failed(_("Error creating directory: ") + subDir);
    }
    // The folder is listed once a run (the synchronization may have read it), before its
    // sub-folders are entered; a folder just made is empty.
    static const TFileList noFiles;
    // The listing is used again after the recursive calls below, which add entries to
    // run.Listings, so that container must keep the addresses of its elements when it grows.
    const TFtpRunState::TListing *listing = knownMissing ? nullptr : readListing(run, subDir);
    const TFileList &files = listing ? listing->Files : noFiles;
    QSet<QString> remoteDirs;
    // There are three cases. For a folder just made, listed is true with nothing in it, so its
    // sub-folders count as missing and are created directly. For a folder that was read, the
    // listing decides. If reading failed, listed is false: nothing is taken as missing, ForceDir
    // finds out, and the files are sent because none is found in the empty list.
    const bool listed = knownMissing || listing;
    if (listing)
        for (int i = 0; i < listing->Dirs.Count(); ++i)
            remoteDirs.insert(listing->Dirs.Strings(i));
    bool ok = true;
    if (recurse) {
        for (const QFileInfo &fi : ListLocalFolders(srcDir)) {
            if (!ok || m_driver.Stopped())
                break;
            const QString name = fi.fileName();
            // A folder is missing only if neither its local name nor the name made by the case or
            // escape rule is listed. With a rule that lowers names, local "Img" is found as "img"
            // and is entered, not created a second time.
            const bool missing = listed && !remoteDirs.contains(name) && !remoteDirs.contains(ftp->ModifyName(name));
            ok = CopyFtpDir(run, srcRoot, JoinTransferPath(subDir, name), count, overwrite, useFilter, true, mask,
                            missing);
        }
        if (ok) {
            // The walks of the sub-folders left the status and the log at their own folders, so
            // both are set back to this one before its files are reported.
            m_driver.Status().SetDirectory(subDir);
            m_env.Log->WriteLogDir(6, true, subDir);
        }
    }
    if (ok) {
        // as learned when the folder was entered (the workers only keep it)
        const QString remoteDir = ftp->CurrentDir();
        // This is the memory for the current project and server, and it outlives the run. A key
        // goes in when an upload fails and comes out when the same file is sent successfully;
        // until then the file is sent again even if the remote copy looks current.
        QSet<QString> &failedUploads = m_failedUploads[failedUploadsKey()];
        // The files go on one worker, split only where a template must be made on this
        // thread first: the log shows its lines where they always were.
        std::vector<TCopyThread::TJob> jobs;
        QStringList displays, names, failedKeys;
        QList<qint64> sizes;
        QList<QDateTime> times;
        // Sends the collected jobs as one batch. Index i means the same file in jobs and in the
        // parallel lists, so they must be filled and cleared together. The callbacks read the
        // lists by reference, so RunJobs must be done with them when it returns, because they are
        // cleared right after.
        const auto sendJobs = [&] {
            if (jobs.empty())
                return;
            auto worker = std::make_unique<TWriteFtpThread>(ftp, QString(), remoteDir, QString(), false, true,
                                                            TTransferDriver::WorkerBufSize);
            worker->SetJobs(std::move(jobs), &m_driver.CancelFlag());
            // the file is there, but the next run cannot tell it is current
            worker->OnTimeNotSet = [&](int i, const QString &cause) {
                m_driver.FileFailed(_("Time stamp not set: "), names.at(i), displays.at(i), cause);
            };
            m_driver.RunJobs(std::move(worker), displays, sizes, [&](int i, int code, const QString &cause) {
                // Each reported file updates the failure memory by itself, so files that arrived
                // in a batch are not sent again because of one that did not. A failure sets ok to
                // false, which keeps later batches from being started.
                if (code != 0) {
                    failedUploads.insert(failedKeys.at(i));
                    m_driver.FileFailed(_("Error copying: "), names.at(i), displays.at(i), cause, code);
                    ok = false;
                } else {
                    failedUploads.remove(failedKeys.at(i));
                    ++count;
                    m_env.Log->WriteLog(8, _("File copied: ") + names.at(i) + QStringLiteral(" - ") +
                                               TTransferDriver::TimeStampText(
                                                   QDateTimeToDateTime(times.at(i).toLocalTime())));
                }
            });
            jobs.clear();
            displays.clear();
            names.clear();
            failedKeys.clear();
            sizes.clear();
            times.clear();
        };
        const QFileInfoList localFiles = ListLocalFiles(srcDir, true);
        // The exact times the listing leaves open, asked together.
        QStringList undecided;
        // Collects only the files for which the exact remote time matters: the remote copy exists,
        // has the same size, and its listed time leaves the comparison open (result 0). The others
        // are decided without asking the server. Template names are left out here; if the time of
        // a prepared file is needed, remoteIsCurrent asks for it singly.
        if (!overwrite && listed)
            for (const QFileInfo &fi : localFiles) {
                const QString name = fi.fileName();
                if (IsTemplateName(name) || !TransferMaskMatches(mask, name) || name.startsWith(QLatin1Char('~')) ||
                    !m_driver.AcceptedByFilter(name, useFilter) ||
                    failedUploads.contains(RelativePath(m_driver.ProjectFolder(), fi.filePath())) ||
                    files.IndexOf(ftp->ModifyName(name)) < 0 ||
                    ftp->GetSize(files, name) != fi.size() ||
                    ftp->ListedTimeDecides(files, name, fi.lastModified().toUTC(), 5) != 0)
                    continue;
                undecided << name;
            }
        const QHash<QString, TDateTime> remoteTimes =
            undecided.isEmpty() ? QHash<QString, TDateTime>() : ftp->GetTimeStamps(files, undecided, true);
        QHash<QString, QString> remoteNames; // remote name -> the local name sent under it
        for (const QFileInfo &fi : localFiles) {
            if (IsTemplateName(fi.fileName()))
                sendJobs();
            // Tested after sendJobs, because the batch just sent may have failed or been
            // cancelled; no template is prepared then.
            if (!ok || m_driver.Stopped())
                break;
            QString name = fi.fileName();
            QString display;
            if (!m_driver.PrepareFile(srcDir, mask, name, subDir, useFilter, display))
                continue;
            // Two local files that the case or escape rule turns into one remote name would
            // overwrite each other on every run: the second one fails, named.
            const QString remoteName = ftp->ModifyName(name);
            // With a rule that lowers names, "A.txt" and "a.txt" both become "a.txt": the first is
            // entered in the map, the second finds a different local name there and fails. The
            // same local name met twice is no clash, which can happen when preparing a template
            // yields a name that is also in the folder.
            if (const auto other = remoteNames.constFind(remoteName);
                other != remoteNames.cend() && *other != name) {
                // The files collected so far are sent first, so the log shows them before the
                // clash and they are not lost when the loop ends here.
                sendJobs();
                const QString cause = TryFormat(_("The remote name %s is already used by %s"), remoteName,
                                                TransferDisplayName(subDir, *other));
                m_driver.FileFailed(_("Error copying: "), name, display, cause);
                ok = false;
                break;
            }
            remoteNames.insert(remoteName, name);
            const QString localFile = JoinTransferPath(srcDir, name);
            // PrepareFile can change the name. Size and time must then come from the file of the
            // new name, since those of the template would be compared with the wrong remote file.
            const QFileInfo local = name == fi.fileName() ? fi : QFileInfo(localFile);
            // UTC throughout: a local time is ambiguous in the hour repeated at the end of
            // summer time
            const QDateTime modified = local.lastModified().toUTC();
            const QString failedKey = RelativePath(m_driver.ProjectFolder(), localFile);
            // A piece left by a broken upload is newer than its source: only the size or
            // the memory of the failure tells it apart.
            if (!overwrite && !failedUploads.contains(failedKey) &&
                remoteIsCurrent(files, name, local.size(), modified, remoteTimes))
                continue;
            jobs.push_back({localFile, name, modified});
            displays << display;
            names << name;
            failedKeys << failedKey;
            sizes << local.size();
            times << modified;
        }
        // After a failure or a cancel the remaining jobs are dropped without being sent. They are
        // not marked as failed, so the next run judges them by the listing like other files.
        if (ok && !m_driver.Stopped())
            sendJobs();
    }
    // ChangeDirUp stands before the test of ok, so the folder is left even after a failure and the
    // caller finds the connection at its own level. A failure to leave is reported only if nothing
    // failed before, which keeps the first cause.
    if (!subDir.isEmpty() && !ftp->ChangeDirUp() && ok)
        ok = failed(_("Error leaving directory: ") + subDir);
    return ok && !m_driver.Stopped();
}

// Tells whether the remote copy can stay as it is. It goes from cheap to expensive: presence and
// size from the listing, then the listed time, then the exact time, taken from known or asked from
// the server. Whatever cannot be settled counts as not current, so the file is sent.
bool TFtpDestination::remoteIsCurrent(const TFileList &files, const QString &name, qint64 size,
                                      const QDateTime &modifiedUtc, const QHash<QString, TDateTime> &known)
{
    TExtFtp *ftp = m_env.Ftp;
    if (files.IndexOf(ftp->ModifyName(name)) < 0 || ftp->GetSize(files, name) != size)
        return false;
    // not older than the file, 5 s of skew allowed; a listed time far from that needs no MDTM
    const int listed = ftp->ListedTimeDecides(files, name, modifiedUtc, 5);
    // A positive answer means the remote file is new enough, a negative one that it is too old; 0
    // means the listed time is too close or too coarse to tell.
    if (listed != 0)
        return listed > 0;
    const auto k = known.constFind(name);
    const TDateTime remote = k != known.cend() ? *k : ftp->GetTimeStamp(files, name, true);
    // A value of 1 or less is taken as no time at all, and the file is sent rather than skipped on
    // a guess.
    if (remote <= 1)
        return false;
    // in whole milliseconds: fractions of a day put "exactly 5 s older" on either side
    const QDateTime remoteUtc = DateTimeToQDateTime(remote, Qt::UTC);
    // The limit itself still counts as current: a remote time of 12:00:00.000 is enough for a
    // local file of 12:00:05.000, but not for one of 12:00:05.001.
    return remoteUtc.isValid() && remoteUtc.toMSecsSinceEpoch() >= modifiedUtc.toMSecsSinceEpoch() - 5000;
}

// Deletes the remote files that have no local counterpart and pass the mask and the filter.
// Folders are only walked, not removed, even if they have no local counterpart. While
// m_driver.DryRun() is on, it only counts what it would delete. subDir carries the local names of
// the path; remoteName is the name under which the server listed the last level.
bool TFtpDestination::SyncFtpDir(TFtpRunState &run, const QString &srcRoot, const QString &subDir, int &count,
                                 bool useFilter, bool recurse, const QString &mask, const QString &remoteName)
{
    TExtFtp *ftp = m_env.Ftp;
    if (!ftp->Connected())
        return failed(_("FTP connection lost!"));
    // The depth comes from the path: empty gives 0, one level gives 1, and a path with one
    // delimiter gives 2.
    if (tooDeep(subDir.isEmpty() ? 0 : int(subDir.count(PathDelim)) + 1, subDir))
        return false;
    const QString srcDir = JoinTransferPath(srcRoot, subDir);
    if (!subDir.isEmpty()) {
        if (m_driver.Stopped())
            return false;
        // the folder was listed by the server: it is entered by the name listed, which the
        // case rule may have made from the local one
        const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone);
        ftp->ClearLastFailure();
        if (!ftp->ChangeToDir(remoteName.isEmpty() ? LastPathLevel(subDir) : remoteName))
            return failed(_("Error creating directory: ") + subDir);
    }
    // One listing gives the folder's sub-folders and the files it holds.
    TFtpRunState::TListing *listing = readListing(run, subDir);
    // Without a listing nothing is deleted and no sub-folder is entered, but the code still runs
    // down to ChangeDirUp so that the caller's folder is current again.
    bool ok = listing;
    // The names are copied because listing->Remove below replaces the list while the loop over
    // them is still running.
    QStringList names;
    if (listing)
        for (int i = 0; i < listing->Files.Count(); ++i)
            names << listing->Files.Strings(i);
    if (ok && recurse) {
        QStringList dirNames;
        for (int i = 0; i < listing->Dirs.Count(); ++i)
            if (IsPlainEntryName(listing->Dirs.Strings(i)))
                dirNames << listing->Dirs.Strings(i);
        // the local folder of a remote one (the case rule may have turned its name)
        const TLocalCounterparts localFolders(srcDir, ftp->CaseMode, true);
        for (const QString &name : dirNames) {
            if (!ok || m_driver.Stopped())
                break;
            // The two names go separate ways: for a remote "img" whose local folder is "Img", the
            // path gets "Img" so that the right local folder is compared, and "img" is passed on
            // to enter the remote one.
            ok = SyncFtpDir(run, srcRoot, JoinTransferPath(subDir, localFolders.LocalName(name)), count, useFilter,
                            true, mask, name);
        }
    }
    if (ok) {
        m_driver.Status().SetDirectory(subDir);
        m_env.Log->WriteLogDir(6, true, subDir);
    }
    // An empty type list names no file that could be deleted.
    if (ok && !m_driver.Stopped() && !(useFilter && m_driver.FilterEmpty())) {
        const TLocalCounterparts localFiles(srcDir, m_driver.CaseMode(), false);
        // The names to delete come from the listing and must reach the server unchanged; with the
        // case rule on, a listed "A.txt" could be asked for as "a.txt". The old mode returns at
        // the end of this block.
        const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone);
        for (const QString &name : names) {
            if (m_driver.Stopped())
                break;
            if (!IsPlainEntryName(name) || !TransferMaskMatches(mask, name) || !m_driver.AcceptedByFilter(name, useFilter))
                continue;
            if (localFiles.Has(name))
                continue;
            if (m_driver.DryRun()) {
                ++count;
                continue;
            }
            // A file that cannot be deleted is reported by deleteFile and stays in the listing,
            // and the loop goes on with the next one. It does not make the synchronization fail,
            // so the copy still follows.
            if (deleteFile(name, TransferDisplayName(subDir, name), count))
                listing->Remove(name); // the copy that follows reads the listing without it
        }
    }
    if (!subDir.isEmpty() && !ftp->ChangeDirUp() && ok)
        ok = failed(_("Error leaving directory: ") + subDir);
    return ok && !m_driver.Stopped();
}

// Returns true, after logging, when the walk must not go deeper. A depth equal to MaxDirDepth is
// still allowed; the first one refused is MaxDirDepth + 1.
bool TFtpDestination::tooDeep(int depth, const QString &subDir)
{
    if (depth <= TExtFtp::MaxDirDepth)
        return false;
    // a server listing a folder that leads back to itself would keep the walk going
    m_env.Log->WriteLogError(6, TryFormat(_("Folders nested deeper than %d levels: %s"), TExtFtp::MaxDirDepth, subDir));
    return true;
}

// With an empty subDir it empties the current folder and keeps it; otherwise it enters the named
// folder, empties it, leaves it and removes it. Unlike in the other walks, subDir is a single name
// and not a path, since each level passes on only the listed name. depth therefore has to be
// counted separately.
bool TFtpDestination::ClearFtpDir(const QString &subDir, int &count, int depth)
{
    TExtFtp *ftp = m_env.Ftp;
    if (!ftp->Connected())
        return failed(_("FTP connection lost!"));
    if (tooDeep(depth, subDir))
        return false;
    const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone); // every name here comes from a listing
    const QString name = subDir;
    // changed says whether the folder was entered and must be left again. The cause is read first,
    // because ChangeDirUp is another command on the same connection and could replace it.
    const auto fail = [&](bool changed) {
        const QString cause = ftp->LastFailure();
        if (changed)
            ftp->ChangeDirUp();
        if (m_driver.Stopped())
            return false;
        const QString where = ftp->Host + QLatin1Char(':') + QString::number(ftp->Port) + QLatin1Char('/') + name;
        m_env.Log->WriteLogError(6, _("Error deleting: ") + name);
        if (!cause.isEmpty())
            m_env.Log->WriteLogError(6, cause);
        m_driver.NoteFailure(_("Error deleting: ") + name, cause);
        m_driver.ShowError(TryFormat(_("Error deleting on: \r\n%s"), where)
                           + (cause.isEmpty() ? QString() : QStringLiteral("\r\n") + cause));
        return false;
    };
    ftp->ClearLastFailure();
    if (!name.isEmpty() && !ftp->ChangeToDir(name))
        return fail(false);
    m_driver.Status().SetDirectory(name);
    m_env.Log->WriteLogDir(6, true, name);
    // one listing: the files go, the folders stay for the walk below
    TFileList listed;
    TDirectoryList dirs;
    ftp->SetValidDirectoryListing(false);
    if (!ftp->GetFileList(listed) || !ftp->GetDirList(dirs))
        return fail(!name.isEmpty());
    QStringList files;
    for (int i = 0; i < listed.Count(); ++i)
        files << listed.Strings(i);
    for (const QString &file : files) {
        if (m_driver.Stopped())
            break;
        if (!IsPlainEntryName(file))
            continue;
        // The result is not used: a file that resists is reported there, and the rest of the
        // folder is still worked through.
        deleteFile(file, TransferDisplayName(name, file), count);
    }
    bool ok = true;
    QStringList subs;
    for (int i = 0; i < dirs.Count(); ++i)
        if (IsPlainEntryName(dirs.Strings(i)))
            subs << dirs.Strings(i);
    for (const QString &sub : subs) {
        if (!ok || m_driver.Stopped())
            break;
        ok = ClearFtpDir(sub, count, depth + 1);
    }
    // The folder must be left before it can be removed, because DeleteDir gets its name relative
    // to the parent.
    if (!name.isEmpty() && !ftp->ChangeDirUp())
        ok = false;
    if (m_driver.Stopped())
        return false;
    // If a sub-folder could not be removed, this folder is not empty and its removal is not tried.
    // The false goes up level by level, and each level logs its own name, so the log shows the way
    // to the folder that failed.
    if (!ok) {
        m_env.Log->WriteLogError(6, _("Error deleting: ") + name);
        return false;
    }
    if (name.isEmpty())
        return true; // the starting folder is emptied, not removed
    ftp->ClearLastFailure();
    if (ftp->DeleteDir(name)) {
        m_env.Log->WriteLog(6, _("Directory deleted: ") + name);
        return true;
    }
    return failed(_("Error deleting: ") + name);
}

// Copies the project's settings to the connection and gets missing passwords from the user. It
// must run before connectFtp, and it returns false only when a password prompt was not answered;
// the caller then makes no connection. With withProxy false the proxy settings of the connection
// stay untouched.
bool TFtpDestination::configureFtp(bool withProxy)
{
    TProjectInfo *project = m_env.Project;
    TExtFtp *ftp = m_env.Ftp;
    ftp->SetSecureTransfer(project->SecureMode);
    ftp->Host = project->Host;
    ftp->Port = project->Port;
    ftp->Username = project->Username;
    ftp->Passive = project->Passive;
    ftp->CaseMode = project->CaseMode;
    ftp->TransferTimeout = m_env.TransferTimeoutMs;
    // asked on the GUI thread while the connection waits
    ftp->OnConfirmCert = [this](const TCerticateInfo &info) {
        return m_driver
            .Ask([this, info] {
                // While the program is ending no dialog is opened; a default answer goes back, so
                // the waiting connection is released.
                if (TLongWork::Ending())
                    return TRunAnswer{};
                const bool yes = m_env.ConfirmCert ? m_env.ConfirmCert(info)
                                                   : ConfirmDialogAt(MainFormCenterPos, m_env.Caption,
                                                                     TMsgText::Plain(CertificateQuestion(info)));
                return TRunAnswer{yes, QString()};
            })
            .Yes;
    };
    const QString server = serverKey();
    // Looked up on the GUI thread, where connectFtp also stores fingerprints, so m_fingerprints is
    // used from one thread. That map serves only if the environment has no lookup of its own, and
    // it lasts no longer than this object.
    ftp->KnownFingerprint = m_driver
                                .Ask([this, server] {
                                    if (m_env.KnownFingerprint)
                                        return TRunAnswer{true, m_env.KnownFingerprint(server)};
                                    const auto it = m_fingerprints.find(server);
                                    return TRunAnswer{true, it == m_fingerprints.end() ? QString() : it->second};
                                })
                                .Text;
    const auto ask = [this](const QString &prompt, QString &password) { return askPassword(prompt, password); };
    // A typed password becomes the project's only once the server has taken it.
    m_typedPassword.reset();
    m_typedProxyPassword.reset();
    QString password = project->Password;
    if (password.isEmpty()) {
        if (!ask(passwordPrompt(), password))
            return false;
        m_typedPassword = password;
    }
    if (withProxy) {
        if (project->ProxyPar.Mode != fpcmNone) {
            ftp->ProxySettings.Mode = project->ProxyPar.Mode;
            ftp->ProxySettings.Server = project->ProxyPar.Server;
            ftp->ProxySettings.Port = project->ProxyPar.Port;
            ftp->ProxySettings.Username = project->ProxyPar.Username;
            QString proxyPassword = project->ProxyPar.Password;
            if (proxyPassword.isEmpty()) {
                if (!ask(TryFormat(_("The connection to proxy server:\r\n  %s:%u\r\nfor user: \"%s\" requires a "
                                     "password!"),
                                   project->ProxyPar.Server, project->ProxyPar.Port, project->ProxyPar.Username),
                         proxyPassword))
                    return false;
                m_typedProxyPassword = proxyPassword;
            }
            ftp->ProxySettings.Password = proxyPassword;
        } else {
            // The connection object is used for several runs, so a proxy set earlier has to be
            // cleared when the project no longer has one.
            ftp->ProxySettings = TFtpProxyParams();
        }
    }
    ftp->Password = password;
    return true;
}

void TFtpDestination::passwordRefused()
{
    // The prompt was cancelled: no connection, nothing sent; the log says why.
    const TProjectInfo *project = m_env.Project;
    m_env.Log->WriteLog(2, _("FTP: ") + project->Host + QStringLiteral(" ==> ") + project->RemotePath);
    m_env.Log->WriteLogError(4, _("No password entered: the connection was not made"));
}

// The port is part of the key, e.g. "host:21", so two servers on one host keep separate
// certificate fingerprints.
QString TFtpDestination::serverKey() const
{
    return m_env.Project->Host + u':' + QString::number(m_env.Project->Port);
}

QString TFtpDestination::passwordPrompt() const
{
    const TProjectInfo *project = m_env.Project;
    return TryFormat(_("The connection to server:\r\n  %s:%u\r\nfor user: \"%s\" requires a password!"),
                     project->Host, project->Port, project->Username);
}

bool TFtpDestination::askPassword(const QString &prompt, QString &password)
{
    return m_driver.AskPassword(_("FTP connection"), prompt, password);
}

// The cause goes on a line of its own for the message box; callers that also log the text turn the
// line break into a space.
QString TFtpDestination::failureText(const QString &message) const
{
    const QString cause = m_env.Ftp->LastErrorText();
    return cause.isEmpty() ? message : message + QStringLiteral("\r\n") + cause;
}

// Logs in and, once the server has accepted, hands what was learned to the project: typed
// passwords and a certificate the user confirmed. On false nothing in the project has changed.
// Messages to the user about the failure are left to the caller.
bool TFtpDestination::connectFtp()
{
    TProjectInfo *project = m_env.Project;
    TExtFtp *ftp = m_env.Ftp;
    m_driver.Status().ShowWindow(_("FTP: ") + project->Host, project->RemotePath,
                             _("Trying to connect"));
    m_env.Log->WriteLog(2, _("FTP: ") + project->Host + QStringLiteral(" ==> ") + project->RemotePath);
    bool ok = false;
    QString newPassword;
    // Only reply 530, the FTP code for "not logged in", leads to another prompt; other errors end
    // the loop. If MaxPasswordPrompts were 3, rounds 0 to 3 would give up to four connection
    // attempts with three prompts between them.
    for (int round = 0;; ++round) {
        m_connecting.store(true);
        ok = ftp->Connect();
        m_connecting.store(false);
        // A refused login asks again rather than repeating the stored password.
        if (ok || ftp->LastResponseCode() != 530 || round == TTransferDriver::MaxPasswordPrompts)
            break;
        m_env.Log->WriteLogError(4, ftp->LastErrorText());
        QString password;
        if (m_driver.Stopped() || !askPassword(passwordPrompt(), password))
            break;
        ftp->Password = password;
        newPassword = password;
    }
    if (!ok)
        return false;
    // the project belongs to the GUI thread: what the login taught goes there
    const std::optional<QString> proxyPassword = m_typedProxyPassword;
    // A password typed in configureFtp counts only if the first login took it. If another was
    // entered since, the server refused the typed one and it must not reach the project.
    const std::optional<QString> typed = newPassword.isEmpty() ? m_typedPassword : std::nullopt;
    m_typedPassword.reset();
    m_typedProxyPassword.reset();
    // A password the project lacked is filled in without a question and without marking the
    // project as changed. Replacing a stored one, below, needs the user's consent and sets
    // Changed.
    m_driver.OnGui([project, proxyPassword, typed] {
        if (proxyPassword)
            project->ProxyPar.Password = *proxyPassword;
        if (typed)
            project->Password = *typed;
    });
    // If the user entered the stored password again and it was accepted this time, there is
    // nothing to keep and no question is asked.
    if (!newPassword.isEmpty() && newPassword != (typed ? *typed : project->Password)) {
        const QString question = _("The server accepted the new password. Keep it for this project?");
        if (m_driver.Confirm(question))
            m_driver.OnGui([project, newPassword] {
                project->Password = newPassword;
                project->Changed = true;
            });
    }
    // Stored only when the user was asked and agreed in this connection; the next run then hands
    // the fingerprint over as known in configureFtp.
    if (ftp->CertConfirmedByUser())
        m_driver.OnGui([this, server = serverKey(), fingerprint = ftp->Fingerprint()] {
            if (m_env.StoreFingerprint)
                m_env.StoreFingerprint(server, fingerprint);
            else
                m_fingerprints[server] = fingerprint;
        });
    return true;
}

// Runs one transfer from login to summary. After the remote path is entered, the scope decides the
// starting folder, the mask and the use of the filter; the walks do the rest. They share one
// TFtpRunState, so the copy reuses the listings the synchronization has read and corrected.
void TFtpDestination::Transfer(int scope, bool sync, bool overwrite, bool recurse, const QString &directory,
                                  const QString &mask, const std::vector<TTransferDoc> &docs)
{
    TProjectInfo *project = m_env.Project;
    TExtFtp *ftp = m_env.Ftp;
    TRunStatus *status = &m_driver.Status();
    if (!configureFtp(true)) {
        passwordRefused();
        return;
    }
    // Must stand before connectFtp: it clears an old abort, and it sets the notice handler that
    // logs what the connection reports while logging in.
    const TRunScope run(*this);
    TFtpRunState state;
    // Ends a run that could not be carried out. The -1 in place of the number of deleted files
    // marks it as not completed, as it does in the calls of Summary.
    const auto failWith = [&](const QString &message) {
        status->hide();
        m_env.Log->WriteLogError(4, QString(message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
        m_driver.SetCounts(-1, m_driver.NCop());
        m_driver.ShowError(message);
    };
    if (!connectFtp()) {
        // a cancel while connecting ends the run as a cancel, not as a failure
        if (m_driver.Stopped())
            m_driver.Summary(-1, 0);
        else
            failWith(failureText(TryFormat(_("Connection to FTP server:\r\n%s failed!"), project->Host)));
    } else {
        bool remoteOk = false;
        {
            const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone); // the destination folder is named as the project says
            remoteOk = ftp->ForceDir(project->RemotePath);
        }
        if (!remoteOk) {
            failWith(failureText(TryFormat(_("Cannot create remote directory:\r\n%s!"), project->RemotePath)));
        } else if (scope == tmAllFiles) {
            int nDel = 0;
            int nCop = 0;
            bool ok = true;
            if (sync) {
                status->StartSync();
                m_env.Log->WriteLog(4, _("Synchronize files"));
                // SyncConfirmed gets a counting walk. SyncFtpDir deletes unless DryRun() is on, so
                // the driver must have it on while it calls this function. If the deletion is not
                // confirmed, ok stays true and the copy still goes ahead.
                if (m_driver.SyncConfirmed(m_driver.ProjectFolder(), true, true, QStringLiteral("*.*"), [&](int &n) {
                        SyncFtpDir(state, m_driver.ProjectFolder(), QString(), n, true, true, QStringLiteral("*.*"));
                    }))
                    ok = SyncFtpDir(state, m_driver.ProjectFolder(), QString(), nDel, true, true, QStringLiteral("*.*"));
            }
            if (ok && !m_driver.Stopped()) {
                status->StartCopy();
                m_env.Log->WriteLog(4, _("Copy files"));
                ok = CopyFtpDir(state, m_driver.ProjectFolder(), QString(), nCop, overwrite, true, true, QStringLiteral("*.*"));
            }
            m_driver.Summary(ok && !m_driver.Stopped() ? nDel : -1, nCop);
        } else if (scope == tmChanged) {
            int nCop = 0;
            bool ok = true;
            status->StartCopy();
            m_env.Log->WriteLog(4, _("Copy files"));
            for (const TTransferDoc &doc : docs) {
                if (!doc.Modified || !TTransferDriver::FileInProject(m_driver.ProjectFolder(), doc.FileName))
                    continue;
                const QFileInfo fi(doc.FileName);
                const QString rel = RelativePath(m_driver.ProjectFolder(), fi.path());
                ok = ftp->ForceDir(rel) && !m_driver.Stopped();
                if (ok) {
                    status->SetDirectory(rel);
                    m_env.Log->WriteLogDir(6, true, rel);
                    // The document's folder is the root and subDir is empty, so CopyFtpDir stays
                    // in the folder entered here, and the file name serves as the mask. For
                    // "sub/a.html" in the project, rel is "sub" and the mask "a.html". The type
                    // filter is off, as the file was chosen by its change.
                    ok = CopyFtpDir(state, fi.path(), QString(), nCop, overwrite, false, false, fi.fileName());
                    // ForceDirUp comes first in the expression so that it runs after a failed copy
                    // too. The next document's rel starts from the remote path, so the connection
                    // must be back there.
                    ok = ftp->ForceDirUp() && ok;
                }
                if (!ok)
                    break;
            }
            if (ok) {
                m_driver.Summary(0, nCop);
            } else if (m_driver.Stopped()) {
                m_driver.Summary(-1, nCop);
            } else {
                m_driver.SetCounts(-1, nCop);
                const QString &cause = m_driver.Failure();
                failWith(cause.isEmpty() ? _("Error writing to FTP server!")
                                         : _("Error writing to FTP server!") + QStringLiteral("\r\n") + cause);
            }
        } else {
            const QString active = m_driver.ActiveFile();
            if (active.isEmpty() && scope != tmFolder) {
                m_driver.Summary(0, 0);
            } else {
                const QString folder =
                    QDir::cleanPath(scope == tmFolder ? directory : QFileInfo(QDir::cleanPath(active)).path());
                // The remote folder is derived from the path relative to the project folder, so a
                // folder outside the project has no place on the server.
                if (!IsSubPath(m_driver.ProjectFolder(), folder)) {
                    failWith(TryFormat(_("File: %s\r\nnot found in project directory!"), folder));
                } else {
                    const QString rel = RelativePath(m_driver.ProjectFolder(), folder);
                    if (!ftp->ForceDir(rel)) {
                        failWith(failureText(TryFormat(_("Cannot create remote directory:\r\n%s!"), rel)));
                    } else {
                        // The current file is its own mask, the current folder takes all names,
                        // and a chosen folder uses the given mask or "*.*" if that is empty. The
                        // project's type filter applies to the first two only; for a chosen folder
                        // the mask alone decides.
                        const QString fileMask = scope == tmCurrentFile ? QFileInfo(active).fileName()
                                                 : scope == tmCurrentDir || mask.isEmpty() ? QStringLiteral("*.*")
                                                                                          : mask;
                        const bool useFilter = scope != tmFolder;
                        int nDel = 0;
                        int nCop = 0;
                        bool ok = true;
                        status->SetDirectory(rel);
                        if (sync) {
                            status->StartSync();
                            m_env.Log->WriteLog(4, _("Synchronize files"));
                            m_env.Log->WriteLogDir(6, true, rel);
                            if (m_driver.SyncConfirmed(folder, useFilter, recurse, fileMask, [&](int &n) {
                                    SyncFtpDir(state, folder, QString(), n, useFilter, recurse, fileMask);
                                }))
                                ok = SyncFtpDir(state, folder, QString(), nDel, useFilter, recurse, fileMask);
                        }
                        if (ok && !m_driver.Stopped()) {
                            status->StartCopy();
                            m_env.Log->WriteLog(4, _("Copy files"));
                            m_env.Log->WriteLogDir(6, true, rel);
                            ok = CopyFtpDir(state, folder, QString(), nCop, overwrite, useFilter, recurse, fileMask);
                        }
                        m_driver.Summary(ok && !m_driver.Stopped() ? nDel : -1, nCop);
                    }
                }
            }
        }
    }
    ftp->Disconnect();
}

// Project file, server and remote path together, e.g. "p|host:21|/web". A failure on one target
// therefore does not force an upload to another.
QString TFtpDestination::failedUploadsKey() const
{
    const TProjectInfo *p = m_env.Project;
    return p->ProjFileName + u'|' + p->Host + u':' + QString::number(p->Port) + u'|' + p->RemotePath;
}

// relativeName must be relative to the project folder, in the form RelativePath gives, because the
// keys are stored that way. Asking does not create an entry for the project.
bool TFtpDestination::UploadFailedBefore(const QString &relativeName) const
{
    const auto it = m_failedUploads.find(failedUploadsKey());
    return it != m_failedUploads.end() && it->second.contains(relativeName);
}

// Notes a failed step and returns false, so that callers can write it as their return value. The
// cause is the connection's last failure; steps clear that beforehand with ClearLastFailure, or an
// older cause could be shown with a new error.
bool TFtpDestination::failed(const QString &what)
{
    // a step that a cancel ended: the summary says so
    if (m_driver.Stopped())
        return false;
    const QString cause = m_env.Ftp->LastFailure();
    m_env.Log->WriteLogError(6, what);
    if (!cause.isEmpty())
        m_env.Log->WriteLogError(6, cause);
    m_driver.NoteFailure(what, cause);
    return false;
}

// Gives the listing of the folder the connection stands in, from this run's store or from the
// server; subDir serves only the error text. On failure the error is already noted and the result
// is null. The pointer leads into run.Listings, so a change made through it, such as Remove, is
// seen by the copy that follows.
TFtpRunState::TListing *TFtpDestination::readListing(TFtpRunState &run, const QString &subDir)
{
    TExtFtp *ftp = m_env.Ftp;
    // the server's path of the folder entered (learned when it was entered)
    const QString folder = ftp->CurrentDir();
    if (!folder.isEmpty())
        if (const auto it = run.Listings.find(folder); it != run.Listings.end())
            return &it->second;
    ftp->SetValidDirectoryListing(false);
    ftp->ClearLastFailure();
    // Makes the first progress report of this listing show at once, without waiting out the
    // interval of the previous one.
    m_listingShown.invalidate();
    TFtpRunState::TListing listing;
    if (!ftp->GetFileList(listing.Files) || !ftp->GetDirList(listing.Dirs)) {
        failed(_("Error reading the folder listing: ") + (subDir.isEmpty() ? folder : subDir));
        return nullptr;
    }
    // without a known path (key "", never looked up) the listing is read again where it is needed
    return &(run.Listings[folder] = std::move(listing));
}

// Builds a new list from the remaining entries. The file details are copied because each list owns
// its own; every entry must have them, since they are dereferenced. Positions shift, so callers
// must not keep indexes across the call.
void TFtpRunState::TListing::Remove(const QString &name)
{
    TFileList kept;
    for (int i = 0; i < Files.Count(); ++i)
        if (Files.Strings(i) != name)
            kept.Add(Files.Strings(i), std::make_unique<TFtpFileInfo>(*Files.Objects(i)));
    Files = std::move(kept);
}

// Deletes a file of the current remote folder; display is only for the status and the failure
// report. Callers pass names from a listing and switch the case rule off first. count grows only
// if the server really deleted the file.
bool TFtpDestination::deleteFile(const QString &name, const QString &display, int &count)
{
    TExtFtp *ftp = m_env.Ftp;
    m_driver.ShowStatus(display);
    ftp->ClearLastFailure();
    if (ftp->DeleteFile(name, true)) {
        ++count;
        m_env.Log->WriteLog(8, _("File deleted: ") + name);
        return true;
    }
    m_driver.FileFailed(_("Error deleting: "), name, display, ftp->LastFailure());
    return false;
}

// Called by the connection while a listing comes in. Reports that follow the last one shown too
// closely are dropped: if the interval were 100 ms, of reports at 0, 40 and 120 ms the first and
// the last would appear.
void TFtpDestination::listingProgress(qint64 bytes)
{
    // as often as the window paints
    if (m_listingShown.isValid() && m_listingShown.elapsed() < TTransferStatus::PaintIntervalMs)
        return;
    m_listingShown.start();
    m_driver.Status().SetStatus(TryFormat(_("Reading the folder listing: %s"), FileSizeToStr(bytes, false, false)));
    m_driver.OnGui([this, bytes] {
        if (m_env.OnListing)
            m_env.OnListing(bytes);
    });
}

TFtpDestination::TRunScope::TRunScope(TFtpDestination &destination) : m_destination(destination)
{
    TExtFtp *ftp = destination.m_env.Ftp;
    // The one place where the connection's cancel is cleared: a run starts without the
    // cancel of an earlier one, and a cancel of this one given before it got here stays.
    ftp->ClearAbort();
    // The order matters: if the stop flag were read before the abort is cleared, a cancel arriving
    // in between would be wiped out. This way it is either seen here or comes through Cancel()
    // afterwards, provided the driver sets its flag before calling Cancel().
    if (destination.m_driver.Stopped())
        ftp->AbortTransfer();
    ftp->OnListing = [&destination](qint64 bytes) { destination.listingProgress(bytes); };
    // e.g. a connection that stays unencrypted: the log says so
    ftp->OnNotice = [&destination](const QString &text) {
        if (destination.m_env.Log)
            destination.m_env.Log->WriteLog(4, text);
    };
}

// The handlers hold a reference to the destination and belong to a single run, so they are taken
// off the connection on each way out of it.
TFtpDestination::TRunScope::~TRunScope()
{
    m_destination.m_env.Ftp->OnListing = {};
    m_destination.m_env.Ftp->OnNotice = {};
}

// Only breaks off what the connection is doing. The walks end because they find m_driver.Stopped()
// set, so an abort without that flag would be reported as a failure.
void TFtpDestination::Cancel() { m_env.Ftp->AbortTransfer(); }

// Empties the project's remote path but keeps that folder itself, because ClearFtpDir starts with
// an empty name. Files that could not be deleted are reported one by one, and the summary gives
// the number that were.
void TFtpDestination::Clear()
{
    TProjectInfo *project = m_env.Project;
    TExtFtp *ftp = m_env.Ftp;
    if (!configureFtp(true)) {
        passwordRefused();
        return;
    }
    const TRunScope run(*this);
    bool ok = connectFtp();
    if (ok) {
        // The remote path is taken exactly as the project has it, without the case rule. Only this
        // step needs that here, as ClearFtpDir switches the rule off for itself.
        const QScopedValueRollback<TTextChange> caseOff(ftp->CaseMode, tcNone);
        ok = ftp->ForceDir(project->RemotePath);
    }
    if (ok) {
        m_driver.Status().StartDelete();
        int nDel = 0;
        ClearFtpDir(QString(), nDel);
        m_driver.Summary(nDel, 0);
    } else if (m_driver.Stopped()) {
        m_driver.Summary(-1, 0);
    } else {
        m_driver.Status().hide();
        const QString message = failureText(TryFormat(_("Connection to FTP server:\r\n%s failed!"), project->Host));
        m_env.Log->WriteLogError(4, QString(message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
        m_driver.ShowError(message);
    }
    ftp->Disconnect();
}
